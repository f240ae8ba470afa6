/*
 * Files each rectangle's number under every grid cell it covers, and answers both queries through
 * Visit, whose callback returns false to stop early.
 */
#include "arrange/BoxIndex.h"

#include <algorithm>

namespace tavix {

int TBoxIndex::Add(const TRect& rect) {
  const int item = static_cast<int>(rects_.size());
  rects_.push_back(rect);
  seen_.push_back(0);
  // An empty rectangle still takes a number, so rects_ and seen_ stay in step.
  if (rect.IsEmpty()) return item;
  // Right and Bottom are exclusive: with 128-pixel cells, 0 to 128 covers cell 0 only.
  for (int cy = CellOf(rect.Top, cell_); cy <= CellOf(rect.Bottom - 1, cell_); ++cy)
    for (int cx = CellOf(rect.Left, cell_); cx <= CellOf(rect.Right - 1, cell_); ++cx)
      cells_[Key(cx, cy)].push_back(item);
  return item;
}

std::vector<int> TBoxIndex::Query(const TRect& area) const {
  std::vector<int> found;
  Visit(area, [&](int item) {
    found.push_back(item);
    return true;
  });
  std::sort(found.begin(), found.end());
  return found;
}

int TBoxIndex::CountMeeting(const TRect& area, int skipA, int skipB, int limit) const {
  int n = 0;
  Visit(area, [&](int item) {
    if (item != skipA && item != skipB) ++n;
    return n < limit;
  });
  return n;
}

}  // namespace tavix
