#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"

namespace tavix::test {
namespace {

TEST(DatabaseConfig, SectionsGiveDriverAndPlaceButNeverAPassword) {
  const auto config = ParseDatabaseConfig(
      "; databases\n"
      "[Shop]\n"
      "driver = PostgreSQL\n"
      "host = db.example.org\n"
      "port = 5433\n"
      "dbname = shop\n"
      "user = alice\n"
      "password = secret\n"
      "\n"
      "[Legacy]\r\n"
      "driver=files\r\n"
      "path=/data/legacy tables\r\n"
      "[shop]\n"
      "driver = sqlite\n"
      "colour = blue\n");
  ASSERT_EQ(config.Databases.size(), 2u);
  const TDatabaseSpec* shop = config.Find("SHOP");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->Driver, "postgresql");
  EXPECT_EQ(shop->Host, "db.example.org");
  EXPECT_EQ(shop->Port, "5433");
  EXPECT_EQ(shop->DbName, "shop");
  EXPECT_EQ(shop->User, "alice");
  EXPECT_EQ(config.Find("legacy")->Path, "/data/legacy tables");
  ASSERT_EQ(config.Warnings.size(), 4u);
  EXPECT_EQ(config.Warnings[0], "Line 8: passwords are not kept in the configuration; ignored.");
  for (const auto& w : config.Warnings) EXPECT_EQ(w.find("secret"), std::string::npos) << w;
}

TEST(DatabaseConfig, TheSampleIsConfiguredUnlessTheFileNamesItItself) {
  TTempDir dir;
  auto config = LoadDatabaseConfig(dir / "missing.ini", dir.Path());
  ASSERT_EQ(config.Databases.size(), 1u);
  EXPECT_EQ(config.Databases[0].Name, "Sample");
  EXPECT_EQ(config.Databases[0].Path, dir / "Sample.sqlite");
  EXPECT_TRUE(config.Databases[0].CreateIfMissing);
  std::ofstream(dir / "databases.ini") << "[sample]\ndriver=files\npath=/elsewhere\n";
  config = LoadDatabaseConfig(dir / "databases.ini", dir.Path());
  ASSERT_EQ(config.Databases.size(), 1u);
  EXPECT_EQ(config.Databases[0].Path, "/elsewhere");
  EXPECT_FALSE(config.Databases[0].CreateIfMissing);
}

TEST(DatabaseConfig, PathsFollowTheXdgFolders) {
  const std::string oldConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(DatabaseConfigPath(), "/x/conf/tavix/databases.ini");
  EXPECT_EQ(TavixDataDir(), "/home/u/.local/share/tavix");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DatabaseConfigPath(), "/home/u/.config/tavix/databases.ini");
  unsetenv("XDG_DATA_HOME");
  if (!oldConfig.empty()) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

TEST(ResolveDatabaseName, UnconfiguredNamesAreOpenedByWhatTheyAre) {
  TTempDir dir;
  std::ofstream(dir / "notes.txt") << "hello, not a database at all";
  std::ofstream(dir / "real.sqlite", std::ios::binary) << std::string("SQLite format 3\0rest", 20);
  EXPECT_EQ(ResolveDatabaseName(dir.Path()).Driver, "files");
  EXPECT_EQ(ResolveDatabaseName(dir / "real.sqlite").Driver, "sqlite");
  EXPECT_EQ(ResolveDatabaseName("postgres://localhost").Driver, "postgresql");

  const struct {
    std::string Name;
    const char* Message;
  } failures[] = {
      {"", "No database name given."},
      {dir / "notes.txt", "the file is not an SQLite database."},
      {dir / "absent",
       "not found: it is not a configured name, a folder, an SQLite file, a postgresql:// or a mysql:// "
       "address."},
  };
  for (const auto& f : failures) {
    try {
      ResolveDatabaseName(f.Name);
      ADD_FAILURE() << f.Name;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(f.Message), std::string::npos) << e.what();
    }
  }
}

struct AddressCase {
  const char* Address;
  const char* User;
  const char* Host;
  const char* Port;
  const char* DbName;
  std::vector<std::pair<std::string, std::string>> Options;
};

TEST(PostgresAddress, IsReadByLibpqsRules) {
  const AddressCase cases[] = {
      {"postgresql://bob@127.0.0.1:6543/stock", "bob", "127.0.0.1", "6543", "stock", {}},
      {"postgres://localhost", "", "localhost", "", "", {}},
      {"postgresql://host/db?sslmode=disable&connect_timeout=5",
       "",
       "host",
       "",
       "db",
       {{"connect_timeout", "5"}, {"sslmode", "disable"}}},
      {"postgresql://b%40b@h/my%20db%25", "b@b", "h", "", "my db%", {}},
      {"postgresql://[::1]:5433/db", "", "::1", "5433", "db", {}},
      {"postgresql://h1:5432,h2:5433/db", "", "h1,h2", "5432,5433", "db", {}},
      {"postgresql:///db?host=/run/postgresql", "", "/run/postgresql", "", "db", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    const TDatabaseSpec pg = ResolveDatabaseName(c.Address);
    EXPECT_EQ(pg.Name, c.Address);
    EXPECT_EQ(pg.Driver, "postgresql");
    EXPECT_EQ(pg.User, c.User);
    EXPECT_EQ(pg.Host, c.Host);
    EXPECT_EQ(pg.Port, c.Port);
    EXPECT_EQ(pg.DbName, c.DbName);
    auto options = pg.Options;
    std::sort(options.begin(), options.end());
    EXPECT_EQ(options, c.Options);
  }
}

TEST(PostgresAddress, APasswordIsRefusedWithoutRepeatingIt) {
  for (const char* address :
       {"postgresql://bob:hunter2@host/db", "postgresql://host/db?password=hunter2",
        "postgresql://host/db?sslmode=disable&pass%77ord=hunter2", "postgresql://host/db?sslpassword=hunter2",
        "postgresql://bob:hunter2%zz@host/db", "postgresql://[::1/db?password=hunter2",
        "postgresql://bob:hunter2@host:54x/db?x=1"}) {
    SCOPED_TRACE(address);
    try {
      ResolveDatabaseName(address);
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(),
                   "A database address must not hold a password; it is asked for when the server needs it.");
    }
  }
}

// Passwords met in the wild hold '/', '?', '#' and '@' unescaped: the last '@' ends the user
// part, so the secret is never read as a host and port and echoed in a message.
TEST(DatabaseAddress, APasswordWithUriCharactersIsRefusedWithoutRepeatingIt) {
  const char* const refusal =
      "A database address must not hold a password; it is asked for when the server needs it.";
  const struct {
    const char* Address;
    const char* Message;
  } cases[] = {
      {"postgresql://u:S3cr/etPW@host/db", refusal},
      {"postgres://u:S3cr?etPW@host:5432/db", refusal},
      {"postgresql://u:S3cr#etPW@host/db", refusal},
      {"postgresql://u:S3cr/et@PW@host/db?sslmode=disable", refusal},
      {"postgresql://u:S3cr/etPW@[::1/db", refusal},
      {"mysql://u:S3cr/etPW@host/db", refusal},
      {"mariadb://u:S3cr?etPW@host:3306/db", refusal},
      {"mysql://u:S3cr#etPW@host", refusal},
      {"mysql://u:S3cr/et@PW@[::1/db", refusal},
      {"postgresq://u:S3cr/etPW@host/db",
       "Database (an address with a password) not found: it is not a configured name, a folder, an SQLite "
       "file, a postgresql:// or a mysql:// address."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    try {
      ResolveDatabaseName(c.Address);
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.Message);
      EXPECT_EQ(std::string(e.what()).find("S3cr"), std::string::npos) << e.what();
    }
  }
}

TEST(PostgresAddress, MalformedAddressesSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://host:54x/db", "\"postgresql://host:54x/db\" has a port that is not a number."},
      {"postgresql://host/db?nosuch=1", "invalid URI query parameter: \"nosuch\""},
      {"postgresql://[::1/db", "cannot be read: "},
      {"postgresql://host/db%zz", "invalid percent-encoded token"},
  };
  for (const auto& [address, message] : cases) {
    SCOPED_TRACE(address);
    try {
      ResolveDatabaseName(address);
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(DatabaseConfig, WarningsOfTheFileNameIt) {
  TTempDir dir;
  std::ofstream(dir / "databases.ini") << "[Shop]\ndriver = postgresql\npassword = secret\n";
  const auto config = LoadDatabaseConfig(dir / "databases.ini", dir.Path());
  ASSERT_EQ(config.Warnings.size(), 1u);
  EXPECT_EQ(config.Warnings[0],
            dir / "databases.ini" + ": Line 3: passwords are not kept in the configuration; ignored.");
}

TEST(ResolveDatabaseName, MySqlAddressesAndSectionsNameTheMySqlDriver) {
  const struct {
    const char* Address;
    const char* User;
    const char* Host;
    const char* Port;
    const char* DbName;
  } cases[] = {
      {"mysql://ann@127.0.0.1:3307/shop", "ann", "127.0.0.1", "3307", "shop"},
      {"MariaDB://db.example.org/stock", "", "db.example.org", "", "stock"},
      {"mysql://localhost", "", "localhost", "", ""},
      {"mysql://b%40b@[::1]:3307/my%20db", "b@b", "::1", "3307", "my db"},
      {"mysql://ops/backup@db.example.org/stock", "ops/backup", "db.example.org", "", "stock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    const TDatabaseSpec dbEntry = ResolveDatabaseName(c.Address);
    EXPECT_EQ(dbEntry.Driver, "mysql");
    EXPECT_EQ(dbEntry.Name, c.Address);
    EXPECT_EQ(dbEntry.User, c.User);
    EXPECT_EQ(dbEntry.Host, c.Host);
    EXPECT_EQ(dbEntry.Port, c.Port);
    EXPECT_EQ(dbEntry.DbName, c.DbName);
  }
  for (const char* refused :
       {"mysql://ann:secret@host/db", "mysql://host:33o6/db", "mysql://host/db?ssl=1"}) {
    SCOPED_TRACE(refused);
    try {
      ResolveDatabaseName(refused);
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
  const auto config = ParseDatabaseConfig("[Shop]\ndriver = MariaDB\nhost = h\n[Stock]\ndriver = mysql\n");
  EXPECT_EQ(config.Find("Shop")->Driver, "mysql");
  EXPECT_EQ(config.Find("Stock")->Driver, "mysql");
  EXPECT_TRUE(config.Warnings.empty());
}

TEST(TablePattern, WildcardsIgnoringCase) {
  EXPECT_TRUE(MatchesTablePattern("orders", "*.*"));
  EXPECT_TRUE(MatchesTablePattern("CUSTOMER.DB", "*.db"));
  EXPECT_FALSE(MatchesTablePattern("CUSTOMER.DBF", "*.db"));
  EXPECT_TRUE(MatchesTablePattern("CUSTOMER.DBF", "c?stomer.*"));
  EXPECT_FALSE(MatchesTablePattern("CUSTOMER", "ORD*"));
}

class SessionTest : public ::testing::Test {
 protected:
  TDatabaseConfig config;
  TFakeOpener opener;
};

TEST_F(SessionTest, DatabaseNamesAreConfiguredAndOpenOnesSortedWithoutCaseAndOnce) {
  TTempDir dir;
  for (const char* n : {"zeta", "Alpha", "beta"}) config.Databases.push_back(Configured(n));
  opener.Add("Alpha");
  opener.Add(dir.Path());
  opener.Add("postgresql://h/db");
  TDbSession session(config, opener);
  session.ListTableNames("ALPHA", "*.*", true, false);
  session.ListTableNames(dir.Path(), "*.*", true, false);
  session.ListTableNames("postgresql://h/db", "*.*", true, false);
  EXPECT_EQ(session.ListDatabaseNames(),
            (std::vector<std::string>{"Alpha", "beta", "postgresql://h/db", "zeta"}));
  EXPECT_EQ(opener.Opens, 3) << "ALPHA is the configured Alpha, opened once";
  session.ListTableNames("alpha", "*.*", true, false);
  EXPECT_EQ(opener.Opens, 3) << "an open database stays open";
}

TEST_F(SessionTest, ExtensionsAndPatternsAndSqlFlag) {
  config.Databases.push_back(Configured("Files"));
  config.Databases.push_back(Configured("Sql"));
  auto& files = opener.Add("Files");
  files.Tables = {{"CUSTOMER.DB", {}}, {"ORDERS.DBF", {}}};
  auto& sql = opener.Add("Sql");
  sql.Sql = true;
  sql.Tables = {{"dbo.orders", {}}};
  TDbSession session(config, opener);
  EXPECT_FALSE(session.IsSqlBased("Files")) << "not open yet";
  EXPECT_EQ(session.ListTableNames("Files", "*.*", true, false),
            (std::vector<std::string>{"CUSTOMER.DB", "ORDERS.DBF"}));
  EXPECT_EQ(session.ListTableNames("Files", "*.*", false, false),
            (std::vector<std::string>{"CUSTOMER", "ORDERS"}));
  EXPECT_EQ(session.ListTableNames("Files", "*.dbf", true, false), (std::vector<std::string>{"ORDERS.DBF"}));
  EXPECT_EQ(session.ListTableNames("Sql", "*.*", false, false), (std::vector<std::string>{"dbo.orders"}));
  EXPECT_FALSE(session.IsSqlBased("Files"));
  EXPECT_TRUE(session.IsSqlBased("Sql"));
}

TEST_F(SessionTest, TableReaderSettingsChangeOnlyWhileClosed) {
  config.Databases.push_back(Configured("Files"));
  opener.Add("Files").Tables = {{"A.DB", {Fld("K", ftInteger, 0, true), Fld("N", ftString, 20)}}};
  TDbSession session(config, opener);
  TDbTable table(session);
  table.SetDatabaseName("Files");
  EXPECT_THROW(table.Open(), EDatabaseError) << "no table name";
  table.SetTableName("A.DB");
  table.Open();
  ASSERT_EQ(table.FieldCount(), 2u);
  EXPECT_EQ(table.Field(1).Name, "N");
  EXPECT_EQ(table.Field(1).Size, 20);
  EXPECT_TRUE(table.Field(0).InKey);
  EXPECT_THROW(table.SetTableName("B.DB"), EDatabaseError);
  EXPECT_EQ(table.TableName(), "A.DB");
  table.Close();
  table.SetTableName("B.DB");
  EXPECT_THROW(table.Open(), EDatabaseError);
  EXPECT_FALSE(table.Active());
}

// What the window's and tavix-cli's commands get when they open a database: the open
// database, or the access layer's text for why it cannot be opened, word for word.
TEST_F(SessionTest, OpeningForTheCommandsGivesTheDatabaseOrTheLayersText) {
  TTempDir dir;
  const std::string notSqlite = dir / "notes.txt";
  std::ofstream(notSqlite) << "not a database at all";
  config.Databases.push_back(Configured("Shop"));
  config.Databases.push_back(Configured("Gone"));  // configured, but its server refuses
  opener.Add("Shop");
  TDbSession session(config, opener);
  struct TCase {
    std::string name;
    std::string message;
  };
  const TCase failures[] = {
      {"", "No database name given."},
      {"Gone", "No fake database \"Gone\"."},
      {dir / "none", "Database \"" + (dir / "none") +
                         "\" not found: it is not a configured name, a folder, an SQLite file, a "
                         "postgresql:// or a mysql:// address."},
      {notSqlite, "Cannot open database \"" + notSqlite + "\": the file is not an SQLite database."},
      {"postgresql://u:secret@h/db",
       "A database address must not hold a password; it is asked for when the server needs it."},
  };
  for (const TCase& c : failures) {
    SCOPED_TRACE(c.name);
    const TResultOf<IDatabase*> opened = session.OpenDatabase(c.name);
    EXPECT_TRUE(opened.Failed());
    EXPECT_EQ(opened.Message(), c.message);
    EXPECT_EQ(opened.Value(), nullptr);
  }
  const TResultOf<IDatabase*> shop = session.OpenDatabase("shop");
  ASSERT_TRUE(shop.Ok()) << shop.Message();
  EXPECT_EQ(shop.Message(), "");
  EXPECT_EQ(shop.Value(), &session.Database("Shop")) << "the session's open database, kept open";
  EXPECT_EQ(opener.Opens, 2) << "Gone and Shop reached the opener, each once";
}

TEST_F(SessionTest, TheEntryOfANameIsConfiguredOrResolvedOrSaysWhyNot) {
  TTempDir dir;
  config.Databases.push_back(Configured("Shop"));
  TDbSession session(config, opener);
  const TResultOf<TDatabaseSpec> shop = session.EntryOf("SHOP");
  ASSERT_TRUE(shop.Ok()) << shop.Message();
  EXPECT_EQ(shop.Value().Name, "Shop");
  EXPECT_EQ(shop.Value().Driver, "fake");
  const TResultOf<TDatabaseSpec> folder = session.EntryOf(dir.Path());
  ASSERT_TRUE(folder.Ok()) << folder.Message();
  EXPECT_EQ(folder.Value().Driver, "files");
  EXPECT_EQ(folder.Value().Path, dir.Path());
  const TResultOf<TDatabaseSpec> address = session.EntryOf("mysql://ann@db.example.org:3307/shop");
  ASSERT_TRUE(address.Ok()) << address.Message();
  EXPECT_EQ(address.Value().Driver, "mysql");
  EXPECT_EQ(address.Value().Port, "3307");
  const TResultOf<TDatabaseSpec> none = session.EntryOf(dir / "none");
  EXPECT_TRUE(none.Failed());
  EXPECT_EQ(none.Message(), "Database \"" + (dir / "none") +
                                "\" not found: it is not a configured name, a folder, an SQLite file, a "
                                "postgresql:// or a mysql:// address.");
  EXPECT_EQ(session.EntryOf("").Message(), "No database name given.");
  EXPECT_EQ(opener.Opens, 0) << "naming opens nothing";
}

TEST(ValidUtf8, KeepsGoodTextAndReadsStrayBytesAsLatin1) {
  EXPECT_EQ(ValidUtf8("Stra\xc3\x9f"
                      "e"),
            "Stra\xc3\x9f"
            "e");
  EXPECT_EQ(ValidUtf8("Gr\xfc\xdf"), "Gr\xc3\xbc\xc3\x9f");
  EXPECT_EQ(ValidUtf8("\xe2\x82"), "\xc3\xa2\xc2\x82");
}

}  // namespace
}  // namespace tavix::test
