/*
 * Runs generated SQLite build scripts against real database files and judges them by what SQLite's
 * own catalog then reports. Each test fills the fixture's diagram, opens a file in its temporary
 * folder, hands the generated script to RunScript with SqliteFile as executor, and queries the
 * same connection afterwards. An SQL error leaves ExecuteSql as an exception and comes back as a
 * failed result, whose value counts the statements that ran before the stop. Progress lines gather
 * in a vector that belongs to one test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"

namespace tavix::test {
namespace {

// A writable SQLite file that runs statements and answers queries as rows of text.
class SqliteFile : public ISqlExecutor {
 public:
  explicit SqliteFile(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  }
  ~SqliteFile() override { sqlite3_close(db_); }
  // A copy would close the same connection twice.
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void ExecuteSql(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The text belongs to SQLite, so it is copied before it is freed.
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(message);
    }
  }

  // Values come back as text, so a count reads "1", and NULL reads the same as an empty string. If
  // the statement does not compile, the test is marked failed, st stays null and the result is
  // empty.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    std::vector<std::vector<std::string>> rows;
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* text = sqlite3_column_text(st, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

using Rows = std::vector<std::vector<std::string>>;

class RunSqliteTest : public BuildFixture {
 protected:
  // As a fixture member it outlives the SqliteFile local to each test, so the connection closes
  // before the folder object goes.
  TempFolder folder;
  std::vector<std::string> progress;
  std::function<void(const std::string&)> Hear() {
    return [this](const std::string& line) { progress.push_back(line); };
  }
};

TEST_F(RunSqliteTest, TheScriptBuildsTheModelsTables) {
  BuildChainModel();
  SqliteFile db(folder / "chain.sqlite");
  const TRunResult run = RunScript(db, GenerateScript(diagram, TBuildTarget::SQLite, {}, AllNames()), Hear());
  ASSERT_TRUE(run.Ok()) << run.Message();
  // Three of the nine create tables, and three more create the indexes of Order checked below.
  EXPECT_EQ(progress.back(), "Script applied: 9 statements.");

  // Ordering by rowid gives the order of creation: a parent table comes before the one that refers
  // to it.
  EXPECT_EQ(db.Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
            (Rows{{"Region"}, {"Store"}, {"Order"}}));
  // name, declared type, not null, position in the key
  EXPECT_EQ(db.Rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('Order')"),
            (Rows{{"Order_No", "INTEGER", "1", "1"},
                  {"Store_No", "INTEGER", "1", "2"},
                  {"Id", "INTEGER", "1", "3"},
                  {"Unit Price ($)", "DECIMAL(12,2)", "0", "0"},
                  {"Order_No_2", "INTEGER", "0", "0"},
                  {"Store_No_2", "INTEGER", "0", "0"},
                  {"Id_2", "INTEGER", "0", "0"}}));
  EXPECT_EQ(db.Rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('Region')"),
            (Rows{{"Id", "INTEGER", "1", "1"}, {"Name", "VARCHAR(40)", "1", "0"}}));
  // table, from, to, in the order of the constraint's columns
  EXPECT_EQ(
      db.Rows(
          "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('Order') ORDER BY id DESC, seq"),
      (Rows{{"Store", "Store_No", "Store_No"},
            {"Store", "Id", "Id"},
            {"Order", "Order_No_2", "Order_No"},
            {"Order", "Store_No_2", "Store_No"},
            {"Order", "Id_2", "Id"}}));
  // Origin 'c' keeps only indexes made by CREATE INDEX and leaves out the one SQLite makes itself
  // for a primary key.
  EXPECT_EQ(
      db.Rows("SELECT name, \"unique\" FROM pragma_index_list('Order') WHERE origin = 'c' ORDER BY name"),
      (Rows{{"XIF1Order", "0"}, {"XIF2Order", "0"}, {"XPKOrder", "1"}}));
}

TEST_F(RunSqliteTest, AFailingStatementStopsTheRunAndAppliesNothing) {
  BuildChainModel();
  SqliteFile db(folder / "taken.sqlite");
  // Region, the first statement, still succeeds; the second then collides with this table.
  db.ExecuteSql("CREATE TABLE Store (x INTEGER)");
  const TRunResult run = RunScript(db, GenerateScript(diagram, TBuildTarget::SQLite, {}, AllNames()), Hear());
  EXPECT_FALSE(run.Ok());
  EXPECT_EQ(run.Value(), 1u);
  EXPECT_EQ(
      run.Message().rfind("Statement 2 of 9 failed: table Store already exists\nCREATE TABLE Store (", 0), 0u)
      << run.Message();
  // Region was created before the failure, so its absence shows the rollback, while the Store made
  // beforehand stays.
  EXPECT_EQ(db.Rows("SELECT name FROM sqlite_master WHERE type = 'table'"), (Rows{{"Store"}}));
  EXPECT_EQ(progress, (std::vector<std::string>{"CREATE TABLE Region ( ...", run.Message()}));
}

// Cancel, read before each statement: the run stops there, rolls back and says only that
// it was cancelled.
TEST_F(RunSqliteTest, ACancelledRunStopsBeforeTheNextStatementAndAppliesNothing) {
  BuildChainModel();
  SqliteFile db(folder / "cancelled.sqlite");
  TCancelFlag cancel;
  const TRunResult run = RunScript(
      db, GenerateScript(diagram, TBuildTarget::SQLite, {}, AllNames()),
      [&](const std::string& line) {
        progress.push_back(line);
        if (progress.size() == 2) cancel.Cancel();  // after the second statement ran
      },
      &cancel);
  EXPECT_FALSE(run.Ok());
  // Two statements had run, and the value still counts them although their tables are rolled back.
  EXPECT_EQ(run.Value(), 2u);
  EXPECT_EQ(run.Message(), "Cancelled.");
  EXPECT_EQ(progress.back(), "Nothing of the script was applied.");
  EXPECT_TRUE(db.Rows("SELECT name FROM sqlite_master WHERE type = 'table'").empty());
}

TEST_F(RunSqliteTest, EveryKeywordOfSqliteBuildsAsTableAndColumnName) {
  Rows expected;
  for (int i = 0; i < sqlite3_keyword_count(); ++i) {
    const char* word = nullptr;
    int length = 0;
    ASSERT_EQ(sqlite3_keyword_name(i, &word, &length), SQLITE_OK);
    // SQLite does not end the keyword with a zero byte, so the length is needed.
    const std::string upper(word, static_cast<std::size_t>(length));
    std::string lower = upper;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // For SELECT this gives table select with key SELECT and column select_SELECT, so quoting is
    // tried in both cases and places.
    TEntity* e = Entity(lower);
    Key(e, upper);
    NonKey(e, lower + "_" + upper);
    expected.push_back({lower, upper});
    expected.push_back({lower, lower + "_" + upper});
  }
  // Each keyword adds two rows, so this demands over a hundred keywords and keeps an empty list
  // from passing.
  ASSERT_GT(expected.size(), 200u);
  // Byte order, as in the query's default text collation.
  std::sort(expected.begin(), expected.end());
  SqliteFile db(folder / "keywords.sqlite");
  const TRunResult run = RunScript(db, GenerateScript(diagram, TBuildTarget::SQLite, {}, AllNames()), Hear());
  ASSERT_TRUE(run.Ok()) << run.Message();
  EXPECT_EQ(db.Rows("SELECT m.name, p.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS p"
                    " WHERE m.type = 'table' ORDER BY 1, 2"),
            expected);
}

TEST_F(RunSqliteTest, DropTableLetsTheScriptRunAgain) {
  BuildChainModel();
  SqliteFile db(folder / "again.sqlite");
  TBuildOptions o;
  o.DropTable = true;
  const TDdlScript script = GenerateScript(diagram, TBuildTarget::SQLite, o, AllNames());
  ASSERT_TRUE(RunScript(db, script, Hear()).Ok());
  // This row exists only to be lost: a count of 0 after the second run proves the table was made
  // anew.
  db.ExecuteSql("INSERT INTO Region VALUES (1, 'North')");
  const TRunResult again = RunScript(db, script, Hear());
  ASSERT_TRUE(again.Ok()) << again.Message();
  EXPECT_EQ(db.Rows("SELECT count(*) FROM Region"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace tavix::test
