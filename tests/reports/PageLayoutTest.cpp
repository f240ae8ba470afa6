/*
 * Checks the arithmetic that spreads a surface over printed pages and the ways of choosing which
 * pages to print. Page counts and source rectangles come from a scale given as two text heights,
 * printer over screen. TPageSelection turns mouse moves over a small grid into marked pages, and
 * ParsePageList reads the same choice from text. Pages are counted from zero, column first, except
 * in that text, which counts from one.
 */
#include "surface/SurfaceFixture.h"
#include "reports/PageLayout.h"

namespace tavix {
namespace {

// The scale is in printer pixels per surface pixel and the page size in printer pixels, so 768 at
// 12.5 makes 9600 and needs two pages of 9000.
struct PagesCase {
  int surface;
  double scale;
  int page;
  int expected;
  friend void PrintTo(const PagesCase& c, std::ostream* os) {
    *os << c.surface << " px x " << c.scale << " on " << c.page;
  }
};

class PagesNeededCase : public ::testing::TestWithParam<PagesCase> {};

TEST_P(PagesNeededCase, Counts) {
  const auto& c = GetParam();
  EXPECT_EQ(PagesNeeded(c.surface, c.scale, c.page), c.expected);
}

// The expected counts follow (scaled size - 1) div page + 1: 2000 gives 1999 div 1000 + 1 = 2, and
// 2001 gives 3. The result is at least one, even for an empty surface or a page size of zero.
INSTANTIATE_TEST_SUITE_P(Cases, PagesNeededCase,
                         ::testing::Values(PagesCase{768, 1.0, 1000, 1},   // fits on one page
                                           PagesCase{1000, 1.0, 1000, 1},  // exactly one page
                                           PagesCase{2000, 1.0, 1000, 2},  // exactly two widths
                                           PagesCase{2001, 1.0, 1000, 3},  // one pixel more
                                           PagesCase{400, 5.0, 1000, 2},   // 2000 printer px
                                           PagesCase{0, 12.5, 9000, 1},    // empty still one
                                           PagesCase{768, 12.5, 9000, 2},  // 9600 px on A4-ish
                                           PagesCase{500, 1.0, 0, 1}));    // no page size

TEST(PageCounts, FromTextHeightsAndPageSize) {
  TDrawingSurface surface;
  surface.SetSize(768, 960);
  // 50 printer px for 13 screen px; 768 * 50 / 13 = 2953.8 -> 2953 -> 2952 div 1000 + 1.
  const TPageMetrics m{50, 13, 1000, 1500};
  EXPECT_EQ(GetPagesAcross(surface, m), 3);
  // 960 * 50 / 13 = 3692.3 -> 3691 div 1500 + 1.
  EXPECT_EQ(GetPagesDown(surface, m), 3);
  EXPECT_EQ(GetPagesAcross(surface, {13, 13, 768, 960}), 1);
  // Equal text heights give a scale of 1, so 960 rows on a 959 pixel page leave one row for a
  // second page.
  EXPECT_EQ(GetPagesDown(surface, {13, 13, 768, 959}), 2);
}

TEST(PageSourceRect, PagesTileTheSurfaceWithoutGaps) {
  const TPageMetrics m{25, 2, 1000, 1500};  // 12.5 printer px per surface px
  const TRect first = PageSourceRect(0, 0, m);
  const TRect right = PageSourceRect(1, 0, m);
  const TRect below = PageSourceRect(0, 1, m);
  // One page covers 1000 / 12.5 = 80 surface pixels across and 1500 / 12.5 = 120 down.
  EXPECT_EQ(first, (TRect{0, 0, 80, 120}));
  EXPECT_EQ(right.Left, 80);
  EXPECT_EQ(right.Right, 160);
  EXPECT_EQ(below.Top, 120);
  const TPageMetrics odd{3, 1, 1000, 1000};  // 333.33 surface px per page
  // The right edge is rounded up and the left edge down, so neighbouring pages share column 333
  // instead of losing part of it.
  EXPECT_EQ(PageSourceRect(0, 0, odd).Right, 334);
  EXPECT_EQ(PageSourceRect(1, 0, odd).Left, 333);
}

TEST(PageGrid, CellSizes) {
  TPageSelection grid;
  grid.SetPageCounts(1, 1);
  // The sizes fit 140 div count - 1 for a cell and count * (cell + 1) + 2 for the grid. Three
  // across give 46 - 1 = 45 and 3 * 46 + 2 = 140.
  EXPECT_EQ(grid.CellWidth(), 139);
  EXPECT_EQ(grid.CellHeight(), 139);
  EXPECT_EQ(grid.GridWidth(), 142);
  grid.SetPageCounts(3, 2);
  EXPECT_EQ(grid.CellWidth(), 45);
  EXPECT_EQ(grid.CellHeight(), 69);
  EXPECT_EQ(grid.GridWidth(), 140);
  EXPECT_EQ(grid.GridHeight(), 142);
}

TEST(PageGrid, DragAcrossFourCellsAndBack) {
  TPageSelection grid;
  grid.SetPageCounts(4, 1);  // cells 34 wide, 35 px apart
  grid.ResetDrag();
  grid.MouseDown();
  // Steps of 5 are much smaller than a cell, so none is skipped, and the several moves inside one
  // cell toggle it only once.
  for (int x = 1; x < 140; x += 5) grid.MouseMove(x, 10);
  EXPECT_EQ(grid.MarkedPages(), (std::vector<TPage>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // Cell 3 is still the last one toggled, so nothing changes until the drag enters cell 2.
  for (int x = 139; x > 0; x -= 5) grid.MouseMove(x, 10);
  // The turning cell was toggled once; the other three were toggled back.
  EXPECT_EQ(grid.MarkedPages(), (std::vector<TPage>{{3, 0}}));
  grid.MouseUp();
  EXPECT_FALSE(grid.Dragging);
  EXPECT_EQ(grid.LastCol, -1);
}

TEST(PageGrid, MovesWithoutButtonOrAtEdgeDoNothing) {
  TPageSelection grid;
  grid.SetPageCounts(2, 2);
  grid.MouseMove(10, 10);  // not dragging
  grid.MouseDown();
  grid.MouseMove(0, 10);    // X not above 0
  grid.MouseMove(10, 0);    // Y not above 0
  grid.MouseMove(500, 10);  // not over a cell
  EXPECT_TRUE(grid.MarkedPages().empty());
  // Two cells across are 69 wide and 70 apart, so 75 lies in the second column and the second row.
  grid.MouseMove(75, 75);
  grid.MouseMove(76, 76);  // same cell: once only
  EXPECT_EQ(grid.MarkedPages(), (std::vector<TPage>{{1, 1}}));
  EXPECT_EQ(grid.CellText(1, 1), "X");
  // Ending the drag forgets the last cell; otherwise the next drag could not toggle the same one
  // again.
  grid.MouseUp();
  grid.MouseDown();
  grid.MouseMove(75, 75);  // a new drag toggles again
  EXPECT_EQ(grid.CellText(1, 1), " ");
  EXPECT_FALSE(grid.Marked(1, 1));
}

TEST(PageGrid, MarksKeptWhenTheCountsStayAndDroppedOutsideANewGrid) {
  TPageSelection grid;
  grid.SetPageCounts(3, 2);
  grid.Toggle(2, 1);
  grid.Toggle(0, 0);
  grid.SetPageCounts(3, 2);
  // The marks come back in row order, not in the order they were toggled.
  EXPECT_EQ(grid.MarkedPages(), (std::vector<TPage>{{0, 0}, {2, 1}}));
  grid.SetPageCounts(2, 2);
  EXPECT_EQ(grid.MarkedPages(), (std::vector<TPage>{{0, 0}}));
  grid.SetPageCounts(0, -3);  // held at one cell
  EXPECT_EQ(grid.PagesAcross(), 1);
  EXPECT_EQ(grid.CellWidth(), 139);
}

// The column runs fastest, then the row.
TEST(PageGrid, AllPagesRowByRow) {
  EXPECT_EQ(AllPages(2, 2), (std::vector<TPage>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(PageList, AcrossDownPairsFromOne) {
  EXPECT_EQ(ParsePageList("1,1;2,1"), (std::vector<TPage>{{0, 0}, {1, 0}}));
  EXPECT_EQ(ParsePageList("3,2"), (std::vector<TPage>{{2, 1}}));
  // One malformed pair refuses the whole list; no partial result is returned. Blanks, a trailing
  // semicolon and numbers below one all count as malformed.
  for (const char* bad : {"", "1", "1,", ",1", "0,1", "1,-1", "1,1;", "1;1", "a,b", "1,1,1", " 1,1", "1,1 "})
    EXPECT_EQ(ParsePageList(bad), std::nullopt) << '"' << bad << '"';
}

}  // namespace
}  // namespace tavix
