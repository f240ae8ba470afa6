#pragma once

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
  // How many items meet `area`, leaving out `skipA` and `skipB`; stops at `limit`.
  int CountMeeting(const TRect& area, int skipA = -1, int skipB = -1, int limit = 1 << 30) const;
  bool AnyMeeting(const TRect& area, int skipA = -1, int skipB = -1) const {
    return CountMeeting(area, skipA, skipB, 1) > 0;
  }

 private:
  static std::int64_t Key(int cx, int cy) {
    return (static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy);
  }
  // Calls f(item) once for each item that meets `area`; f returns false to stop.
  template <typename F>
  void Visit(const TRect& area, F&& f) const;

  int cell_;
  std::vector<TRect> rects_;
  std::unordered_map<std::int64_t, std::vector<int>> cells_;
  // Per item, the number of the visit that saw it last, so an item in several cells
  // counts once.
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t visit_ = 0;
};

}  // namespace tavix
