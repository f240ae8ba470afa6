/*
 * Checks the text helpers (cutting, ASCII case, identifiers, line splitting) and the integer
 * rounding helpers against fixed inputs. Text is UTF-8 in byte strings, so lengths are bytes, and
 * the cases aim at the places where a character or a line break could be split wrongly.
 */
#include <gtest/gtest.h>

#include "platform/Rounding.h"
#include "platform/TextRules.h"

namespace tavix {
namespace {

TEST(TextRules, CutKeepsWholeUtf8Characters) {
  EXPECT_EQ(CutText(std::string(300, 'a')).size(), 255u);
  // 254 ASCII bytes then a two-byte character: the character does not fit and goes whole.
  const std::string text = std::string(254, 'a') + "\xC3\xA9" + "b";
  // 254 + 2 makes 256 bytes, one over the limit of 255, so the cut falls back to 254 rather than
  // leaving half a character.
  EXPECT_EQ(CutText(text), std::string(254, 'a'));
  // A three-byte character that ends exactly at byte 255 stays.
  const std::string euro = std::string(252, 'a') + "\xE2\x82\xAC" + "zz";
  EXPECT_EQ(CutText(euro), std::string(252, 'a') + "\xE2\x82\xAC");
  EXPECT_EQ(CutText("short"), "short");
}

TEST(TextRules, CaseFoldingTouchesAsciiOnly) {
  EXPECT_TRUE(SameText("Customer", "cUSTOMER"));
  EXPECT_FALSE(SameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));  // é vs É stay different
  EXPECT_FALSE(SameText("Order", "Orders"));
  EXPECT_EQ(UpperAscii("abc-\xC3\xA9"), "ABC-\xC3\xA9");
}

TEST(TextRules, ValidIdentifier) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"", false},        {"2nd_Line", false}, {"Order No", false}, {"Caf\xC3\xA9", false},
               {"_tmp", true},     {"A", true},         {"Order_No", true},  {"a-b", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidIdentifier(c.text), c.valid) << c.text;
  // Each blank becomes its own underscore; leading ones are neither trimmed nor merged.
  EXPECT_EQ(BlanksToUnderscores("  Key"), "__Key");
}

TEST(TextRules, SplitLinesByTheCallersRules) {
  // With both rules off, breaks separate lines: n breaks give n + 1 lines, and the empty text is
  // one empty line.
  const TLineRules drawn{};
  // A break at the very end closes the last line instead of opening an empty one, so the empty
  // text has no lines.
  const TLineRules memo{.FinalBreakEndsText = true};
  // Text also stops at the first NUL or 0x1A byte, wherever it stands.
  const TLineRules file{.FinalBreakEndsText = true, .StopAtEndMark = true};
  using Lines = std::vector<std::string>;
  struct Case {
    // A std::string with a given length, because a plain literal would end at its first NUL.
    std::string text;
    TLineRules rules;
    Lines lines;
  } cases[] = {
      {"", drawn, {""}},
      {"", memo, {}},
      {"a", drawn, {"a"}},
      {"a", memo, {"a"}},
      {"a\r\nb\nc\rd", drawn, {"a", "b", "c", "d"}},
      {"a\r\nb\nc\rd", memo, {"a", "b", "c", "d"}},
      {"a\n", drawn, {"a", ""}},
      {"a\n", memo, {"a"}},
      {"a\r\n", memo, {"a"}},
      {"\n", drawn, {"", ""}},
      {"\n", memo, {""}},
      {"a\n\nb", memo, {"a", "", "b"}},
      {"a\n\r\nb", drawn, {"a", "", "b"}},
      {"a\r\rb", drawn, {"a", "", "b"}},  // CR CR is two breaks
      {"a\n\rb", drawn, {"a", "", "b"}},  // LF CR is two breaks
      {"a\r", drawn, {"a", ""}},
      {std::string("a\0b", 3), drawn, {std::string("a\0b", 3)}},
      {std::string("a\0b", 3), file, {"a"}},
      {"a\nb\x1a\nc", file, {"a", "b"}},
      {"a\n\x1a", file, {"a"}},
      {std::string("\0a", 2), file, {}},
      {"a\nb\x1a", memo, {"a", "b\x1a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitLines(c.text, c.rules), c.lines)
        << '"' << c.text << "\" final break ends text " << c.rules.FinalBreakEndsText << ", end mark "
        << c.rules.StopAtEndMark;
}

TEST(Rounding, HalvesToEvenAndMulDivAwayFromZero) {
  EXPECT_EQ(RoundHalfEven(21.25), 21);
  // Ties go to the even neighbour, so 12.5 goes down and 13.5 goes up.
  EXPECT_EQ(RoundHalfEven(12.5), 12);
  EXPECT_EQ(RoundHalfEven(13.5), 14);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(MulDiv(50, 10, 8), 63);   // 62.5 away from zero
  EXPECT_EQ(MulDiv(-50, 10, 8), -63);
  EXPECT_EQ(MulDiv(100, 10, 8), 125);
  EXPECT_EQ(MulDiv(7, 4, 5), 6);      // 5.6
  // A zero divisor gives -1 instead of a division fault.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  // Clamping stops at the nearest limit, while wrapping keeps the low 16 bits: 32768 is 0x8000,
  // which reads as -32768.
  EXPECT_EQ(ClampInt16(40000), 32767);
  EXPECT_EQ(WrapInt16(32768), -32768);
}

}  // namespace
}  // namespace tavix
