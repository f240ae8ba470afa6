#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"

namespace tavix {

class TGraphicControl;

// Buckets of controls by the square cells of the host their bounds meet, so that finding
// the controls in a window-sized area, or the one under the mouse, does not walk every
// control of a large diagram. Controls with empty bounds are in no cell.
//
// Cells come in levels, each twice as wide as the one below; a control is kept at the
// lowest level whose cells are at least as wide as its longer side, so it meets at most
// four cells. Entering and leaving then cost the same for a line across the whole diagram
// as for a box, and a diagram's cells grow with its controls, not with their lengths.
class TControlGrid {
 public:
  static constexpr int kCellSize = 256;
  // 256 << 23 passes any int width.
  static constexpr int kLevels = 24;

  void Insert(TGraphicControl* control, const TRect& bounds);
  void Remove(TGraphicControl* control, const TRect& bounds);
  void Move(TGraphicControl* control, const TRect& from, const TRect& to);

  // Every control whose cells meet the area, each once, in no particular order.
  std::vector<TGraphicControl*> Near(const TRect& area) const;
  // Whether the area covers so much of what is filled that walking every control is cheaper.
  bool MostlyCovers(const TRect& area) const;

 private:
  // Each entry names its control and the control's slot that points back at it, so the
  // entry that moves into a freed place updates that slot directly.
  struct TEntry {
    TGraphicControl* control;
    std::uint32_t slot;
  };
  using TCells = std::unordered_map<std::int64_t, std::vector<TEntry>>;
  // The cells of one level that an area meets, inclusive.
  struct TSpan {
    std::int64_t left, top, right, bottom;
    std::int64_t Count() const { return (right - left + 1) * (bottom - top + 1); }
  };

  static std::int64_t Key(std::int64_t cx, std::int64_t cy) {
    return (cx << 32) ^ static_cast<std::uint32_t>(cy);
  }
  static int LevelOf(const TRect& bounds);
  static TSpan SpanOf(const TRect& area, int level);
  // Takes the entry at `index` out of `list` by moving the last one into its place.
  static void Unlink(std::vector<TEntry>& list, std::uint32_t index);

  std::array<TCells, kLevels> levels_;
  std::size_t cell_count_ = 0;
};

}  // namespace tavix
