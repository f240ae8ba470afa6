/*
 * Checks how the foreign keys, views, domains and enums of a fake SQL catalog become relations and
 * domains of the model. A test fills the tables and keys of the one fake database, calls Run, and
 * then compares the surface with the returned summary, where whatever was left out or changed is
 * told in words. Most of the setup turns on whether the foreign key's columns lie in the child's
 * primary key, since this decides the kind of relation, its cardinality and the order in which
 * relations can be made. The fixture registers the database in its constructor, so the catalog
 * must be filled before Run.
 */
#include <gtest/gtest.h>

#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

// The last argument is the column's place in the primary key, counted from 1, and 0 means outside
// the key. The kind is ftInteger for any type, so the column types expected in these tests come
// from the declared type.
TFieldDef Col(const std::string& name, const std::string& type, bool nullable = true, int key = 0) {
  TFieldDef f = Fld(name, ftInteger, 0, key > 0);
  f.KeyPosition = key;
  f.Nullable = nullable;
  f.DeclaredType = type;
  return f;
}

// Columns and referenced columns are paired by position: the first of one list refers to the first
// of the other.
TForeignKeyDef Fk(const std::string& name, const std::string& parent, std::vector<std::string> columns,
                  std::vector<std::string> refs) {
  return {name, parent, std::move(columns), std::move(refs)};
}

// Foreign keys of a fake SQL catalog read into relations.
class ReverseRelationsTest : public SurfaceFixture {
 protected:
  // The driver name is set here but read during the run, so a test can still change it, as the one
  // for domains does.
  ReverseRelationsTest() {
    surface.SetSize(1000, 100);
    config.Databases.push_back(Configured("Db"));
    db = &opener.Add("Db");
    db->Sql = true;
    db->DriverName = "sqlite";
  }
  // Session and table end with this call; the summary is returned by value and the model stays on
  // the surface.
  TReverseSummary Run() {
    TDbSession session(config, opener);
    TDbTable table(session);
    return ReverseEngineer("Db", session, table, surface);
  }
  // This one dereferences what it finds, so it is for entities the run must have made. R returns
  // the pointer, and the tests check it for null before use.
  const TEntity& E(const std::string& name) const { return *surface.Entities.Find(name); }
  const TRelation* R(const std::string& name) const { return surface.Relations.Find(name); }

  TDatabaseConfig config;
  TFakeOpener opener;
  TFakeDatabase* db = nullptr;
};

// A relation adds a copy of the parent's key to the child, while the database already has a column
// for it. The copy must therefore replace that column under its own name, such as SupportRepId for
// EmployeeId, and not stand beside it.
TEST_F(ReverseRelationsTest, CopiesTakeThePlaceOfTheColumnsWithTheirNamesOrderAndNulls) {
  db->Tables = {
      {"Employee", {Col("EmployeeId", "INTEGER", false, 1), Col("Name", "VARCHAR(40)")}},
      {"Customer",
       {Col("CustomerId", "INTEGER", false, 1), Col("Name", "VARCHAR(40)", false),
        Col("SupportRepId", "INTEGER"), Col("Note", "TEXT")}},
      // The key in another order than the columns; the foreign key names them out of order.
      {"Line",
       {Col("LineNo", "SMALLINT", false, 2), Col("OrderCustomer", "INTEGER", false, 1),
        Col("Qty", "INTEGER")}},
  };
  db->ForeignKeys["Customer"] = {Fk("fk_rep", "Employee", {"SupportRepId"}, {"EmployeeId"})};
  db->ForeignKeys["Line"] = {Fk("fk_line", "Customer", {"OrderCustomer"}, {"CustomerId"})};
  const TReverseSummary summary = Run();
  EXPECT_EQ(summary.RelationsMade, 2u);
  EXPECT_TRUE(summary.ForeignKeysLeftOut.empty());

  const TEntity& customer = E("Customer");
  EXPECT_EQ(Names(customer.Attributes()), (std::vector<std::string>{"Name", "SupportRepId", "Note"}))
      << "no duplicate, the database's name and place";
  const TAttribute* rep = customer.Attributes().Object(1);
  EXPECT_TRUE(rep->IsForeignKey);
  EXPECT_TRUE(rep->AllowNulls);
  EXPECT_EQ(rep->ColumnType(), "Integer");
  const TRelation* fkRep = R("fk_rep");
  ASSERT_NE(fkRep, nullptr);
  // SupportRepId is outside the key of Customer, so the relation does not go into the primary key.
  EXPECT_FALSE(fkRep->RelateToPrimaryKey());
  EXPECT_EQ(fkRep->Cardinality, TCardinality::ZeroOrMore);
  // The same object is compared, not an equal name: the attribute in the entity is the relation's
  // copy itself.
  EXPECT_EQ(fkRep->ForeignKeys().Object(0), rep);

  // OrderCustomer has key position 1 and LineNo position 2, so the key lists them in that order
  // although the table has LineNo first.
  const TEntity& line = E("Line");
  EXPECT_EQ(Names(line.PrimaryKey()), (std::vector<std::string>{"OrderCustomer", "LineNo"}))
      << "the key's order";
  EXPECT_TRUE(line.PrimaryKey().Object(0)->IsForeignKey);
  EXPECT_FALSE(line.PrimaryKey().Object(0)->AllowNulls);
  const TRelation* fkLine = R("fk_line");
  ASSERT_NE(fkLine, nullptr);
  EXPECT_TRUE(fkLine->RelateToPrimaryKey());
  EXPECT_EQ(fkLine->Cardinality, TCardinality::ZeroOrMore) << "part of the key only, so not unique";
  EXPECT_NE(
      std::find(summary.Notes.begin(), summary.Notes.end(),
                "Table \"Line\": its key columns come first in the model, so the table is built with its "
                "columns in another order."),
      summary.Notes.end());
}

// The tables come child first. Store's key contains the copy from Region, and Sale's key contains
// copies of both columns of Store's key, so store_region has to be made before sale_store.
TEST_F(ReverseRelationsTest, AChainOfPrimaryRelationsIsMadeParentFirstWhateverTheOrderOfTheTables) {
  db->Tables = {
      {"Sale",
       {Col("Region", "INTEGER", false, 1), Col("Store", "INTEGER", false, 2),
        Col("SaleNo", "INTEGER", false, 3)}},
      {"Store", {Col("RegionId", "INTEGER", false, 1), Col("StoreNo", "INTEGER", false, 2)}},
      {"Region", {Col("Id", "INTEGER", false, 1)}},
  };
  // The foreign key names the store first, while the key of Store starts with the region. The
  // pairs must be matched by name: Region with RegionId and Store with StoreNo.
  db->ForeignKeys["Sale"] = {Fk("sale_store", "Store", {"Store", "Region"}, {"StoreNo", "RegionId"})};
  db->ForeignKeys["Store"] = {Fk("store_region", "Region", {"RegionId"}, {"Id"})};
  const TReverseSummary summary = Run();
  EXPECT_EQ(summary.RelationsMade, 2u);
  EXPECT_EQ(Names(E("Store").PrimaryKey()), (std::vector<std::string>{"RegionId", "StoreNo"}));
  EXPECT_EQ(Names(E("Sale").PrimaryKey()), (std::vector<std::string>{"Region", "Store", "SaleNo"}))
      << "the composite key is paired column by column, nothing carried twice";
  const TRelation* r = R("sale_store");
  ASSERT_NE(r, nullptr);
  // The copies follow the order of the parent's key, not that of the foreign key, so Region comes
  // at index 0.
  ASSERT_EQ(r->ForeignKeys().Count(), 2u);
  EXPECT_EQ(r->ForeignKeys().Object(0)->Name(), "Region") << "the copy of RegionId";
  EXPECT_EQ(r->ForeignKeys().Object(1)->Name(), "Store") << "the copy of StoreNo";
  EXPECT_EQ(r->ForeignKeySource(0), E("Store").PrimaryKey().Object(0));
}

// Six foreign keys are given: two become relations, and four are left out, with a different reason
// for each. They are reported in the order of the tables and of the keys within a table.
TEST_F(ReverseRelationsTest, WhatTheModelCannotCarryIsListedWithItsReason) {
  db->Tables = {
      {"Person", {Col("Id", "INTEGER", false, 1), Col("Code", "TEXT", false), Col("Boss", "INTEGER")}},
      {"Badge", {Col("PersonId", "INTEGER", false, 1), Col("Code", "TEXT"), Col("Site", "INTEGER")}},
      {"Pair", {Col("A", "INTEGER", false, 1), Col("B", "INTEGER"), Col("C", "INTEGER")}},
  };
  // Code is unique in Person, so a database accepts badge_code; it still cannot become a relation,
  // because Code is not the primary key.
  db->UniqueKeys["Person"] = {{"person_code", {"Code"}}};
  db->ForeignKeys["Person"] = {Fk("boss", "Person", {"Boss"}, {"Id"})};
  // The order matters for the last of these: badge_person takes PersonId first, so badge_again
  // finds the column in use.
  db->ForeignKeys["Badge"] = {
      Fk("badge_person", "Person", {"PersonId"}, {"Id"}), Fk("badge_code", "Person", {"Code"}, {"Code"}),
      Fk("badge_site", "Site", {"Site"}, {"Id"}), Fk("badge_again", "Person", {"PersonId"}, {"Id"})};
  // A is in the key of Pair and B is not, which is what makes this key mixed.
  db->ForeignKeys["Pair"] = {Fk("pair_mixed", "Pair2", {"A", "B"}, {"X", "Y"})};
  db->Tables.push_back({"Pair2", {Col("X", "INTEGER", false, 1), Col("Y", "INTEGER", false, 2)}});
  const TReverseSummary summary = Run();
  EXPECT_EQ(summary.RelationsMade, 2u) << "the self-reference and badge_person";
  const TRelation* boss = R("boss");
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->Parent, boss->Child);
  EXPECT_EQ(Names(E("Person").Attributes()), (std::vector<std::string>{"Code", "Boss"}));
  const TRelation* badge = R("badge_person");
  ASSERT_NE(badge, nullptr);
  // PersonId alone is the key of Badge, so a person can have at most one badge. Line above has a
  // second key column, which is why its relation allows more.
  EXPECT_EQ(badge->Cardinality, TCardinality::ZeroOrOne) << "the whole key of Badge: unique";
  EXPECT_EQ(
      summary.ForeignKeysLeftOut,
      (std::vector<std::string>{
          "Foreign key \"badge_code\" of \"Badge\" (Code) to \"Person\" (Code) left out: it does not refer "
          "to "
          "the primary key of \"Person\", and a relation carries the parent's primary key.",
          "Foreign key \"badge_site\" of \"Badge\" (Site) to \"Site\" (Id) left out: table \"Site\" is not "
          "among the tables read.",
          "Foreign key \"badge_again\" of \"Badge\" (PersonId) to \"Person\" (Id) left out: column "
          "\"PersonId\" is already the copy of another relation.",
          "Foreign key \"pair_mixed\" of \"Pair\" (A, B) to \"Pair2\" (X, Y) left out: some of its columns "
          "are in the primary key of \"Pair\" and some are not, and a relation keeps all its copies in one "
          "of the two."}));
  EXPECT_EQ(summary.Notes.front(),
            "Foreign key \"boss\" of \"Person\" (Boss) to \"Person\" (Id) refers to its own table: kept as a "
            "relation of the entity to itself.");
  // A left-out foreign key loses the relation and nothing else; its columns remain ordinary
  // attributes.
  for (const char* column : {"Code", "Site"}) {
    bool found = false;
    for (const auto& a : E("Badge").Attributes()) found = found || a.Text == column;
    EXPECT_TRUE(found) << column << " stays a column of its own";
  }
}

// A needs C, C needs B and B needs A, so none of the three can be first. Leaving out a_c frees A,
// after which b_a and then c_b can be made. CId is outside the key of D, so d_c is no part of the
// cycle and is made as well.
TEST_F(ReverseRelationsTest, ACycleOfPrimaryRelationsLeavesOneOutAndTheRestIsMade) {
  db->Tables = {
      {"A", {Col("Id", "INTEGER", false, 1)}},
      {"B", {Col("Id", "INTEGER", false, 1)}},
      {"C", {Col("Id", "INTEGER", false, 1)}},
      {"D", {Col("Id", "INTEGER", false, 1), Col("CId", "INTEGER")}},
  };
  db->ForeignKeys["A"] = {Fk("a_c", "C", {"Id"}, {"Id"})};
  db->ForeignKeys["B"] = {Fk("b_a", "A", {"Id"}, {"Id"})};
  db->ForeignKeys["C"] = {Fk("c_b", "B", {"Id"}, {"Id"})};
  db->ForeignKeys["D"] = {Fk("d_c", "C", {"CId"}, {"Id"})};
  const TReverseSummary summary = Run();
  EXPECT_EQ(summary.RelationsMade, 3u);
  ASSERT_EQ(summary.ForeignKeysLeftOut.size(), 1u);
  EXPECT_EQ(summary.ForeignKeysLeftOut[0],
            "Foreign key \"a_c\" of \"A\" (Id) to \"C\" (Id) left out: it would close a cycle of primary "
            "relations, which the model refuses.");
  // The one key column is replaced by its copy, not joined by it, so the count stays 1 in the
  // entities on the cycle too.
  for (const char* e : {"A", "B", "C", "D"}) EXPECT_EQ(E(e).PrimaryKey().Count(), 1u) << e;
  EXPECT_TRUE(messages.shown.empty()) << "no message box in the middle of a run";
}

// A view creates no entity and is not counted as read. The summary's lines give the totals first
// and then the text for what was skipped.
TEST_F(ReverseRelationsTest, ViewsAreSkippedAndSaidSo) {
  db->Tables = {{"t", {Col("id", "INTEGER", false, 1)}}, {"v", {Col("id", "INTEGER")}}};
  db->Kinds["v"] = TTableKind::View;
  const TReverseSummary summary = Run();
  EXPECT_EQ(surface.Entities.Count(), 1u);
  EXPECT_EQ(summary.Skipped, std::vector<std::string>{"\"v\" skipped: a view is not a table."});
  EXPECT_EQ(summary.Lines(), (std::vector<std::string>{"Tables read: 1.", "Relations made: 0.", "Skipped: 1.",
                                                       "\"v\" skipped: a view is not a table."}));
}

// Types made by the user become domains, and a column that uses one keeps the domain's name as its
// type.
TEST_F(ReverseRelationsTest, DomainsAndEnumsBecomeModelDomains) {
  db->DriverName = "postgresql";
  TFieldDef mood = Col("m", "mood");
  mood.UserType = "mood";
  // The user type is that of the element, while the declared type has the brackets, so the column
  // comes out as mood[] and still belongs to the domain mood.
  TFieldDef moods = Col("ms", "mood[]");
  moods.UserType = "mood";
  TFieldDef price = Col("p", "positive");
  price.UserType = "positive";
  db->Tables = {
      {"t",
       {Col("id", "bigint", false, 1), mood, moods, price, Col("tags", "text[]"),
        Col("amount", "numeric(10,2)"), Col("at", "timestamp with time zone"), Col("odd", "tsvector")}}};
  TUserTypeDef e;
  e.Name = "mood";
  e.Kind = TUserTypeKind::Enum;
  e.Labels = {"sad", "it's ok"};
  TUserTypeDef d;
  d.Name = "positive";
  d.BaseType = "numeric(10,2)";
  d.Checks = {"(VALUE > (0)::numeric)"};
  d.NotNull = true;
  db->Types = {e, d};
  const TReverseSummary summary = Run();
  ASSERT_EQ(surface.Domains.Count(), 2u);
  EXPECT_EQ(surface.Domains.Object(0)->Name(), "mood");
  // The apostrophe in the second label is doubled, so the list can be read as quoted SQL text.
  EXPECT_EQ(surface.Domains.Object(0)->DataType(), "Enum('sad','it''s ok')");
  EXPECT_EQ(surface.Domains.Object(1)->DataType(), "Decimal(10,2)");
  EXPECT_EQ(surface.Domains.Object(1)->ValidationRule(), "(VALUE > (0)::numeric)");
  std::vector<std::string> types;
  // Key attributes are collected first, so BigInt for id leads the list. The last one, tsvector,
  // has no model name and passes through as declared.
  for (const auto& a : E("t").PrimaryKey()) types.push_back(a.Object->ColumnType());
  for (const auto& a : E("t").Attributes()) types.push_back(a.Object->ColumnType());
  EXPECT_EQ(types, (std::vector<std::string>{"BigInt", "mood", "mood[]", "positive", "Text[]",
                                             "Decimal(10,2)", "TimestampTz", "tsvector"}));
  EXPECT_NE(
      std::find(summary.Notes.begin(), summary.Notes.end(),
                "Domain \"positive\" is NOT NULL in the database; a model domain holds no nullability."),
      summary.Notes.end());
}

}  // namespace
}  // namespace tavix::test
