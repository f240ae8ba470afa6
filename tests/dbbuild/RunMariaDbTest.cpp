#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// Fresh databases on the throw-away MariaDB server that ctest starts for this program.
class RunMariaDbTest : public BuildSurfaceFixture {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TAVIX_MARIADB_DIR");
    // The environment variable wins over the directory compiled in. A missing port file leaves the
    // string empty, which ends in a skip and not a failure.
    std::ifstream in(std::string(dir ? dir : TAVIX_MARIADB_DIR) + "/port");
    std::string port;
    in >> port;
    if (port.empty()) GTEST_SKIP() << "run under ctest, which starts the MariaDB server";
    server = "mysql://tavix@127.0.0.1:" + port + "/";
    address = Fresh("build");
  }

  // A new empty database; its address.
  std::string Fresh(const std::string& what) {
    // Each case runs in a process of its own; names stay within the server's 64 characters.
    const std::string name = what + "_" + std::to_string(getpid());
    // The server address names no database, because the one wanted does not exist yet.
    IDatabase& admin = session.Database(server);
    // Process ids come round again, so a database left under the same name would make the CREATE
    // below fail.
    admin.ExecuteSql("DROP DATABASE IF EXISTS `" + name + "`");
    admin.ExecuteSql("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4");
    return server + name;
  }

  TRunResult Run(const TDdlScript& script, const std::string& where) {
    TDatabaseExecutor executor(session.Database(where));
    return RunScript(executor, script, {});
  }

  void Reverse(const std::string& from, TDrawingSurface& into) {
    into.SetMeasureCanvas(&canvas);
    TDbTable table(session);
    ReverseEngineer(from, session, table, into);
  }

  // Every table with its fields, as the access layer reads them.
  using TFacts = std::vector<std::tuple<std::string, std::string, int, int, bool>>;
  TFacts Catalog(const std::string& where) {
    TFacts facts;
    IDatabase& db = session.Database(where);
    for (const auto& t : db.TableNames(false))
      for (const auto& f : db.Fields(t)) facts.emplace_back(t, f.Name, f.Kind, f.Size, f.InKey);
    return facts;
  }

  // Declared before the session, whose initializer takes it: members are built in this order and
  // destroyed in reverse.
  TStandardOpener opener;
  TDbSession session{TDatabaseConfig{}, opener};
  std::string server;
  std::string address;
};

TEST_F(RunMariaDbTest, TheScriptBuildsTheModelAndReadsBack) {
  BuildChainModel();
  const TDdlScript script = GenerateScript(surface, TBuildTarget::MySQL, {}, AllNames());
  const TRunResult run = Run(script, address);
  ASSERT_TRUE(run.Ok()) << run.Message();
  EXPECT_EQ(run.Value(), script.Statements.size());

  TDrawingSurface back;
  Reverse(address, back);
  ASSERT_EQ(back.Entities.Count(), 3u);
  const TEntity* o = back.Entities.Find("Order");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Names(o->PrimaryKey()), (std::vector<std::string>{"Order_No", "Store_No", "Id"}));
  // The names ending in _2 repeat the three key columns: a table cannot hold two columns of one
  // name, so the second set carries a suffix.
  EXPECT_EQ(Names(o->Attributes()),
            (std::vector<std::string>{"Unit Price ($)", "Order_No_2", "Store_No_2", "Id_2"}));
  EXPECT_EQ(o->PrimaryKey().Object(0)->ColumnType(), "Integer");
  const TEntity* r = back.Entities.Find("Region");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Names(r->Attributes()), std::vector<std::string>{"Name"});
  EXPECT_EQ(r->Attributes().Object(0)->ColumnType(), "VarChar(40)");
  const TEntity* s = back.Entities.Find("Store");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Names(s->PrimaryKey()), (std::vector<std::string>{"Store_No", "Id"}));
}

// MySQL commits every table definition as it runs: a failure cannot take back what ran
// before it, and the message must not claim it did.
TEST_F(RunMariaDbTest, AFailingStatementSaysWhatStaysApplied) {
  BuildChainModel();
  // This table collides with the script's second statement. Region is made first and Store then
  // fails, so the run's value is 1, the number of statements that completed.
  session.Database(address).ExecuteSql("CREATE TABLE `Store` (x int)");
  const TDdlScript script = GenerateScript(surface, TBuildTarget::MySQL, {}, AllNames());
  const TRunResult run = Run(script, address);
  EXPECT_FALSE(run.Ok());
  EXPECT_EQ(run.Value(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // leaves the rest of the message free.
  EXPECT_EQ(run.Message().rfind("Statement 2 of " + std::to_string(script.Statements.size()) +
                                    " failed: Table 'Store' already exists",
                                0),
            0u)
      << run.Message();
  EXPECT_NE(
      run.Message().find("MySQL commits each definition at once: the statement before it stays applied."),
      std::string::npos)
      << run.Message();
  EXPECT_EQ(run.Message().find("Nothing of the script was applied"), std::string::npos);
  // Region remains from the script's first statement; Store is the table made by hand above.
  EXPECT_EQ(session.ListTableNames(address, "*.*", true, false),
            (std::vector<std::string>{"Region", "Store"}));
}

TEST_F(RunMariaDbTest, DropTableRunsAgainOverItsOwnTablesAndTheirForeignKeys) {
  BuildChainModel();
  TBuildOptions o;
  o.DropTable = true;
  const TDdlScript script = GenerateScript(surface, TBuildTarget::MySQL, o, AllNames());
  // The first run meets an empty database, so its drops must tolerate tables that are not there.
  ASSERT_TRUE(Run(script, address).Ok());
  session.Database(address).ExecuteSql("INSERT INTO `Region` VALUES (1, 'north')");
  // The row refers to region 1, so the next run has to drop tables that are linked by live rows.
  session.Database(address).ExecuteSql("INSERT INTO `Store` VALUES (7, 1)");
  // This run leaves Region empty, so the same Store row inserted again below has no parent and
  // must be refused.
  const TRunResult again = Run(script, address);
  EXPECT_TRUE(again.Ok()) << again.Message();
  // The foreign keys are checked again afterwards.
  EXPECT_THROW(session.Database(address).ExecuteSql("INSERT INTO `Store` VALUES (7, 1)"), EDatabaseError);
}

// A key column put in front of the parent's key after the relation was made: the copies of
// the relation came in the other order. InnoDB wants the referenced columns in the order of
// an index over them, so the foreign key names them in the order of the key.
TEST_F(RunMariaDbTest, AForeignKeyFollowsTheOrderOfTheParentsKey) {
  TEntity* offer = Entity("Offer");
  Key(offer, "ProductId");
  offer->ChangeColumnType(true, 0, "Integer");
  TEntity* detail = Entity("Detail");
  Key(detail, "Id");
  detail->ChangeColumnType(true, 0, "Integer");
  Relate(offer, detail);
  offer->InsertKeyAttribute(0, "OfferId");
  offer->ChangeColumnType(true, 0, "Integer");
  ASSERT_EQ(Names(offer->PrimaryKey()), (std::vector<std::string>{"OfferId", "ProductId"}));

  const TDdlScript script = GenerateScript(surface, TBuildTarget::MySQL, {}, AllNames());
  const TRunResult run = Run(script, address);
  ASSERT_TRUE(run.Ok()) << run.Message() << "\n" << script.Text();
  const TCatalog& catalog = session.Database(address).Catalog();
  ASSERT_NE(catalog.FindTable("Detail"), nullptr);
  ASSERT_EQ(catalog.FindTable("Detail")->ForeignKeys.size(), 1u);
  EXPECT_EQ(catalog.FindTable("Detail")->ForeignKeys[0].RefColumns,
            (std::vector<std::string>{"OfferId", "ProductId"}));
}

}  // namespace
}  // namespace tavix::test
