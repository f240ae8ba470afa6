#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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
  std::vector<std::string> Reasons;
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
    TAVIX_REQUIRE_PG();
    static bool made = false;
    if (!made) MakeDatabase();
    made = true;
  }

  IDatabase& Open(const std::string& db = Name()) { return session.Database(TPgServer::Address(db)); }

  TStandardOpener opener;
  TDatabaseConfig config;
  TDbSession session{config, opener};
};

TEST_F(PgDriverTest, TablesOfTheVisibleSchemasInOrderQualifiedOutsideTheDefault) {
  const std::string address = TPgServer::Address(Name());
  EXPECT_EQ(session.ListTableNames(address, "*.*", true, false),
            (std::vector<std::string>{"customer", "dropped", "it's \"odd\"", "kinds", "log",
                                      "public.\"order by.from\"", "orders", "public.\"p.q\"", "recent", "p.q",
                                      "sales.invoice"}));
  EXPECT_TRUE(session.IsSqlBased(address));
  const auto all = session.ListTableNames(address, "*.*", true, true);
  EXPECT_NE(std::find(all.begin(), all.end(), "pg_catalog.pg_class"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "information_schema.tables"), all.end());
  EXPECT_EQ(session.ListDatabaseNames(), std::vector<std::string>{address});
}

TEST_F(PgDriverTest, EveryKindWithItsSize) {
  const auto fields = Open().Fields("kinds");
  const std::vector<std::pair<TFieldKind, int>> expected = {
      {ftSmallint, 0}, {ftInteger, 0},  {ftInteger, 0},  {ftBoolean, 0},    {ftFloat, 0},
      {ftFloat, 0},    {ftCurrency, 0}, {ftBCD, 0},      {ftDate, 0},       {ftTime, 0},
      {ftTime, 0},     {ftDateTime, 0}, {ftDateTime, 0}, {ftString, 30},    {ftString, 1},
      {ftMemo, 0},     {ftString, 4},   {ftMemo, 0},     {ftBlob, 0},       {ftString, 36},
      {ftMemo, 0},     {ftString, 8},   {ftUnknown, 0},  {ftString, 65535}, {ftString, 1}};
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
  const auto orders = db.Fields("orders");
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_TRUE(orders[0].InKey);
  EXPECT_TRUE(orders[1].InKey);
  EXPECT_FALSE(orders[2].InKey);
  EXPECT_TRUE(db.Fields("sales.invoice")[0].InKey);
  for (const auto& f : db.Fields("log")) EXPECT_FALSE(f.InKey);
  const auto dropped = db.Fields("dropped");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].Name, "keep");
}

TEST_F(PgDriverTest, AwkwardNamesAreReadAsTheServerGivesThemAndHarmlessly) {
  IDatabase& db = Open();
  const auto odd = db.Fields("it's \"odd\"");
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[0].Name, "a.b");
  EXPECT_TRUE(odd[0].InKey);
  EXPECT_EQ(odd[1].Name, "select");
  EXPECT_EQ(odd[1].Size, 5);
  EXPECT_EQ(odd[2].Name, "x'); DROP TABLE log; --");
  EXPECT_EQ(db.Fields("public.\"order by.from\"")[0].Name, "where");
  EXPECT_THROW(db.Fields("customer; DROP TABLE log"), EDatabaseError);
  EXPECT_EQ(db.Fields("log").size(), 2u) << "log is still there";
}

TEST_F(PgDriverTest, ATableNamedLikeAQualifiedNameKeepsItsOwnNameAndColumns) {
  IDatabase& db = Open();
  const auto inSchema = db.Fields("p.q");
  ASSERT_EQ(inSchema.size(), 1u);
  EXPECT_EQ(inSchema[0].Name, "in_schema");
  EXPECT_TRUE(inSchema[0].InKey);
  const auto inPublic = db.Fields("public.\"p.q\"");
  ASSERT_EQ(inPublic.size(), 2u);
  EXPECT_EQ(inPublic[0].Name, "in_public");
  EXPECT_EQ(inPublic[1].Name, "second");
}

TEST_F(PgDriverTest, TheCatalogIsReadInTwoStatementsWhateverItHolds) {
  IDatabase& db = Open();
  for (const auto& t : db.TableNames(false)) db.Fields(t);
  db.TableNames(true);
  EXPECT_EQ(db.CatalogQueries(), 2);
}

TEST_F(PgDriverTest, UnknownDatabasesAndTablesFailWithAMessage) {
  try {
    Open("no_such_database");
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
    TPgDatabase db(dbEntry, nullptr);
    FAIL() << "no password, no prompt";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
  }
  TScriptedLogin login;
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
  for (const auto& r : login.Reasons)
    EXPECT_EQ(r.find("wrong"), std::string::npos) << "no password in a message";
  login = {};
  login.Passwords = {"bad", "correct horse"};
  TPgDatabase db(dbEntry, &login);
  EXPECT_EQ(login.Reasons.size(), 2u);
  EXPECT_FALSE(db.TableNames(false).empty());
}

TEST_F(PgDriverTest, AFailureAfterTheLoginEndsWithItsMessageInsteadOfAskingAgain) {
  TScriptedLogin login;
  login.Passwords = {"correct horse", "correct horse", "correct horse"};
  const TDatabaseSpec dbEntry = ParsePostgresAddress(TPgServer::Address("no_such_database", "tavix_locked"));
  try {
    TPgDatabase db(dbEntry, &login);
    FAIL() << "there is no such database";
  } catch (const EDatabaseError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Cannot open database \"" + dbEntry.Name + "\": ", 0), 0u) << message;
    EXPECT_NE(message.find("database \"no_such_database\" does not exist"), std::string::npos) << message;
    EXPECT_EQ(message.find("3D000"), std::string::npos) << message;
  }
  EXPECT_EQ(login.Reasons, std::vector<std::string>{""}) << "asked once, for the password the server wanted";
}

TEST_F(PgDriverTest, AddressesWithEscapesBracketsAndSettingsReachTheServer) {
  const std::string db = "tavix addr%" + std::to_string(getpid());
  TPgServer::Recreate(db);
  const std::string address = "postgresql://tavix@[127.0.0.1]:" + TPgServer::Port() + "/tavix%20addr%25" +
                              std::to_string(getpid()) + "?sslmode=disable&application_name=tavix%20test";
  IDatabase& opened = session.Database(address);
  opened.ExecuteSql("CREATE TABLE here (x integer)");
  EXPECT_EQ(opened.TableNames(false), std::vector<std::string>{"here"});
  TPgServer::Execute("postgres", "DROP DATABASE IF EXISTS \"" + db + "\" WITH (FORCE)");
}

// A port that takes the connection and never answers: the address's connect_timeout ends
// the wait.
TEST(PgDriverTimeout, AServerThatNeverAnswersEndsAfterTheConnectTimeout) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t size = sizeof at;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  const std::string address =
      "postgresql://tavix@127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/x?connect_timeout=1";
  const auto start = std::chrono::steady_clock::now();
  try {
    TPgDatabase db(ParsePostgresAddress(address), nullptr);
    ADD_FAILURE() << "connected to a silent port";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open database \"" + address + "\": no answer from the server in 1 second.");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  close(listener);
}

TEST_F(PgDriverTest, ThePasswordFileIsUsedWhenTheUserKeepsOne) {
  TTempDir dir;
  const std::string file = dir / "pgpass";
  std::ofstream(file) << "127.0.0.1:" << TPgServer::Port() << ":*:tavix_locked:correct horse\n";
  chmod(file.c_str(), 0600);
  setenv("PGPASSFILE", file.c_str(), 1);
  TScriptedLogin login;
  const TDatabaseSpec dbEntry = ParsePostgresAddress(TPgServer::Address(Name(), "tavix_locked"));
  TPgDatabase db(dbEntry, &login);
  unsetenv("PGPASSFILE");
  EXPECT_TRUE(login.Reasons.empty()) << "not asked";
}

}  // namespace
}  // namespace tavix::test
