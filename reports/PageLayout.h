#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Geometry.h"

namespace tavix {

class TDrawingSurface;

// What page counting needs of the printer and the screen: the height of "A" in the
// surface canvas's font on each, and the printer's page size in printer pixels.
struct TPageMetrics {
  int PrinterTextHeight = 0;
  int ScreenTextHeight = 0;
  int PageWidth = 0;
  int PageHeight = 0;
  // Printer pixels per surface pixel.
  double Scale() const;
};

// Whole or partial pages that `surfacePixels` scaled by `scale` need on pages of
// `pagePixels`: round(size * scale - 1) div page + 1.
int PagesNeeded(int surfacePixels, double scale, int pagePixels);
int GetPagesAcross(const TDrawingSurface& surface, const TPageMetrics& metrics);
int GetPagesDown(const TDrawingSurface& surface, const TPageMetrics& metrics);

// The part of the surface, in surface pixels, that falls on page (across, down), both
// from 0. Neighbouring pages share their border pixel column or row, so nothing is lost
// between them.
TRect PageSourceRect(int across, int down, const TPageMetrics& metrics);

// A page named by its column and row, both from 0.
using TPage = std::pair<int, int>;

// The page grid of the print dialog: the marks, the cell geometry and the drag that
// toggles cells.
class TPageSelection {
 public:
  // Marks of cells that stay inside the new grid are kept.
  void SetPageCounts(std::int16_t across, std::int16_t down);
  std::int16_t PagesAcross() const { return across_; }
  std::int16_t PagesDown() const { return down_; }

  int CellWidth() const { return 140 / across_ - 1; }
  int CellHeight() const { return 140 / down_ - 1; }
  int GridWidth() const { return (CellWidth() + 1) * across_ + 2; }
  int GridHeight() const { return (CellHeight() + 1) * down_ + 2; }

  // The start of each showing: no drag, no last cell. Marks stay.
  void ResetDrag();
  void MouseDown() { Dragging = true; }
  // X, Y in grid client pixels (inside the border).
  void MouseMove(int x, int y);
  void MouseUp() { ResetDrag(); }

  // The cell under a grid client point, or (-1, -1).
  TPage CellAt(int x, int y) const;
  const std::string& CellText(int col, int row) const;
  bool Marked(int col, int row) const { return CellText(col, row) == "X"; }
  void Toggle(int col, int row);
  // Marked pages, row by row from the top, each row left to right.
  std::vector<TPage> MarkedPages() const;

  bool Dragging = false;
  std::int32_t LastCol = -1;
  std::int32_t LastRow = -1;

 private:
  std::int16_t across_ = 1;
  std::int16_t down_ = 1;
  std::vector<std::string> cells_ = std::vector<std::string>(1);  // row-major
};

// A page list as the command line writes it: across,down pairs from 1 joined by ";"
// ("1,1;2,1"). Gives pages from 0, in the order written, or nothing when the text is not
// such a list.
std::optional<std::vector<TPage>> ParsePageList(std::string_view text);

// Every page of a grid, in the order MarkedPages uses.
std::vector<TPage> AllPages(int across, int down);

}  // namespace tavix
