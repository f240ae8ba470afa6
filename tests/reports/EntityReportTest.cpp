/*
 * Tests the entity report at two levels. The WriteDescription tests call the line wrapper directly
 * with an indent and description lines, pinning how text is joined and where it is cut. The
 * EntityReport tests build a small diagram in a fixture, set report options and compare the
 * returned lines with literal text, spaces included, in both the labelled and the tabular form.
 * The last two go through WriteEntityReport to check the bytes on disk and the failure message.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "model/ModelFixture.h"
#include "reports/EntityReport.h"

namespace tavix {
namespace {

using Lines = std::vector<std::string>;

// Separate description lines run together with no space added, so a word break has to be part of
// the text itself.
TEST(WriteDescription, JoinsLinesWithNothingBetween) {
  Lines out;
  WriteDescription(out, "  ", {"abc", "def"});
  EXPECT_EQ(out, Lines{"  Description: abcdef"});
}

// An empty list still yields one line, and its head keeps the trailing space after the colon.
TEST(WriteDescription, EmptyDescriptionStillWritesTheHead) {
  Lines out;
  WriteDescription(out, "    ", {});
  EXPECT_EQ(out, Lines{"    Description: "});
}

// An output line holds 63 characters. With a two-space indent and the 13 of "Description: ", 48
// are left for text, so 100 characters split into 48, 48 and 4.
TEST(WriteDescription, HundredCharactersCutAt48And48And4) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 26);
  Lines out;
  WriteDescription(out, "  ", {text});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "  Description: " + text.substr(0, 48));
  // Continuation lines are padded by 15, the indent of 2 plus the 13 of the head, so the text
  // stays in one column.
  EXPECT_EQ(out[1], std::string(15, ' ') + text.substr(48, 48));
  EXPECT_EQ(out[2], std::string(15, ' ') + text.substr(96));
  for (const auto& line : out) EXPECT_LE(line.size(), 63u);
}

// The text width shrinks as the indent grows: 63 - 4 - 13 = 46, so the 47th x wraps. At an indent
// of 45 only 5 would remain, so the minimum of 10 applies and the line runs to 68 characters, past
// the usual 63.
TEST(WriteDescription, AttributeWidthIs46AndShortIndentKeepsAtLeastTen) {
  Lines out;
  WriteDescription(out, "    ", {std::string(47, 'x')});
  EXPECT_EQ(out, (Lines{"    Description: " + std::string(46, 'x'), std::string(17, ' ') + "x"}));
  out.clear();
  const std::string deep(45, ' ');
  WriteDescription(out, deep, {std::string(11, 'y')});
  EXPECT_EQ(out, (Lines{deep + "Description: " + std::string(10, 'y'), deep + std::string(13, ' ') + "y"}));
}

TEST(WriteDescription, ExactlyFittingLineIsNotSplitAndNextLineStartsANewOne) {
  Lines out;
  // 40 + 8 fills the width of 48 exactly, so both pieces share the first line and "cd" opens the
  // next.
  WriteDescription(out, "  ", {std::string(40, 'a'), std::string(8, 'b'), "cd"});
  EXPECT_EQ(out, (Lines{"  Description: " + std::string(40, 'a') + std::string(8, 'b'),
                        std::string(15, ' ') + "cd"}));
  out.clear();
  // A text that ends right at the width must not leave an empty continuation line behind it.
  WriteDescription(out, "  ", {std::string(48, 'a')});
  EXPECT_EQ(out, Lines{"  Description: " + std::string(48, 'a')});
}

// The width counts characters, not bytes. Here 50 two-byte characters give 48 on the first line,
// which is 96 bytes after the 15 of the head, and 2 on the second. Cutting at 48 bytes would give
// more lines than the two expected.
TEST(WriteDescription, NeverCutsInsideACharacter) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "\xC3\xA9";  // é
  Lines out;
  WriteDescription(out, "  ", {text});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size(), 15u + 48 * 2);
  EXPECT_EQ(out[1], std::string(15, ' ') + "\xC3\xA9\xC3\xA9");
}

// Two entities that differ on purpose: Customer has a table name, descriptions and mixed null
// flags, while Order has only a key, which shows what is written when nothing was set.
class EntityReport : public test::ModelFixture {
 protected:
  void SetUp() override {
    TEntity* customer = Entity("Customer");
    TAttribute* id = Key(customer, "Customer Id");
    id->AllowNulls = true;  // still "nulls not allowed" as a key
    id->Description = {"The key"};
    TAttribute* name = NonKey(customer, "Name");
    // The leading space of the second piece tells the two forms apart: the labelled one gives
    // "Full name", the tabular one "Full  name" with two spaces.
    name->Description = {"Full", " name"};
    TAttribute* note = NonKey(customer, "Note");
    note->AllowNulls = false;
    customer->Description = {"Buys things"};
    customer->SetTableName("CUSTOMERS");
    TEntity* order = Entity("Order");
    Key(order, "Order No");
  }
  // Starts at its defaults for each test: keys and attributes are listed by name only, in the
  // labelled form.
  TEntityReportOptions options;
};

// A key column read from a database that lets it take nulls is reported so, in both forms;
// another key still takes none, whatever its own flag says.
TEST_F(EntityReport, AKeyReadTakingNullsAllowsNulls) {
  // NullableKey decides the nullability reported for a key. Customer Id has only AllowNulls set,
  // which has no effect on a key.
  diagram.Entities.Find("Order")->PrimaryKey().Object(0)->NullableKey = true;
  options.PKNull = true;
  options.Attributes = false;
  const Lines labelled = EntityReportLines(diagram, options);
  const auto key = std::find(labelled.begin(), labelled.end(), "  Primary Key: Order No");
  ASSERT_NE(key, labelled.end());
  // Guards the read of key[1] below, the line that follows the key's name.
  ASSERT_NE(key + 1, labelled.end());
  EXPECT_EQ(key[1], "    Nullability: nulls allowed");
  options.Tabular = true;
  const Lines tabular = EntityReportLines(diagram, options);
  EXPECT_NE(std::find(tabular.begin(), tabular.end(), "  Customer Id  nulls not allowed"), tabular.end());
  // The name is padded to the 11 characters of the "Primary Key" heading plus two spaces, so
  // "Order No" is followed by five.
  EXPECT_NE(std::find(tabular.begin(), tabular.end(), "  Order No     nulls allowed"), tabular.end());
}

TEST_F(EntityReport, NoEntityGivesThreeLines) {
  diagram.Clear();
  EXPECT_EQ(EntityReportLines(diagram, options), (Lines{"Entity Report", "", "End of Entity Report"}));
}

// An entity's block closes with a blank line, and Order, having no attributes, simply stops after
// its key.
TEST_F(EntityReport, DefaultOptionsGiveKeysThenAttributes) {
  const Lines expected = {"Entity Report",
                          "",
                          "Entity Name: Customer",
                          std::string(56, '='),
                          "  Primary Key: Customer Id",
                          "  Attribute: Name",
                          "  Attribute: Note",
                          "",
                          "Entity Name: Order",
                          std::string(56, '='),
                          "  Primary Key: Order No",
                          "",
                          "End of Entity Report"};
  EXPECT_EQ(EntityReportLines(diagram, options), expected);
}

TEST_F(EntityReport, EverySectionChecked) {
  // The values are positional, so the order of the option members matters here; the final false
  // keeps the labelled form.
  options = {true, true, true, true, true, true, true, true, true, true, true, true, false};
  const Lines lines = EntityReportLines(diagram, options);
  const Lines expected = {"Entity Report",
                          "",
                          "Entity Name: Customer",
                          std::string(56, '='),
                          "  Table Name:  CUSTOMERS",
                          "  Description: Buys things",
                          "  Primary Key: Customer Id",
                          "    Column Name: Customer_Id",
                          "    Nullability: nulls not allowed",
                          "    Description: The key",
                          "  Attribute: Name",
                          "    Column Name: Name",
                          "    Nullability: nulls allowed",
                          "    Description: Full name",
                          "  Attribute: Note",
                          "    Column Name: Note",
                          "    Nullability: nulls not allowed",
                          "    Description: "};
  // Must hold before the next line, which takes an iterator expected.size() past the start. Only
  // Customer's block is compared; what follows it is left unchecked.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// The column name, nullability and description boxes count only while their own section is
// checked, so just the entity headings remain.
TEST_F(EntityReport, UncheckedSectionWritesNoneOfItsLinesWhateverItsDependents) {
  options.PrimaryKey = false;
  options.PKColName = options.PKNull = options.PKDesc = true;
  options.Attributes = false;
  options.AttrColName = options.AttrNull = options.AttrDesc = true;
  const Lines expected = {"Entity Report",      "", "Entity Name: Customer",
                          std::string(56, '='), "", "Entity Name: Order",
                          std::string(56, '='), "", "End of Entity Report"};
  EXPECT_EQ(EntityReportLines(diagram, options), expected);
}

TEST_F(EntityReport, RelationsBoxesChangeNothing) {
  const Lines before = EntityReportLines(diagram, options);
  options.Relations = false;
  options.RelDesc = true;
  EXPECT_EQ(EntityReportLines(diagram, options), before);
}

// Columns are as wide as their longest cell or heading, two spaces apart, and only chosen ones
// appear. "nulls not allowed" makes Nullability 17 wide. Note has no description, so its row ends
// without trailing spaces, and Order's table name falls back to the entity name.
TEST_F(EntityReport, TabularAlignsTheChosenColumns) {
  options.Tabular = true;
  options.TableName = true;
  options.PKNull = true;
  options.AttrColName = options.AttrNull = options.AttrDesc = true;
  const Lines lines = EntityReportLines(diagram, options);
  const Lines expected = {"Entity Report",
                          "",
                          "Entity Name: Customer",
                          std::string(56, '='),
                          "  Table Name:  CUSTOMERS",
                          "",
                          "  Primary Key  Nullability",
                          "  -----------  -----------------",
                          "  Customer Id  nulls not allowed",
                          "",
                          "  Attribute  Column Name  Nullability        Description",
                          "  ---------  -----------  -----------------  -----------",
                          "  Name       Name         nulls allowed      Full  name",
                          "  Note       Note         nulls not allowed",
                          "",
                          "Entity Name: Order",
                          std::string(56, '='),
                          "  Table Name:  Order",
                          "",
                          "  Primary Key  Nullability",
                          "  -----------  -----------------",
                          "  Order No     nulls not allowed",
                          "",
                          "End of Entity Report"};
  EXPECT_EQ(lines, expected);
}

TEST_F(EntityReport, WritesCrLfLinesAndReplacesTheFile) {
  // The process id keeps test processes running at the same time from sharing a file.
  const auto path =
      std::filesystem::temp_directory_path() / ("tavix-report-" + std::to_string(::getpid()) + ".txt");
  { std::ofstream(path) << "old content that is longer than the report itself ............................"; }
  // With no entities the report is three short lines, less than the old content, so any leftover
  // tail would show up in the comparison.
  diagram.Clear();
  ASSERT_TRUE(WriteEntityReport(path.string(), diagram, options).Ok());
  // Binary mode keeps the reader from translating the \r\n pairs being checked.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Entity Report\r\n\r\nEnd of Entity Report\r\n");
  std::filesystem::remove(path);
}

// The failure comes back in the result, whose message quotes the path and ends with the system's
// own text for the error.
TEST_F(EntityReport, AnUnwritableFileIsNamedWithTheCause) {
  const TResult written = WriteEntityReport("/nonexistent-dir/report.txt", diagram, options);
  EXPECT_TRUE(written.Failed());
  EXPECT_EQ(written.Message(), "Cannot write \"/nonexistent-dir/report.txt\": No such file or directory.");
}

}  // namespace
}  // namespace tavix
