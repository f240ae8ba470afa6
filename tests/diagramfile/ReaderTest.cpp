/*
 * Feeds small diagram texts to ReadDiagram and checks the outcome, the message and what the
 * surface holds afterwards. A text is a list of lines: the header, then domains, entities,
 * relations, foreign keys, the order section (current version only) and labels, each section led
 * by its count. Many tests take one valid file and overwrite or insert lines by position, so a
 * line added to the shared builders shifts what they hit. A read merges into what the surface
 * already holds, so tests that read repeatedly clear it in between. Failures come back in the
 * result, while name clashes in a merge go to the message recorder.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FileFixture.h"

namespace tavix::test {
namespace {

const char* const kNotADiagram = "Input file is not a TAVIX diagram. Please select another file.";
const char* const kCorrupted = "Input file is corrupted. Please save the diagram content to another file.";

// Seven lines, indices 0 to 6: version at 0, date at 3 (35000.5, the same as kSaveTime), width and
// height at 4, font at 5 and 6. A body appended to it therefore has the domain count at index 7.
std::vector<std::string> Header(const std::string& version = "V1.01-KT") {
  return {version, "Model", "", " 3.50005000000000E+0004", "500 400", "MS Sans Serif", "8"};
}

// Appends to a copy of the left operand, which stays as it was, so sums can be chained. The
// standard library has no + for vectors; this one is found because the tests are in the same
// namespace.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Order (key OrderId) and Order Line (key LineNo) joined by a primary relation, with the
// copy saved first in the key of Order Line.
std::vector<std::string> OrderLineFile(const std::string& version) {
  // Positions the tests rely on: 7 domain count, 8 entity count, 9 to 13 Order, 14 to 18 Order
  // Line, 19 relation count, 20 to 22 relation R1, 23 foreign-key count, 24 to 27 the record of
  // R1's copy. The fourth number of an entity's position line says how many key attributes follow.
  auto lines = Header(version) + std::vector<std::string>{"0",
                                                          "2",
                                                          "Order",
                                                          "Order",
                                                          "10 10 0 1 0",
                                                          "OrderId,OrderId,FALSE,Integer",
                                                          "0",
                                                          "Order Line",
                                                          "Order_Line",
                                                          "200 10 0 1 0",
                                                          "LineNo,LineNo,FALSE,Integer",
                                                          "0",
                                                          "1",
                                                          "R1,Order,Order Line,TRUE",
                                                          "4 0 0 0 0 0 0",
                                                          "0",
                                                          "1",
                                                          "R1",
                                                          "OrderId",
                                                          "OrderId,OrderId,FALSE,Integer",
                                                          "0"};
  // The order section lists, for each entity, its name and then its attributes in their order. It
  // goes in before the label count, so under the older version index 28 is the label count
  // already.
  if (version == "V1.01-KT")
    lines = lines + std::vector<std::string>{"2", "Order", "OrderId", "Order Line", "OrderId", "LineNo"};
  // The label count comes last; tests that need labels replace lines.back() and append the
  // records.
  return lines + std::vector<std::string>{"0"};
}

class ReaderTest : public FileFixture {
 protected:
  // The outcome of reading `lines`; the result's text is kept in `message`.
  TReadOutcome Read(const std::vector<std::string>& lines) {
    // Lines() ends every line with CR LF, the last one too, so a list cut short ends between two
    // lines and not inside one.
    const TReadResult result = ReadDiagram(Lines(lines), surface);
    message = result.Message();
    // Checked here so that every test going through Read() also proves that Ok() and the outcome
    // agree.
    EXPECT_EQ(result.Ok(), result.Value() == TReadOutcome::Read);
    return result.Value();
  }
  // Holds the text of the latest read; the next call overwrites it.
  std::string message;
};

TEST_F(ReaderTest, OrderSectionPutsTheCopyFirstUnderTheCurrentHeaderOnly) {
  EXPECT_EQ(Read(OrderLineFile("V1.01-KT")), TReadOutcome::Read);
  EXPECT_EQ(message, "");
  TEntity* line = surface.Entities.Find("Order Line");
  ASSERT_NE(line, nullptr);
  // The relation puts its copy behind the child's own key attribute. Here the order record then
  // moves it to the front; under the older version below, which has no such record, it stays
  // behind LineNo.
  EXPECT_EQ(Names(line->PrimaryKey()), (std::vector<std::string>{"OrderId", "LineNo"}));
  EXPECT_TRUE(line->PrimaryKey().Object(0)->IsForeignKey);

  // Without this the second read would merge into the first and its entities would clash by name.
  surface.Clear();
  EXPECT_EQ(Read(OrderLineFile("V1.00-KT")), TReadOutcome::Read);
  EXPECT_EQ(message, "");
  line = surface.Entities.Find("Order Line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Names(line->PrimaryKey()), (std::vector<std::string>{"LineNo", "OrderId"}));
}

TEST_F(ReaderTest, UnknownHeadersAreRefusedAndTheDiagramLeftAtFullSize) {
  // The version line has to match exactly: other case, a trailing blank, an empty line, an extra
  // letter and another number are each refused.
  for (const std::string header : {"v1.01-kt", "V1.01-KT ", "", "V1.01-KTX", "V1.02-KT"}) {
    surface.Clear();
    messages.shown.clear();
    surface.SetSize(400, 300);
    Entity("Kept", 40, 40);
    surface.ZoomBy(3, 2);  // 150%
    // 8 * 3 / 2 = 12. This proves that the zoom took effect, so the 8 expected after the read
    // means it was undone.
    ASSERT_EQ(surface.ZoomedFontSize(), 12);
    auto lines = OrderLineFile("V1.01-KT");
    lines[0] = header;
    EXPECT_EQ(Read(lines), TReadOutcome::NotADiagram) << header;
    EXPECT_EQ(message, kNotADiagram) << header;
    EXPECT_TRUE(messages.shown.empty()) << "the reader shows nothing itself";
    // A refusal keeps the contents but still brings the diagram back to full size: the font goes
    // from 12 to 8 and the left edge is 40 again. The file's own name, Model, is not taken over.
    EXPECT_EQ(surface.Entities.Count(), 1u);
    EXPECT_EQ(surface.ZoomedFontSize(), 8);
    EXPECT_EQ(surface.Entities.Object(0)->Left(), 40);
    EXPECT_EQ(surface.DiagramName, "");
  }
}

TEST_F(ReaderTest, ZoomedDiagramIsAtFullSizeAfterMerge) {
  surface.SetSize(400, 300);
  Entity("Before", 20, 20);
  // The file holds positions at full size, so the surface has to return to that scale before the
  // two are mixed; both 20 and 200 are expected unscaled.
  surface.ZoomBy(3, 2);
  EXPECT_EQ(Read(OrderLineFile("V1.01-KT")), TReadOutcome::Read);
  EXPECT_DOUBLE_EQ(surface.Zoom, 1.0);
  EXPECT_EQ(surface.Entities.Find("Before")->Left(), 20);
  EXPECT_EQ(surface.Entities.Find("Order Line")->Left(), 200);
}

TEST_F(ReaderTest, RelationWithMissingParentStopsReadingAndKeepsWhatCameBefore) {
  auto lines = OrderLineFile("V1.01-KT");
  lines[7] = "1";
  // A domain record is three lines here. It gives the test something to find in a section that
  // comes before the entities.
  lines.insert(lines.begin() + 8, {"Money,Decimal(10,2)", "", "0"});
  // Found by its text because the three lines just inserted moved the relation from index 20 to
  // 23.
  for (auto& l : lines)
    if (l == "R1,Order,Order Line,TRUE") l = "R1,Nobody,Order Line,TRUE";
  EXPECT_EQ(Read(lines), TReadOutcome::Corrupted);
  EXPECT_EQ(message, kCorrupted);
  EXPECT_TRUE(messages.shown.empty()) << "the reader shows nothing itself";
  // Nothing is rolled back: a caller that gets Corrupted is left with a partly filled surface.
  EXPECT_EQ(surface.Domains.Count(), 1u);
  EXPECT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Relations.Count(), 0u);
  EXPECT_GT(surface.Entities.Object(1)->Width(), 0);  // laid out all the same
}

TEST_F(ReaderTest, MalformedNumbersAreCorruption) {
  // 32768 and -32769 are each one past the signed 16-bit range. The others are a letter after the
  // digits, a sign without digits, a fraction and a hexadecimal form.
  for (const std::string bad : {"12a", "32768", "-32769", "+", "1.5", "0x10"}) {
    surface.Clear();
    messages.shown.clear();
    auto lines = OrderLineFile("V1.01-KT");
    lines[7] = bad;  // the domain count
    EXPECT_EQ(Read(lines), TReadOutcome::Corrupted) << bad;
    EXPECT_EQ(message, kCorrupted) << bad;
    EXPECT_TRUE(messages.shown.empty()) << "the reader shows nothing itself";
  }
  surface.Clear();
  messages.shown.clear();
  auto lines = OrderLineFile("V1.01-KT");
  // The date at index 3 is checked too; a stray letter in its exponent is enough to stop the read.
  lines[3] = " 3.5E+00x4";
  EXPECT_EQ(Read(lines), TReadOutcome::Corrupted);
}

TEST_F(ReaderTest, NumbersTakeSignsBlanksAndTabs) {
  auto lines = OrderLineFile("V1.01-KT");
  // Text after the last number needed is ignored when a blank parts it from the digits; compare
  // "12a" above, which is corruption.
  lines[4] = "\t+500   400 extra";
  lines[11] = "  -10 \t 10 0 1 0";
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  EXPECT_EQ(surface.Width(), 500);
  EXPECT_EQ(surface.Height(), 400);
  EXPECT_EQ(surface.Entities.Object(0)->Left(), -10);
}

TEST_F(ReaderTest, ForeignKeyRecordRestoresARenamedCopy) {
  auto lines = OrderLineFile("V1.01-KT");
  // Index of the line describing the copy. Before it come the relation's name (24) and the
  // parent's attribute (25), after it the number of description lines (27). The asserts stop the
  // test if the shared file's layout has moved.
  const std::size_t fk = 26;
  ASSERT_EQ(lines[fk - 2], "R1");
  lines[fk] = "SaleOrder,SALE_ORDER,TRUE,Char(12)";
  // Two description lines are promised, so two must be inserted. They move all that follows by
  // two: the order record's "Order Line" goes from 31 to 33, which is fk + 7.
  lines[fk + 1] = "2";
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(fk) + 2, {"first", "second"});
  ASSERT_EQ(lines[fk + 7], "Order Line");
  lines[fk + 8] = "SaleOrder";  // the order record names the copy as restored
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  // The streamed front() is evaluated only when the check fails, which means the list has an
  // entry.
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts().front();
  TEntity* line = surface.Entities.Find("Order Line");
  EXPECT_EQ(Names(line->PrimaryKey()), (std::vector<std::string>{"SaleOrder", "LineNo"}));
  const TAttribute* copy = line->PrimaryKey().Object(0);
  EXPECT_EQ(copy->ColumnName(), "SALE_ORDER");
  EXPECT_TRUE(copy->AllowNulls);
  EXPECT_EQ(copy->ColumnType(), "Char(12)");
  EXPECT_EQ(copy->Description, (TDescription{"first", "second"}));
  // The relation still lists its copy under the name of the parent's attribute; the new name
  // belongs to the copy alone.
  EXPECT_EQ(surface.Relations.Object(0)->ForeignKeys().Text(0), "OrderId");
}

// The file's relations join the file's own entities, also the one renamed for the clash;
// joined to the entity already there they made copies the file does not describe.
TEST_F(ReaderTest, MergeRenamesAClashingEntityAndAttachesTheFilesRelationsToIt) {
  TEntity* old = Entity("Customer", 5, 5);
  Key(old, "CustNo");
  // The replacement name is made from this counter, hence Entity7. It moves on for both entities
  // read, not just for the renamed one: 7 + 2 = 9 at the end.
  surface.EntityCounter = 7;
  const auto lines = Header() + std::vector<std::string>{"0",
                                                         "2",
                                                         "Customer",
                                                         "CUSTOMER",
                                                         "10 10 0 1 0",
                                                         "Id,Id,FALSE,Integer",
                                                         "0",
                                                         "Order",
                                                         "Order",
                                                         "200 10 0 1 0",
                                                         "No,No,FALSE,Integer",
                                                         "0",
                                                         "1",
                                                         "Places,Customer,Order,FALSE",
                                                         "4 0 0 0 0 0 0",
                                                         "0",
                                                         "1",
                                                         "Places",
                                                         "Id",
                                                         "Id,Id,TRUE,Integer",
                                                         "0",
                                                         "2",
                                                         "Customer",
                                                         "Id",
                                                         "Order",
                                                         "No",
                                                         "Id",
                                                         "0"};
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  // Entity name and table name are checked separately, so one clashing entity gives two messages,
  // and the read still succeeds.
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Duplicate Entity Name \"Customer\".",
                                                        "Duplicate Table Name \"CUSTOMER\"."}));
  ASSERT_EQ(surface.Entities.Count(), 3u);
  TEntity* renamed = surface.Entities.Object(1);
  EXPECT_EQ(surface.Entities.Text(1), "Entity7");
  EXPECT_EQ(renamed->TableName(), "Entity7");
  EXPECT_EQ(Names(renamed->PrimaryKey()), (std::vector<std::string>{"Id"}));
  const TRelation* r = surface.Relations.Object(0);
  EXPECT_EQ(r->Parent, renamed);
  // CustNo here instead of Id would mean that the relation had joined the older Customer.
  EXPECT_EQ(Names(r->Child->Attributes()), (std::vector<std::string>{"Id"}));
  EXPECT_EQ(r->Child->Attributes().Object(0)->ColumnType(), "Integer");
  EXPECT_TRUE(surface.RelationsTouching(*old).empty());
  EXPECT_EQ(surface.EntityCounter, 9);
  EXPECT_EQ(surface.RelationCounter, 2);
}

// A merged relation whose parent or child the file does not hold joins the open diagram's
// entity of that name: a non-primary one into an entity only the open diagram has, and a
// primary one whose key is carried on down the open diagram's chain.
TEST_F(ReaderTest, MergeJoinsRelationsToEntitiesOfTheOpenDiagram) {
  TEntity* customer = Entity("Customer", 5, 5);
  Key(customer, "CustNo");
  TEntity* order = Entity("Order", 5, 200);
  Key(order, "OrderNo");
  TEntity* line = Entity("Line", 5, 400);
  Key(line, "LineNo");
  // Line's key is now LineNo and OrderNo. Whatever a later relation adds to the key of Order has
  // to go on into Line.
  ASSERT_TRUE(Relate(order, line)->SetRelateToPrimaryKey(true));
  ASSERT_EQ(line->PrimaryKey().Count(), 2u);
  const auto lines = Header() + std::vector<std::string>{"0",
                                                         "2",
                                                         "Invoice",
                                                         "Invoice",
                                                         "300 10 0 1 0",
                                                         "InvNo,InvNo,FALSE,Integer",
                                                         "0",
                                                         "Shop",
                                                         "Shop",
                                                         "300 200 0 1 0",
                                                         "ShopNo,ShopNo,FALSE,Integer",
                                                         "0",
                                                         "2",
                                                         "Bills,Customer,Invoice,FALSE",
                                                         "4 0 0 0 0 0 0",
                                                         "0",
                                                         "Takes,Shop,Order,TRUE",
                                                         "4 0 0 0 0 0 0",
                                                         "0",
                                                         "2",
                                                         "Bills",
                                                         "CustNo",
                                                         "CustNo,CustNo,TRUE,Integer",
                                                         "0",
                                                         "Takes",
                                                         "ShopNo",
                                                         "ShopNo,ShopNo,FALSE,Integer",
                                                         "0",
                                                         "2",
                                                         "Invoice",
                                                         "InvNo",
                                                         "CustNo",
                                                         "Shop",
                                                         "ShopNo",
                                                         "0"};
  EXPECT_EQ(Read(lines), TReadOutcome::Read) << message;
  EXPECT_EQ(message, "");
  // Three were there and two were read: Customer and Order, which the file names only in its
  // relations, are found and not made anew.
  ASSERT_EQ(surface.Entities.Count(), 5u);
  ASSERT_EQ(surface.Relations.Count(), 3u);
  // Index 0 is the relation from Order to Line made above; the file's relations follow in file
  // order.
  const TRelation* bills = surface.Relations.Object(1);
  EXPECT_EQ(bills->Parent, customer);
  EXPECT_EQ(bills->Child, surface.Entities.Find("Invoice"));
  EXPECT_EQ(Names(surface.Entities.Find("Invoice")->Attributes()), (std::vector<std::string>{"CustNo"}));
  const TRelation* takes = surface.Relations.Object(2);
  EXPECT_EQ(takes->Child, order);
  EXPECT_TRUE(takes->RelateToPrimaryKey());
  // Order has no record in the file's order section, so the copy stays at the end of the key.
  EXPECT_EQ(Names(order->PrimaryKey()), (std::vector<std::string>{"OrderNo", "ShopNo"}));
  // Exactly one is expected: none would mean that the chain was not followed, two that the copy
  // was carried down twice.
  const std::vector<std::string> lineKey = Names(line->PrimaryKey());
  EXPECT_EQ(std::count(lineKey.begin(), lineKey.end(), "ShopNo"), 1) << "carried down the open diagram's chain";
}

// The order and foreign-key sections repeat the objects of the file in file order, so a
// record goes to the object read at its position when it names it: an entity renamed by a
// merge gets its own order, two relations of one name their own copies.
TEST_F(ReaderTest, MergeAppliesTheOrderRecordToTheRenamedEntity) {
  TEntity* old = Entity("Customer", 5, 5);
  Key(old, "CustNo");
  // The entity states its key as Id, Code and the order record turns that round. The table name
  // CUST2 clashes with nothing, so a single message is expected.
  const auto lines = Header() + std::vector<std::string>{"0",           "1",
                                                         "Customer",    "CUST2",
                                                         "10 10 0 2 0", "Id,Id,FALSE,Integer",
                                                         "0",           "Code,Code,FALSE,Integer",
                                                         "0",           "0",
                                                         "0",           "1",
                                                         "Customer",    "Code",
                                                         "Id",          "0"};
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Duplicate Entity Name \"Customer\"."}));
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(Names(surface.Entities.Object(1)->PrimaryKey()), (std::vector<std::string>{"Code", "Id"}));
  EXPECT_EQ(Names(old->PrimaryKey()), (std::vector<std::string>{"CustNo"}));
}

TEST_F(ReaderTest, RelationsOfOneNameGetTheirOwnForeignKeyRecords) {
  // Both relations are called Same and end in C, so the name cannot tell their records apart. By
  // position the first record turns the copy of K into FromA and the second turns the copy of L
  // into FromB.
  const std::vector<std::string> body = {"0",
                                         "3",
                                         "A",
                                         "A",
                                         "0 0 0 1 0",
                                         "K,K,TRUE,X",
                                         "0",
                                         "B",
                                         "B",
                                         "0 0 0 1 0",
                                         "L,L,TRUE,X",
                                         "0",
                                         "C",
                                         "C",
                                         "0 0 0 0 0",
                                         "2",
                                         "Same,A,C,FALSE",
                                         "4 0 0 0 0 0 0",
                                         "0",
                                         "Same,B,C,FALSE",
                                         "4 0 0 0 0 0 0",
                                         "0",
                                         "2",
                                         "Same",
                                         "K",
                                         "FromA,FromA,FALSE,X",
                                         "0",
                                         "Same",
                                         "L",
                                         "FromB,FromB,TRUE,Y",
                                         "0",
                                         "0"};
  // The older version is used because this body has no order section; its last line is the label
  // count.
  EXPECT_EQ(Read(Header("V1.00-KT") + body), TReadOutcome::Read);
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts().front();
  EXPECT_EQ(Names(surface.Entities.Find("C")->Attributes()), (std::vector<std::string>{"FromA", "FromB"}));
}

TEST_F(ReaderTest, CountersAdvanceForEveryObjectRead) {
  auto lines = OrderLineFile("V1.01-KT");
  lines.back() = "1";
  // A label is its position, the number of caption lines and those lines.
  lines = lines + std::vector<std::string>{"5 5", "1", "Note"};
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  // The counters start at 1, so two entities give 3, and one relation and one label give 2 each.
  EXPECT_EQ(surface.EntityCounter, 3);
  EXPECT_EQ(surface.RelationCounter, 2);
  EXPECT_EQ(surface.LabelCounter, 2);
  EXPECT_EQ(surface.Labels.Object(0)->Caption(), "Note\r\n");
}

TEST_F(ReaderTest, LongLabelCaptionsAreCutAndTheNextLabelStillRead) {
  auto lines = OrderLineFile("V1.01-KT");
  const std::string part(200, 'x');
  lines.back() = "2";
  // Two parts with their line ends make 404 characters, cut to 255 (200 + 2 + 53). The third part
  // can no longer change the caption but must still be read past, or "50 60" would not be taken as
  // the next label's position.
  lines = lines + std::vector<std::string>{"5 5", "3", part, part, part, "50 60", "1", "Next"};
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  ASSERT_EQ(surface.Labels.Count(), 2u);
  EXPECT_EQ(surface.Labels.Object(0)->Caption(), CutText(part + "\r\n" + part + "\r\n"));
  EXPECT_EQ(surface.Labels.Object(0)->Caption().size(), 255u);
  EXPECT_EQ(surface.Labels.Object(1)->Caption(), "Next\r\n");
  EXPECT_EQ(surface.Labels.Object(1)->Left(), 50);
}

TEST_F(ReaderTest, FileEndingAfterACompleteRecordLoadsWhatItHolds) {
  auto lines = OrderLineFile("V1.01-KT");
  lines.resize(14);  // ends after the first entity record, the count promising two
  // A text that ends between records is no corruption, even with the second entity and all later
  // sections absent.
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(surface.Entities.Count(), 1u);
  EXPECT_EQ(Names(surface.Entities.Object(0)->PrimaryKey()), (std::vector<std::string>{"OrderId"}));
}

TEST_F(ReaderTest, HugeCountsInATinyFileMakeNothingUp) {
  // One domain record, then a promise of 32767 description lines and nothing more. Records that
  // are not there must not be filled in as empty ones.
  const auto lines = Header() + std::vector<std::string>{"32767", "x,y", "", "32767"};
  EXPECT_EQ(Read(lines), TReadOutcome::Read);
  EXPECT_EQ(surface.Domains.Count(), 1u);
  EXPECT_LE(surface.Domains.Object(0)->Description.size(), 1u);
}

// Left open by the format: a primary relation the program never writes stops reading as
// corrupted; a cardinality outside 1 to 4 is taken as the nearest of them.
TEST_F(ReaderTest, PrimaryCyclesAndSelfRelationsAreCorruption) {
  // Each entry is a relation count with its records. In the first, R2 closes the loop from A to B
  // and back; in the second, A is its own parent. A primary copy joins the child's key and is
  // carried on from there, so around such a loop it would never end.
  const std::vector<std::vector<std::string>> relations = {
      {"2", "R1,A,B,TRUE", "4 0 0 0 0 0 0", "0", "R2,B,A,TRUE", "4 0 0 0 0 0 0", "0"},
      {"1", "R1,A,A,TRUE", "4 0 0 0 0 0 0", "0"},
  };
  for (const auto& rel : relations) {
    surface.Clear();
    messages.shown.clear();
    const auto lines =
        Header() +
        std::vector<std::string>{"0", "2", "A", "A",         "0 0 0 1 0",         "K,K,TRUE,Char(10)",
                                 "0", "B", "B", "0 0 0 1 0", "L,L,TRUE,Char(10)", "0"} +
        rel + std::vector<std::string>{"0", "0", "0"};
    EXPECT_EQ(Read(lines), TReadOutcome::Corrupted) << rel[1];
    EXPECT_EQ(message, kCorrupted);
    EXPECT_TRUE(messages.shown.empty()) << "the reader shows nothing itself";
    // The first case has seven strings and its sound R1 stays; the second has four and its only
    // relation is refused.
    EXPECT_EQ(surface.Relations.Count(), rel.size() > 4 ? 1u : 0u);
  }
}

TEST_F(ReaderTest, CardinalityOutsideTheRangeIsClamped) {
  // The file's 1 to 4 are held as 0 to 3. So 0 and -7 are taken as 1 and held as 0, while 99 is
  // taken as 4 and held as 3.
  for (auto [written, held] : {std::pair{"0", 0}, {"-7", 0}, {"1", 0}, {"4", 3}, {"99", 3}}) {
    surface.Clear();
    // Neither entity has a key, so there is nothing to copy and the foreign-key record of R is its
    // name alone.
    const auto lines = Header() + std::vector<std::string>{"0",
                                                           "2",
                                                           "A",
                                                           "A",
                                                           "0 0 0 0 0",
                                                           "B",
                                                           "B",
                                                           "0 0 0 0 0",
                                                           "1",
                                                           "R,A,B,FALSE",
                                                           std::string(written) + " 0 0 0 0 0 0",
                                                           "0",
                                                           "1",
                                                           "R",
                                                           "0",
                                                           "0"};
    EXPECT_EQ(Read(lines), TReadOutcome::Read) << written;
    ASSERT_EQ(surface.Relations.Count(), 1u);
    EXPECT_EQ(static_cast<int>(surface.Relations.Object(0)->Cardinality), held) << written;
  }
}

// Diamonds of primary relations double the copies at every layer: a short file must not
// be able to ask for millions of them.
TEST_F(ReaderTest, CopiesOutOfProportionToTheFileAreRefused) {
  constexpr int kLayers = 40;
  std::vector<std::string> entities, relations;
  auto name = [](int layer, int side) { return "E" + std::to_string(layer) + "_" + std::to_string(side); };
  for (int l = 0; l <= kLayers; ++l)
    for (int s = 0; s < 2; ++s)
      entities = entities + std::vector<std::string>{name(l, s), "", "0 0 0 1 0", "K,K,TRUE,X", "0"};
  int count = 0;
  // Bottom layers first, so that every new relation carries down everything below it.
  for (int l = kLayers - 1; l >= 0; --l)
    for (int s = 0; s < 2; ++s)
      for (int t = 0; t < 2; ++t) {
        // Each entity is joined to both entities of the next layer, 40 * 2 * 2 = 160 relations in
        // all. One added at the top would send its key down a number of paths that doubles with
        // each layer, so a limit looked at only between relations would come too late.
        relations = relations + std::vector<std::string>{"R" + std::to_string(++count) + "," + name(l, s) +
                                                             "," + name(l + 1, t) + ",TRUE",
                                                         "4 0 0 0 0 0 0", "0"};
      }
  // An entity takes five lines, so the count is 410 / 5 = 82. The text ends after the relations,
  // so no foreign-key record states any of the copies.
  const auto lines = Header() + std::vector<std::string>{"0", std::to_string(entities.size() / 5)} +
                     entities + std::vector<std::string>{std::to_string(count)} + relations;
  EXPECT_EQ(Read(lines), TReadOutcome::Corrupted);
  std::size_t copies = 0;
  for (const auto& e : surface.Entities) copies += e.Object->PrimaryKey().Count();
  // A loose bound: were none refused, keys would grow as 1, 3, 7 and so on, to 2^41 - 1 attributes
  // for an entity in the last layer.
  EXPECT_LT(copies, 200000u);
}

// Counts how often each text is measured.
class TCountingCanvas : public TRecordingCanvas {
 public:
  // Passes the call on after counting, so widths and layout are those of the plain recording
  // canvas.
  int TextWidth(const std::string& text) override {
    ++measured[text];
    return TRecordingCanvas::TextWidth(text);
  }
  std::map<std::string, int> measured;
};

// The read is one step: those who hold on to objects hear one Changed notice of the
// diagram, and the child of many relations is measured once, when all its copies are in.
// Left to each notice, every relation's copies laid the child out again and routed every
// line of it, which grows with relations times relations.
TEST_F(ReaderTest, AReadIsOneNoticeAndEachBoxIsMeasuredOnce) {
  TEntity* child = Entity("Child", 300, 300);
  constexpr int kParents = 12;
  for (int i = 0; i < kParents; ++i) {
    TEntity* parent = Entity("Parent" + std::to_string(i), 60 * i, 10);
    Key(parent, "Id" + std::to_string(i));
    Relate(parent, child);
  }
  // The text comes from the fixture's surface and is read into another one, so building the
  // diagram adds nothing to the notices and counts checked below.
  const std::string file = Write();

  // Declared before the surface that points to it, so that it is destroyed after it.
  TCountingCanvas counting;
  TDrawingSurface read;
  read.SetMeasureCanvas(&counting);
  std::vector<std::string> heard;
  auto watch = read.Notices.Subscribe([&](const TChangeNotice& n) {
    // A notice that names an object, or is of another kind, is noted as "object", so one stray
    // notice of either sort breaks the comparison below.
    const bool object = n.Domain || n.Entity || n.Relation || n.Label;
    heard.push_back(n.Kind == TChangeKind::Changed && !object ? "diagram changed" : "object");
  });
  ASSERT_TRUE(ReadDiagram(file, read).Ok());
  EXPECT_EQ(heard, std::vector<std::string>{"diagram changed"});
  // A text never measured counts as 0 here, so a box left out of the layout fails as well as one
  // laid out twice.
  EXPECT_EQ(counting.measured["Child"], 1);
  EXPECT_EQ(counting.measured["Parent0"], 1);
  // Laid out with all twelve copies, every line shown.
  const TEntity* readChild = read.Entities.Find("Child");
  // One line for the name and one for each of the 12 copies, 13 lines, plus 4. A box laid out
  // before the last copy was in would be lower.
  EXPECT_EQ(readChild->Height(), TRecordingCanvas::kLineHeight * (1 + kParents) + 4);
  for (const auto& entry : read.Relations)
    for (const auto& segment : entry.Object->Segments()) EXPECT_TRUE(segment->Visible());
}

}  // namespace
}  // namespace tavix::test
