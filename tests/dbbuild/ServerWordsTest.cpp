// The build's knowledge of each server's keywords and type names, checked against the
// servers themselves (the throw-away PostgreSQL and MariaDB that ctest starts).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dbbuild/BuildFixture.h"
#include "dbbuild/CatalogFacts.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/TargetTypes.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

bool Notes(const TDdlScript& script, const std::string& part) {
  for (const auto& n : script.Notes)
    if (n.find(part) != std::string::npos) return true;
  return false;
}

// An empty database on the server of `target`: statements run through the program's own
// driver (a refusal is an EDatabaseError), queries through the client library.
class ServerWordsTest : public BuildFixture, public ::testing::WithParamInterface<TBuildTarget> {
 protected:
  void SetUp() override {
    pg_ = GetParam() == TBuildTarget::PostgreSQL;
    const char* dir = std::getenv(pg_ ? "TAVIX_PG_DIR" : "TAVIX_MARIADB_DIR");
    std::ifstream in(std::string(dir ? dir : pg_ ? "" : TAVIX_MARIADB_DIR) + "/port");
    in >> port_;
    if (port_.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
    const std::string server =
        (pg_ ? "postgresql://tavix@127.0.0.1:" : "mysql://tavix@127.0.0.1:") + port_ + "/";
    const std::string name = std::string("words_") + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string bare;
    for (char c : name) bare += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    IDatabase& admin = session_.Database(server + (pg_ ? "postgres" : ""));
    const std::string quoted = pg_ ? "\"" + bare + "\"" : "`" + bare + "`";
    admin.ExecuteSql("DROP DATABASE IF EXISTS " + quoted);
    admin.ExecuteSql("CREATE DATABASE " + quoted);
    address_ = server + bare;
    catalog_ = pg_ ? PostgresCatalog(port_, bare) : MariaDbCatalog(port_, bare);
  }

  // Whether the server runs `sql`; its message otherwise.
  std::string Refusal(const std::string& sql) {
    try {
      session_.Database(address_).ExecuteSql(sql);
      return {};
    } catch (const EDatabaseError& e) {
      return std::string(e.what()).empty() ? "refused" : e.what();
    }
  }

  bool Takes(const std::string& columnType) {
    const bool ok = Refusal("CREATE TABLE t (c " + columnType + ")").empty();
    if (ok) session_.Database(address_).ExecuteSql("DROP TABLE t");
    return ok;
  }

  bool pg_ = false;
  std::string port_;
  std::string address_;
  std::unique_ptr<TCatalogSource> catalog_;
  TStandardOpener opener_;
  TDbSession session_{TDatabaseConfig{}, opener_};
};

// Every keyword the server lists: PostgreSQL's with its category (pg_get_keywords), which
// decides where the word stands unquoted; MariaDB's (information_schema.KEYWORDS), reserved
// exactly when the server refuses it as a plain column name.
TEST_P(ServerWordsTest, ReservedWordsAreTheServersOwn) {
  const TDialect dialect(GetParam());
  if (pg_) {
    const auto rows = catalog_->Rows("SELECT word, catcode FROM pg_get_keywords()");
    ASSERT_GT(rows.size(), 400u);
    for (const auto& row : rows) {
      SCOPED_TRACE(row[0] + " " + row[1]);
      const char code = row[1][0];
      // A reserved or type-and-function-name keyword is no table or column name.
      EXPECT_EQ(dialect.IsReservedWord(row[0]), code == 'R' || code == 'T');
      // A column-name keyword is no type name, so a domain of that name would not be found.
      EXPECT_EQ(dialect.NeedsQuotes(row[0]), code != 'U');
    }
    return;
  }
  const auto rows = catalog_->Rows("SELECT word FROM information_schema.KEYWORDS");
  ASSERT_GT(rows.size(), 400u);
  for (const auto& row : rows) {
    const std::string& word = row[0];
    if (!std::isalpha(static_cast<unsigned char>(word[0]))) continue;  // the operators
    SCOPED_TRACE(word);
    const bool refused = !Refusal("CREATE TABLE kw (" + word + " INT)").empty();
    if (!refused) session_.Database(address_).ExecuteSql("DROP TABLE kw");
    EXPECT_EQ(dialect.IsReservedWord(word), refused);
  }
}

// Every type name the build writes as it is must be one the server takes, with the fewest
// and the most arguments it allows; on PostgreSQL every base type of pg_catalog is among them.
TEST_P(ServerWordsTest, TypeNamesWrittenAsTheyAreAreTakenByTheServer) {
  const auto& names = pg_ ? PostgresTypeNames() : MySqlTypeNames();
  for (const TServerTypeName& n : names) {
    for (int args : {n.MinArgs, n.MaxArgs}) {
      std::string type = n.Name;
      // Arguments go after the first word of PostgreSQL's time(3) with time zone.
      std::string list = args == 0 ? "" : args == 1 ? "(3)" : "(10,2)";
      const auto blank = type.find(' ');
      if (pg_ && !list.empty() && blank != std::string::npos && type.rfind("TIME", 0) == 0)
        type.insert(blank, list);
      else
        type += list;
      SCOPED_TRACE(type);
      EXPECT_TRUE(TargetAcceptsType(GetParam(), type));
      EXPECT_TRUE(Takes(type));
    }
  }
  if (pg_) {
    std::set<std::string> listed;
    for (const TServerTypeName& n : names) listed.insert(n.Name);
    for (const auto& row : catalog_->Rows("SELECT upper(typname) FROM pg_type WHERE typnamespace = "
                                          "'pg_catalog'::regnamespace AND typtype IN ('b', 'r', 'm') AND "
                                          "typname NOT LIKE '\\_%'"))
      EXPECT_EQ(listed.count(row[0]), 1u) << row[0];
  }
}

struct TTypeCase {
  TBuildTarget Target;
  const char* Type;
  bool Taken;  // by the server; otherwise the build warns
};

// The build warns of a type exactly when the server refuses it.
TEST_P(ServerWordsTest, TheBuildWarnsOnlyOfTypesTheServerRefuses) {
  const TTypeCase cases[] = {
      {TBuildTarget::PostgreSQL, "tsvector", true},
      {TBuildTarget::PostgreSQL, "point", true},
      {TBuildTarget::PostgreSQL, "bit(8)", true},
      {TBuildTarget::PostgreSQL, "int4range", true},
      {TBuildTarget::PostgreSQL, "oid", true},
      {TBuildTarget::PostgreSQL, "name", true},
      {TBuildTarget::PostgreSQL, "time(3) with time zone", true},
      {TBuildTarget::PostgreSQL, "character varying(20)", true},
      {TBuildTarget::PostgreSQL, "macaddr8", true},
      {TBuildTarget::PostgreSQL, "Strnig", false},
      {TBuildTarget::PostgreSQL, "Integer Unsigned", false},
      {TBuildTarget::PostgreSQL, "TinyInt", false},
      {TBuildTarget::PostgreSQL, "DateTime2", false},
      {TBuildTarget::PostgreSQL, "int4(5)", false},
      {TBuildTarget::PostgreSQL, "float8(5)", false},
      {TBuildTarget::PostgreSQL, "with time zone(3) time", false},
      {TBuildTarget::PostgreSQL, "time with(3) time zone", false},
      {TBuildTarget::MySQL, "double unsigned", true},
      {TBuildTarget::MySQL, "Decimal(10,2) Unsigned", true},
      {TBuildTarget::MySQL, "int unsigned zerofill", true},
      {TBuildTarget::MySQL, "NVarChar(10)", true},
      {TBuildTarget::MySQL, "MediumBlob", true},
      {TBuildTarget::MySQL, "Strnig", false},
      {TBuildTarget::MySQL, "tsvector", false},
      {TBuildTarget::MySQL, "text unsigned", false},
      {TBuildTarget::MySQL, "longtext(5)", false},
      {TBuildTarget::MySQL, "decimal unsigned(10,2)", false},
  };
  for (const TTypeCase& c : cases) {
    if (c.Target != GetParam()) continue;
    SCOPED_TRACE(c.Type);
    diagram.Clear();
    TEntity* e = Entity("t");
    Key(e, "k")->SetColumnType("Integer");
    NonKey(e, "c")->SetColumnType(c.Type);
    const TDdlScript script = GenerateScript(diagram, c.Target, {}, AllNames());
    EXPECT_EQ(Notes(script, "is not known to"), !c.Taken);
    const std::string refusal = Refusal(script.Statements.front());
    EXPECT_EQ(refusal.empty(), c.Taken) << script.Statements.front() << "\n" << refusal;
    if (refusal.empty()) session_.Database(address_).ExecuteSql("DROP TABLE t");
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerWordsTest,
                         ::testing::Values(TBuildTarget::PostgreSQL, TBuildTarget::MySQL),
                         [](const auto& info) { return std::string(TargetInfo(info.param).Name); });

}  // namespace
}  // namespace tavix::test
