/*
 * Hashes each control into square cells sized to its longer side, so an area lookup visits nearby
 * cells only. Insert records in the control's own slots where each cell holds it, and Remove
 * follows those slots back instead of searching. Both work out the level from the bounds passed
 * in, so a control must leave with the bounds it entered with. Near yields candidates by cell,
 * which the caller still has to test against the area.
 */
#include "platform/ControlGrid.h"

#include <algorithm>

#include "platform/GraphicControl.h"

namespace tavix {

namespace {

// Floor division, so that cells to the left of and above the origin are cells too.
std::int64_t CellOf(std::int64_t v, std::int64_t size) {
  // Plain division would put -1 in cell 0; with size 256 this gives -1 for -1 and -256, and -2 for
  // -257.
  return v >= 0 ? v / size : -((-v + size - 1) / size);
}

}  // namespace

int TControlGrid::LevelOf(const TRect& b) {
  const std::int64_t side = std::max<std::int64_t>(static_cast<std::int64_t>(b.Right) - b.Left,
                                                   static_cast<std::int64_t>(b.Bottom) - b.Top);
  // A side of 256 stays at level 0, 257 goes to level 1 with its cells of 512.
  int level = 0;
  while (level < kLevels - 1 && (static_cast<std::int64_t>(kCellSize) << level) < side) ++level;
  return level;
}

TControlGrid::TSpan TControlGrid::SpanOf(const TRect& a, int level) {
  const std::int64_t size = static_cast<std::int64_t>(kCellSize) << level;
  // Right and bottom are exclusive, hence the -1: a box from 0 to 256 meets cell 0 alone.
  return {CellOf(a.Left, size), CellOf(a.Top, size), CellOf(static_cast<std::int64_t>(a.Right) - 1, size),
          CellOf(static_cast<std::int64_t>(a.Bottom) - 1, size)};
}

void TControlGrid::Unlink(std::vector<TEntry>& list, std::uint32_t index) {
  const TEntry moved = list.back();
  list[index] = moved;
  list.pop_back();
  // When the entry taken out was itself the last, index now equals the size and no slot needs
  // updating.
  if (index < list.size()) moved.control->grid_slots_[moved.slot].second = index;
}

void TControlGrid::Insert(TGraphicControl* control, const TRect& b) {
  if (b.IsEmpty()) return;
  const int level = LevelOf(b);
  const TSpan span = SpanOf(b, level);
  auto& slots = control->grid_slots_;
  for (std::int64_t cy = span.top; cy <= span.bottom; ++cy)
    for (std::int64_t cx = span.left; cx <= span.right; ++cx) {
      const auto [it, added] = levels_[static_cast<std::size_t>(level)].try_emplace(Key(cx, cy));
      if (added) ++cell_count_;
      // The index is read before the push, so it is the place the new entry is about to take.
      slots.emplace_back(it->first, static_cast<std::uint32_t>(it->second.size()));
      it->second.push_back({control, static_cast<std::uint32_t>(slots.size() - 1)});
    }
}

// Each slot says where the control sits in its cell, and each entry which slot of its
// control points at it: leaving a cell costs the same however crowded it is (every new
// name label waits at the origin until its relation is routed).
void TControlGrid::Remove(TGraphicControl* control, const TRect& b) {
  if (b.IsEmpty()) return;
  TCells& cells = levels_[static_cast<std::size_t>(LevelOf(b))];
  for (const auto& [key, index] : control->grid_slots_) {
    auto it = cells.find(key);
    if (it == cells.end()) continue;
    Unlink(it->second, index);
    // Near and MostlyCovers weigh a span against the number of filled cells, so emptied ones must
    // not linger.
    if (it->second.empty()) {
      cells.erase(it);
      --cell_count_;
    }
  }
  control->grid_slots_.clear();
}

void TControlGrid::Move(TGraphicControl* control, const TRect& from, const TRect& to) {
  if (!from.IsEmpty() && !to.IsEmpty()) {
    const int level = LevelOf(from);
    if (level == LevelOf(to)) {
      const TSpan a = SpanOf(from, level);
      const TSpan b = SpanOf(to, level);
      // Same level and same cells: the recorded slots still hold, so small drags cost nothing
      // here.
      if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) return;
    }
  }
  Remove(control, from);
  Insert(control, to);
}

std::vector<TGraphicControl*> TControlGrid::Near(const TRect& area) const {
  std::vector<TGraphicControl*> out;
  if (area.IsEmpty()) return out;
  for (int level = 0; level < kLevels; ++level) {
    const TCells& cells = levels_[static_cast<std::size_t>(level)];
    if (cells.empty()) continue;
    const TSpan span = SpanOf(area, level);
    // A span wider than the filled cells is answered by walking them all, which can add controls
    // far from the area.
    if (span.Count() > static_cast<std::int64_t>(cells.size())) {
      for (const auto& cell : cells)
        for (const TEntry& e : cell.second) out.push_back(e.control);
      continue;
    }
    for (std::int64_t cy = span.top; cy <= span.bottom; ++cy)
      for (std::int64_t cx = span.left; cx <= span.right; ++cx) {
        auto it = cells.find(Key(cx, cy));
        if (it != cells.end())
          for (const TEntry& e : it->second) out.push_back(e.control);
      }
  }
  // A control met in several cells appears several times; sorting by pointer brings the repeats
  // together for unique.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool TControlGrid::MostlyCovers(const TRect& area) const {
  if (area.IsEmpty()) return false;
  return SpanOf(area, 0).Count() * 4 >= static_cast<std::int64_t>(cell_count_);
}

}  // namespace tavix
