/*
 * Runs generated PostgreSQL scripts against a live cluster and checks that the model survives the
 * trip, that schemas stay apart, and that a failed run leaves nothing behind. Setup creates one
 * database per test and stores its address, which is where scripts are run. Tests then read the
 * database back through reverse engineering, or look at the run's count, message and remaining
 * tables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// Lets the script runner work on a database connection. It holds only a reference, so the database
// must outlive it, and errors thrown by the driver pass straight through to the runner.
class DatabaseExecutor : public ISqlExecutor {
 public:
  explicit DatabaseExecutor(IDatabase& db) : db_(db) {}
  void ExecuteSql(const std::string& sql) override { db_.ExecuteSql(sql); }

 private:
  IDatabase& db_;
};

// A fresh database on the throw-away cluster that ctest starts for this program.
class RunPostgresTest : public BuildSurfaceFixture {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TAVIX_PG_DIR");
    // Without the variable there is no cluster to use and the test is skipped; with it set, a
    // missing port is a failure.
    if (dir == nullptr) GTEST_SKIP() << "run under ctest, which starts the PostgreSQL cluster";
    std::ifstream in(std::string(dir) + "/port");
    std::string port;
    in >> port;
    ASSERT_FALSE(port.empty());
    const std::string server = "postgresql://tavix@127.0.0.1:" + port + "/";
    // The process id and test name keep databases apart. PostgreSQL cuts identifiers at 63 bytes:
    // with a seven-digit id the longest test name here, 36 letters, gives 6 + 7 + 1 + 36 = 50, so
    // a much longer test name could lose its end.
    const std::string name = "build_" + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // CREATE DATABASE has to be sent from a database that already exists, hence the connection to
    // postgres. The quotes keep the capitals of the test's name.
    session.Database(server + "postgres").ExecuteSql("CREATE DATABASE \"" + name + "\"");
    address = server + name;
  }

  // Uses the address as it stands at the call, so a test that changes it sends later runs to
  // another database.
  TRunResult Run(const TDdlScript& script) {
    DatabaseExecutor executor(session.Database(address));
    return RunScript(executor, script, {});
  }

  TStandardOpener opener;
  TDbSession session{TDatabaseConfig{}, opener};
  std::string address;
};

TEST_F(RunPostgresTest, TheScriptBuildsTheModelAndReadsBack) {
  BuildChainModel();
  const TRunResult run = Run(GenerateScript(surface, TBuildTarget::PostgreSQL, {}, AllNames()));
  ASSERT_TRUE(run.Ok()) << run.Message();
  // The count is fixed by the model and the default options. A change in what the generator emits
  // shows up here and in the "3 of 13" message further down.
  EXPECT_EQ(run.Value(), 13u);

  TDrawingSurface back;
  back.SetMeasureCanvas(&canvas);
  TDbTable table(session);
  ReverseEngineer(address, session, table, back);
  ASSERT_EQ(back.Entities.Count(), 3u);
  const TEntity* o = back.Entities.Find("Order");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Names(o->PrimaryKey()), (std::vector<std::string>{"Order_No", "Store_No", "Id"}));
  EXPECT_EQ(Names(o->Attributes()),
            (std::vector<std::string>{"Unit Price ($)", "Order_No_2", "Store_No_2", "Id_2"}));
  EXPECT_EQ(o->PrimaryKey().Object(0)->ColumnType(), "Integer");
  // The column reports the domain's name as its type, and the underlying Decimal(12,2) is found on
  // the domain itself.
  EXPECT_EQ(o->Attributes().Object(0)->ColumnType(), "Amount") << "the column keeps its domain";
  ASSERT_NE(back.Domains.Find("Amount"), nullptr);
  EXPECT_EQ(back.Domains.Find("Amount")->DataType(), "Decimal(12,2)");
  const TEntity* r = back.Entities.Find("Region");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Names(r->PrimaryKey()), std::vector<std::string>{"Id"});
  EXPECT_EQ(Names(r->Attributes()), std::vector<std::string>{"Name"});
  EXPECT_EQ(r->Attributes().Object(0)->ColumnType(), "VarChar(40)");
  const TEntity* s = back.Entities.Find("Store");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Names(s->PrimaryKey()), (std::vector<std::string>{"Store_No", "Id"}));
}

TEST_F(RunPostgresTest, SchemaTablesKeepTheirSchema) {
  // Both tables would be written p.q if quoting were ignored: one is q in schema p, the other has
  // a dot in its own name and lives in public.
  session.Database(address).ExecuteSql(
      "CREATE SCHEMA p; CREATE TABLE p.q (in_schema integer PRIMARY KEY);"
      "CREATE TABLE \"p.q\" (in_public varchar(10), second integer PRIMARY KEY)");
  TDbTable table(session);
  ReverseEngineer(address, session, table, surface);
  // The order matters below: index 0 is the dotted name in public, index 1 the table in schema p.
  ASSERT_EQ(AllNames(), (std::vector<std::string>{"public.\"p.q\"", "p.q"}));
  EXPECT_EQ(Names(surface.Entities.Object(0)->PrimaryKey()), std::vector<std::string>{"second"});
  EXPECT_EQ(Names(surface.Entities.Object(0)->Attributes()), std::vector<std::string>{"in_public"});
  EXPECT_EQ(Names(surface.Entities.Object(1)->PrimaryKey()), std::vector<std::string>{"in_schema"});
  EXPECT_TRUE(surface.Entities.Object(1)->Attributes().Empty());

  const std::string source = address;
  // From here on scripts go to the copy, while the old address is kept to issue its CREATE
  // DATABASE. The new name is what follows the last slash, such as
  // build_42_SchemaTablesKeepTheirSchema_copy.
  address += "_copy";
  session.Database(source).ExecuteSql("CREATE DATABASE \"" + address.substr(address.rfind('/') + 1) + "\"");
  // The copy has no schema p of its own, so the script must create it before the table inside it.
  const TRunResult run = Run(GenerateScript(surface, TBuildTarget::PostgreSQL, {}, AllNames()));
  ASSERT_TRUE(run.Ok()) << run.Message();
  TDrawingSurface back;
  back.SetMeasureCanvas(&canvas);
  ReverseEngineer(address, session, table, back);
  ASSERT_EQ(back.Entities.Count(), 2u);
  // Entities are compared by position, so both readings must also list the tables in the same
  // order.
  for (std::ptrdiff_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(surface.Entities.Text(i));
    EXPECT_EQ(back.Entities.Text(i), surface.Entities.Text(i));
    EXPECT_EQ(Names(back.Entities.Object(i)->PrimaryKey()), Names(surface.Entities.Object(i)->PrimaryKey()));
    EXPECT_EQ(Names(back.Entities.Object(i)->Attributes()), Names(surface.Entities.Object(i)->Attributes()));
  }
}

TEST_F(RunPostgresTest, AFailingStatementRollsEverythingBack) {
  BuildChainModel();
  // The script makes the domain, then Region, then Store, so this table stops it at statement 3
  // with two completed.
  session.Database(address).ExecuteSql("CREATE TABLE \"Store\" (x integer)");
  const TRunResult run = Run(GenerateScript(surface, TBuildTarget::PostgreSQL, {}, AllNames()));
  EXPECT_FALSE(run.Ok());
  EXPECT_EQ(run.Value(), 2u);
  EXPECT_EQ(run.Message().rfind("Statement 3 of 13 failed: ERROR:  relation \"Store\" already exists", 0), 0u)
      << run.Message();
  // The domain and Region, made before the failure, are gone with the transaction.
  EXPECT_EQ(session.ListTableNames(address, "*.*", true, false), std::vector<std::string>{"Store"});
  TBuildOptions o;
  // With tables and indexes switched off and no names passed, the script is reduced to the one
  // statement that creates the domain.
  o.CreateTable = false;
  o.PrimaryKeyIndex = false;
  o.ForeignKeyIndex = false;
  o.CreateDomain = true;
  const TDdlScript domainOnly = GenerateScript(surface, TBuildTarget::PostgreSQL, o, {});
  ASSERT_EQ(domainOnly.Statements.size(), 1u);
  // Creating a domain that exists is an error in PostgreSQL, so success here proves that the
  // rollback removed it too.
  EXPECT_TRUE(Run(domainOnly).Ok());
}

TEST_F(RunPostgresTest, DropTableRunsAgainOverItsOwnTables) {
  BuildChainModel();
  TBuildOptions o;
  o.DropTable = true;
  const TDdlScript script = GenerateScript(surface, TBuildTarget::PostgreSQL, o, AllNames());
  ASSERT_TRUE(Run(script).Ok());
  // The second run meets the domain as well as the tables left by the first, and the same script
  // must get past both.
  const TRunResult again = Run(script);
  EXPECT_TRUE(again.Ok()) << again.Message();
}

}  // namespace
}  // namespace tavix::test
