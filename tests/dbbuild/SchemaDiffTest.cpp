/*
 * Checks how two schemas are compared, and how the differences are written as report lines, as
 * JSON and as migration scripts. Most tests build one base model twice, change the second copy and
 * pass both through SchemaOf and CompareSchemas; the diff then goes to DiffLines, DiffJson or
 * WriteMigration. What comes out is held against texts written here or against the lines in the
 * shared change cases. Those cases are constant, so a test that needs a variant copies one first.
 * The scripts are examined as text and steps, not run. The tests of narrowing and of rename texts
 * build no model and feed a list of inputs straight to the code under test.
 */
#include <gtest/gtest.h>

#include "dbbuild/EvolveFixture.h"
#include "dbtools/DiffOutput.h"
#include "dbtools/MigrationScript.h"

namespace tavix::test {
namespace {

// Compare runs one change case from models to diff, and Case fetches a shared case by its name for
// the tests that need a particular one.
class SchemaDiffTest : public SurfaceFixture {
 protected:
  // Both models are built afresh on each call, so a change made for one comparison cannot reach
  // the next. The target goes only into the options, not into SchemaOf; without one, types are
  // compared as the models write them.
  TSchemaDiff Compare(const TChangeCase& c, std::optional<TBuildTarget> target = std::nullopt) {
    TModel was, now;
    BuildBaseModel(was);
    BuildBaseModel(now);
    // Only the new side is changed. The old side stays the plain base model, which gives each
    // difference its direction: what the change adds is "added", not "dropped".
    c.change(now);
    return CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface), OptionsOf(c, target));
  }
  // Returns a reference into the shared list, so a caller that wants to edit the renames has to
  // take a copy.
  static const TChangeCase& Case(const std::string& name) {
    for (const auto& c : ChangeCases())
      if (name == c.name) return c;
    // A misspelt name throws, which fails the test and shows the name, where falling back to some
    // other case could let it pass for the wrong reason.
    throw std::logic_error("no case " + name);
  }
};

TEST_F(SchemaDiffTest, EveryKindOfChangeIsFound) {
  for (const TChangeCase& c : ChangeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiffLines(Compare(c)), c.lines);
    // The same lines are expected with a target set: the report keeps the model's wording of names
    // and types even when the comparison is made for PostgreSQL.
    EXPECT_EQ(DiffLines(Compare(c, TBuildTarget::PostgreSQL)), c.lines);
  }
}

TEST_F(SchemaDiffTest, SameModelHasNoDifferences) {
  // A change that does nothing leaves two models built alike, so any difference reported would
  // come from the comparison itself.
  const TChangeCase none{"None", [](TModel&) {}, {}, {}, false};
  const TSchemaDiff diff = Compare(none);
  EXPECT_TRUE(diff.Empty());
  // An empty diff still gives one line, so a reader can tell "compared and equal" from no output
  // at all.
  EXPECT_EQ(DiffLines(diff), std::vector<std::string>{"No differences."});
  for (TBuildTarget target : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL})
    EXPECT_EQ(WriteMigration(diff, target, {}).Text(), std::string("-- Migration for ") + TargetInfo(target).Name +
                                                          " written by Tavix\n\n-- Nothing to change.\n");
}

// No data is dropped by a guess: unnamed, a rename is a removal and an addition.
TEST_F(SchemaDiffTest, RenamesCountOnlyWhenNamed) {
  // A copy, because the next line clears its renames and the shared case must keep them for the
  // other tests.
  TChangeCase table = Case("RenameTable");
  table.renames.clear();
  // The foreign key of Order names its parent table, so an unnamed table rename also costs that
  // key: four lines, two for the table and two for the key.
  EXPECT_EQ(DiffLines(Compare(table)),
            (std::vector<std::string>{"Table dropped: Customer", "Table added: Client",
                                      "Foreign key dropped: Order (CustomerId) references Customer (CustomerId)",
                                      "Foreign key added: Order (CustomerId) references Client (CustomerId)"}));
  TChangeCase column = Case("RenameColumn");
  column.renames = {"customer.name=fullname"};  // letter case is not minded
  // The rename was given in lower case, yet the line shows Customer.Name and FullName as the
  // models spell them.
  EXPECT_EQ(DiffLines(Compare(column)), std::vector<std::string>{"Column renamed: Customer.Name to FullName"});
  column.renames.clear();
  // The same change without its rename. A migration from this diff would lose the names held in
  // the column, which is why the pair is not joined by likeness.
  EXPECT_EQ(DiffLines(Compare(column)), (std::vector<std::string>{"Column dropped: Customer.Name",
                                                                  "Column added: Customer.FullName VarChar(40) not null"}));
  // A rename of something that is not there says so and changes nothing.
  column.renames = {"Nothing=Else"};
  // Without a '.' the text is a table rename, so the old model is searched for a table "Nothing".
  // The note comes before the lines of the differences.
  EXPECT_EQ(DiffLines(Compare(column)).front(), "Rename \"Nothing=Else\" left out: no table \"Nothing\" in the old model.");
}

TEST_F(SchemaDiffTest, RenameTexts) {
  // A '.' left of the '=' makes a column rename, otherwise it is a table rename. The split is at
  // the last '.', so "s.t.a=b" gives table "s.t", old column "a" and new name "b".
  TRenames r;
  EXPECT_TRUE(r.Add("Old=New"));
  EXPECT_TRUE(r.Add("T.a=b"));
  EXPECT_TRUE(r.Add("s.t.a=b"));  // the table part may hold a '.' (schema.table)
  // Each of these lacks the '=' or leaves the table, the old name or the new name empty.
  for (const char* bad : {"", "=", "Old=", "=New", "T.=b", ".a=b", "plain"}) EXPECT_FALSE(r.Add(bad)) << bad;
  // Refused texts leave nothing behind: of the ten given, only the three accepted ones are stored,
  // one as a table and two as columns.
  ASSERT_EQ(r.Tables.size(), 1u);
  ASSERT_EQ(r.Columns.size(), 2u);
  EXPECT_EQ(r.Columns[1].Table, "s.t");
  EXPECT_EQ(r.Columns[1].Old, "a");
}

// Letter case of table and column names is not a difference; of a type, neither.
TEST_F(SchemaDiffTest, LetterCaseIsNoDifference) {
  const TChangeCase recased{"Recased",
                            [](TModel& m) {
                              m.Find("Memo")->SetTableName("MEMO");
                              TEntity* c = m.Find("Customer");
                              // The blanks inside the parentheses differ as well as the letters,
                              // so spacing in a type must not count either. The false selects the
                              // non-key attributes, the list in which the position was looked up.
                              c->ChangeColumnType(false, TModel::Position(c->Attributes(), "Name"), "varchar( 40 )");
                            },
                            {},
                            {},
                            false};
  EXPECT_TRUE(Compare(recased).Empty()) << ::testing::PrintToString(DiffLines(Compare(recased)));
}

// Types are compared as the target writes them: Integer and Int are one type for MySQL.
TEST_F(SchemaDiffTest, TypesCompareAsTheTargetWritesThem) {
  const TChangeCase retyped{"Retyped",
                            [](TModel& m) {
                              TEntity* memo = m.Find("Memo");
                              memo->ChangeColumnType(false, TModel::Position(memo->Attributes(), "Line"), "Int");
                            },
                            {},
                            {},
                            false};
  EXPECT_TRUE(Compare(retyped, TBuildTarget::MySQL).Empty());
  // Without a target there is no common spelling to bring the two to, so Integer and Int are
  // different texts and count as a change.
  EXPECT_EQ(DiffLines(Compare(retyped)), std::vector<std::string>{"Column type changed: Memo.Line Integer to Int"});
}

TEST(Narrowing, Types) {
  // A decimal must keep its digits on both sides of the point: Decimal(10,2) has 8 before it and
  // Decimal(10,3) only 7, so that narrows although the scale grows. Decimal(9,1) keeps the 8 but
  // loses one after the point. An Integer reaches 2147483647, ten digits, so Decimal(10) holds it
  // and Decimal(9) does not. Two different types that are not known count as narrowing, the
  // cautious answer.
  const struct {
    const char* from;
    const char* to;
    bool narrowing;
  } cases[] = {
      {"VarChar(40)", "VarChar(80)", false},
      {"VarChar(40)", "VarChar(20)", true},
      {"Char(5)", "VarChar(5)", false},
      {"VarChar(5)", "Text", false},
      {"Text", "VarChar(5)", true},
      {"SmallInt", "Integer", false},
      {"Integer", "SmallInt", true},
      {"Decimal(10,2)", "Decimal(12,2)", false},
      {"Decimal(10,2)", "Decimal(10,3)", true},
      {"Decimal(10,2)", "Decimal(9,1)", true},
      {"Date", "DateTime", false},
      {"DateTime", "Date", true},
      {"VarChar(5)", "Integer", true},
      {"Bigint", "Bigint", false},
      {"Strange", "Other", true},
      {"Integer", "BigInt", false},
      {"BigInt", "Integer", true},
      {"SmallInt", "BigInt", false},
      {"Real", "Double Precision", false},
      {"Double Precision", "Real", true},
      {"Integer", "Decimal(10)", false},
      {"Integer", "Decimal(9)", true},
      {"Integer", "Text", false},
      {"Time(6)", "Time(3)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNarrowing(c.from, c.to), c.narrowing) << c.from << " -> " << c.to;
}

// A change of type on each target: whether values may be lost as that server stores them.
TEST(Narrowing, TypesAsEachTargetStoresThem) {
  // Widths decide most rows. -2147483648 takes 11 characters, so VarChar(11) holds an Integer on
  // PostgreSQL and MySQL; SQLite may have stored -9223372036854775808, which takes 20. That is
  // also why SmallInt to Real narrows on SQLite: a double holds whole numbers exactly only up to
  // 53 bits. BigInt needs 19 digits, so Decimal(19,0) is enough and Decimal(18,0) is not.
  // VarChar(20000) may need 80,000 bytes on MySQL, more than TEXT holds.
  const struct {
    const char* from;
    const char* to;
    bool sqlite, postgres, mysql;
  } cases[] = {
      // Integers widen; SQLite keeps every integer in 64 bits.
      {"Integer", "BigInt", false, false, false},
      {"SmallInt", "Integer", false, false, false},
      {"SmallInt", "BigInt", false, false, false},
      {"TinyInt", "SmallInt", false, false, false},
      {"MediumInt", "Integer", false, false, false},
      {"BigInt", "Integer", false, true, true},
      {"Integer", "SmallInt", false, true, true},
      {"Int Unsigned", "BigInt", false, false, false},
      {"Int Unsigned", "Integer", false, true, true},
      {"Integer", "Int Unsigned", false, true, true},
      // Floats: SQLite's REAL is a double already.
      {"Real", "Double Precision", false, false, false},
      {"Real", "Float", false, false, false},
      {"Double Precision", "Real", false, true, true},
      {"SmallInt", "Real", true, false, false},
      {"Integer", "Real", true, true, true},
      {"Integer", "Double Precision", true, false, false},
      {"BigInt", "Double Precision", true, true, true},
      // Decimals keep their digits before and after the point; MySQL's Decimal is (10,0).
      {"Decimal(10,2)", "Decimal(12,2)", false, false, false},
      {"Decimal(10,2)", "Decimal(12,4)", false, false, false},
      {"Decimal(10,2)", "Decimal(10,3)", true, true, true},
      {"Decimal(10,2)", "Numeric", false, false, true},
      {"Decimal(12,0)", "Decimal", false, false, true},
      {"Numeric", "Decimal(30,10)", true, true, false},
      {"Integer", "Decimal(10,0)", true, false, false},
      {"BigInt", "Decimal(19,0)", false, false, false},
      {"BigInt", "Decimal(18,0)", true, true, true},
      {"Decimal(10,2)", "Double Precision", true, true, true},
      // Texts by their length; MySQL's TEXT holds 65,535 bytes, up to four a character.
      {"VarChar(20)", "Text", false, false, false},
      {"VarChar(20)", "VarChar(40)", false, false, false},
      {"VarChar(40)", "VarChar(20)", true, true, true},
      {"Char(10)", "VarChar(10)", false, false, false},
      {"VarChar(20000)", "Text", false, false, true},
      {"VarChar(20000)", "MediumText", false, false, false},
      {"MediumText", "LongText", false, false, false},
      {"Text", "VarChar(70000)", true, true, false},
      {"TinyText", "Text", false, false, false},
      {"VarChar", "Text", false, false, true},
      {"Text", "VarChar", false, false, true},
      {"Integer", "VarChar(11)", true, false, false},
      {"Integer", "VarChar(20)", false, false, false},
      {"Integer", "VarChar(10)", true, true, true},
      {"Text", "Integer", true, true, true},
      // Dates: MySQL's TIMESTAMP spans 1970 to 2038 only.
      {"Date", "DateTime", false, false, false},
      {"Date", "Timestamp", false, false, true},
      {"DateTime", "Timestamp", false, false, true},
      {"Timestamp", "DateTime", false, false, false},
      {"Timestamp(6)", "Timestamp(3)", true, true, true},
      {"Timestamp", "Date", true, true, true},
  };
  for (const auto& c : cases) {
    // The three answers are checked one by one, so a failure names the engine as well as the pair
    // of types.
    EXPECT_EQ(IsNarrowing(c.from, c.to, TBuildTarget::SQLite), c.sqlite)
        << c.from << " -> " << c.to << " on SQLite";
    EXPECT_EQ(IsNarrowing(c.from, c.to, TBuildTarget::PostgreSQL), c.postgres)
        << c.from << " -> " << c.to << " on PostgreSQL";
    EXPECT_EQ(IsNarrowing(c.from, c.to, TBuildTarget::MySQL), c.mysql)
        << c.from << " -> " << c.to << " on MySQL";
  }
}

// A script whose every change is held back says so at its head, not that nothing changes.
TEST_F(SchemaDiffTest, AScriptOfHeldBackStepsOnlySaysSo) {
  for (TBuildTarget target : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL}) {
    SCOPED_TRACE(TargetInfo(target).Name);
    // The empty options allow nothing destructive, and narrowing a column is this case's whole
    // change, so no step remains to be written.
    const TMigrationScript script = WriteMigration(Compare(Case("NarrowType"), target), target, {});
    ASSERT_TRUE(script.Steps.empty());
    ASSERT_FALSE(script.LeftOut.empty());
    // rfind with position 0 can match only at the start, so this asks whether the script begins
    // with the text. The match stops after "Left out: " because what follows depends on the
    // target.
    EXPECT_EQ(
        script.Text().rfind(std::string("-- Migration for ") + TargetInfo(target).Name +
                                " written by Tavix\n\n-- Nothing is changed: every step is destructive and "
                                "left out below.\n\n-- Left out: ",
                            0),
        0u)
        << script.Text();
  }
}

// The JSON form is stable: renames, a narrowing and a dropped table, to the byte.
TEST_F(SchemaDiffTest, JsonForm) {
  TModel was, now;
  BuildBaseModel(was);
  BuildBaseModel(now);
  // Several cases are laid over one model. The expected text holds what remains of them: the
  // dropped Memo and two changed columns of Customer.
  Case("RenameColumn").change(now);
  Case("NarrowType").change(now);
  Case("AddForeignKey").change(now);
  Case("DropTable").change(now);
  TCompareOptions options;
  // With the rename named, Name and FullName become one entry with an "oldColumn"; without it they
  // would be a dropped and an added column.
  options.Renames.Add("Customer.Name=FullName");
  options.Target = TBuildTarget::PostgreSQL;
  const std::string json =
      DiffJson(CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface), options), "shop.ERD", "shop-2.ERD");
  // Compared to the last byte, including the line end after the closing brace. A column entry
  // carries only what changed, so FullName has no "type", while "domains" and "notes" are written
  // even when empty. Types keep the model's spelling although a target is set.
  const std::string expected = R"json({
  "old": "shop.ERD",
  "new": "shop-2.ERD",
  "target": "PostgreSQL",
  "tables": [
    {
      "change": "dropped",
      "table": "Memo"
    },
    {
      "change": "changed",
      "table": "Customer",
      "columns": [
        {
          "change": "changed",
          "column": "FullName",
          "oldColumn": "Name"
        },
        {
          "change": "changed",
          "column": "Fax",
          "type": {
            "old": "VarChar(20)",
            "new": "VarChar(10)"
          },
          "narrowing": true
        }
      ]
    }
  ],
  "domains": [],
  "notes": []
}
)json";
  EXPECT_EQ(json, expected);
}

// Destructive steps are written only when allowed, and marked where they are.
TEST_F(SchemaDiffTest, DestructiveStepsNeedAllowDrop) {
  for (const TChangeCase& c : ChangeCases()) {
    for (TBuildTarget target : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL}) {
      SCOPED_TRACE(std::string(c.name) + " " + TargetInfo(target).Name);
      const TSchemaDiff diff = Compare(c, target);
      const TMigrationScript kept = WriteMigration(diff, target, {});
      // The same diff written with destructive steps allowed: nothing may be left out now,
      // whatever the case.
      const TMigrationScript all = WriteMigration(diff, target, {true, true});
      EXPECT_EQ(!kept.LeftOut.empty(), c.destructive);
      EXPECT_TRUE(all.LeftOut.empty());
      bool marked = false;
      // One step that has both the flag and the "Destructive: " comment is enough, since a
      // destructive case may also need harmless steps around it.
      for (const auto& s : all.Steps) marked = marked || (s.Destructive && s.Comment.rfind("Destructive: ", 0) == 0);
      EXPECT_EQ(marked, c.destructive);
      for (const auto& s : kept.Steps) EXPECT_FALSE(s.Destructive) << s.Sql;
      // SQLite checks foreign keys only after a rebuild or a drop that was written.
      bool rebuilt = false, checked = false;
      for (const auto& s : kept.Steps) {
        // The other targets leave the loop at once with both flags false, so the comparison after
        // it holds for them.
        if (target != TBuildTarget::SQLite) break;
        // A rebuild is recognised by the prefix of the table the rows are copied into, a plain
        // drop by how its statement begins.
        rebuilt = rebuilt || s.Sql.find("tavix_new_") != std::string::npos || s.Sql.rfind("DROP TABLE", 0) == 0;
        checked = checked || s.Sql.find("tavix_foreign_key_check") != std::string::npos;
      }
      // A rebuild or drop written without the foreign key check fails here.
      EXPECT_EQ(checked, rebuilt) << kept.Text();
      if (c.destructive) {
        EXPECT_NE(kept.Text().find("-- Left out: destructive steps are written only when allowed (tavix-cli diff --allow-drop, or Write "
                                   "destructive steps in the window)."),
                  std::string::npos);
      }
    }
  }
}

// SQLite cannot alter a column's type in place, so the table is made again under another name,
// filled, and renamed once the old one is dropped. The index comes last: dropping the old table
// removes its indexes, which frees the name XPKCustomer.
TEST_F(SchemaDiffTest, SqliteRebuildFollowsTheProcedure) {
  const TMigrationScript script = WriteMigration(Compare(Case("WidenType"), TBuildTarget::SQLite), TBuildTarget::SQLite, {});
  const std::string expected = R"sql(-- Migration for SQLite written by Tavix
-- Each statement ends where the next begins, so the sqlite3 shell reads the script as one batch: it stops at the first statement that fails, and the transaction left open is rolled back when it ends.

PRAGMA foreign_keys = OFF
; BEGIN

-- rebuilds table "Customer", keeping the rows.
; CREATE TABLE tavix_new_Customer (
  CustomerId INTEGER NOT NULL,
  Name VARCHAR(80) NOT NULL,
  Fax VARCHAR(20),
  PRIMARY KEY (CustomerId)
)

; INSERT INTO tavix_new_Customer (CustomerId, Name, Fax)
  SELECT CustomerId, Name, Fax FROM Customer

; DROP TABLE Customer

; ALTER TABLE tavix_new_Customer RENAME TO Customer

; CREATE UNIQUE INDEX XPKCustomer ON Customer (CustomerId)

-- Foreign keys were off for the rebuild: any row they refuse now fails the check and undoes the script.
; CREATE TEMP TABLE tavix_foreign_key_check (foreign_key_violations INTEGER CHECK (foreign_key_violations = 0))

; INSERT INTO temp.tavix_foreign_key_check SELECT count(*) FROM pragma_foreign_key_check

; DROP TABLE temp.tavix_foreign_key_check

; COMMIT
; PRAGMA foreign_keys = ON;
)sql";
  EXPECT_EQ(script.Text(), expected);
}

}  // namespace
}  // namespace tavix::test

namespace tavix::test {
namespace {

// A key column read taking nulls (SQLite allows them) differs from a NOT NULL one only on
// SQLite: the other servers make every key column NOT NULL, so a model read from SQLite
// compares with their databases without a nullability change they would refuse.
TEST(NullableKeyComparison, OnlySqliteKeepsAKeyColumnTakingNulls) {
  for (TBuildTarget target : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL}) {
    SCOPED_TRACE(TargetInfo(target).Name);
    TModel was, now;
    BuildBaseModel(was);
    BuildBaseModel(now);
    // Marks the first key column of the first entity, on the new side only, so there is exactly
    // one nullability to differ.
    now.surface.Entities.Object(0)->PrimaryKey().Object(0)->NullableKey = true;
    // Here the target is given to SchemaOf as well as to the options, for both sides, so that each
    // schema is read as that server would have it.
    const TSchemaDiff diff =
        CompareSchemas(SchemaOf(was.surface, target), SchemaOf(now.surface, target), {target, {}});
    std::size_t nullChanges = 0;
    // Counts over all tables and columns, so a change reported in the wrong place would show too.
    for (const auto& t : diff.Tables)
      for (const auto& c : t.Columns) nullChanges += c.NullChanged ? 1 : 0;
    EXPECT_EQ(nullChanges, target == TBuildTarget::SQLite ? 1u : 0u);
  }
}

// On PostgreSQL a domain is changed by making it again as the build makes it (with its
// rule), the old one renamed aside until its columns have moved over.
TEST(DomainMigration, PostgresMakesTheDomainAgainAsTheBuildDoes) {
  TModel was, now;
  BuildBaseModel(was);
  BuildBaseModel(now);
  // Type and rule change together, and the expected steps make the domain once with both rather
  // than altering it twice.
  now.surface.Domains.Find("Code")->SetDataType("VarChar(16)");
  now.surface.Domains.Find("Code")->SetValidationRule("VALUE <> ''");
  const TSchemaDiff diff = CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface, TBuildTarget::PostgreSQL),
                                          {TBuildTarget::PostgreSQL, {}});
  std::vector<std::string> steps;
  for (const auto& s : WriteMigration(diff, TBuildTarget::PostgreSQL, {}).Steps) steps.push_back(s.Sql);
  // The order is forced: the name "Code" must be free before the new domain can be made, and
  // PostgreSQL refuses to drop the old one while the column Tag still uses it. The cast in USING
  // carries the values over and applies the new rule to them. The final DROP DOMAIN is written
  // although no destructive step was allowed, since by then no column depends on it.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "ALTER DOMAIN \"Code\" RENAME TO \"tavix_old_Code\"",
                       "CREATE DOMAIN \"Code\" AS VARCHAR(16) CHECK (VALUE <> '')",
                       "ALTER TABLE \"Memo\" ALTER COLUMN \"Tag\" TYPE \"Code\" USING \"Tag\"::\"Code\"",
                       "DROP DOMAIN \"tavix_old_Code\"",
                   }));
}

}  // namespace
}  // namespace tavix::test
