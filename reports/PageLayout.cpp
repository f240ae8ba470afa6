/*
 * Works out how a drawing surface spreads over printer pages and which pages are picked. The scale
 * from TPageMetrics drives both the page counts and each page's source rectangle. TPageSelection
 * keeps one mark per page and toggles marks during a drag, which needs MouseDown before MouseMove;
 * ParsePageList and AllPages give the same zero-based pairs without a grid.
 */
#include "reports/PageLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

double TPageMetrics::Scale() const {
  return ScreenTextHeight > 0 ? static_cast<double>(PrinterTextHeight) / ScreenTextHeight : 1.0;
}

int PagesNeeded(int surfacePixels, double scale, int pagePixels) {
  // A page of no size could hold nothing; count one page rather than divide by zero.
  if (pagePixels <= 0) return 1;
  // The minus 1 keeps an exact fit on one page: at scale 2 with 2000-pixel pages, 1000 pixels give
  // 1999 / 2000 + 1 = 1, and 1001 give 2001 / 2000 + 1 = 2.
  return RoundHalfEven(surfacePixels * scale - 1) / pagePixels + 1;
}

int GetPagesAcross(const TDrawingSurface& surface, const TPageMetrics& metrics) {
  return PagesNeeded(surface.Width(), metrics.Scale(), metrics.PageWidth);
}

int GetPagesDown(const TDrawingSurface& surface, const TPageMetrics& metrics) {
  return PagesNeeded(surface.Height(), metrics.Scale(), metrics.PageHeight);
}

TRect PageSourceRect(int across, int down, const TPageMetrics& metrics) {
  const double k = metrics.Scale();
  // Starts round down and ends round up: with 1000-pixel pages at scale 3, page 0 ends at 334 and
  // page 1 starts at 333.
  const auto from = [k](int page, int size) { return static_cast<int>(std::floor(page * size / k)); };
  const auto to = [k](int page, int size) { return static_cast<int>(std::ceil((page + 1) * size / k)); };
  return {from(across, metrics.PageWidth), from(down, metrics.PageHeight), to(across, metrics.PageWidth),
          to(down, metrics.PageHeight)};
}

void TPageSelection::SetPageCounts(std::int16_t across, std::int16_t down) {
  // A grid needs at least one cell; counts below 1 cannot come from a surface that exists.
  across = std::max<std::int16_t>(across, 1);
  down = std::max<std::int16_t>(down, 1);
  std::vector<std::string> cells(static_cast<std::size_t>(across) * down);
  for (int r = 0; r < std::min(down, down_); ++r)
    for (int c = 0; c < std::min(across, across_); ++c)
      cells[static_cast<std::size_t>(r) * across + c] = cells_[static_cast<std::size_t>(r) * across_ + c];
  // The copy above needs the old across_ as its row stride, so the counts change only afterwards.
  cells_ = std::move(cells);
  across_ = across;
  down_ = down;
}

void TPageSelection::ResetDrag() {
  Dragging = false;
  LastCol = LastRow = -1;
}

TPage TPageSelection::CellAt(int x, int y) const {
  if (x < 0 || y < 0) return {-1, -1};
  // With 3 columns a cell is 140 / 3 - 1 = 45 wide and its step 46, so x = 100 is in column 2 and
  // x = 138 is outside.
  const int col = x / (CellWidth() + 1);
  const int row = y / (CellHeight() + 1);
  if (col >= across_ || row >= down_) return {-1, -1};
  return {col, row};
}

const std::string& TPageSelection::CellText(int col, int row) const {
  static const std::string none;
  if (col < 0 || row < 0 || col >= across_ || row >= down_) return none;
  return cells_[static_cast<std::size_t>(row) * across_ + col];
}

void TPageSelection::Toggle(int col, int row) {
  if (col < 0 || row < 0 || col >= across_ || row >= down_) return;
  std::string& text = cells_[static_cast<std::size_t>(row) * across_ + col];
  // A cell never toggled is empty and an unmarked one holds a blank, so test for "X", not for
  // emptiness.
  text.assign(1, text == "X" ? ' ' : 'X');
}

void TPageSelection::MouseMove(int x, int y) {
  if (!Dragging || x <= 0 || y <= 0) return;
  const auto [col, row] = CellAt(x, y);
  if (col < 0) return;
  // Without this, every move inside one cell would flip it again. Coming back after visiting
  // another cell does toggle it.
  if (col == LastCol && row == LastRow) return;
  LastCol = col;
  LastRow = row;
  Toggle(col, row);
}

std::vector<TPage> TPageSelection::MarkedPages() const {
  std::vector<TPage> pages;
  for (int r = 0; r < down_; ++r)
    for (int c = 0; c < across_; ++c)
      if (Marked(c, r)) pages.emplace_back(c, r);
  return pages;
}

namespace {
std::optional<int> PageNumber(std::string_view text) {
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}
}  // namespace

std::optional<std::vector<TPage>> ParsePageList(std::string_view text) {
  std::vector<TPage> pages;
  while (true) {
    const auto end = text.find(';');
    const std::string_view pair = text.substr(0, end);
    const auto comma = pair.find(',');
    // This also refuses an empty text and a trailing ";", since both leave a pair without a comma.
    if (comma == std::string_view::npos) return std::nullopt;
    const auto across = PageNumber(pair.substr(0, comma));
    const auto down = PageNumber(pair.substr(comma + 1));
    if (!across || !down) return std::nullopt;
    pages.emplace_back(*across - 1, *down - 1);
    if (end == std::string_view::npos) return pages;
    text.remove_prefix(end + 1);
  }
}

std::vector<TPage> AllPages(int across, int down) {
  std::vector<TPage> pages;
  for (int r = 0; r < down; ++r)
    for (int c = 0; c < across; ++c) pages.emplace_back(c, r);
  return pages;
}

}  // namespace tavix
