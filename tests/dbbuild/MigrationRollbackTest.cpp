#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbbuild/EngineClient.h"
#include "dbbuild/EvolveFixture.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DatabaseSchema.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlScript.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/DiffOutput.h"
#include "dbtools/MigrationScript.h"
#include "dbtools/drivers/StandardOpener.h"

// A migration script with a step that fails, run as scripts are run by the engine's own
// client with its default settings (which carry on after an error, but for mariadb), must
// leave the database as it was: its tables and every row.
namespace tavix::test {
namespace {

struct TFailingCase {
  const char* name;
  TBuildTarget target;
  std::function<void(TModel&)> change;  // to the new model
  std::string rows;                     // besides two in each table, before the script runs
  std::string clientOptions;            // a user's own client setting
  bool heldBack;                        // the failing step is destructive: written only when allowed
  const char* rename = nullptr;         // Memo.Old=New: Old is a column of the old model's Memo
  friend void PrintTo(const TFailingCase& c, std::ostream* os) { *os << c.name; }
};

// Two rows in each table of the base model; Fax is empty in both.
std::string BaseRows(TBuildTarget target) {
  const TDialect d(target);
  std::string sql;
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    sql += "INSERT INTO " + d.Name("Customer") + " (" + d.Name("CustomerId") + ", " + d.Name("Name") +
           ") VALUES (" + n + ", 'c" + n + "');\n";
    sql += "INSERT INTO " + d.Name("Order") + " (" + d.Name("OrderNo") + ", " + d.Name("Note") + ", " +
           d.Name("CustomerId") + ") VALUES (" + n + ", 'o" + n + "', " + n + ");\n";
    sql += "INSERT INTO " + d.Name("Memo") + " (" + d.Name("MemoId") + ", " + d.Name("Line") + ", " +
           d.Name("Body") + ", " + d.Name("Tag") + ") VALUES (" + n + ", " + n + ", 'b" + n + "', 't" + n +
           "');\n";
  }
  return sql;
}

void AddInvoice(TModel& m) { TModel::Key(m.Entity("Invoice"), "InvoiceNo", "Integer"); }

// A table added first, then a step the rows refuse.
void AddTableThenRefuseNulls(TModel& m) {
  AddInvoice(m);
  TEntity* c = m.Find("Customer");
  c->Attributes().Object(TModel::Position(c->Attributes(), "Fax"))->AllowNulls = false;
}

const std::vector<TFailingCase>& FailingCases() {
  static const std::vector<TFailingCase> cases = {
      // SQLite's rebuild copies no value into the new column, which the rows refuse.
      {"SQLite_AddNotNullColumn", TBuildTarget::SQLite,
       [](TModel& m) {
         AddInvoice(m);
         TModel::Column(m.Find("Customer"), "Email", "VarChar(80)", false);
       },
       "", "", true},
      {"SQLite_RefuseNulls", TBuildTarget::SQLite, AddTableThenRefuseNulls, "", "", false},
      // A row the foreign keys refuse after a rebuild fails the check at the end.
      {"SQLite_ForeignKeyCheck", TBuildTarget::SQLite,
       [](TModel& m) {
         AddInvoice(m);
         TEntity* order = m.Find("Order");
         order->ChangeColumnType(false, TModel::Position(order->Attributes(), "Note"), "VarChar(60)");
       },
       "INSERT INTO \"Order\" (OrderNo, Note, CustomerId) VALUES (3, 'orphan', 99);\n", "", false},
      {"PostgreSQL_RefuseNulls", TBuildTarget::PostgreSQL, AddTableThenRefuseNulls, "", "", false},
      // With ON_ERROR_ROLLBACK psql takes back only the failed statement and carries on.
      {"PostgreSQL_RefuseNullsOnErrorRollback", TBuildTarget::PostgreSQL, AddTableThenRefuseNulls, "",
       "-v ON_ERROR_ROLLBACK=on", false},
      {"PostgreSQL_AddNotNullColumn", TBuildTarget::PostgreSQL,
       [](TModel& m) {
         AddInvoice(m);
         TModel::Column(m.Find("Customer"), "Email", "VarChar(80)", false);
       },
       "", "-v ON_ERROR_ROLLBACK=on", false},
      // MySQL commits each definition at once: the changes are tried first.
      {"MySQL_RefuseNulls", TBuildTarget::MySQL, AddTableThenRefuseNulls, "", "", false},
      {"MySQL_NarrowType", TBuildTarget::MySQL,
       [](TModel& m) {
         AddInvoice(m);
         TEntity* c = m.Find("Customer");
         c->ChangeColumnType(false, TModel::Position(c->Attributes(), "Fax"), "VarChar(3)");
       },
       "UPDATE `Customer` SET `Fax` = 'too long';\n", "", true},
      // A foreign key over columns the table has, which a row refuses.
      {"MySQL_ForeignKeyCheck", TBuildTarget::MySQL,
       [](TModel& m) {
         AddInvoice(m);
         m.Relate(m.Find("Customer"), m.Find("Memo"));
       },
       "UPDATE `Memo` SET `Owner` = 99;\n", "", false, "Memo.Owner=CustomerId"},
  };
  return cases;
}

class MigrationRollbackTest : public SurfaceFixture, public ::testing::WithParamInterface<TFailingCase> {};

TEST_P(MigrationRollbackTest, AFailingStepLeavesTheDatabaseAsItWas) {
  const TFailingCase& c = GetParam();
  TempFolder folder;
  TEngineClient client(c.target, "rollback", folder);
  if (client.Address().empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
  TModel was, now;
  BuildBaseModel(was);
  BuildBaseModel(now);
  c.change(now);
  TCompareOptions options{c.target, {}};
  if (c.rename != nullptr) {
    // A column of the old model becomes the foreign key's.
    const std::string rename = c.rename;
    TModel::Column(was.Find("Memo"), rename.substr(5, rename.find('=') - 5), "Integer");
    options.Renames.Add(rename);
  }
  ASSERT_EQ(client.Run(GenerateScript(was.surface, c.target, {}, ListTexts(was.surface.Entities)).Text()), 0);
  ASSERT_EQ(client.Run(BaseRows(c.target) + c.rows), 0);
  const std::vector<std::pair<std::string, std::string>> counts = {
      {"Customer", client.Query("SELECT count(*) FROM " + TDialect(c.target).Name("Customer"))},
      {"Order", client.Query("SELECT count(*) FROM " + TDialect(c.target).Name("Order"))},
      {"Memo", client.Query("SELECT count(*) FROM " + TDialect(c.target).Name("Memo"))}};
  ASSERT_EQ(counts[0].second, "2");

  const TSchemaDiff diff =
      CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface, c.target), options);
  EXPECT_EQ(!WriteMigration(diff, c.target, {}).LeftOut.empty(), c.heldBack);
  const std::string script = WriteMigration(diff, c.target, {true, true}).Text();
  EXPECT_NE(client.Run(script, c.clientOptions), 0) << script;

  for (const auto& [table, count] : counts)
    EXPECT_EQ(client.Query("SELECT count(*) FROM " + TDialect(c.target).Name(table)), count) << table << "\n"
                                                                                             << script;
  TStandardOpener opener;
  TDbSession session{TDatabaseConfig{}, opener};
  TModel scratch;
  EXPECT_EQ(DiffLines(CompareSchemas(SchemaOfDatabase(client.Address(), session, scratch.surface),
                                     SchemaOf(was.surface, c.target), {c.target, {}})),
            std::vector<std::string>{"No differences."})
      << script;
}

INSTANTIATE_TEST_SUITE_P(RunByTheClient, MigrationRollbackTest, ::testing::ValuesIn(FailingCases()),
                         [](const ::testing::TestParamInfo<TFailingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavix::test
