#include "arrange/BoxIndex.h"

#include <algorithm>

namespace tavix {

namespace {

// Floor division, so cells left of or above 0 are numbered correctly.
int CellOf(int v, int cell) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); }

}  // namespace

int TBoxIndex::Add(const TRect& rect) {
  const int item = static_cast<int>(rects_.size());
  rects_.push_back(rect);
  seen_.push_back(0);
  if (rect.IsEmpty()) return item;
  for (int cy = CellOf(rect.Top, cell_); cy <= CellOf(rect.Bottom - 1, cell_); ++cy)
    for (int cx = CellOf(rect.Left, cell_); cx <= CellOf(rect.Right - 1, cell_); ++cx)
      cells_[Key(cx, cy)].push_back(item);
  return item;
}

template <typename F>
void TBoxIndex::Visit(const TRect& area, F&& f) const {
  if (area.IsEmpty()) return;
  if (++visit_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    visit_ = 1;
  }
  for (int cy = CellOf(area.Top, cell_); cy <= CellOf(area.Bottom - 1, cell_); ++cy) {
    for (int cx = CellOf(area.Left, cell_); cx <= CellOf(area.Right - 1, cell_); ++cx) {
      const auto it = cells_.find(Key(cx, cy));
      if (it == cells_.end()) continue;
      for (const int item : it->second) {
        auto& seen = seen_[static_cast<std::size_t>(item)];
        if (seen == visit_) continue;
        seen = visit_;
        if (rects_[static_cast<std::size_t>(item)].Intersects(area) && !f(item)) return;
      }
    }
  }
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
