/*
 * Builds small SQLite files from SQL text and checks what the driver reports about them: table
 * names, field kinds and sizes, keys and the catalog behind them. Most tests write a file through
 * the fixture, then open it directly as a TSqliteDatabase or by path through a TDbSession. The
 * schema has to be complete before the file is opened, as the expectations describe its finished
 * state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

struct KindCase {
  const char* Declared;
  TFieldKind Kind;
  // The expected field size: the declared length for the string and byte kinds, capped at 65535,
  // and 0 for the rest, so DECIMAL(10,2) expects 0.
  int Size;
};

// Every kind the driver gives, from SQLite's affinity rules and the usual spellings.
constexpr KindCase kKinds[] = {
    {"VARCHAR(30)", ftString, 30},
    {"NVARCHAR(1)", ftString, 1},
    {"CHARACTER(12)", ftString, 12},
    {"TEXT", ftMemo, 0},
    {"CLOB", ftMemo, 0},
    {"VARCHAR", ftMemo, 0},
    {"INTEGER", ftInteger, 0},
    {"BIGINT", ftInteger, 0},
    {"SMALLINT", ftSmallint, 0},
    {"TINYINT", ftSmallint, 0},
    {"UNSIGNED SMALLINT", ftWord, 0},
    {"WORD", ftWord, 0},
    {"BOOLEAN", ftBoolean, 0},
    {"REAL", ftFloat, 0},
    {"DOUBLE PRECISION", ftFloat, 0},
    {"MONEY", ftCurrency, 0},
    {"DECIMAL(10,2)", ftBCD, 0},
    {"NUMERIC", ftBCD, 0},
    {"DATE", ftDate, 0},
    {"TIME", ftTime, 0},
    {"DATETIME", ftDateTime, 0},
    {"TIMESTAMP", ftDateTime, 0},
    {"BINARY(8)", ftBytes, 8},
    {"VARBINARY(16)", ftVarBytes, 16},
    {"BLOB", ftBlob, 0},
    {"", ftBlob, 0},
    {"IMAGE", ftGraphic, 0},
    {"GEOMETRY", ftUnknown, 0},
    {"VARCHAR(100000)", ftString, 65535},
};

class SqliteDriverTest : public ::testing::Test {
 protected:
  // The file name is fixed, so a second call in one test would return the same path. GoogleTest
  // builds a new fixture for each test, which gives each its own dir object.
  std::string Make(const std::string& sql) {
    const std::string path = dir / "test.sqlite";
    ExecuteSqlite(path, sql);
    return path;
  }
  TTempDir dir;
  TStandardOpener opener;
};

TEST_F(SqliteDriverTest, EveryKindWithItsSizeFromARealFile) {
  std::string create = "CREATE TABLE kinds (";
  // The row's index names its column, as in "c0 VARCHAR(30), c1 NVARCHAR(1)", which lets the loop
  // below match fields to rows by position.
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    create += std::string(i ? ", " : "") + "c" + std::to_string(i) + " " + kKinds[i].Declared;
  const std::string path = Make(create + ");");
  TSqliteDatabase db(path);
  const auto fields = db.Fields("kinds");
  ASSERT_EQ(fields.size(), std::size(kKinds));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name, "c" + std::to_string(i));
    EXPECT_EQ(fields[i].Kind, kKinds[i].Kind) << kKinds[i].Declared;
    EXPECT_EQ(fields[i].Size, kKinds[i].Size) << kKinds[i].Declared;
    EXPECT_FALSE(fields[i].InKey);
  }
}

TEST_F(SqliteDriverTest, TablesInOrderWithoutInternalOnesAndKeysFromThePrimaryKey) {
  // AUTOINCREMENT makes SQLite add its own table sqlite_sequence, and the view and the index are
  // there to be left out of the table lists.
  const std::string path = Make(
      "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, note TEXT);"
      "CREATE TABLE Customer (name VARCHAR(30), code CHAR(4), city VARCHAR(20), PRIMARY KEY (code, name));"
      "CREATE TABLE log (at DATETIME, what TEXT);"
      "CREATE INDEX log_at ON log (at);"
      "CREATE VIEW recent AS SELECT * FROM log;"
      "INSERT INTO orders (note) VALUES ('x');");
  TDatabaseConfig config;
  TDbSession session(config, opener);
  EXPECT_EQ(session.ListTableNames(path, "*.*", true, false),
            (std::vector<std::string>{"Customer", "log", "orders"}));
  EXPECT_TRUE(session.IsSqlBased(path));
  EXPECT_EQ(session.ListTableNames(path, "*.*", true, true),
            (std::vector<std::string>{"Customer", "log", "orders", "sqlite_sequence"}));
  IDatabase& db = session.Database(path);
  const auto customer = db.Fields("Customer");
  ASSERT_EQ(customer.size(), 3u);
  // Fields come in declared order (name, code, city), not in key order (code, name), so the first
  // two are the key.
  EXPECT_TRUE(customer[0].InKey);
  EXPECT_TRUE(customer[1].InKey);
  EXPECT_FALSE(customer[2].InKey);
  EXPECT_TRUE(db.Fields("orders")[0].InKey);
  for (const auto& f : db.Fields("log")) EXPECT_FALSE(f.InKey) << f.Name;
  // The count stays at 3 after two listings and the field reads of three tables, so the catalog is
  // read once and then reused.
  EXPECT_EQ(db.CatalogQueries(), 3)
      << "three statements for the whole catalog: columns, foreign keys, unique keys";
  try {
    db.Fields("recent");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("\"recent\": it is not a table"), std::string::npos) << e.what();
  }
}

TEST_F(SqliteDriverTest, AwkwardNamesAreReadAsTheyAreAndHarmlessly) {
  const std::string path = Make(
      "CREATE TABLE \"it's \"\"quoted\"\"\" (\"a.b\" INTEGER PRIMARY KEY, \"select\" VARCHAR(5), "
      "\"x'); DROP TABLE victim; --\" TEXT);"
      "CREATE TABLE \"order by.from\" (\"where\" INTEGER);"
      "CREATE TABLE victim (v INTEGER);");
  TSqliteDatabase db(path);
  EXPECT_EQ(db.TableNames(false), (std::vector<std::string>{"it's \"quoted\"", "order by.from", "victim"}));
  const auto fields = db.Fields("it's \"quoted\"");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].Name, "a.b");
  EXPECT_TRUE(fields[0].InKey);
  EXPECT_EQ(fields[1].Name, "select");
  EXPECT_EQ(fields[1].Size, 5);
  EXPECT_EQ(fields[2].Name, "x'); DROP TABLE victim; --");
  EXPECT_EQ(db.Fields("order by.from")[0].Name, "where");
  // A second object reads the file anew, so its count does not rest on what the first one already
  // holds.
  TSqliteDatabase again(path);
  EXPECT_EQ(again.TableNames(false).size(), 3u) << "victim is still there";
}

TEST_F(SqliteDriverTest, TheSampleIsMadeOnFirstUse) {
  TDatabaseConfig config = LoadDatabaseConfig(dir / "none.ini", dir / "data");
  TDbSession session(config, opener);
  // Has to come before the session is asked for anything: building the config and the session
  // alone must not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "data/Sample.sqlite"));
  EXPECT_EQ(session.ListDatabaseNames(), (std::vector<std::string>{"Sample"}));
  EXPECT_EQ(session.ListTableNames("Sample", "*.*", true, false),
            (std::vector<std::string>{"CUSTOMER", "ORDER_LINE", "ORDERS", "PRODUCT"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "data/Sample.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data/Sample.sqlite.new"));
  const auto lines = session.Database("Sample").Fields("ORDER_LINE");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].InKey && lines[1].InKey && !lines[2].InKey);
}

TEST_F(SqliteDriverTest, MissingAndDamagedFilesFailWithAMessage) {
  // The explicit length 16 keeps the closing zero byte of the header text, so the file begins like
  // a SQLite database and turns to junk after 16 of its 216 bytes. The temporary stream closes at
  // the end of the statement, before the file is opened.
  std::ofstream(dir / "bad.sqlite", std::ios::binary)
      << std::string("SQLite format 3\0", 16) << std::string(200, 'x');
  // Opening succeeds here and the damage shows on the first read, while an absent file already
  // fails in the constructor.
  TSqliteDatabase bad(dir / "bad.sqlite");
  EXPECT_THROW(bad.TableNames(false), EDatabaseError);
  EXPECT_THROW(TSqliteDatabase(dir / "absent.sqlite"), EDatabaseError);
}

TEST_F(SqliteDriverTest, TheCatalogHoldsNullabilityDeclaredTypesKeysAndViews) {
  const std::string path = Make(
      "CREATE TABLE Parent (id INTEGER PRIMARY KEY, code varchar(8) NOT NULL UNIQUE, price DECIMAL(10, 2));"
      "CREATE TABLE line (a INT NOT NULL, b SMALLINT, pid INTEGER REFERENCES parent,"
      " pcode TEXT REFERENCES PARENT (CODE), PRIMARY KEY (b, a));"
      "CREATE TABLE pair (x INT, y INT, UNIQUE (y, x), FOREIGN KEY (x, y) REFERENCES line (b, a));"
      "CREATE UNIQUE INDEX pair_partial ON pair (x) WHERE x > 0;"
      "CREATE UNIQUE INDEX pair_expr ON pair (x + y);"
      "CREATE VIEW v AS SELECT * FROM line;");
  TSqliteDatabase db(path);
  const TCatalog& catalog = db.Catalog();
  EXPECT_EQ(db.Driver(), "sqlite");
  const TTableDef* parent = catalog.FindTable("Parent");
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->Fields.size(), 3u);
  EXPECT_EQ(parent->Fields[1].DeclaredType, "varchar(8)");
  EXPECT_FALSE(parent->Fields[1].Nullable);
  EXPECT_TRUE(parent->Fields[2].Nullable);
  EXPECT_EQ(parent->Fields[2].DeclaredType, "DECIMAL(10, 2)");
  ASSERT_EQ(parent->UniqueKeys.size(), 1u);
  EXPECT_EQ(parent->UniqueKeys[0].Columns, std::vector<std::string>{"code"});

  const TTableDef* line = catalog.FindTable("line");
  ASSERT_NE(line, nullptr);
  // Positions count from 1 in key order and 0 means outside the key: a is declared first but
  // stands second in (b, a).
  EXPECT_EQ(line->Fields[0].KeyPosition, 2) << "the key is (b, a)";
  EXPECT_EQ(line->Fields[1].KeyPosition, 1);
  EXPECT_EQ(line->Fields[2].KeyPosition, 0);
  ASSERT_EQ(line->ForeignKeys.size(), 2u);
  // The order of the foreign keys is left open, so each is told apart by its child column.
  for (const auto& fk : line->ForeignKeys) {
    EXPECT_EQ(fk.RefTable, "Parent") << "the parent's real name, whatever case the child wrote";
    ASSERT_EQ(fk.Columns.size(), 1u);
    if (fk.Columns[0] == "pid")
      EXPECT_EQ(fk.RefColumns, std::vector<std::string>{"id"}) << "the parent's key where none is named";
    else
      EXPECT_EQ(fk.RefColumns, std::vector<std::string>{"code"});
  }

  const TTableDef* pair = catalog.FindTable("pair");
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->ForeignKeys.size(), 1u);
  EXPECT_EQ(pair->ForeignKeys[0].Columns, (std::vector<std::string>{"x", "y"}));
  // Both lists pair up by position: x refers to b and y to a.
  EXPECT_EQ(pair->ForeignKeys[0].RefColumns, (std::vector<std::string>{"b", "a"}));
  ASSERT_EQ(pair->UniqueKeys.size(), 1u) << "partial and expression indexes are no keys";
  // Columns keep the order of the UNIQUE clause, though the table declares x first.
  EXPECT_EQ(pair->UniqueKeys[0].Columns, (std::vector<std::string>{"y", "x"}));

  const TTableDef* view = catalog.FindTable("v");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Kind, TTableKind::View);
  // Sorted without regard to case; a byte-wise order would put Parent first.
  EXPECT_EQ(db.TableNames(false), (std::vector<std::string>{"line", "pair", "Parent"}));
  EXPECT_EQ(db.CatalogQueries(), 3);
}

}  // namespace
}  // namespace tavix::test
