#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"

namespace tavix {

class TGraphicControl;

// Buckets of controls by the square cells of the host their bounds meet, so that finding
// the controls in a window-sized area, or the one under the mouse, does not walk every
// control of a large diagram. Controls with empty bounds are in no cell.
class TControlGrid {
 public:
  static constexpr int kCellSize = 256;

  void Insert(TGraphicControl* control, const TRect& bounds);
  void Remove(TGraphicControl* control, const TRect& bounds);
  void Move(TGraphicControl* control, const TRect& from, const TRect& to);

  // Every control whose cells meet the area, each once, in no particular order.
  std::vector<TGraphicControl*> Near(const TRect& area) const;
  // Whether the area covers so much of what is filled that walking every control is cheaper.
  bool MostlyCovers(const TRect& area) const;

 private:
  static std::int64_t Key(int cx, int cy) {
    return (static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy);
  }
  static int CellOf(int v);

  // Whether the bounds span so many cells that the control is kept apart instead.
  static bool Oversized(const TRect& bounds);

  std::unordered_map<std::int64_t, std::vector<TGraphicControl*>> cells_;
  std::vector<TGraphicControl*> oversized_;
};

}  // namespace tavix
