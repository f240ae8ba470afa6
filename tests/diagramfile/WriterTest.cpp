/*
 * Builds diagrams in memory, writes them as text with a fixed save time and compares the lines,
 * then reads such text back and checks the objects. One constant list of lines is both the
 * expected output of the writer and the input of the reader, so the two are held to the same
 * format. Smaller diagrams then cover single rules: counts, cardinality, captions, zoom, and
 * characters a line cannot carry. The last tests check the text form of the time and the clock
 * behind it.
 */
#include "FileFixture.h"
#include "diagramfile/ErRecords.h"

namespace tavix::test {
namespace {

// Seven header lines come first, then six sections, each opened by its count: domains, entities,
// relations, foreign-key records, order records and labels. The Id that Order gets from Customer
// is missing from Order's own entry, whose counts are 1 and 1, and stands in the foreign-key and
// order records instead. A test below replaces the route line by its index, so a line added above
// it shifts that index.
const std::vector<std::string> kExample = {"V1.01-KT",
                                           "Information Model V1.0",
                                           "",
                                           " 3.50005000000000E+0004",
                                           "768 960",
                                           "MS Sans Serif",
                                           "8",
                                           "1",
                                           "Money,Decimal(10,2)",
                                           "",
                                           "1",
                                           "Amounts of money",
                                           "2",
                                           "Customer",
                                           "Customer",
                                           "20 30 0 1 1",
                                           "Id,Id,TRUE,Char(10)",
                                           "0",
                                           "Name,Name,TRUE,Char(40)",
                                           "0",
                                           "Order",
                                           "Order",
                                           "200 30 0 1 1",
                                           "Number,Number,FALSE,Integer",
                                           "0",
                                           "Amount,Amount,TRUE,Money",
                                           "0",
                                           "1",
                                           "Relation1,Customer,Order,FALSE",
                                           "4 60 55 150 55 240 55",
                                           "0",
                                           "1",
                                           "Relation1",
                                           "Id",
                                           "Id,Id,TRUE,Char(10)",
                                           "0",
                                           "2",
                                           "Customer",
                                           "Id",
                                           "Name",
                                           "Order",
                                           "Number",
                                           "Amount",
                                           "Id",
                                           "1",
                                           "20 120",
                                           "1",
                                           "Sales model"};

class ExampleTest : public FileFixture {
 protected:
  // Objects are added in the order their records have in the file. Id is given no type here and is
  // expected as Char(10), so the example also covers that default.
  void BuildExample() {
    surface.DiagramName = "Information Model V1.0";
    surface.SetSize(768, 960);
    Domain("Money", "Decimal(10,2)")->Description = {"Amounts of money"};
    TEntity* customer = Entity("Customer", 20, 30);
    Key(customer, "Id");
    NonKey(customer, "Name")->SetColumnType("Char(40)");
    TEntity* order = Entity("Order", 200, 30);
    TAttribute* number = Key(order, "Number");
    number->SetColumnType("Integer");
    number->AllowNulls = false;
    NonKey(order, "Amount")->SetColumnType("Money");
    // Cardinality 3 becomes the leading 4 of the route line. The points are set after the relation
    // exists, so the line reads 60 55 150 55 240 55 whatever route it was given before.
    TRelation* r = Relate(customer, order, 3);
    r->RoutePoint1 = {60, 55};
    r->RoutePoint2 = {150, 55};
    r->RoutePoint3 = {240, 55};
    Label("Sales model", 20, 120);
  }
};

TEST_F(ExampleTest, WritesTheExampleByteForByte) {
  BuildExample();
  EXPECT_EQ(Write(), Lines(kExample));
  // Guards the list itself: a line dropped or added by mistake would move the route line away from
  // index 29, which the next test overwrites.
  ASSERT_EQ(kExample.size(), 48u);
}

TEST_F(ExampleTest, ReadsTheExampleBackIntoTheSameDiagram) {
  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagram(Lines(kExample), *s).Value(), TReadOutcome::Read);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(s->DiagramName, "Information Model V1.0");
  EXPECT_EQ(s->Width(), 768);
  EXPECT_EQ(s->Height(), 960);
  EXPECT_EQ(s->Font().Name, "MS Sans Serif");
  ASSERT_EQ(s->Entities.Count(), 2u);
  TEntity* order = s->Entities.Find("Order");
  ASSERT_NE(order, nullptr);
  // The attribute lines do not say which belong to the key; the two counts on the entity's line
  // do. With 1 and 1, Number goes to the key and Amount to the rest.
  EXPECT_EQ(Names(order->PrimaryKey()), (std::vector<std::string>{"Number"}));
  // Id comes from the foreign-key record and stands after Amount, as Order's order record lists
  // Number, Amount, Id.
  EXPECT_EQ(Names(order->Attributes()), (std::vector<std::string>{"Amount", "Id"}));
  EXPECT_TRUE(order->Attributes().Object(1)->IsForeignKey);
  EXPECT_FALSE(order->PrimaryKey().Object(0)->AllowNulls);
  EXPECT_EQ(order->Left(), 200);
  EXPECT_EQ(s->Domains.Object(0)->DataType(), "Decimal(10,2)");
  EXPECT_EQ(s->Domains.Object(0)->Description, (TDescription{"Amounts of money"}));
  ASSERT_EQ(s->Relations.Count(), 1u);
  // The file holds 4, one more than the value 3 that the example was built with.
  EXPECT_EQ(s->Relations.Object(0)->Cardinality, TCardinality::ZeroOrMore);
  ASSERT_EQ(s->Labels.Count(), 1u);
  // Each caption line read gets a line end, the last one too. Writing drops that final end again,
  // so the label still counts one line and the round trip is stable.
  EXPECT_EQ(s->Labels.Object(0)->Caption(), "Sales model\r\n");
  EXPECT_EQ(s->Labels.Object(0)->Left(), 20);
  EXPECT_EQ(s->Labels.Object(0)->Top(), 120);
  // Written again it is the same file, except where routing moved the line.
  const std::string again = WriteDiagram(*s, kSaveTime);
  // Only the route line is replaced, with the points the relation has now. Its leading 4 is the
  // cardinality and must stay, and every other line still has to match exactly.
  std::vector<std::string> expected = kExample;
  const TRelation* r = s->Relations.Object(0);
  expected[29] = "4 " + std::to_string(r->RoutePoint1.X) + " " + std::to_string(r->RoutePoint1.Y) + " " +
                 std::to_string(r->RoutePoint2.X) + " " + std::to_string(r->RoutePoint2.Y) + " " +
                 std::to_string(r->RoutePoint3.X) + " " + std::to_string(r->RoutePoint3.Y);
  EXPECT_EQ(again, Lines(expected));
}

// With no view nothing routes the line, so the whole file comes back, and the header's
// width and height are the file's, not the furthest edge of the boxes and the label.
TEST_F(ExampleTest, ReadsAndWritesTheExampleWithNoView) {
  TDiagram model;
  ASSERT_EQ(ReadDiagram(Lines(kExample), model).Value(), TReadOutcome::Read);
  // The stated extent is kept from the file's fifth line, so writing the model again gives 768 960
  // though nothing in it reaches that far.
  EXPECT_EQ(model.StatedExtent(), (TPoint{768, 960}));
  EXPECT_EQ(model.Entities.Count(), 2u);
  EXPECT_EQ(model.Relations.Count(), 1u);
  EXPECT_EQ(WriteDiagram(model, kSaveTime), Lines(kExample));
  // Read from no file, the diagram states the extent its boxes and labels need.
  TDiagram built;
  // The label starts at 40, 30 and is 50 wide and 20 high, so its far corner is 40 + 50 = 90 and
  // 30 + 20 = 50, the size expected in the header.
  auto label = std::make_unique<TTextLabel>();
  label->SetBounds(40, 30, 50, 20);
  built.AddLabel(std::move(label));
  EXPECT_FALSE(built.StatedExtent().has_value());
  EXPECT_NE(WriteDiagram(built, kSaveTime).find("\r\n90 50\r\n"), std::string::npos);
}

// A section with nothing in it still writes its count, so the zeros stand for domains, entities,
// relations, foreign-key records, order records and labels, in that order.
TEST_F(FileFixture, EmptyDiagramIsHeaderAndSixZeros) {
  surface.DiagramName = "Empty";
  surface.SetSize(100, 50);
  EXPECT_EQ(Write(), Lines({"V1.01-KT", "Empty", "", " 3.50005000000000E+0004", "100 50", "MS Sans Serif",
                            "8", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(FileFixture, EntityWhoseKeyIsOnlyCopiesCountsNone) {
  TEntity* a = Entity("A");
  Key(a, "Id");
  TEntity* b = Entity("B");
  // Relating to the primary key puts the copy of Id into B's key. B has no attribute of its own,
  // so both attribute counts on its line stay 0 although its key is not empty.
  Relate(a, b)->SetRelateToPrimaryKey(true);
  const std::string text = Write();
  EXPECT_NE(text.find("\r\nB\r\nB\r\n0 0 0 0 0\r\n"), std::string::npos);
  // The copy appears in the foreign-key record and in the order record.
  EXPECT_NE(text.find("Relation1\r\nId\r\nId,Id,TRUE,Char(10)\r\n0\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\nB\r\nId\r\n0\r\n"));  // its order record, then no labels
}

TEST_F(FileFixture, CardinalityIsWrittenPlusOne) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  for (int c = 0; c <= 3; ++c) Relate(a, b, c);
  const std::string text = Write();
  for (int c = 0; c <= 3; ++c) {
    // Relations are named from 1 in the order they were made, so cardinality 0 belongs to
    // Relation1 and its route line starts with 1. The space at the end makes the whole number
    // match, not just its first digit.
    const std::string rel =
        "Relation" + std::to_string(c + 1) + ",A,B,FALSE\r\n" + std::to_string(c + 1) + " ";
    EXPECT_NE(text.find(rel), std::string::npos) << rel;
  }
}

TEST_F(FileFixture, LabelCaptionSplitsIntoLines) {
  struct Case {
    std::string caption;
    std::vector<std::string> lines;
  };
  // CR LF, a lone CR and a lone LF each end one line. An empty line in the middle is kept, while a
  // line end at the close adds none. A zero byte or the character 0x1A cuts the caption off. The
  // zero byte is appended to a std::string because a plain literal would end there before the
  // caption was set.
  const std::vector<Case> cases = {
      {"one\r\ntwo", {"2", "one", "two"}},
      {"one\r\n", {"1", "one"}},
      {"a\rb\nc", {"3", "a", "b", "c"}},
      {"a\r\n\r\nb", {"3", "a", "", "b"}},
      {std::string("cut") + '\0' + "hidden", {"1", "cut"}},
      {"end\x1a"
       "hidden",
       {"1", "end"}},
  };
  for (const auto& c : cases) {
    // A new surface for each case keeps the label count at 1. The label is never positioned, hence
    // the 0 0 in the text searched for.
    TDrawingSurface s;
    auto l = std::make_unique<TTextLabel>();
    l->SetCaption(c.caption);
    s.AddLabel(std::move(l));
    const std::string text = WriteDiagram(s, kSaveTime);
    EXPECT_NE(text.find("\r\n1\r\n0 0\r\n" + Lines(c.lines)), std::string::npos) << c.caption;
  }
}

TEST_F(FileFixture, ZoomedDiagramIsWrittenAtFullSizeAndStaysZoomed) {
  surface.SetSize(400, 300);
  Entity("A", 40, 60);
  surface.ZoomBy(2, 1);
  // Proves that the zoom took effect; without it, the full-size numbers below would show nothing
  // about zooming.
  ASSERT_EQ(surface.ZoomedFontSize(), 16);
  ASSERT_EQ(surface.Entities.Object(0)->Left(), 80);
  const std::string text = Write();
  EXPECT_NE(text.find("\r\n400 300\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nA\r\nA\r\n40 60 0 0 0\r\n"), std::string::npos);
  // Checked again after writing: the file has 40 and 400, while the surface must still have the
  // doubled 80 and 800.
  EXPECT_EQ(surface.ZoomedFontSize(), 16);
  EXPECT_EQ(surface.Entities.Object(0)->Left(), 80);
  EXPECT_EQ(surface.Width(), 800);
}

// The comma in a type is written as it is, unlike one in a name. That works because the type comes
// last, after exactly three fields.
TEST_F(FileFixture, TypeWithCommasIsTheLastField) {
  TEntity* a = Entity("A");
  Key(a, "Price")->SetColumnType("Decimal(10,2)");
  EXPECT_NE(Write().find("\r\nPrice,Price,TRUE,Decimal(10,2)\r\n"), std::string::npos);
}

// Characters the lines cannot carry are replaced the same way wherever the name appears,
// so the file reads back whole.
TEST_F(FileFixture, CommasAndLineBreaksInNamesReadBackConsistently) {
  TEntity* a = Entity("Cust,omer");
  Key(a, "Id,x");
  TEntity* b = Entity("Order");
  TRelation* r = Relate(a, b);
  // The comma becomes a semicolon and CR and LF become one space each, so this name is written
  // with two spaces after the semicolon.
  surface.RenameRelation(0, "Places,\r\nOrders");
  r->Description = {"line\nbreak"};
  surface.DiagramComment = "two\r\nlines";
  const std::string text = Write();
  EXPECT_NE(text.find("\r\nPlaces;  Orders,Cust;omer,Order,FALSE\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\ntwo  lines\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nline break\r\n"), std::string::npos);
  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagram(text, *s).Value(), TReadOutcome::Read);
  // The message is built only when the check fails, so the first text is fetched only if there is
  // one.
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
  ASSERT_EQ(s->Relations.Count(), 1u);
  EXPECT_EQ(s->Relations.Object(0)->Parent->EntityName(), "Cust;omer");
  // Order's copy of the key is found only if the name was replaced alike in Cust;omer's attribute
  // line and in the foreign-key and order records.
  EXPECT_EQ(Names(s->Entities.Object(1)->Attributes()), (std::vector<std::string>{"Id;x"}));
  // Replaced characters need no further replacing, so a second save gives the same text.
  EXPECT_EQ(WriteDiagram(*s, kSaveTime), text);
}

// The width is fixed: a minus or a space, one digit, the point, 14 decimals, the E, a sign and
// four exponent digits, 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23.
TEST(FileTime, TwentyThreeCharacterScientificForm) {
  struct Case {
    double days;
    const char* text;
  };
  const Case cases[] = {
      {35000.5, " 3.50005000000000E+0004"},
      {0.0, " 0.00000000000000E+0000"},
      {-1.25, "-1.25000000000000E+0000"},
      {0.000123, " 1.23000000000000E-0004"},
      {0.99999999999999989, " 1.00000000000000E+0000"},  // the rounding carries
      {46000.123456789012345, " 4.60001234567890E+0004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFileTime(c.days), c.text) << c.days;
    EXPECT_EQ(FormatFileTime(c.days).size(), 23u);
  }
}

TEST(FileTime, CurrentClockIsDaysSince1899) {
  // The bounds are wide but tell the units apart: days counted from the Unix epoch would fall
  // below the lower one, and seconds would far exceed the upper.
  const double now = CurrentFileTime();
  EXPECT_GT(now, 45000.0);  // after 2023
  EXPECT_LT(now, 80000.0);
}

}  // namespace
}  // namespace tavix::test
