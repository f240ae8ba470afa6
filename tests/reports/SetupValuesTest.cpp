/*
 * Checks the conversions between pixels and the inch text a user edits, and how the resulting
 * setup is applied to a surface. InchText writes two decimals, ParseSetupNumber decides which
 * texts are numbers at all, and PixelsFromInchText turns such a text into a 16 bit pixel count or
 * refuses it. ApplySurfaceSetup then sets name, location and size, with the name box as the lower
 * limit of the size.
 */
#include "surface/SurfaceFixture.h"
#include "reports/SetupValues.h"

namespace tavix {
namespace {

TEST(InchText, TwoDecimalsWithAPoint) {
  EXPECT_EQ(InchText(1000, 96), "10.42");
  EXPECT_EQ(InchText(768, 96), "8.00");
  EXPECT_EQ(InchText(0, 96), "0.00");
  EXPECT_EQ(InchText(-48, 96), "-0.50");
  EXPECT_EQ(InchText(32767, 96), "341.32");
}

TEST(InchText, EveryPixelValueComesBackAt96ButNotAlwaysAt120) {
  for (int p = 0; p <= 32767; ++p) {
    const auto back = PixelsFromInchText(InchText(p, 96), 96);
    ASSERT_TRUE(back.has_value()) << p;
    ASSERT_EQ(*back, p);
  }
  int moved = 0;
  for (int p = 0; p <= 2000; ++p)
    if (*PixelsFromInchText(InchText(p, 120), 120) != p) ++moved;
  EXPECT_GT(moved, 0);
}

// The value is compared only when number is true; the refused cases just hold 0 there.
struct NumberCase {
  const char* text;
  bool number;
  double value;
  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class SetupNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SetupNumber, Syntax) {
  const auto v = ParseSetupNumber(GetParam().text);
  ASSERT_EQ(v.has_value(), GetParam().number) << '"' << GetParam().text << '"';
  if (v) {
    EXPECT_DOUBLE_EQ(*v, GetParam().value);
  }
}

// Leading blanks, one sign, a bare point on either side of digits and an exponent are accepted,
// and a value too small for a double becomes 0. Trailing blanks, tabs, a decimal comma, hex, "inf"
// and "nan" are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupNumber,
    ::testing::Values(NumberCase{"1.", true, 1.0}, NumberCase{".5", true, 0.5},
                      NumberCase{"12.5", true, 12.5}, NumberCase{"  +3", true, 3.0},
                      NumberCase{"-2.25", true, -2.25}, NumberCase{"1e1", true, 10.0},
                      NumberCase{"2.5E-1", true, 0.25}, NumberCase{"1E+2", true, 100.0},
                      NumberCase{"1e-400", true, 0.0}, NumberCase{"0.0000001e-400", true, 0.0},
                      NumberCase{"1 ", false, 0}, NumberCase{"", false, 0}, NumberCase{" ", false, 0},
                      NumberCase{".", false, 0}, NumberCase{"+", false, 0}, NumberCase{"1.2.3", false, 0},
                      NumberCase{"1e", false, 0}, NumberCase{"e5", false, 0}, NumberCase{"1,5", false, 0},
                      NumberCase{"inf", false, 0}, NumberCase{"nan", false, 0}, NumberCase{"0x10", false, 0},
                      NumberCase{"\t1", false, 0}, NumberCase{"1a", false, 0}, NumberCase{"--1", false, 0}));

TEST(PixelsFromInchText, LimitAndRounding) {
  // 341.32 * 96 = 32766.72 rounds to 32767, the largest 16 bit value; 341.33 gives 32767.68, which
  // rounds past it and is refused.
  EXPECT_EQ(PixelsFromInchText("341.32", 96), std::optional<std::int16_t>(32767));
  EXPECT_EQ(PixelsFromInchText("341.33", 96), std::nullopt);
  EXPECT_EQ(PixelsFromInchText("12.5", 96), std::optional<std::int16_t>(1200));
  EXPECT_EQ(PixelsFromInchText("1e999", 96), std::nullopt);
  // No lower bound: a negative size passes here (the surface holds it at its minimum).
  EXPECT_EQ(PixelsFromInchText("-1", 96), std::optional<std::int16_t>(-96));
  // Overflow is not symmetric: above the range there is no value, below it the result is held at
  // -32768.
  EXPECT_EQ(PixelsFromInchText("-1e999", 96), std::optional<std::int16_t>(-32768));
  // Halves to the even neighbour: 0.015625 in at 96 dpi is 1.5 px, 0.046875 is 4.5 px.
  EXPECT_EQ(PixelsFromInchText("0.015625", 96), std::optional<std::int16_t>(2));
  EXPECT_EQ(PixelsFromInchText("0.046875", 96), std::optional<std::int16_t>(4));
}

using SurfaceSetup = test::SurfaceFixture;

TEST_F(SurfaceSetup, SizeNeverBelowTheNameBox) {
  // "Information Model V1.0": 22 characters, 132 px wide in the fixed metrics.
  surface.DiagramName = "x";
  // Neither 0 nor -96 can hold the name box, so both sizes are raised: 22 * 6 + 40 = 172 wide and
  // 13 + 30 = 43 high.
  ApplySurfaceSetup(surface, 0, -96, 1, "Information Model V1.0", &canvas);
  EXPECT_EQ(surface.DiagramName, "Information Model V1.0");
  EXPECT_EQ(surface.DisplayLocation, 1);
  EXPECT_EQ(surface.Width(), 132 + 20 + 20);
  EXPECT_EQ(surface.Height(), 13 + 10 + 20);
  const TRect box = surface.NameBoxRect(canvas);
  EXPECT_GE(box.Left, 0);
  EXPECT_GE(box.Top, 0);
  ApplySurfaceSetup(surface, 800, 1000, 3, std::string(300, 'n'), &canvas);
  EXPECT_EQ(surface.Width(), 300 * 0 + 255 * 6 + 40);  // the cut name still needs its box
  EXPECT_EQ(surface.DiagramName.size(), 255u);
  // "Small" needs only 5 * 6 + 40 = 70 pixels, so the requested size stands. The wider minimum of
  // the long name does not linger.
  ApplySurfaceSetup(surface, 800, 1000, 3, "Small", &canvas);
  EXPECT_EQ(surface.Width(), 800);
  EXPECT_EQ(surface.Height(), 1000);
}

}  // namespace
}  // namespace tavix
