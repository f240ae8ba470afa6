/*
 * Runs the built command line program through the shell in a temporary folder and checks its exit
 * status, its standard error and the files it leaves. A test first saves the chain model as
 * chain.ERD, which the commands name by relative path, then calls Run or RunOnFullDisk. Both leave
 * the program's messages in the shared `err`, which the checks read and also print on failure.
 * Throughout, 0 stands for success, 1 for a build that failed and 2 for arguments that were
 * refused.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "dbbuild/BuildFixture.h"
#include "diagramfile/ErFile.h"

// Runs tavix-cli; built with the windows, so it sits with the dialog tests.
namespace tavix::test {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliBuildTest : public BuildSurfaceFixture {
 protected:
  void SaveChainModel() {
    BuildChainModel();
    std::ofstream(folder / "chain.ERD", std::ios::binary) << WriteDiagram(surface, 45000.5);
  }
  int Run(const std::string& args) {
    // The redirections take effect after cd, so out.txt and err.txt land in the test's folder.
    // Each run truncates them, and `err` then holds the last run only.
    const std::string command =
        "cd '" + folder.Path() + "' && '" TAVIX_CLI "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    err = Read(folder / "err.txt");
    // A program ended by a signal has no exit status; -1 matches none of the statuses the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // As Run, with the size of every file the program writes limited to nothing, as on a
  // full disk; standard error reaches `err` through a pipe.
  int RunOnFullDisk(const std::string& args) {
    // Ignoring XFSZ survives exec, so a write past the limit fails with an error instead of
    // killing the program. The limit holds only inside the parentheses: status.txt and err.txt are
    // written outside them and still get their content. The order 2>&1 >/dev/null sends standard
    // error to the pipe and drops standard output.
    const std::string command = "cd '" + folder.Path() +
                                "' && { (trap '' XFSZ; ulimit -f 0; exec '" TAVIX_CLI "' " + args +
                                " 2>&1 >/dev/null); echo $? >status.txt; } | cat >err.txt";
    // The shell reports the status of cat, not of the program, so a nonzero value means the
    // command line itself broke. The program's own status comes from status.txt.
    if (std::system(command.c_str()) != 0) return -1;
    err = Read(folder / "err.txt");
    return std::stoi(Read(folder / "status.txt"));
  }
  // The tables of the SQLite database `name` in the folder.
  int TableCount(const std::string& name) const {
    sqlite3* db = nullptr;
    sqlite3_open((folder / name).c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    // A failed prepare leaves `st` null and the step then gives no row, so an unreadable database
    // counts as -1, distinct from 0 for an empty one.
    const int count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return count;
  }
  TempFolder folder;
  std::string err;
};

TEST_F(CliBuildTest, DdlWritesTheDialogsScript) {
  SaveChainModel();
  ASSERT_EQ(Run("ddl chain.ERD --target PostgreSQL chain.sql"), 0) << err;
  EXPECT_EQ(Read(folder / "chain.sql"), Read(std::string(TAVIX_DBBUILD_EXPECTED) + "/PostgreSQL.sql"));
  EXPECT_NE(err.find("tavix-cli: Column \"Id\" of table \"Order\" is built as \"Id_2\""), std::string::npos)
      << err;
}

TEST_F(CliBuildTest, DdlSwitchesAndTables) {
  SaveChainModel();
  // The list says "store" and the script must hold Store: table names are matched without regard
  // to letter case.
  ASSERT_EQ(Run("ddl chain.ERD --target SQLite --drop-table --no-pk-index --no-fk-index --tables "
                "Region,store out.sql"),
            0)
      << err;
  const std::string sql = Read(folder / "out.sql");
  // rfind from position 0 matches only at the start, so the script must open with the drops, Store
  // before Region, ahead of the first CREATE.
  EXPECT_EQ(
      sql.rfind("DROP TABLE IF EXISTS Store;\n\nDROP TABLE IF EXISTS Region;\n\nCREATE TABLE Region (", 0),
      0u)
      << sql;
  EXPECT_EQ(sql.find("INDEX"), std::string::npos);
  EXPECT_EQ(sql.find("\"Order\""), std::string::npos);
}

TEST_F(CliBuildTest, UsageErrors) {
  SaveChainModel();
  EXPECT_EQ(Run("ddl chain.ERD --target Access out.sql"), 2);
  EXPECT_NE(err.find("unknown target \"Access\"; the targets are Dbase, Paradox, InterBase4"),
            std::string::npos)
      << err;
  // Paradox is a known target, yet ddl refuses it, as it does a missing target and a trigger
  // switch for SQLite.
  EXPECT_EQ(Run("ddl chain.ERD --target Paradox out.sql"), 2);
  EXPECT_EQ(Run("ddl chain.ERD out.sql"), 2);
  EXPECT_EQ(Run("ddl chain.ERD --target SQLite --create-trigger out.sql"), 2);
}

TEST_F(CliBuildTest, BuildAppliesTheSchemaToAnSqliteFile) {
  SaveChainModel();
  sqlite3* db = nullptr;
  sqlite3_open((folder / "shop.sqlite").c_str(), &db);
  // Opening alone writes nothing to disk; setting user_version makes SQLite write the file's
  // header, so the build meets an existing database that is not empty.
  sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(Run("build chain.ERD shop.sqlite"), 0) << err;
  EXPECT_NE(err.find("tavix-cli: script applied: 9 statements"), std::string::npos) << err;
  // The script is kept beside the database under its base name: shop.sqlite gives shop.sql.
  EXPECT_TRUE(std::filesystem::exists(folder / "shop.sql"));
  EXPECT_EQ(TableCount("shop.sqlite"), 3);
  // A second run fails at the first table, which is there now, and changes nothing.
  EXPECT_EQ(Run("build chain.ERD shop.sqlite"), 1);
  EXPECT_NE(err.find("Statement 1 of 9 failed: table Region already exists"), std::string::npos) << err;
}

TEST_F(CliBuildTest, BuildWithTheSqliteTargetCreatesANewFile) {
  SaveChainModel();
  ASSERT_EQ(Run("build chain.ERD new.sqlite --target SQLite"), 0) << err;
  EXPECT_NE(err.find("tavix-cli: New SQLite database created: new.sqlite\n"), std::string::npos) << err;
  EXPECT_NE(err.find("tavix-cli: script applied: 9 statements"), std::string::npos) << err;
  EXPECT_EQ(Run("build chain.ERD none/new.sqlite --target SQLite"), 1);
  EXPECT_EQ(
      err,
      "tavix-cli: Cannot create SQLite database \"none/new.sqlite\": the folder \"none\" does not exist.\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "none"));
}

// SQLite takes an empty file for an empty database: the build fills it, named with the
// target or without.
TEST_F(CliBuildTest, BuildFillsAnEmptyFileAsAnSqliteDatabase) {
  SaveChainModel();
  for (const char* target : {"", " --target SQLite"}) {
    SCOPED_TRACE(target);
    // Truncating on each pass removes the tables of the pass before, which would make the first
    // CREATE fail.
    std::ofstream(folder / "empty.sqlite", std::ios::trunc).close();
    ASSERT_EQ(Run(std::string("build chain.ERD empty.sqlite") + target), 0) << err;
    EXPECT_NE(err.find("tavix-cli: script applied: 9 statements"), std::string::npos) << err;
    EXPECT_EQ(err.find("New SQLite database created"), std::string::npos) << err;
    EXPECT_EQ(TableCount("empty.sqlite"), 3);
  }
}

// The table libraries do not report a failed write: each table is read back before it
// replaces the old one, so a full disk leaves every old table as it was.
TEST_F(CliBuildTest, TableFilesOnAFullDiskLeaveTheOldTables) {
  SaveChainModel();
  std::filesystem::create_directory(folder / "tables");
  for (const char* target : {"Dbase", "Paradox"}) {
    SCOPED_TRACE(target);
    // This build has no size limit and makes the old tables that the limited one must leave alone.
    ASSERT_EQ(Run(std::string("build chain.ERD tables --target ") + target), 0) << err;
    std::map<std::string, std::string> before;
    for (const auto& f : std::filesystem::directory_iterator(folder / "tables"))
      before[f.path().filename().string()] = Read(f.path().string());
    EXPECT_EQ(RunOnFullDisk(std::string("build chain.ERD tables --drop-table --target ") + target), 1);
    EXPECT_NE(err.find("tavix-cli: Table \"Region\" not built: tables/Region."), std::string::npos) << err;
    // Comparing names and bytes of the whole folder also catches a leftover temporary file or a
    // missing table, not just altered content.
    std::map<std::string, std::string> after;
    for (const auto& f : std::filesystem::directory_iterator(folder / "tables"))
      after[f.path().filename().string()] = Read(f.path().string());
    EXPECT_EQ(after, before);
  }
}

TEST_F(CliBuildTest, BuildWritesParadoxTablesIntoAFolder) {
  SaveChainModel();
  std::filesystem::create_directory(folder / "tables");
  // Without --target, a folder as destination gets Paradox tables; the dBase build below has to
  // name its target.
  ASSERT_EQ(Run("build chain.ERD tables"), 0) << err;
  EXPECT_TRUE(std::filesystem::exists(folder / "tables/Order.DB"));
  ASSERT_EQ(Run("build chain.ERD tables --target Dbase"), 0) << err;
  EXPECT_TRUE(std::filesystem::exists(folder / "tables/Region.dbf")) << err;
}

}  // namespace
}  // namespace tavix::test
