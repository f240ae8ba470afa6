/*
 * Checks what the PostgreSQL driver reports from a live server: table names, field kinds, keys,
 * the catalog, logins and error messages. The fixture gives each test process a database of
 * awkward tables, made once and opened by address through a session; cases that need other content
 * create their own database through TPgServer. The login cases construct TPgDatabase directly
 * instead, so that they can pass a scripted prompt or none. The timeout case needs no PostgreSQL,
 * because it listens on a socket of its own.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/PgServer.h"
#include "dbtools/drivers/PgDatabase.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// Answers login requests from a script and remembers what it was told.
class TScriptedLogin : public ILoginPrompt {
 public:
  std::vector<std::string> Passwords;  // one per request; the user cancels after the last
  // One entry per request, the cancelled one included; its size is also the request counter that
  // picks the next password.
  std::vector<std::string> Reasons;
  // The reason is stored before the check, so with two passwords the third call still records its
  // reason and then returns false. The size already counts the current request, hence the index of
  // size minus one.
  bool Ask(const std::string&, const std::string& reason, std::string& user, std::string& password) override {
    Reasons.push_back(reason);
    if (Reasons.size() > Passwords.size()) return false;
    user = "tavix_locked";
    password = Passwords[Reasons.size() - 1];
    return true;
  }
};

class PgDriverTest : public ::testing::Test {
 protected:
  // ctest runs every case in its own process, side by side: each process has its own database,
  // made by the first case that runs (a failure there is a failure, not a skip).
  static std::string Name() { return "tavix_driver_" + std::to_string(getpid()); }
  static void MakeDatabase() {
    TPgServer::Recreate(Name());
    // The whole text goes to the server in one PQexec call, which runs it as a single transaction,
    // so an error leaves none of the tables. The key of orders is declared against its column
    // order, and p.q exists twice: as table q of schema p, and as a table of public with a dot in
    // its name.
    TPgServer::Execute(
        Name(),
        "CREATE TABLE customer (custno integer PRIMARY KEY, name varchar(30), code char(1),"
        " notes text);"
        "CREATE TABLE orders (orderno int4, lineno int2, custno int4 REFERENCES customer,"
        " PRIMARY KEY (lineno, orderno));"
        "CREATE TABLE log (at timestamp, what text);"
        "CREATE SCHEMA sales;"
        "CREATE TABLE sales.invoice (id bigint PRIMARY KEY);"
        "CREATE VIEW recent AS SELECT * FROM log;"
        "CREATE DOMAIN postcode AS varchar(8);"
        "CREATE TABLE kinds (a smallint, b integer, c bigint, d boolean, e real, f double precision,"
        " g money, h numeric(12,3), i date, j time, k timetz, l timestamp, m timestamptz,"
        " n varchar(30), o varchar(1), p varchar, q char(4), r text, s bytea, t uuid, u json,"
        " v postcode, w int4[], x varchar(100000), y \"char\");"
        "CREATE TABLE \"it's \"\"odd\"\"\" (\"a.b\" int PRIMARY KEY, \"select\" varchar(5),"
        " \"x'); DROP TABLE log; --\" text);"
        "CREATE TABLE \"order by.from\" (\"where\" int);"
        "CREATE TABLE dropped (keep int, gone int); ALTER TABLE dropped DROP COLUMN gone;"
        "CREATE SCHEMA p; CREATE TABLE p.q (in_schema int PRIMARY KEY);"
        "CREATE TABLE \"p.q\" (in_public text, second int);");
  }
  void SetUp() override {
    // The macro skips by returning from the function it stands in, so it must be here in SetUp and
    // ahead of MakeDatabase, which needs the server.
    TAVIX_REQUIRE_PG();
    // Static, so it outlives the fixture object that gtest makes for each case. It is set even
    // when MakeDatabase recorded a failure, so later cases do not try again.
    static bool made = false;
    if (!made) MakeDatabase();
    made = true;
  }

  IDatabase& Open(const std::string& db = Name()) { return session.Database(TPgServer::Address(db)); }

  // The opener and config come before session because members are built in this order and
  // session's constructor takes both; they are also destroyed after it.
  TStandardOpener opener;
  TDatabaseConfig config;
  TDbSession session{config, opener};
};

TEST_F(PgDriverTest, TablesOfTheVisibleSchemasInOrderQualifiedOutsideTheDefault) {
  const std::string address = TPgServer::Address(Name());
  // The tables of public come first, sorted by bare name, then those of p and sales. A public name
  // with a dot is quoted and qualified, so "p.q" of public cannot be mistaken for table q of
  // schema p. It still sorts by its bare name: order by.from stands between log and orders.
  EXPECT_EQ(session.ListTableNames(address, "*.*", true, false),
            (std::vector<std::string>{"customer", "dropped", "it's \"odd\"", "kinds", "log",
                                      "public.\"order by.from\"", "orders", "public.\"p.q\"", "recent", "p.q",
                                      "sales.invoice"}));
  EXPECT_TRUE(session.IsSqlBased(address));
  // The last argument adds the system schemas. Their full content depends on the server, so only
  // two well-known members are looked for.
  const auto all = session.ListTableNames(address, "*.*", true, true);
  EXPECT_NE(std::find(all.begin(), all.end(), "pg_catalog.pg_class"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "information_schema.tables"), all.end());
  EXPECT_EQ(session.ListDatabaseNames(), std::vector<std::string>{address});
}

TEST_F(PgDriverTest, EveryKindWithItsSize) {
  const auto fields = Open().Fields("kinds");
  // Entry i belongs to the column named 'a' + i. Sizes are given for strings only: varchar without
  // a length (p) is a memo of size 0, uuid (t) has the 36 characters of its text form, the domain
  // postcode (v) takes the 8 of its base type, and varchar(100000) (x) comes out as 65535.
  const std::vector<std::pair<TFieldKind, int>> expected = {
      {ftSmallint, 0}, {ftInteger, 0},  {ftInteger, 0},  {ftBoolean, 0},    {ftFloat, 0},
      {ftFloat, 0},    {ftCurrency, 0}, {ftBCD, 0},      {ftDate, 0},       {ftTime, 0},
      {ftTime, 0},     {ftDateTime, 0}, {ftDateTime, 0}, {ftString, 30},    {ftString, 1},
      {ftMemo, 0},     {ftString, 4},   {ftMemo, 0},     {ftBlob, 0},       {ftString, 36},
      {ftMemo, 0},     {ftString, 8},   {ftUnknown, 0},  {ftString, 65535}, {ftString, 1}};
  // Must stop the test on a mismatch, because the loop uses the index of fields on expected.
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name, std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(fields[i].Kind, expected[i].first) << fields[i].Name;
    EXPECT_EQ(fields[i].Size, expected[i].second) << fields[i].Name;
    EXPECT_FALSE(fields[i].InKey);
  }
}

TEST_F(PgDriverTest, KeyFieldsFromThePrimaryKeyInFieldOrder) {
  IDatabase& db = Open();
  // The key is declared as (lineno, orderno), but the fields come in column order: orderno,
  // lineno, custno. The last one is only a foreign key, so it is not InKey.
  const auto orders = db.Fields("orders");
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_TRUE(orders[0].InKey);
  EXPECT_TRUE(orders[1].InKey);
  EXPECT_FALSE(orders[2].InKey);
  EXPECT_TRUE(db.Fields("sales.invoice")[0].InKey);
  for (const auto& f : db.Fields("log")) EXPECT_FALSE(f.InKey);
  // PostgreSQL keeps a pg_attribute row for a dropped column, so this table checks that such a row
  // does not come back as a second field.
  const auto dropped = db.Fields("dropped");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].Name, "keep");
}

TEST_F(PgDriverTest, AwkwardNamesAreReadAsTheServerGivesThemAndHarmlessly) {
  IDatabase& db = Open();
  // The name is passed just as ListTableNames gives it: the inner double quotes are single, not
  // doubled as in the SQL that created the table.
  const auto odd = db.Fields("it's \"odd\"");
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[0].Name, "a.b");
  EXPECT_TRUE(odd[0].InKey);
  EXPECT_EQ(odd[1].Name, "select");
  EXPECT_EQ(odd[1].Size, 5);
  EXPECT_EQ(odd[2].Name, "x'); DROP TABLE log; --");
  EXPECT_EQ(db.Fields("public.\"order by.from\"")[0].Name, "where");
  // The whole text is taken as one table name, and no table has it.
  EXPECT_THROW(db.Fields("customer; DROP TABLE log"), EDatabaseError);
  EXPECT_EQ(db.Fields("log").size(), 2u) << "log is still there";
}

TEST_F(PgDriverTest, ATableNamedLikeAQualifiedNameKeepsItsOwnNameAndColumns) {
  IDatabase& db = Open();
  // The two tables differ in column names and count, so the result tells which one was read:
  // unquoted p.q means schema p, and the table in public needs its quoted form.
  const auto inSchema = db.Fields("p.q");
  ASSERT_EQ(inSchema.size(), 1u);
  EXPECT_EQ(inSchema[0].Name, "in_schema");
  EXPECT_TRUE(inSchema[0].InKey);
  const auto inPublic = db.Fields("public.\"p.q\"");
  ASSERT_EQ(inPublic.size(), 2u);
  EXPECT_EQ(inPublic[0].Name, "in_public");
  EXPECT_EQ(inPublic[1].Name, "second");
}

TEST_F(PgDriverTest, TheCatalogIsReadInFourStatementsWhateverItHolds) {
  IDatabase& db = Open();
  // Asks for the fields of each listed table, then for the system tables and the catalog. The
  // count must stay at 4, so it may not grow with the number of tables or calls.
  for (const auto& t : db.TableNames(false)) db.Fields(t);
  db.TableNames(true);
  db.Catalog();
  EXPECT_EQ(db.CatalogQueries(), 4);
}

TEST_F(PgDriverTest, TheCatalogHoldsNullabilityTypesKeysDomainsEnumsAndKinds) {
  // A separate database, because the test compares the complete table list and the shared one
  // holds other tables.
  const std::string db = Name() + "_catalog";
  TPgServer::Recreate(db);
  // The key of parent is (b, a), the reverse of its column order, so that key order and column
  // order can be told apart. The constraint up_fk names no target column, which in PostgreSQL
  // means the primary key of the referenced table.
  TPgServer::Execute(
      db,
      "CREATE TYPE mood AS ENUM ('sad', 'it''s ok', 'happy');"
      "CREATE DOMAIN positive AS numeric(10,2) CHECK (VALUE > 0) CHECK (VALUE < 1000);"
      "CREATE DOMAIN \"Happy Mood\" AS mood NOT NULL;"
      "CREATE TABLE parent (a int, b varchar(20), code char(3) UNIQUE, PRIMARY KEY (b, a));"
      "CREATE TABLE child (id bigserial PRIMARY KEY, pb varchar(20) NOT NULL, pa int NOT NULL,"
      " m mood, moods mood[], hm \"Happy Mood\", p positive, at timestamptz, tags text[],"
      " up bigint, FOREIGN KEY (pb, pa) REFERENCES parent (b, a), CONSTRAINT up_fk FOREIGN KEY (up) "
      "REFERENCES child);"
      "CREATE TABLE measure (at date NOT NULL, v real, PRIMARY KEY (at)) PARTITION BY RANGE (at);"
      "CREATE TABLE measure_2024 PARTITION OF measure FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');"
      "CREATE TABLE ref (at date REFERENCES measure);"
      "CREATE VIEW v AS SELECT * FROM child;"
      "CREATE MATERIALIZED VIEW mv AS SELECT * FROM child;");
  IDatabase& d = Open(db);
  EXPECT_EQ(d.Driver(), "postgresql");
  EXPECT_EQ(d.TableNames(false), (std::vector<std::string>{"child", "measure", "mv", "parent", "ref", "v"}))
      << "partitions are not listed";
  const TCatalog& catalog = d.Catalog();
  const TTableDef* parent = catalog.FindTable("parent");
  ASSERT_NE(parent, nullptr);
  // KeyPosition counts from 1 in the order of the key, not of the table: PRIMARY KEY (b, a) gives
  // a position 2 and b position 1.
  EXPECT_EQ(parent->Fields[0].KeyPosition, 2);
  EXPECT_EQ(parent->Fields[1].KeyPosition, 1);
  EXPECT_EQ(parent->Fields[1].DeclaredType, "character varying(20)");
  // Column a has no NOT NULL of its own; being in the primary key implies it. A UNIQUE column such
  // as code still accepts nulls.
  EXPECT_FALSE(parent->Fields[0].Nullable);
  EXPECT_TRUE(parent->Fields[2].Nullable);
  ASSERT_EQ(parent->UniqueKeys.size(), 1u);
  EXPECT_EQ(parent->UniqueKeys[0].Columns, std::vector<std::string>{"code"});

  const TTableDef* child = catalog.FindTable("child");
  ASSERT_NE(child, nullptr);
  // Keyed by name so the checks do not depend on column positions. A name that is not there yields
  // a default TFieldDef instead of an error.
  std::map<std::string, TFieldDef> f;
  for (const auto& field : child->Fields) f[field.Name] = field;
  // bigserial is no real type: PostgreSQL turns it into bigint with a sequence as default.
  EXPECT_EQ(f["id"].DeclaredType, "bigint");
  EXPECT_FALSE(f["pb"].Nullable);
  EXPECT_EQ(f["m"].UserType, "mood");
  // For an array, UserType names the element type while DeclaredType keeps the brackets. The
  // elements of text[] are built in, so its UserType stays empty.
  EXPECT_EQ(f["moods"].UserType, "mood");
  EXPECT_EQ(f["moods"].DeclaredType, "mood[]");
  EXPECT_EQ(f["hm"].UserType, "Happy Mood");
  EXPECT_EQ(f["p"].UserType, "positive");
  EXPECT_EQ(f["at"].DeclaredType, "timestamp with time zone");
  EXPECT_EQ(f["tags"].DeclaredType, "text[]");
  EXPECT_EQ(f["tags"].UserType, "");
  ASSERT_EQ(child->ForeignKeys.size(), 2u);
  const TForeignKeyDef& pair = child->ForeignKeys[0];
  EXPECT_EQ(pair.RefTable, "parent");
  // Columns and RefColumns run in parallel, pb with b and pa with a, in the order of the
  // constraint rather than that of the parent's columns.
  EXPECT_EQ(pair.Columns, (std::vector<std::string>{"pb", "pa"}));
  EXPECT_EQ(pair.RefColumns, (std::vector<std::string>{"b", "a"}));
  const TForeignKeyDef& up = child->ForeignKeys[1];
  EXPECT_EQ(up.Name, "up_fk");
  EXPECT_EQ(up.RefTable, "child");
  EXPECT_EQ(up.Columns, std::vector<std::string>{"up"});
  EXPECT_EQ(up.RefColumns, std::vector<std::string>{"id"});

  const TTableDef* measure = catalog.FindTable("measure");
  ASSERT_NE(measure, nullptr);
  EXPECT_EQ(measure->Kind, TTableKind::Partitioned);
  // A partition is missing from TableNames but can still be found in the catalog, with a link to
  // its parent.
  const TTableDef* part = catalog.FindTable("measure_2024");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Kind, TTableKind::Partition);
  EXPECT_EQ(part->PartitionOf, "measure");
  const TTableDef* ref = catalog.FindTable("ref");
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ref->ForeignKeys.size(), 1u) << "not the copies kept for each partition";
  EXPECT_EQ(ref->ForeignKeys[0].RefTable, "measure");
  EXPECT_EQ(catalog.FindTable("v")->Kind, TTableKind::View);
  EXPECT_EQ(catalog.FindTable("mv")->Kind, TTableKind::MaterializedView);

  const TUserTypeDef* mood = catalog.FindType("mood");
  ASSERT_NE(mood, nullptr);
  EXPECT_EQ(mood->Kind, TUserTypeKind::Enum);
  // Labels keep the order of the declaration, which sorting would change, and the doubled quote of
  // the SQL literal arrives as one.
  EXPECT_EQ(mood->Labels, (std::vector<std::string>{"sad", "it's ok", "happy"}));
  const TUserTypeDef* positive = catalog.FindType("positive");
  ASSERT_NE(positive, nullptr);
  EXPECT_EQ(positive->Kind, TUserTypeKind::Domain);
  EXPECT_EQ(positive->BaseType, "numeric(10,2)");
  // The server stores a parsed expression and prints it back, so VALUE > 0 returns with its
  // constant cast to numeric.
  EXPECT_EQ(positive->Checks,
            (std::vector<std::string>{"(VALUE > (0)::numeric)", "(VALUE < (1000)::numeric)"}));
  const TUserTypeDef* happy = catalog.FindType("Happy Mood");
  ASSERT_NE(happy, nullptr);
  // A domain over a user type names that type here, so the enum behind the domain can be found.
  EXPECT_EQ(happy->BaseUserType, "mood");
  EXPECT_TRUE(happy->NotNull);
  EXPECT_EQ(d.CatalogQueries(), 4);
}

// What an extension owns is made by CREATE EXTENSION, not by a build: its domains, tables
// and views (pg_buffercache's) are not in the catalog, which names the extensions instead.
TEST_F(PgDriverTest, TheCatalogLeavesOutWhatExtensionsOwn) {
  const std::string db = Name() + "_extensions";
  TPgServer::Recreate(db);
  // cube has to come first because earthdistance depends on it. The domain distance belongs to the
  // database itself, while earth belongs to an extension, so place has one column of each sort.
  TPgServer::Execute(db,
                     "CREATE EXTENSION cube; CREATE EXTENSION earthdistance; CREATE EXTENSION pg_buffercache;"
                     "CREATE DOMAIN distance AS float8 CHECK (VALUE >= 0);"
                     "CREATE TABLE place (id integer PRIMARY KEY, at earth, far distance);");
  IDatabase& d = Open(db);
  const TCatalog& catalog = d.Catalog();
  std::vector<std::string> types;
  for (const auto& t : catalog.Types) types.push_back(t.Name);
  EXPECT_EQ(types, std::vector<std::string>{"distance"});
  EXPECT_EQ(catalog.Extensions, (std::vector<std::string>{"cube", "earthdistance", "pg_buffercache"}));
  EXPECT_EQ(d.TableNames(false), std::vector<std::string>{"place"});
  const std::vector<TFieldDef> fields = d.Fields("place");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[1].UserType, "") << "a type of an extension is no domain of the model";
  EXPECT_EQ(fields[1].DeclaredType, "earth");
  EXPECT_EQ(fields[2].UserType, "distance");
  EXPECT_EQ(d.CatalogQueries(), 4);
}

TEST_F(PgDriverTest, UnknownDatabasesAndTablesFailWithAMessage) {
  try {
    Open("no_such_database");
    // FAIL returns from the test without throwing EDatabaseError, so the handler below cannot hide
    // it.
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
  }
  try {
    Open().Fields("nothing");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("\"nothing\": it is not a table"), std::string::npos) << e.what();
  }
}

TEST_F(PgDriverTest, ARefusedLoginIsAskedAgainUntilCancelled) {
  TDatabaseSpec dbEntry = ParsePostgresAddress(TPgServer::Address(Name(), "tavix_locked"));
  try {
    // Without a prompt there is nobody to ask for a password, so the constructor has to throw.
    TPgDatabase db(dbEntry, nullptr);
    FAIL() << "no password, no prompt";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
  }
  TScriptedLogin login;
  // Two passwords make three requests: the first has no reason, the second follows the refusal of
  // "wrong one", and the third follows "also wrong" and is cancelled by the script.
  login.Passwords = {"wrong one", "also wrong"};
  try {
    TPgDatabase db(dbEntry, &login);
    FAIL() << "the user cancelled";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), ("Login to database \"" + dbEntry.Name + "\" cancelled.").c_str());
  }
  ASSERT_EQ(login.Reasons.size(), 3u);
  EXPECT_EQ(login.Reasons[0], "") << "the first request carries no refusal";
  EXPECT_NE(login.Reasons[1].find("password authentication failed"), std::string::npos) << login.Reasons[1];
  // Both passwords contain "wrong", so one search covers the two of them.
  for (const auto& r : login.Reasons)
    EXPECT_EQ(r.find("wrong"), std::string::npos) << "no password in a message";
  // Reasons must be emptied too, since its size selects the password.
  login = {};
  login.Passwords = {"bad", "correct horse"};
  TPgDatabase db(dbEntry, &login);
  EXPECT_EQ(login.Reasons.size(), 2u);
  EXPECT_FALSE(db.TableNames(false).empty());
}

TEST_F(PgDriverTest, AFailureAfterTheLoginEndsWithItsMessageInsteadOfAskingAgain) {
  TScriptedLogin login;
  // Three good passwords, so a driver that kept asking would get answers and show up as extra
  // entries in Reasons.
  login.Passwords = {"correct horse", "correct horse", "correct horse"};
  // PostgreSQL authenticates the user before it looks for the database, so the password is
  // accepted first and the missing database is reported after that.
  const TDatabaseSpec dbEntry = ParsePostgresAddress(TPgServer::Address("no_such_database", "tavix_locked"));
  try {
    TPgDatabase db(dbEntry, &login);
    FAIL() << "there is no such database";
  } catch (const EDatabaseError& e) {
    const std::string message = e.what();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("Cannot open database \"" + dbEntry.Name + "\": ", 0), 0u) << message;
    EXPECT_NE(message.find("database \"no_such_database\" does not exist"), std::string::npos) << message;
    // 3D000 is the SQLSTATE for an unknown database; the message is to carry the server's words
    // without the code.
    EXPECT_EQ(message.find("3D000"), std::string::npos) << message;
  }
  EXPECT_EQ(login.Reasons, std::vector<std::string>{""}) << "asked once, for the password the server wanted";
}

TEST_F(PgDriverTest, AddressesWithEscapesBracketsAndSettingsReachTheServer) {
  // The percent sign before the process id checks that the address is decoded exactly once: for
  // process 42 the name ends in %42 and the address in %2542. Decoding twice would turn %42 into
  // the letter B.
  const std::string db = "tavix addr%" + std::to_string(getpid());
  TPgServer::Recreate(db);
  const std::string address = "postgresql://tavix@[127.0.0.1]:" + TPgServer::Port() + "/tavix%20addr%25" +
                              std::to_string(getpid()) + "?sslmode=disable&application_name=tavix%20test";
  IDatabase& opened = session.Database(address);
  // This table exists only in the new database, so listing it proves that the decoded name reached
  // the right one.
  opened.ExecuteSql("CREATE TABLE here (x integer)");
  EXPECT_EQ(opened.TableNames(false), std::vector<std::string>{"here"});
  // Runs from the postgres database because a database cannot be dropped from within. The session
  // is still connected, and without FORCE the server would refuse the drop.
  TPgServer::Execute("postgres", "DROP DATABASE IF EXISTS \"" + db + "\" WITH (FORCE)");
}

// A port that takes the connection and never answers: the address's connect_timeout ends
// the wait.
TEST(PgDriverTimeout, AServerThatNeverAnswersEndsAfterTheConnectTimeout) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays zero, so bind picks a free one, and getsockname below reads it back for the
  // address.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  // There is no accept call: the kernel completes connections from the backlog, so the client
  // connects and then waits for a reply.
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t size = sizeof at;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  const std::string address =
      "postgresql://tavix@127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/x?connect_timeout=1";
  const auto start = std::chrono::steady_clock::now();
  try {
    TPgDatabase db(ParsePostgresAddress(address), nullptr);
    // Not FAIL, which would return before the listener is closed.
    ADD_FAILURE() << "connected to a silent port";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open database \"" + address + "\": no answer from the server in 1 second.");
  }
  // Shows that the driver really waited instead of failing at once; the bound is a little under
  // the second to allow for timer tolerance.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  close(listener);
}

TEST_F(PgDriverTest, ThePasswordFileIsUsedWhenTheUserKeepsOne) {
  TTempDir dir;
  const std::string file = dir / "pgpass";
  // The fields are host, port, database, user and password, with * for any database. The temporary
  // stream closes at the end of the statement, so the file is complete before it is read.
  std::ofstream(file) << "127.0.0.1:" << TPgServer::Port() << ":*:tavix_locked:correct horse\n";
  // libpq ignores a password file that group or others can access.
  chmod(file.c_str(), 0600);
  setenv("PGPASSFILE", file.c_str(), 1);
  // No passwords are scripted, so any request would count as cancelled and the login can succeed
  // only through the file.
  TScriptedLogin login;
  const TDatabaseSpec dbEntry = ParsePostgresAddress(TPgServer::Address(Name(), "tavix_locked"));
  TPgDatabase db(dbEntry, &login);
  // The variable belongs to the whole process; left set, it would answer for the prompt in other
  // login cases.
  unsetenv("PGPASSFILE");
  EXPECT_TRUE(login.Reasons.empty()) << "not asked";
}

}  // namespace
}  // namespace tavix::test
