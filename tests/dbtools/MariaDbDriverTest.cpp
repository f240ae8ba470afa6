/*
 * Runs the MariaDB driver against a live server and compares its answers with tables made by plain
 * SQL. The fixture builds two databases whose names differ only in letter case, once per process,
 * and the cases share them, so their own statements must leave the tables as they were. Tests go
 * through a session for ordinary access, and build the driver directly when they need a special
 * address or a scripted login. Covered are names and their order, field kinds, keys, quoting, the
 * number of catalog statements, error messages and the login dialogue.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/MariaDbServer.h"
#include "dbtools/drivers/MariaDbDatabase.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// Answers login requests from a script and remembers what it was told.
class TScriptedLogin : public ILoginPrompt {
 public:
  std::vector<std::string> Passwords;  // one per request; the user cancels after the last
  std::vector<std::string> Reasons;
  // The reason is stored before the cancel check, so a cancelled login leaves one more reason than
  // there are passwords: two passwords give three reasons. The index is the count less one because
  // the current request is already in the list.
  bool Ask(const std::string&, const std::string& reason, std::string& user, std::string& password) override {
    Reasons.push_back(reason);
    if (Reasons.size() > Passwords.size()) return false;
    user = "tavix_locked";
    password = Passwords[Reasons.size() - 1];
    return true;
  }
};

const std::string kLong64(64, 'n');  // the longest name the servers take

class MariaDbDriverTest : public ::testing::Test {
 protected:
  // ctest runs every case in its own process, side by side: each process has its own
  // database, made by the first case that runs.
  static std::string Name() { return "tavix_driver_" + std::to_string(getpid()); }
  // The same name in capitals: another database on a server that keeps letter case.
  static std::string Shouted() { return "TAVIX_DRIVER_" + std::to_string(getpid()); }
  // The capitals database and its table come first, since the constraint to_far in the main
  // database refers to them and the server checks that the target exists.
  static void MakeDatabase() {
    TMariaDbServer::Recreate(Name());
    TMariaDbServer::Recreate(Shouted());
    TMariaDbServer::Execute(Shouted(), "CREATE TABLE elsewhere (id int PRIMARY KEY)");
    TMariaDbServer::Execute(
        Name(),
        "CREATE TABLE customer (custno int PRIMARY KEY, name varchar(30), code char(1), notes text);"
        "CREATE TABLE orders (orderno int, lineno smallint, custno int REFERENCES customer (custno),"
        " PRIMARY KEY (lineno, orderno));"
        "CREATE TABLE log (at datetime, what text);"
        // No primary key: the server shows the unique NOT NULL column as PRI, yet it is no key.
        "CREATE TABLE tagged (tag varchar(10) NOT NULL UNIQUE, n int);"
        "CREATE VIEW recent AS SELECT * FROM log;"
        "CREATE TABLE kinds (a tinyint, b smallint, c mediumint, d int, e bigint, f boolean,"
        " g decimal(12,3), h float, i double, j date, k time, l datetime, m timestamp NULL, n year,"
        " o varchar(30), p char(4), q tinytext, r text, s mediumtext, t longtext, u json,"
        " v binary(16), w varbinary(200), x blob, y longblob, z enum('a','bcd'), aa set('x','yz'),"
        " ab bit(1), ac bit(8), ad uuid, ae inet6, af point, ag varchar(15000));"
        "CREATE TABLE `a'b` (`x\"y` int PRIMARY KEY, `p.q` varchar(5), `select` int, `Order Lines` int);"
        "CREATE TABLE `x'); DROP TABLE log; --` (`; DROP TABLE customer; --` int);"
        "CREATE TABLE `p.q` (`from` int);"
        "CREATE TABLE `Order Lines` (`a``b` int PRIMARY KEY);"
        "CREATE TABLE `" +
            kLong64 + "` (`" + kLong64 +
            "` int PRIMARY KEY);"
            // Keys written in other letter cases than their columns, a self-reference and a
            // reference to another database.
            "CREATE TABLE pair (A int, B int NOT NULL, C int, PRIMARY KEY (B, A), UNIQUE KEY pc (C, a));"
            "CREATE TABLE pointer (x int, y int, boss int, far int,"
            " CONSTRAINT to_pair FOREIGN KEY (Y, X) REFERENCES pair (b, a),"
            " CONSTRAINT to_self FOREIGN KEY (boss) REFERENCES pointer (X), KEY (x),"
            " CONSTRAINT to_far FOREIGN KEY (far) REFERENCES `" +
            Shouted() + "`.elsewhere (id));");
  }
  void SetUp() override {
    TAVIX_REQUIRE_MARIADB();
    // A static flag, because gtest makes a new fixture object for each case while the databases
    // should be made once per process. It is set after MakeDatabase, so an exception there does
    // not count as made.
    static bool made = false;
    if (!made) MakeDatabase();
    made = true;
  }

  IDatabase& Open(const std::string& db = Name()) { return session.Database(TMariaDbServer::Address(db)); }

  TStandardOpener opener;
  TDatabaseConfig config;
  // Declared last, as members are initialised in order of declaration and the session takes both
  // the configuration and the opener.
  TDbSession session{config, opener};
};

TEST_F(MariaDbDriverTest, TablesOfTheChosenDatabaseInByteOrder) {
  const std::string address = TMariaDbServer::Address(Name());
  // In byte order a capital comes before every small letter, so "Order Lines" precedes "a'b", and
  // "p.q" precedes "pair" because a dot sorts before letters. The name of 64 n's falls between log
  // and orders.
  EXPECT_EQ(
      session.ListTableNames(address, "*.*", true, false),
      (std::vector<std::string>{"Order Lines", "a'b", "customer", "kinds", "log", kLong64, "orders", "p.q",
                                "pair", "pointer", "recent", "tagged", "x'); DROP TABLE log; --"}));
  EXPECT_TRUE(session.IsSqlBased(address));
  // With the last argument true the server's own tables are added, with their schema in front. The
  // tables of the chosen database keep their bare names and must not appear a second time.
  const auto all = session.ListTableNames(address, "*.*", true, true);
  for (const char* system : {"mysql.user", "information_schema.TABLES"})
    EXPECT_NE(std::find(all.begin(), all.end(), system), all.end()) << system;
  EXPECT_EQ(std::count(all.begin(), all.end(), "customer"), 1);
  EXPECT_EQ(session.ListDatabaseNames(), std::vector<std::string>{address});
}

TEST_F(MariaDbDriverTest, EveryKindWithItsSize) {
  const auto fields = Open().Fields("kinds");
  // Listed in column order, a to z and then aa to ag, 33 in all. Some sizes are worked out: the
  // enum takes its longest member, "bcd", so 3, and the set takes all its members with a comma,
  // "x,yz", so 4. A uuid in text form has 36 characters, and an inet6 address up to 39.
  const std::vector<std::pair<TFieldKind, int>> expected = {
      {ftSmallint, 0}, {ftSmallint, 0}, {ftInteger, 0},   {ftInteger, 0}, {ftInteger, 0},    {ftBoolean, 0},
      {ftBCD, 0},      {ftFloat, 0},    {ftFloat, 0},     {ftDate, 0},    {ftTime, 0},       {ftDateTime, 0},
      {ftDateTime, 0}, {ftSmallint, 0}, {ftString, 30},   {ftString, 4},  {ftMemo, 0},       {ftMemo, 0},
      {ftMemo, 0},     {ftMemo, 0},     {ftMemo, 0},      {ftBytes, 16},  {ftVarBytes, 200}, {ftBlob, 0},
      {ftBlob, 0},     {ftString, 3},   {ftString, 4},    {ftBoolean, 0}, {ftBytes, 0},      {ftString, 36},
      {ftString, 39},  {ftUnknown, 0},  {ftString, 15000}};
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Rebuilds the column name from its position: 25 gives "z", 26 gives "aa" and 32 gives "ag".
    const std::string name = i < 26 ? std::string(1, static_cast<char>('a' + i))
                                    : std::string("a") + static_cast<char>('a' + i - 26);
    EXPECT_EQ(fields[i].Name, name);
    EXPECT_EQ(fields[i].Kind, expected[i].first) << name;
    EXPECT_EQ(fields[i].Size, expected[i].second) << name;
    EXPECT_FALSE(fields[i].InKey);
  }
}

TEST_F(MariaDbDriverTest, KeyFieldsAreThePrimaryKeyOnly) {
  IDatabase& db = Open();
  const auto orders = db.Fields("orders");
  ASSERT_EQ(orders.size(), 3u);
  // The key is declared as (lineno, orderno), the reverse of the column order, and the flag must
  // be set on both columns regardless.
  EXPECT_TRUE(orders[0].InKey);
  EXPECT_TRUE(orders[1].InKey);
  EXPECT_FALSE(orders[2].InKey);
  for (const char* keyless : {"log", "tagged", "recent"})
    for (const auto& f : db.Fields(keyless)) EXPECT_FALSE(f.InKey) << keyless << "." << f.Name;
}

TEST_F(MariaDbDriverTest, TheCatalogHoldsNullabilityTypesAsDeclaredAndEveryKey) {
  const TCatalog& catalog = Open().Catalog();
  EXPECT_TRUE(catalog.Types.empty()) << "no domains on these servers";
  const TTableDef* kinds = catalog.FindTable("kinds");
  ASSERT_NE(kinds, nullptr);
  EXPECT_EQ(kinds->Kind, TTableKind::Table);
  ASSERT_EQ(kinds->Fields.size(), 33u);
  // DeclaredType keeps the server's own spelling, so the column declared as boolean comes back as
  // tinyint(1).
  EXPECT_EQ(kinds->Fields[5].DeclaredType, "tinyint(1)");
  EXPECT_EQ(kinds->Fields[6].DeclaredType, "decimal(12,3)");
  EXPECT_EQ(kinds->Fields[14].DeclaredType, "varchar(30)");
  EXPECT_EQ(kinds->Fields[25].DeclaredType, "enum('a','bcd')");
  EXPECT_EQ(catalog.FindTable("recent")->Kind, TTableKind::View);

  const TTableDef* pair = catalog.FindTable("pair");
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->Fields.size(), 3u);
  // Field order A, B, C; the key is (B, A).
  EXPECT_EQ(pair->Fields[0].KeyPosition, 2);
  EXPECT_EQ(pair->Fields[1].KeyPosition, 1);
  EXPECT_EQ(pair->Fields[2].KeyPosition, 0);
  EXPECT_TRUE(pair->Fields[0].InKey && pair->Fields[1].InKey && !pair->Fields[2].InKey);
  // A was declared without NOT NULL, but being in the primary key makes it so.
  EXPECT_FALSE(pair->Fields[0].Nullable) << "a key column";
  EXPECT_FALSE(pair->Fields[1].Nullable);
  EXPECT_TRUE(pair->Fields[2].Nullable);
  ASSERT_EQ(pair->UniqueKeys.size(), 1u);
  EXPECT_EQ(pair->UniqueKeys[0].Name, "pc");
  // The key was written as (C, a). The catalog gives the column's own spelling, so a lookup by
  // field name finds it.
  EXPECT_EQ(pair->UniqueKeys[0].Columns, (std::vector<std::string>{"C", "A"}));

  const TTableDef* pointer = catalog.FindTable("pointer");
  ASSERT_NE(pointer, nullptr);
  EXPECT_TRUE(pointer->UniqueKeys.empty()) << "a plain index is no unique key";
  // Collected by name, so the checks do not depend on the order in which the server returns the
  // constraints.
  std::map<std::string, TForeignKeyDef> fks;
  for (const auto& fk : pointer->ForeignKeys) fks[fk.Name] = fk;
  ASSERT_EQ(fks.size(), 3u);
  EXPECT_EQ(fks["to_pair"].RefTable, "pair");
  // Declared as (Y, X) to (b, a) and returned in the columns' own letter case. The two lists pair
  // up by position, y with B and x with A, so their order has to survive.
  EXPECT_EQ(fks["to_pair"].Columns, (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(fks["to_pair"].RefColumns, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(fks["to_self"].RefTable, "pointer");
  EXPECT_EQ(fks["to_self"].RefColumns, std::vector<std::string>{"x"});
  // A table in another database carries that database's name in front, while references inside the
  // same database, such as to_pair, stay bare.
  EXPECT_EQ(fks["to_far"].RefTable, Shouted() + ".elsewhere");
  EXPECT_EQ(fks["to_far"].RefColumns, std::vector<std::string>{"id"});

  const TTableDef* orders = catalog.FindTable("orders");
  ASSERT_NE(orders, nullptr);
  ASSERT_EQ(orders->ForeignKeys.size(), 1u);
  EXPECT_EQ(orders->ForeignKeys[0].RefTable, "customer");
  EXPECT_EQ(orders->ForeignKeys[0].Columns, std::vector<std::string>{"custno"});
  EXPECT_EQ(catalog.FindTable("customer")->Fields[1].Nullable, true);
  EXPECT_EQ(catalog.FindTable("tagged")->Fields[0].Nullable, false);
  EXPECT_EQ(catalog.FindTable("tagged")->UniqueKeys.size(), 1u);
  EXPECT_EQ(Open().Driver(), "mysql");
}

TEST_F(MariaDbDriverTest, AwkwardNamesAreReadAsTheServerGivesThemAndHarmlessly) {
  IDatabase& db = Open();
  const auto odd = db.Fields("a'b");
  ASSERT_EQ(odd.size(), 4u);
  EXPECT_EQ(odd[0].Name, "x\"y");
  EXPECT_TRUE(odd[0].InKey);
  EXPECT_EQ(odd[1].Name, "p.q");
  EXPECT_EQ(odd[1].Size, 5);
  EXPECT_EQ(odd[2].Name, "select");
  EXPECT_EQ(odd[3].Name, "Order Lines");
  EXPECT_EQ(db.Fields("x'); DROP TABLE log; --")[0].Name, "; DROP TABLE customer; --");
  EXPECT_EQ(db.Fields("p.q")[0].Name, "from");
  EXPECT_EQ(db.Fields("Order Lines")[0].Name, "a`b");
  EXPECT_TRUE(db.Fields("Order Lines")[0].InKey);
  const auto longest = db.Fields(kLong64);
  ASSERT_EQ(longest.size(), 1u);
  EXPECT_EQ(longest[0].Name, kLong64);
  EXPECT_TRUE(longest[0].InKey);
  // The whole text is looked up as one table name, and no such table exists. The sizes read
  // afterwards show that nothing in these names ran as a statement.
  EXPECT_THROW(db.Fields("customer; DROP TABLE log"), EDatabaseError);
  EXPECT_EQ(db.Fields("log").size(), 2u) << "log is still there";
  EXPECT_EQ(db.Fields("customer").size(), 4u) << "customer is still there";
}

// The schema name is the one outside value of the catalog statements.
TEST_F(MariaDbDriverTest, AHostileDatabaseNameIsOnlyEverAName) {
  // Pasted unescaped between quotes, this name would end the string after tavix_x, and the catalog
  // query would look for a different schema. Finding exactly only_one shows that the name arrived
  // whole.
  const std::string hostile = "tavix_x' OR '1'='1_" + std::to_string(getpid());
  TMariaDbServer::Recreate(hostile);
  TMariaDbServer::Execute(hostile, "CREATE TABLE only_one (id int)");
  TDatabaseSpec dbEntry;
  dbEntry.Name = "hostile";
  dbEntry.Driver = "mysql";
  dbEntry.Host = "127.0.0.1";
  dbEntry.Port = TMariaDbServer::Port();
  dbEntry.User = "tavix";
  dbEntry.DbName = hostile;
  // Built directly from a spec, so the name reaches the driver as it is, without passing through
  // an address that would have to be parsed.
  TMariaDbDatabase db(dbEntry, nullptr);
  EXPECT_EQ(db.TableNames(false), std::vector<std::string>{"only_one"});
  // Both the quote and the backslash get a backslash in front: a'b\c becomes 'a\'b\\c' with its
  // outer quotes.
  EXPECT_EQ(db.Literal("a'b\\c"), "'a\\'b\\\\c'");
}

TEST_F(MariaDbDriverTest, AnotherDatabaseThatDiffersOnlyInLetterCaseStaysOut) {
  IDatabase& db = Open();
  const auto names = db.TableNames(false);
  // A comparison of schema names that ignores letter case would mix in the table of the capitals
  // database, which is why that twin exists.
  EXPECT_EQ(std::find(names.begin(), names.end(), "elsewhere"), names.end());
  EXPECT_EQ(Open(Shouted()).TableNames(false), std::vector<std::string>{"elsewhere"});
}

// Tables, columns, JSON checks (MariaDB keeps JSON as LONGTEXT) and keys.
TEST_F(MariaDbDriverTest, TheCatalogIsReadInFourStatementsWhateverItHolds) {
  IDatabase& db = Open();
  // Reading the fields of every table, and then the catalog, must not add statements: the count
  // stays at 4 however many tables there are.
  for (const auto& t : db.TableNames(false)) db.Fields(t);
  db.Catalog();
  EXPECT_EQ(db.CatalogQueries(), 4);
  // The server's own schemas, asked for, are read apart in four more.
  for (const auto& t : db.TableNames(true)) db.Fields(t);
  EXPECT_EQ(db.CatalogQueries(), 8);
  // A statement run on the database makes the next read a fresh one.
  db.ExecuteSql("CREATE TABLE IF NOT EXISTS customer (custno int PRIMARY KEY)");
  db.TableNames(false);
  EXPECT_EQ(db.CatalogQueries(), 12);
}

TEST_F(MariaDbDriverTest, ExecuteSqlReportsTheServersMessage) {
  IDatabase& db = Open();
  try {
    db.ExecuteSql("CREATE TABLE customer (x int)");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Table 'customer' already exists");
  }
  // One statement at a time: a second one after a ';' is refused, never run.
  EXPECT_THROW(db.ExecuteSql("SELECT 1; DROP TABLE log"), EDatabaseError);
  // Both columns of log can still be read, so the second statement did not run even though the
  // first was valid.
  EXPECT_EQ(db.Fields("log").size(), 2u);
  // The client protocol wants a result read to its end before the next statement. The DO that
  // follows would fail if rows were still waiting.
  db.ExecuteSql("SELECT * FROM customer");  // rows are read and dropped
  db.ExecuteSql("DO 1");
}

TEST_F(MariaDbDriverTest, UnknownDatabasesAndTablesFailWithAMessage) {
  try {
    Open("no_such_database");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown database 'no_such_database'"), std::string::npos)
        << e.what();
  }
  try {
    Open().Fields("nothing");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("\"nothing\": it is not a table"), std::string::npos) << e.what();
  }
  // The port lies above 65535, the highest TCP port. Parsing the address is outside the
  // EXPECT_THROW, so it has to succeed, and the failure has to come from connecting.
  TDatabaseSpec dbEntry = ParseMySqlAddress("mysql://tavix@127.0.0.1:99999/x");
  EXPECT_THROW(TMariaDbDatabase(dbEntry, nullptr), EDatabaseError);
}

// Three rounds against the same account: without a prompt the refusal is thrown at once, with a
// prompt the driver asks again until the user cancels, and in the last round the second answer is
// accepted.
TEST_F(MariaDbDriverTest, ARefusedLoginIsAskedAgainUntilCancelled) {
  TDatabaseSpec dbEntry = ParseMySqlAddress(TMariaDbServer::Address(Name(), "tavix_locked"));
  try {
    TMariaDbDatabase db(dbEntry, nullptr);
    FAIL() << "no password, no prompt";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("refused: Access denied"), std::string::npos) << e.what();
  }
  TScriptedLogin login;
  // Both contain "wrong", so one search through the reasons is enough to show that no typed
  // password is repeated in them.
  login.Passwords = {"wrong one", "also wrong"};
  try {
    TMariaDbDatabase db(dbEntry, &login);
    FAIL() << "the user cancelled";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), ("Login to database \"" + dbEntry.Name + "\" cancelled.").c_str());
  }
  ASSERT_EQ(login.Reasons.size(), 3u);
  EXPECT_EQ(login.Reasons[0], "") << "the first request carries no refusal";
  EXPECT_NE(login.Reasons[1].find("Access denied for user 'tavix_locked'"), std::string::npos)
      << login.Reasons[1];
  for (const auto& r : login.Reasons)
    EXPECT_EQ(r.find("wrong"), std::string::npos) << "no password in a message";
  // Clears the recorded reasons too. Otherwise Ask, which compares the two lists by length, would
  // cancel at once.
  login = {};
  login.Passwords = {"bad", "correct horse"};
  TMariaDbDatabase db(dbEntry, &login);
  // The first request carries no refusal, the second follows the rejected password, and no third
  // one is made after the login succeeds.
  EXPECT_EQ(login.Reasons.size(), 2u);
  EXPECT_FALSE(db.TableNames(false).empty());
}

TEST_F(MariaDbDriverTest, TheUsersOptionFileIsUsedWhenTheUserKeepsOne) {
  TTempDir dir;
  std::ofstream(dir / ".my.cnf") << "[client]\npassword = \"correct horse\"\n";
  // Copied into a string before setenv, because the pointer from getenv need not stay valid once
  // the variable changes.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The client library looks for .my.cnf in the home folder, so HOME has to point to the temporary
  // folder before the driver connects.
  setenv("HOME", dir.Path().c_str(), 1);
  TScriptedLogin login;
  const TDatabaseSpec dbEntry = ParseMySqlAddress(TMariaDbServer::Address(Name(), "tavix_locked"));
  bool opened = false;
  // A driver error is caught here and noted as a failure, so that the line restoring HOME is still
  // reached. The flag is checked only after that.
  try {
    TMariaDbDatabase db(dbEntry, &login);
    opened = true;
  } catch (const EDatabaseError& e) {
    ADD_FAILURE() << e.what();
  }
  setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(login.Reasons.empty()) << "not asked";
}

}  // namespace
}  // namespace tavix::test
