#include "platform/ControlGrid.h"

#include <algorithm>

#include "platform/GraphicControl.h"

namespace tavix {

// Floor division, so that cells to the left of and above the origin are cells too.
int TControlGrid::CellOf(int v) { return v >= 0 ? v / kCellSize : -((-v + kCellSize - 1) / kCellSize); }

bool TControlGrid::Oversized(const TRect& b) {
  const long long w = static_cast<long long>(CellOf(b.Right - 1)) - CellOf(b.Left) + 1;
  const long long h = static_cast<long long>(CellOf(b.Bottom - 1)) - CellOf(b.Top) + 1;
  return w * h > 4096;
}

void TControlGrid::Insert(TGraphicControl* control, const TRect& b) {
  if (b.IsEmpty()) return;
  if (Oversized(b)) {
    oversized_.push_back(control);
    return;
  }
  for (int cy = CellOf(b.Top); cy <= CellOf(b.Bottom - 1); ++cy)
    for (int cx = CellOf(b.Left); cx <= CellOf(b.Right - 1); ++cx) {
      auto& cell = cells_[Key(cx, cy)];
      control->grid_slots_.emplace_back(Key(cx, cy), static_cast<std::uint32_t>(cell.size()));
      cell.push_back(control);
    }
}

void TControlGrid::Remove(TGraphicControl* control, const TRect& b) {
  if (b.IsEmpty()) return;
  if (Oversized(b)) {
    std::erase(oversized_, control);
    return;
  }
  // Each slot says where the control sits in its cell, so leaving a crowded cell (every
  // new name label waits at the origin until its relation is routed) is as cheap as
  // leaving a quiet one. The last entry of the cell moves into the freed place.
  for (const auto& [key, index] : control->grid_slots_) {
    auto it = cells_.find(key);
    if (it == cells_.end()) continue;
    auto& cell = it->second;
    TGraphicControl* moved = cell.back();
    cell[index] = moved;
    cell.pop_back();
    if (moved != control)
      for (auto& slot : moved->grid_slots_)
        if (slot.first == key) slot.second = index;
    if (cell.empty()) cells_.erase(it);
  }
  control->grid_slots_.clear();
}

void TControlGrid::Move(TGraphicControl* control, const TRect& from, const TRect& to) {
  const bool sameCells = !from.IsEmpty() && !to.IsEmpty() && CellOf(from.Left) == CellOf(to.Left) &&
                         CellOf(from.Top) == CellOf(to.Top) &&
                         CellOf(from.Right - 1) == CellOf(to.Right - 1) &&
                         CellOf(from.Bottom - 1) == CellOf(to.Bottom - 1);
  if (sameCells) return;
  Remove(control, from);
  Insert(control, to);
}

std::vector<TGraphicControl*> TControlGrid::Near(const TRect& area) const {
  std::vector<TGraphicControl*> out(oversized_);
  if (area.IsEmpty()) return out;
  if (Oversized(area)) {
    for (const auto& cell : cells_) out.insert(out.end(), cell.second.begin(), cell.second.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  for (int cy = CellOf(area.Top); cy <= CellOf(area.Bottom - 1); ++cy)
    for (int cx = CellOf(area.Left); cx <= CellOf(area.Right - 1); ++cx) {
      auto it = cells_.find(Key(cx, cy));
      if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool TControlGrid::MostlyCovers(const TRect& area) const {
  if (area.IsEmpty()) return false;
  if (Oversized(area)) return true;
  const long long w = static_cast<long long>(CellOf(area.Right - 1)) - CellOf(area.Left) + 1;
  const long long h = static_cast<long long>(CellOf(area.Bottom - 1)) - CellOf(area.Top) + 1;
  return w * h * 4 >= static_cast<long long>(cells_.size());
}

}  // namespace tavix
