/*
 * Checks that reading a database's tables onto a drawing surface makes the right entities: their
 * names, places, keys, column types and nulls, and what is left when a run fails. Most tests
 * register a fake database, fill its table list, run the reverse engineering and then look at the
 * fixture's surface and its recorded messages. A fake must be registered before the run, since the
 * run finds it by name. The last two tests also check the result object and the progress calls.
 */
#include <gtest/gtest.h>

#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

// One row of the table below; the size is an int here and is narrowed to 16 bits at the call, so
// rows must keep it within 0 to 65535.
struct TypeNameCase {
  TFieldKind Kind;
  int Size;
  const char* Expected;
};

TEST(FieldTypeNames, EveryKindWithItsSize) {
  // Among these rows the size shows in the text only for strings and variable bytes: ftString with
  // 30 gives "VarChar(30)", while ftBytes with 8 stays "Byte" and ftBCD gives "Decimal(20,4)" for
  // size 0 and size 12 alike. The last row takes the largest size 16 bits can hold.
  const TypeNameCase cases[] = {
      {ftUnknown, 0, "Unknown"},    {ftString, 30, "VarChar(30)"},
      {ftString, 1, "VarChar(1)"},  {ftSmallint, 0, "SmallInt"},
      {ftInteger, 0, "Integer"},    {ftWord, 0, "Integer"},
      {ftBoolean, 0, "Boolean"},    {ftFloat, 0, "Float"},
      {ftCurrency, 0, "Money"},     {ftBCD, 0, "Decimal(20,4)"},
      {ftBCD, 12, "Decimal(20,4)"}, {ftDate, 0, "Date"},
      {ftTime, 0, "Time"},          {ftDateTime, 0, "DateTime"},
      {ftBytes, 8, "Byte"},         {ftVarBytes, 16, "Byte(16)"},
      {ftBlob, 0, "Blob"},          {ftMemo, 0, "Text"},
      {ftGraphic, 0, "Blob"},       {ftString, 65535, "VarChar(65535)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FieldTypeName(c.Kind, static_cast<std::uint16_t>(c.Size)), c.Expected) << int(c.Kind);
  EXPECT_EQ(FieldTypeName(static_cast<TFieldKind>(40), 0), "Unknown");
}

// A surface with fixed metrics, a message recorder and a session over fake databases.
class ReverseEngineerTest : public SurfaceFixture {
 protected:
  ReverseEngineerTest() { surface.SetSize(1000, 100); }

  // Registers a fake under the name, both in the configuration and with the opener. The caller
  // fills its tables through the returned reference afterwards, before the run opens it. With sql
  // left false the run treats the tables as files and cuts their extension.
  TFakeDatabase& Db(const std::string& name, bool sql = false) {
    // A configured name gets as far as the opener, even when the opener has no such fake; a name
    // that cannot be resolved ends the run before that.
    config.Databases.push_back(Configured(name));
    TFakeDatabase& db = opener.Add(name);
    db.Sql = sql;
    return db;
  }
  // Makes a session and a table for this one call, so nothing stays open between runs. Errors pass
  // through to the test, and the summary is dropped; tests that need it call ReverseEngineer
  // themselves.
  void Run(const std::string& name) {
    TDbSession session(config, opener);
    TDbTable table(session);
    ReverseEngineer(name, session, table, surface);
  }
  // Left and top of the entities in list order, so one comparison checks both the grid and the
  // order of the tables.
  std::vector<std::pair<int, int>> Corners() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : surface.Entities) out.emplace_back(e.Object->Left(), e.Object->Top());
    return out;
  }

  TDatabaseConfig config;
  TFakeOpener opener;
};

TEST_F(ReverseEngineerTest, FileTablesLoseTheirExtensionAndStartTheGrid) {
  auto& db = Db("Legacy");
  db.Tables = {{"CUSTOMER.DB", {Fld("CUSTNO", ftFloat, 0, true), Fld("NAME", ftString, 30)}},
               {"ORDERS.DB", {Fld("ORDERNO", ftInteger, 0, true)}}};
  Run("Legacy");
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Entities.Text(0), "CUSTOMER");
  EXPECT_EQ(surface.Entities.Text(1), "ORDERS");
  EXPECT_EQ(surface.Entities.Object(0)->TableName(), "CUSTOMER");
  EXPECT_EQ(surface.Entities.Object(1)->TableName(), "ORDERS");
  EXPECT_EQ(Corners(), (std::vector<std::pair<int, int>>{{20, 20}, {120, 20}}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ReverseEngineerTest, ANarrowSurfaceStartsNewRows) {
  surface.SetSize(300, 100);
  auto& db = Db("Five");
  for (const char* t : {"A.DB", "B.DB", "C.DB", "D.DB", "E.DB"}) db.Tables.push_back({t, {}});
  Run("Five");
  // Columns are 100 apart and rows 160. A third table at left 220 would leave 80 of the 300
  // pixels, less than a column, so C starts a new row at 20 + 160 = 180 and E another at 340.
  EXPECT_EQ(Corners(),
            (std::vector<std::pair<int, int>>{{20, 20}, {120, 20}, {20, 180}, {120, 180}, {20, 340}}));
  EXPECT_EQ(surface.Width(), 300);
  EXPECT_EQ(surface.Height(), 420) << "the last row starts at 340";
}

TEST_F(ReverseEngineerTest, TenTablesOnAThousandPixels) {
  auto& db = Db("Ten");
  for (int i = 0; i < 10; ++i) db.Tables.push_back({"T" + std::to_string(i) + ".DBF", {}});
  Run("Ten");
  const auto c = Corners();
  ASSERT_EQ(c.size(), 10u);
  // Nine tables fit: the ninth stands at 20 + 100 * 8 = 820, and a tenth at 920 would have only 80
  // of the 1000 pixels left.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], std::make_pair(20 + 100 * i, 20));
  EXPECT_EQ(c[9], std::make_pair(20, 180));
  EXPECT_GE(surface.Height(), 260);
  EXPECT_EQ(surface.Width(), 1000);
}

TEST_F(ReverseEngineerTest, NoTablesKeepTheHeight) {
  Db("Empty");
  Run("Empty");
  EXPECT_EQ(surface.Entities.Count(), 0u);
  EXPECT_EQ(surface.Height(), 100);
}

TEST_F(ReverseEngineerTest, SqlNamesKeepTheirDots) {
  // The sql flag is what keeps the part after the dot: here it belongs to the name, while in
  // "ORDERS.DB" it is a file extension.
  auto& db = Db("Server", true);
  db.Tables = {{"sales.orders", {Fld("id", ftInteger, 0, true)}}};
  Run("Server");
  ASSERT_EQ(surface.Entities.Count(), 1u);
  EXPECT_EQ(surface.Entities.Text(0), "sales.orders");
  EXPECT_EQ(surface.Entities.Object(0)->EntityName(), "sales.orders");
}

TEST_F(ReverseEngineerTest, KeyAndOtherFieldsInFieldOrderWithTypesAndTheirNulls) {
  auto& db = Db("Shop", true);
  TFieldDef code = Fld("CODE", ftString, 1);
  code.Nullable = false;
  // Key fields stand at the first and third place with another between them, so the test sees that
  // the split into key and attributes keeps the field order in both lists.
  db.Tables = {{"ITEMS",
                {Fld("ORDERNO", ftInteger, 0, true), Fld("NOTE", ftMemo), Fld("ITEMNO", ftWord, 0, true),
                 code, Fld("PRICE", ftBCD, 9)}},
               {"LOG", {Fld("AT", ftDateTime), Fld("WHAT", ftString, 30)}}};
  Run("Shop");
  const TEntity& items = *surface.Entities.Object(0);
  EXPECT_EQ(Names(items.PrimaryKey()), (std::vector<std::string>{"ORDERNO", "ITEMNO"}));
  EXPECT_EQ(Names(items.Attributes()), (std::vector<std::string>{"NOTE", "CODE", "PRICE"}));
  EXPECT_EQ(items.PrimaryKey().Object(1)->ColumnType(), "Integer");
  EXPECT_EQ(items.Attributes().Object(0)->ColumnType(), "Text");
  EXPECT_EQ(items.Attributes().Object(1)->ColumnType(), "VarChar(1)");
  EXPECT_EQ(items.Attributes().Object(2)->ColumnType(), "Decimal(20,4)");
  const TEntity& log = *surface.Entities.Object(1);
  EXPECT_EQ(log.PrimaryKey().Count(), 0u);
  EXPECT_EQ(log.Attributes().Object(1)->ColumnType(), "VarChar(30)");
  // As the database has them; key attributes never allow nulls.
  for (const auto& a : items.PrimaryKey()) EXPECT_FALSE(a.Object->AllowNulls) << a.Text;
  EXPECT_TRUE(items.Attributes().Object(0)->AllowNulls);
  EXPECT_FALSE(items.Attributes().Object(1)->AllowNulls);
  EXPECT_TRUE(log.Attributes().Object(0)->AllowNulls);
}

TEST_F(ReverseEngineerTest, DuplicateNamesAreReportedAndTheRunGoesOn) {
  auto& db = Db("Files");
  // Both CUSTOMER files come down to the same name once the extension is cut. The second entity
  // therefore keeps "Entity2" as its entity name and its table name, and each of the two refused
  // names is reported.
  db.Tables = {{"CUSTOMER.DB", {}}, {"CUSTOMER.DBF", {Fld("X", ftInteger)}}, {"ORDERS.DB", {}}};
  Run("Files");
  ASSERT_EQ(surface.Entities.Count(), 3u);
  EXPECT_EQ(surface.Entities.Text(1), "Entity2");
  EXPECT_EQ(surface.Entities.Object(1)->TableName(), "Entity2");
  EXPECT_EQ(surface.Entities.Object(1)->Attributes().Count(), 1u) << "its fields are still read";
  EXPECT_EQ(surface.Entities.Text(2), "ORDERS");
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Duplicate Entity Name \"CUSTOMER\".",
                                                        "Duplicate Table Name \"CUSTOMER\"."}));
}

// An SQL server may hold tables whose names differ only in letter case; entity names (and
// the check of a table name against them) fold it. Each of those tables gets an entity name
// no table has, and keeps its own table name.
TEST_F(ReverseEngineerTest, TablesThatDifferOnlyInLetterCaseKeepTheirNames) {
  auto& db = Db("Server", true);
  // For "AbC" the ending _1 is taken by the table "abc_1", though that one comes later in the
  // list, so it gets _2; "abc" then finds _1 and _2 taken and gets _3. The "Order Lines" pair
  // meets no such table and gets _1 and _2.
  db.Tables = {{"AbC", {Fld("id", ftInteger, 0, true)}},
               {"abc", {Fld("id", ftInteger, 0, true)}},
               {"abc_1", {}},
               {"Order Lines", {}},
               {"order lines", {}}};
  TDbSession session(config, opener);
  TDbTable table(session);
  const TReverseSummary summary = ReverseEngineer("Server", session, table, surface);
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& e : surface.Entities) names.emplace_back(e.Text, e.Object->TableName());
  EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{{"AbC_2", "AbC"},
                                                                     {"abc_3", "abc"},
                                                                     {"abc_1", "abc_1"},
                                                                     {"Order Lines_1", "Order Lines"},
                                                                     {"order lines_2", "order lines"}}));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts().front();
  EXPECT_EQ(summary.Notes, (std::vector<std::string>{
                               "Tables \"AbC\" and \"abc\" differ only in letter case, which entity names do "
                               "not tell apart: their entities are \"AbC_2\" and \"abc_3\", each with its "
                               "table's own name.",
                               "Tables \"Order Lines\" and \"order lines\" differ only in letter case, which "
                               "entity names do not tell apart: their entities are \"Order Lines_1\" and "
                               "\"order lines_2\", each with its table's own name."}));
}

TEST_F(ReverseEngineerTest, NamesKeepTheirBlanksAndQuotesWithoutAFalseDuplicate) {
  auto& db = Db("Server", true);
  db.Tables = {{"order lines", {Fld("line no", ftInteger, 0, true), Fld("it's \"odd\"", ftInteger)}},
               {"plain", {Fld("id", ftInteger, 0, true)}}};
  Run("Server");
  EXPECT_EQ(surface.Entities.Text(0), "order lines");
  EXPECT_EQ(surface.Entities.Object(0)->TableName(), "order lines") << "the table's real name";
  // No column name of its own: the build quotes the attribute's name, the real one.
  EXPECT_EQ(surface.Entities.Object(0)->PrimaryKey().Object(0)->Name(), "line no");
  EXPECT_EQ(surface.Entities.Object(0)->PrimaryKey().Object(0)->ColumnName(), "");
  EXPECT_EQ(surface.Entities.Object(0)->Attributes().Object(0)->ColumnName(), "");
  // A plain name such as id is set as the column name too, unlike the names with blanks or quotes
  // above.
  EXPECT_EQ(surface.Entities.Object(1)->PrimaryKey().Object(0)->ColumnName(), "id");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ReverseEngineerTest, AnErrorInTheMiddleKeepsWhatWasBuilt) {
  auto& db = Db("Broken");
  db.Tables = {{"A.DB", {Fld("K", ftInteger, 0, true)}}, {"B.DB", {}}, {"C.DB", {}}};
  db.FailingTable = "B.DB";
  try {
    Run("Broken");
    FAIL() << "the damaged table must end the run";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot open table \"B.DB\": damaged.");
  }
  ASSERT_EQ(surface.Entities.Count(), 2u) << "A complete, B created before its table failed, C never";
  EXPECT_EQ(surface.Entities.Text(0), "A");
  EXPECT_EQ(surface.Entities.Object(0)->PrimaryKey().Count(), 1u);
  EXPECT_EQ(surface.Entities.Text(1), "B");
}

TEST_F(ReverseEngineerTest, EmptyAndUnknownNamesFailWithAMessageAndMakeNothing) {
  for (const char* name : {"", "/no/such/place/at/all"}) {
    try {
      Run(name);
      FAIL() << name;
    } catch (const EDatabaseError& e) {
      // *name is zero for the empty string, which picks the message about a missing name; the path
      // gets the one about not being found.
      EXPECT_NE(std::string(e.what()).find(*name ? "not found" : "No database name"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(surface.Entities.Count(), 0u);
  EXPECT_EQ(opener.Opens, 0);
}

// The commands' reverse engineering: the layer's text for what ended the run, the table
// left closed (the build dialog's table is open on the last table read before a new run),
// what was built before kept; the summary when it ran through.
TEST_F(ReverseEngineerTest, TheCommandsRunGivesTheSummaryOrTheLayersText) {
  auto& shop = Db("Shop");
  shop.Tables = {{"A.DB", {Fld("K", ftInteger, 0, true)}}, {"B.DB", {}}};
  auto& broken = Db("Broken");
  broken.Tables = {{"A.DB", {Fld("K", ftInteger, 0, true)}}, {"B.DB", {}}, {"C.DB", {}}};
  broken.FailingTable = "B.DB";
  // Configured but never given to the opener, so its run fails at the opening and not at the
  // look-up of the name.
  config.Databases.push_back(Configured("Gone"));
  TDbSession session(config, opener);
  TDbTable table(session);
  struct TCase {
    std::string database;
    std::string message;
    std::size_t built;  // entities left on the surface
  };
  const TCase failures[] = {
      {"Broken", "Cannot open table \"B.DB\": damaged.", 2},
      {"Gone", "No fake database \"Gone\".", 0},
      {"", "No database name given.", 0},
  };
  for (const TCase& c : failures) {
    SCOPED_TRACE(c.database);
    // Leaves the table open on another database before each run, so that the check for a closed
    // table below cannot pass by chance.
    table.SetDatabaseName("Shop");
    table.SetTableName("A.DB");
    table.Open();
    TDrawingSurface target;
    target.SetMeasureCanvas(&canvas);
    const TResultOf<TReverseSummary> run = ReverseEngineerDatabase(c.database, session, table, target);
    EXPECT_TRUE(run.Failed());
    EXPECT_EQ(run.Message(), c.message);
    EXPECT_EQ(run.Value().TablesRead, 0u) << "no summary of a run that did not finish";
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(target.Entities.Count(), c.built);
  }

  std::size_t told = 0;
  const TResultOf<TReverseSummary> run = ReverseEngineerDatabase(
      "Shop", session, table, surface, [&](std::size_t, std::size_t, const std::string&) { ++told; });
  ASSERT_TRUE(run.Ok()) << run.Message();
  EXPECT_EQ(run.Message(), "");
  EXPECT_EQ(run.Value().Lines(), (std::vector<std::string>{"Tables read: 2.", "Relations made: 0."}));
  // One call before each of the two tables and one at the end.
  EXPECT_EQ(told, 3u) << "the progress reaches the run";
  EXPECT_EQ(surface.Entities.Count(), 2u);
  EXPECT_TRUE(messages.shown.empty()) << "the run shows nothing itself";
}

TEST_F(ReverseEngineerTest, ProgressIsToldEveryTable) {
  auto& db = Db("Three");
  db.Tables = {{"A.DB", {}}, {"B.DB", {}}, {"C.DB", {}}};
  TDbSession session(config, opener);
  TDbTable table(session);
  std::vector<std::string> seen;
  ReverseEngineer("Three", session, table, surface,
                  [&](std::size_t done, std::size_t total, const std::string& t) {
                    seen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + t);
                  });
  // The first number counts the tables finished before the call, so the name is that of the table
  // about to be read; the closing call has 3 of 3 and an empty name.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/3 A.DB", "1/3 B.DB", "2/3 C.DB", "3/3 "}));
  EXPECT_FALSE(table.Active());
}

}  // namespace
}  // namespace tavix::test
