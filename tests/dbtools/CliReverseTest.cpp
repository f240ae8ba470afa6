#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbtools/DbFixture.h"
#include "dbtools/PgServer.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "diagramfile/ErFile.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

// Runs `tavix-cli reverse` with its own configuration folder and no controlling terminal.
class CliReverseTest : public SurfaceFixture {
 protected:
  int Reverse(const std::string& database, const std::string& out, const std::string& env = {},
              const std::string& options = {}) {
    const std::string cmd = "env XDG_CONFIG_HOME='" + dir.Path() + "/conf' XDG_DATA_HOME='" + dir.Path() +
                            "/data' PGPASSFILE='" + dir.Path() + "/pgpass' " + env +
                            " setsid -w '" TAVIX_CLI "' reverse '" + database + "' '" + out + "' " + options +
                            " </dev/null 2>'" + dir.Path() + "/err'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Read(const std::string& path) {
    const TReadResult result = ReadDiagramFile(surface, path);
    EXPECT_TRUE(result.Ok()) << result.Message();
  }
  TTempDir dir;
  std::string err;
};

TEST_F(CliReverseTest, AnSqliteFileBecomesADiagram) {
  ExecuteSqlite(
      dir / "shop.sqlite",
      "CREATE TABLE CUSTOMER (CUSTNO INTEGER PRIMARY KEY, NAME VARCHAR(30));"
      "CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, CUSTNO INTEGER NOT NULL REFERENCES CUSTOMER,"
      " NOTE TEXT);"
      "CREATE VIEW BIG_ORDERS AS SELECT * FROM ORDERS;");
  ASSERT_EQ(Reverse(dir / "shop.sqlite", dir / "shop.erd"), 0) << err;
  Read(dir / "shop.erd");
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Entities.Text(1), "ORDERS");
  // Arranged, not on the grid: apart whatever their size.
  EXPECT_FALSE(surface.Entities.Object(0)->BoundsRect().Intersects(surface.Entities.Object(1)->BoundsRect()));
  EXPECT_NE(surface.Entities.Object(1)->Left(), 120);
  const TAttributeList& orders = surface.Entities.Object(1)->Attributes();
  ASSERT_EQ(Names(orders), (std::vector<std::string>{"CUSTNO", "NOTE"}));
  EXPECT_TRUE(orders.Object(0)->IsForeignKey) << "the column is the relation's copy";
  EXPECT_FALSE(orders.Object(0)->AllowNulls);
  EXPECT_EQ(orders.Object(1)->ColumnType(), "Text");
  EXPECT_TRUE(orders.Object(1)->AllowNulls);
  ASSERT_EQ(surface.Relations.Count(), 1u);
  EXPECT_EQ(err,
            "tavix-cli: Tables read: 2.\ntavix-cli: Relations made: 1.\ntavix-cli: Skipped: 1.\n"
            "tavix-cli: \"BIG_ORDERS\" skipped: a view is not a table.\n");
  ASSERT_EQ(Reverse(dir / "shop.sqlite", dir / "grid.erd", {}, "--grid"), 0) << err;
  surface.Clear();
  Read(dir / "grid.erd");
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Entities.Object(0)->Left(), 20);
  EXPECT_EQ(surface.Entities.Object(1)->Left(), 120);
}

// The fixed grid keeps the page's width while the rows fit in the height a file holds, and
// widens past it so that every table is written.
TEST_F(CliReverseTest, TheGridWidensSoManyTablesFitTheFile) {
  std::string script = "BEGIN;";
  for (int i = 0; i < 1500; ++i) script += "CREATE TABLE t" + std::to_string(i) + " (id INTEGER PRIMARY KEY);";
  ExecuteSqlite(dir / "many.sqlite", script + "COMMIT;");
  ASSERT_EQ(Reverse(dir / "many.sqlite", dir / "many.erd", {}, "--grid"), 0) << err;
  Read(dir / "many.erd");
  ASSERT_EQ(surface.Entities.Count(), 1500u);
  EXPECT_LT(surface.Height(), 32767);
  EXPECT_GT(surface.Width(), 8 * 96);
  for (std::size_t i = 0; i < surface.Entities.Count(); ++i) {
    const TEntity* e = surface.Entities.Object(i);
    EXPECT_EQ((e->Left() - 20) % 100, 0);
    EXPECT_LT(e->Left(), surface.Width());
    EXPECT_LT(e->Top(), surface.Height());
  }
}

// More tables than a diagram file counts are refused when they are listed, before any is
// read, and nothing is written.
TEST_F(CliReverseTest, MoreTablesThanADiagramHoldsAreRefusedAtOnce) {
  // Made by writing the schema's rows directly, all on t0's pages: 32,768 CREATE TABLE
  // statements take SQLite over 20 s, and the run must refuse before it reads any table.
  ExecuteSqlite(dir / "huge.sqlite",
                "CREATE TABLE t0 (id INTEGER); PRAGMA writable_schema = ON;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767)"
                " INSERT INTO sqlite_master SELECT 'table', 't' || i, 't' || i,"
                " (SELECT rootpage FROM sqlite_master WHERE name = 't0'), 'CREATE TABLE t' || i || ' (id INTEGER)'"
                " FROM n;");
  EXPECT_EQ(Reverse(dir / "huge.sqlite", dir / "huge.erd"), 1);
  EXPECT_EQ(err, "tavix-cli: \"" + std::string(dir / "huge.sqlite") +
                     "\" has 32768 tables; a diagram holds at most 32767 entities, so none was read.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "huge.erd"));
}

// SQLite takes an empty file for an empty database (its first write makes the header).
TEST_F(CliReverseTest, AnEmptyFileIsAnEmptySqliteDatabase) {
  std::ofstream(dir / "empty.sqlite").close();
  ASSERT_EQ(Reverse(dir / "empty.sqlite", dir / "empty.erd"), 0) << err;
  EXPECT_EQ(err, "tavix-cli: Tables read: 0.\ntavix-cli: Relations made: 0.\n");
  Read(dir / "empty.erd");
  EXPECT_EQ(surface.Entities.Count(), 0u);
  EXPECT_EQ(std::filesystem::file_size(dir / "empty.sqlite"), 0u) << "read, not written";
}

// Each column of an SQLite database as its declared type, nullability and key place.
std::vector<std::string> Columns(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT m.name || '.' || p.name || ' ' || p.type || ' ' || p.\"notnull\" || ' ' || p.pk "
                     "FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY 1",
                     -1, &st, nullptr);
  std::vector<std::string> out;
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Reverse into a diagram file and build it into an empty SQLite file: every column keeps
// its declared type and its nullability, key columns that take nulls included, and
// INT PRIMARY KEY stays a key of any value rather than becoming the rowid.
TEST_F(CliReverseTest, AnSqliteDatabaseIsBuiltAgainWithItsTypesAndNulls) {
  ExecuteSqlite(
      dir / "wiki.sqlite",
      "CREATE TABLE item (code INT PRIMARY KEY, label NVARCHAR(10), size INTEGER UNSIGNED, kind CHAR);"
      "CREATE TABLE page (title TEXT, ns INTEGER, touched BINARY(14) NOT NULL, PRIMARY KEY (title, ns));");
  ASSERT_EQ(Reverse(dir / "wiki.sqlite", dir / "wiki.erd"), 0) << err;
  ExecuteSqlite(dir / "copy.sqlite", "PRAGMA user_version = 1");
  const std::string build = "'" TAVIX_CLI "' build '" + (dir / "wiki.erd") + "' '" + (dir / "copy.sqlite") +
                            "' --target SQLite --destination '" + dir.Path() + "' 2>'" + (dir / "err") + "'";
  ASSERT_EQ(std::system(build.c_str()), 0);
  const std::vector<std::string> columns = Columns(dir / "wiki.sqlite");
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(Columns(dir / "copy.sqlite"), columns);
  ExecuteSqlite(dir / "copy.sqlite",
                "INSERT INTO item (code) VALUES ('A-1'); INSERT INTO item (code) VALUES (NULL);"
                "INSERT INTO page (title, ns, touched) VALUES (NULL, NULL, x'00')");
  surface.Clear();
  Read(dir / "wiki.erd");
  const TAttributeList& page = surface.Entities.Find("page")->PrimaryKey();
  EXPECT_TRUE(page.Object(0)->NullableKey);
  EXPECT_TRUE(page.Object(1)->NullableKey);
}

TEST_F(CliReverseTest, TheSampleWorksOnAFreshInstall) {
  ASSERT_EQ(Reverse("Sample", dir / "sample.erd"), 0) << err;
  Read(dir / "sample.erd");
  EXPECT_EQ(surface.Entities.Count(), 4u);
  EXPECT_TRUE(std::filesystem::exists(dir / "data/tavix/Sample.sqlite"));
}

TEST_F(CliReverseTest, AFailureSaysWhyAndWritesNothing) {
  EXPECT_EQ(Reverse(dir / "absent", dir / "out.erd"), 1);
  EXPECT_NE(err.find("tavix-cli: Database \""), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.erd"));
}

TEST_F(CliReverseTest, IgnoredConfigurationLinesAreSaidOnStandardError) {
  std::filesystem::create_directories(dir / "conf/tavix");
  std::ofstream(dir / "conf/tavix/databases.ini")
      << "[Shop]\ndriver = sqlite\npassword = hunter2\ncolour = blue\n";
  ASSERT_EQ(Reverse("Sample", dir / "sample.erd"), 0) << err;
  const std::string ini = dir / "conf/tavix/databases.ini";
  EXPECT_NE(
      err.find("tavix-cli: " + ini + ": Line 3: passwords are not kept in the configuration; ignored.\n"),
      std::string::npos)
      << err;
  EXPECT_NE(err.find("tavix-cli: " + ini + ": Line 4: unknown key \"colour\" ignored.\n"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
}

TEST_F(CliReverseTest, AnAddressHoldingAPasswordIsRefusedWithoutShowingIt) {
  for (const char* address : {"postgresql://bob:hunter2@127.0.0.1:1/db?sslmode=disable",
                              "postgresql://bob@127.0.0.1:1/db?password=hunter2"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(Reverse(address, dir / "out.erd"), 1);
    EXPECT_EQ(err,
              "tavix-cli: A database address must not hold a password; it is asked for when the server needs "
              "it.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.erd"));
  }
}

TEST_F(CliReverseTest, APasswordComesFromThePasswordFileAndIsNeverShown) {
  TAVIX_REQUIRE_PG();
  const std::string db = "tavix_cli_" + std::to_string(getpid());
  TPgServer::Recreate(db);
  TPgServer::Execute(db,
                     "CREATE TABLE parts (partno int PRIMARY KEY, descr varchar(40));"
                     "GRANT SELECT ON parts TO tavix_locked;");
  const std::string address = TPgServer::Address(db, "tavix_locked");
  EXPECT_EQ(Reverse(address, dir / "refused.erd"), 1);
  EXPECT_NE(err.find("cancelled"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "refused.erd"));
  std::ofstream(dir / "pgpass") << "127.0.0.1:" << TPgServer::Port() << ":*:tavix_locked:correct horse\n";
  chmod((dir / "pgpass").c_str(), 0600);
  ASSERT_EQ(Reverse(address, dir / "parts.erd"), 0) << err;
  Read(dir / "parts.erd");
  ASSERT_EQ(surface.Entities.Count(), 1u);
  EXPECT_EQ(surface.Entities.Object(0)->Attributes().Object(0)->ColumnType(), "VarChar(40)");
  EXPECT_EQ(err.find("correct horse"), std::string::npos);
}

}  // namespace
}  // namespace tavix::test
