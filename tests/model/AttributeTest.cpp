/*
 * Exercises a single attribute, with no entity or diagram around it: its starting values, the
 * column names it accepts, and what a foreign key copy takes from its source.
 */
#include "model/ModelFixture.h"

namespace tavix {
namespace {

TEST(Attribute, NewObjectsHaveTheirInitialValues) {
  TAttribute a;
  EXPECT_EQ(a.ColumnType(), "Char(10)");
  EXPECT_TRUE(a.AllowNulls);
  EXPECT_FALSE(a.IsForeignKey);
  EXPECT_TRUE(a.ColumnName().empty());
  TDomain d;
  EXPECT_EQ(d.DataType(), "Char(10)");
  d.SetDataType("Decimal(10,2)");
  EXPECT_EQ(d.DataType(), "Decimal(10,2)");
}

TEST(Attribute, ColumnNameTakesOnlyValidIdentifiers) {
  TAttribute a;
  a.SetColumnName("Order_No");
  // Empty, a leading digit, a space and a non-ASCII letter: a refused name leaves the previous one
  // in place.
  for (const char* bad : {"", "2nd_Line", "Order No", "Caf\xC3\xA9"}) {
    a.SetColumnName(bad);
    EXPECT_EQ(a.ColumnName(), "Order_No") << bad;
  }
  a.DeriveColumnName("  Key");
  EXPECT_EQ(a.ColumnName(), "__Key");
  // Spaces turn into underscores but "($)" stays invalid, so the earlier name survives.
  a.DeriveColumnName("Unit Price ($)");
  EXPECT_EQ(a.ColumnName(), "__Key");
}

TEST(Attribute, ForeignKeyCopyTakesNameTypeAndColumnOnly) {
  TAttribute source;
  source.SetName("Id");
  source.SetColumnName("ID");
  source.SetColumnType("Decimal(10,2)");
  // Differs from the default, so the copy's true shows it was not taken over.
  source.AllowNulls = false;
  source.Description = {"the key"};
  auto copy = TAttribute::MakeForeignKeyCopy(source);
  EXPECT_EQ(copy->Name(), "Id");
  EXPECT_EQ(copy->ColumnName(), "ID");
  EXPECT_EQ(copy->ColumnType(), "Decimal(10,2)");
  EXPECT_TRUE(copy->AllowNulls);
  EXPECT_TRUE(copy->IsForeignKey);
  EXPECT_TRUE(copy->Description.empty());
}

}  // namespace
}  // namespace tavix
