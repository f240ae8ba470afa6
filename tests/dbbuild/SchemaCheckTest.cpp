#include <gtest/gtest.h>

#include <algorithm>

#include "dbbuild/BuildFixture.h"
#include "dbtools/CheckOutput.h"
#include "dbtools/SchemaCheck.h"

namespace tavix::test {
namespace {

class SchemaCheckTest : public BuildFixture {
 protected:
  std::vector<std::string> Messages(TBuildTarget target, bool all = true) {
    std::vector<std::string> out;
    for (const auto& f : CheckModel(diagram, {all, target})) out.push_back(f.Message);
    return out;
  }
  // An entity with a key, so that only the rule under test finds something.
  TEntity* Keyed(const std::string& name) {
    TEntity* e = Entity(name);
    Key(e, "Id");
    e->ChangeColumnType(true, 0, "Integer");
    return e;
  }
};

TEST_F(SchemaCheckTest, CleanModelHasNoFindings) {
  TEntity* region = Keyed("Region");
  NonKey(region, "Name")->SetColumnType("VarChar(40)");
  TEntity* store = Keyed("Store");
  store->RenameKeyAttribute(0, "Store No");
  Relate(region, store)->SetRelateToPrimaryKey(true);
  for (const auto& t : BuildTargets()) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(Messages(t.Target), std::vector<std::string>{});
  }
}

// A self-relation copies the key (the copies go in front of the attributes) into its own table: the copies'
// columns take the names of the key columns, which the build has to rename.
TEST_F(SchemaCheckTest, SelfRelationCopiesShareColumnNames) {
  BuildChainModel();
  order->SetEntityName("Sale");
  order->SetTableName("Sale");
  const std::vector<std::string> expected = {
      "Entity: \"Sale\" attributes \"Order No\" and \"Order No\" have the same column name \"Order_No\".",
      "Entity: \"Sale\" attributes \"Store No\" and \"Store No\" have the same column name \"Store_No\".",
      "Entity: \"Sale\" attributes \"Id\" and \"Id\" have the same column name \"Id\"."};
  EXPECT_EQ(Messages(TBuildTarget::SQLite), expected);
}

// Without --all only the consistency report's findings are made, with its exact lines.
TEST_F(SchemaCheckTest, WithoutAllOnlyTheReportsFindings) {
  TEntity* e = Entity("Plain");  // no key: found only with All
  NonKey(e, "Odd")->SetColumnType("Strange(3)");
  const auto findings = CheckModel(diagram, {false, TBuildTarget::PostgreSQL});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].Rule, TCheckRule::InvalidType);
  EXPECT_EQ(findings[0].Message, "Entity: \"Plain\" attribute \"Odd\" has an invalid data type.");
  EXPECT_EQ(findings[0].Entity, "Plain");
  EXPECT_EQ(findings[0].Attribute, "Odd");
  EXPECT_EQ(Messages(TBuildTarget::PostgreSQL).size(), 2u);
}

// The types reverse engineering, import and the build write are no findings; with a target
// named, the types that target does not know are, each by its type and the target.
TEST_F(SchemaCheckTest, TypesTheProgramWritesAndTypesATargetDoesNotKnow) {
  struct Case {
    const char* Type;
    std::vector<TBuildTarget> Unknown;  // by the targets checked below
  };
  using T = TBuildTarget;
  const Case cases[] = {
      {"Double Precision", {}},
      {"BigInt", {}},
      {"TimestampTz", {}},
      {"Mood", {}},  // the enum domain below
      {"Enum('sad','ok')", {}},
      {"NVARCHAR(10)", {T::PostgreSQL}},
      {"INTEGER UNSIGNED", {T::PostgreSQL}},
      {"Int Unsigned", {T::PostgreSQL}},
      {"Integer[]", {T::SQLite, T::MySQL}},               // SQLite would get TEXT
      {"time(3) with time zone", {T::SQLite, T::MySQL}},  // no name SQLite's grammar takes
      {"Tsvector", {T::MySQL}},                           // SQLite takes any name
      {"Double Unsigned", {T::PostgreSQL}},
      {"Jsonb", {}},
      {"VarChar(40)", {}},
      {"Memo", {}},
      {"LongBinary", {T::PostgreSQL, T::MySQL}},  // a base type of the check
      {"Strange(3)", {T::PostgreSQL, T::MySQL}},
      {"Text Not Null", {T::PostgreSQL, T::SQLite, T::MySQL}},
  };

  auto mood = std::make_unique<TDomain>();
  mood->SetName("Mood");
  mood->SetDataType("Enum('sad','ok')");
  diagram.AddDomain(std::move(mood));
  auto feeling = std::make_unique<TDomain>();  // a domain over another, as PostgreSQL has them
  feeling->SetName("Feeling");
  feeling->SetDataType("Mood");
  diagram.AddDomain(std::move(feeling));
  TEntity* e = Keyed("Typed");
  for (const Case& c : cases) NonKey(e, c.Type)->SetColumnType(c.Type);
  const auto invalid = [&](const TCheckOptions& options) {
    std::vector<std::string> out;
    for (const auto& f : CheckModel(diagram, options))
      if (f.Rule == TCheckRule::InvalidType) out.push_back(f.Message);
    return out;
  };
  const std::vector<std::string> anyTarget = invalid({});
  EXPECT_EQ(anyTarget, (std::vector<std::string>{
                           "Entity: \"Typed\" attribute \"Strange(3)\" has an invalid data type.",
                           "Entity: \"Typed\" attribute \"Text Not Null\" has an invalid data type."}));
  for (TBuildTarget target : {T::PostgreSQL, T::SQLite, T::MySQL}) {
    SCOPED_TRACE(TargetInfo(target).Name);
    std::vector<std::string> expected;
    for (const Case& c : cases)
      if (std::find(c.Unknown.begin(), c.Unknown.end(), target) != c.Unknown.end())
        expected.push_back(std::string("Entity: \"Typed\" attribute \"") + c.Type +
                           "\" has the data type \"" + c.Type + "\", which " + TargetInfo(target).Name +
                           " does not know.");
    TCheckOptions options;
    options.Target = target;
    options.TypesOfTarget = true;
    EXPECT_EQ(invalid(options), expected);
  }
}

TEST_F(SchemaCheckTest, EntityWithoutKeyAndRelationToIt) {
  TEntity* parent = Entity("Parent");
  NonKey(parent, "Note");
  TEntity* child = Keyed("Child");
  TRelation* r = Relate(parent, child);
  const std::vector<std::string> expected = {
      "Entity: \"Parent\" has no primary key.",
      "Relation: \"" + r->RelationName() + "\" has the parent \"Parent\", which has no primary key."};
  EXPECT_EQ(Messages(TBuildTarget::SQLite), expected);
  const auto findings = CheckModel(diagram, {true, TBuildTarget::SQLite});
  EXPECT_EQ(findings[1].Rule, TCheckRule::ParentWithoutKey);
  EXPECT_EQ(findings[1].Relation, r->RelationName());
}

// Reserved words follow each target's own list: "Order" everywhere, "Limit" on PostgreSQL
// and MySQL only, "Rowid" on Oracle only.
TEST_F(SchemaCheckTest, ReservedNamesPerTarget) {
  TEntity* e = Keyed("Order");
  NonKey(e, "Limit");
  NonKey(e, "Rowid");
  struct Case {
    TBuildTarget target;
    std::vector<std::string> expected;
  };
  const std::string table = "Entity: \"Order\" table \"Order\" is a reserved word for ";
  const std::string limit = "Entity: \"Order\" column \"Limit\" is a reserved word for ";
  const std::string rowid = "Entity: \"Order\" column \"Rowid\" is a reserved word for ";
  const Case cases[] = {
      {TBuildTarget::PostgreSQL, {table + "PostgreSQL.", limit + "PostgreSQL."}},
      {TBuildTarget::MySQL, {table + "MySQL.", limit + "MySQL."}},
      {TBuildTarget::Oracle7, {table + "Oracle7.", rowid + "Oracle7."}},
      {TBuildTarget::InterBase4, {table + "InterBase4."}},
      // SQLite asks its own keyword list, which holds ORDER but neither LIMIT's absence
      // nor ROWID (a column name SQLite allows).
      {TBuildTarget::SQLite, {table + "SQLite.", limit + "SQLite."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TargetInfo(c.target).Name);
    EXPECT_EQ(Messages(c.target), c.expected);
  }
}

// Lengths: 63 bytes on PostgreSQL, 30 on Oracle, 64 characters (not bytes) on MySQL.
TEST_F(SchemaCheckTest, LongNamesAndNamesEqualWhenShortened) {
  const std::string stem(60, 'a');
  TEntity* a = Keyed("A");
  a->SetTableName(stem + "Tab1");
  TEntity* b = Keyed("B");
  b->SetTableName(stem + "Tab2");
  const std::vector<std::string> expected = {
      "Entity: \"A\" table \"" + stem + "Tab1\" is longer than 63 characters for PostgreSQL.",
      "Entity: \"B\" table \"" + stem + "Tab2\" is longer than 63 characters for PostgreSQL.",
      "Entity: \"B\" table \"" + stem + "Tab2\" becomes \"" + stem +
          "Tab\" for PostgreSQL, as does the table of entity \"A\"."};
  EXPECT_EQ(Messages(TBuildTarget::PostgreSQL), expected);
  // 64 bytes: MySQL's limit is in characters, so these fit.
  EXPECT_EQ(Messages(TBuildTarget::MySQL), std::vector<std::string>{});
  // SQLite has no limit.
  EXPECT_EQ(Messages(TBuildTarget::SQLite), std::vector<std::string>{});
}

TEST_F(SchemaCheckTest, MySqlCountsCharacters) {
  TEntity* e = Keyed("E");
  // 65 characters of two bytes each: too long in characters, and cut on a character.
  std::string name;
  for (int i = 0; i < 65; ++i) name += "\xC3\xA9";
  // Not an identifier: the attribute has no column name and its name is the column's.
  ASSERT_EQ(NonKey(e, name)->ColumnName(), "");
  const auto messages = Messages(TBuildTarget::MySQL);
  ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
  EXPECT_NE(messages[0].find("is longer than 64 characters for MySQL."), std::string::npos);
}

TEST_F(SchemaCheckTest, ColumnsOfOneNameAndShortenedColumns) {
  TEntity* e = Keyed("E");
  NonKey(e, "First")->SetColumnName("Same");
  NonKey(e, "Second")->SetColumnName("SAME");
  const std::string stem(30, 'c');
  NonKey(e, "Long1")->SetColumnName(stem + "1");
  NonKey(e, "Long2")->SetColumnName(stem + "2");
  const std::vector<std::string> expected = {
      "Entity: \"E\" attributes \"First\" and \"Second\" have the same column name \"SAME\".",
      "Entity: \"E\" column \"" + stem + "1\" is longer than 30 characters for Oracle7.",
      "Entity: \"E\" column \"" + stem + "2\" is longer than 30 characters for Oracle7.",
      "Entity: \"E\" column \"" + stem + "2\" becomes \"" + stem + "\" for Oracle7, as does column \"" +
          stem + "1\"."};
  EXPECT_EQ(Messages(TBuildTarget::Oracle7), expected);
  const auto findings = CheckModel(diagram, {true, TBuildTarget::Oracle7});
  EXPECT_EQ(findings[0].Rule, TCheckRule::DuplicateColumn);
  EXPECT_EQ(findings[0].Attribute, "Second");
  EXPECT_EQ(findings[3].Rule, TCheckRule::ShortenedNameClash);
}

// The text form keeps the window's report and adds its own section before the end.
TEST_F(SchemaCheckTest, ReportLinesAddASection) {
  Entity("Loose");
  const TCheckOptions all{true, TBuildTarget::SQLite};
  const auto lines = CheckReportLines(diagram, all, CheckModel(diagram, all));
  const std::vector<std::string> expected = {"Information Model Consistency Check Report",
                                             std::string(42, '='),
                                             "",
                                             "Checking Domains",
                                             "",
                                             "Checking Entities",
                                             "",
                                             "Checking Tables for SQLite",
                                             "Entity: \"Loose\" has no primary key.",
                                             "",
                                             "End of Report"};
  EXPECT_EQ(lines, expected);
  const TCheckOptions some{false, TBuildTarget::SQLite};
  EXPECT_EQ(CheckReportLines(diagram, some, CheckModel(diagram, some)).size(), 8u);
}

TEST(CheckOutput, PathUris) {
  EXPECT_EQ(PathUri("model.ERD"), "model.ERD");
  EXPECT_EQ(PathUri("dir/my model #1.ERD"), "dir/my%20model%20%231.ERD");
  EXPECT_EQ(PathUri("/tmp/a\xC3\xA9.ERD"), "file:///tmp/a%C3%A9.ERD");
}

}  // namespace
}  // namespace tavix::test
