#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"

namespace tavix {

// Rectangles on a uniform grid, for "what meets this area" questions over a whole diagram
// at a cost that follows the area asked about, not the number of rectangles. Items are
// numbered in the order they were added.
class TBoxIndex {
 public:
  explicit TBoxIndex(int cellSize = 128) : cell_(cellSize) {}

  int Add(const TRect& rect);
  const TRect& Rect(int item) const { return rects_[static_cast<std::size_t>(item)]; }
  std::size_t Count() const { return rects_.size(); }

  // Items whose rectangle meets `area` (empty rectangles never meet anything), ascending.
  std::vector<int> Query(const TRect& area) const;
  // Calls f(item) once for each item that meets `area`, in no particular order; f returns
  // false to stop.
  template <typename F>
  void ForEachMeeting(const TRect& area, F&& f) const {
    Visit(area, f);
  }
  // How many items meet `area`, leaving out `skipA` and `skipB`; stops at `limit`.
  int CountMeeting(const TRect& area, int skipA = -1, int skipB = -1, int limit = 1 << 30) const;
  bool AnyMeeting(const TRect& area, int skipA = -1, int skipB = -1) const {
    return CountMeeting(area, skipA, skipB, 1) > 0;
  }

 private:
  static std::int64_t Key(int cx, int cy) {
    return (static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy);
  }
  template <typename F>
  void Visit(const TRect& area, F&& f) const;
  static int CellOf(int v, int cell) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); }

  int cell_;
  std::vector<TRect> rects_;
  std::unordered_map<std::int64_t, std::vector<int>> cells_;
  // Per item, the number of the visit that saw it last, so an item in several cells
  // counts once.
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t visit_ = 0;
};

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

}  // namespace tavix
