// Zoom, the diagram font, and the surface's own painting (name box and drag figures).
#include <algorithm>

#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

// Scales the diagram in whole font sizes and draws what the surface itself shows around its
// controls. ZoomBy picks a new size for the zoomed font, derives Zoom from it and resizes the
// surface, boxes and routes by the same ratio; ShowAtFullSize goes through it too. Painting draws
// the name box, then outlines of what is being dragged. DragFigures builds those outlines for both
// painting and invalidation, so the two agree as long as they are given the same offset.
int TDrawingSurface::ZoomedFontSize() const { return RoundHalfEven(Font().Size * Zoom); }

TFont TDrawingSurface::ZoomedFont() const {
  TFont f = Font();
  f.Size = ZoomedFontSize();
  return f;
}

void TDrawingSurface::ZoomBy(int multiplier, int divisor) {
  const int s = Font().Size;
  int target = RoundHalfEven(s * Zoom * multiplier / divisor);
  // At a target of 0, Zoom would become 0, and the check on current below would then block every
  // later zoom.
  if (target < 3) target = 3;
  const int current = RoundHalfEven(s * Zoom);
  if (current > 0 && s > 0) {
    const long long newW = static_cast<long long>(Width()) * target / current;
    const long long newH = static_cast<long long>(Height()) * target / current;
    // A side that would reach 32767 leaves Zoom, size and positions as they were; the fonts and
    // layout below are still redone.
    if (newW < 32767 && newH < 32767) {
      // Taken from the rounded target, so the next call finds this size as its current. Font 8 at
      // zoom 1 by 5/4 gives target 10 and Zoom 1.25, and a width of 1000 becomes 1250.
      Zoom = static_cast<double>(target) / s;
      SetSize(static_cast<int>(newW), static_cast<int>(newH));
      for (TGraphicControl* c : Controls()) {
        const int l = MulDiv(c->Left(), target, current);
        const int t = MulDiv(c->Top(), target, current);
        // The far edges are scaled rather than the width and height, so controls that share an
        // edge still share it after rounding.
        const int r = MulDiv(c->Left() + c->Width(), target, current);
        const int b = MulDiv(c->Top() + c->Height(), target, current);
        c->SetBounds(l, t, r - l, b - t);
      }
      for (const auto& entry : Relations) ScaleRoute(*entry.Object, target, current);
    }
  }
  for (const auto& entry : Labels) entry.Object->SetFont(ZoomedFont());
  // Scaled boxes are near their size at the new zoom; laying them out makes it exact.
  LayOutAll();
}

void TDrawingSurface::ShowAtFullSize() {
  const int s = Font().Size;
  const int z = RoundHalfEven(s * Zoom);
  // Font 9 at zoom 1.25 shows as 11; 11.25 * 9 / 11 rounds to 9, which makes Zoom exactly 1.
  if (z != s && z > 0) ZoomBy(s, z);
}

// After the read's batch has ended (every box the read added or changed measured, then
// each of their lines routed once). Every relation is left deselected, its lines behind
// the boxes in the order of the relations; the one repaint at the end shows it all.
void TDrawingSurface::ShowReadDiagram() {
  for (const auto& entry : Relations) {
    TRelation& r = *entry.Object;
    if (r.Selected())
      r.SetSelected(false);
    else
      for (const auto& segment : r.Segments()) segment->SendToBack();
  }
  InvalidateAll();
}

void TDrawingSurface::DiagramFontChanged() {
  // The boxes follow the font now, or at the end of the batch under way.
  const bool batching = Notices.Batching();
  for (const auto& entry : Entities) {
    if (batching)
      pending_entities_.push_back(entry.Object);
    else
      LayoutEntity(*entry.Object);
    entry.Object->Invalidate();
  }
  for (const auto& entry : Labels) entry.Object->SetFont(ZoomedFont());
  for (const auto& entry : Relations) entry.Object->NameLabel().SetFont(ZoomedFont());
}

TRect TDrawingSurface::NameBoxRect(TCanvas& canvas) const {
  // Restored below because callers may pass the surface's shared measuring canvas.
  const TFont saved = canvas.Font();
  canvas.SetFont(CanvasFont);
  const int bw = canvas.TextWidth(DiagramName) + 20;
  const int bh = canvas.TextHeight(DiagramName) + 10;
  canvas.SetFont(saved);
  int x = 10;
  int y = 10;
  // 1 is bottom left, 2 top right, 3 bottom right; any other value stays top left. A 100 x 26 box
  // at 3 on a 500 x 300 surface starts at 390, 264.
  if (DisplayLocation == 1 || DisplayLocation == 3) y = Height() - 10 - bh;
  if (DisplayLocation == 2 || DisplayLocation == 3) x = Width() - 10 - bw;
  return {x, y, x + bw, y + bh};
}

void TDrawingSurface::Paint(TCanvas& canvas) {
  PaintNameBox(canvas);
  PaintDragFigures(canvas);
}

void TDrawingSurface::PaintNameBox(TCanvas& canvas) {
  const TRect box = NameBoxRect(canvas);
  canvas.SetFont(CanvasFont);
  // Half of the 20 and 10 that NameBoxRect adds, which centres the text.
  canvas.TextOut(box.Left + 10, box.Top + 5, DiagramName);
  canvas.SetPenColor(clBlack);
  canvas.SetPenMode(RasterOpsAvailable ? TPenMode::NotXor : TPenMode::Copy);
  canvas.SetPenWidth(4);
  canvas.Polyline({{box.Left, box.Top},
                   {box.Right, box.Top},
                   {box.Right, box.Bottom},
                   {box.Left, box.Bottom},
                   {box.Left, box.Top}});
  canvas.SetPenWidth(1);
  canvas.SetPenMode(TPenMode::Copy);
}

void TDrawingSurface::PaintDragFigures(TCanvas& canvas) {
  const int ox = DragCurrent.X - DragStart.X;
  const int oy = DragCurrent.Y - DragStart.Y;
  const auto figures = DragFigures(ox, oy);
  if (figures.empty()) return;
  canvas.SetPenColor(clBlack);
  canvas.SetPenMode(RasterOpsAvailable ? TPenMode::NotXor : TPenMode::Copy);
  canvas.SetPenWidth(1);
  for (const auto& figure : figures) canvas.Polyline(figure);
  canvas.SetPenMode(TPenMode::Copy);
}

std::vector<std::vector<TPoint>> TDrawingSurface::DragFigures(int ox, int oy) const {
  std::vector<std::vector<TPoint>> figures;
  for (const auto& entry : Entities) {
    const TEntity& e = *entry.Object;
    if (!e.Dragging) continue;
    const int l = e.Left() + ox;
    const int t = e.Top() + oy;
    // The last pixel inside the box: left 10 and width 50 give 59.
    const int r = e.Left() + e.Width() - 1 + ox;
    const int b = e.Top() + e.Height() - 1 + oy;
    figures.push_back({{l, t}, {l, b}, {r, b}, {r, t}, {l, t}});
  }
  for (const auto& entry : Relations) {
    const TRelation& rel = *entry.Object;
    if (!rel.Detached) continue;
    const TRoute route = ComputeRoute(rel, ox, oy);
    // The route comes in screen coordinates, while the canvas draws in client ones.
    figures.push_back({ScreenToClient(route.PA), ScreenToClient(route.PB), ScreenToClient(route.PC),
                       ScreenToClient(route.PD)});
  }
  return figures;
}

void TDrawingSurface::InvalidateDragFigures(int ox, int oy) {
  for (const auto& figure : DragFigures(ox, oy)) {
    TRect r{figure.front().X, figure.front().Y, figure.front().X, figure.front().Y};
    for (const TPoint& p : figure) {
      r.Left = std::min(r.Left, p.X);
      r.Top = std::min(r.Top, p.Y);
      r.Right = std::max(r.Right, p.X);
      r.Bottom = std::max(r.Bottom, p.Y);
    }
    // Right and bottom are exclusive, hence 3 against 2: a vertical line at x 59 invalidates
    // pixels 57 to 61.
    InvalidateRect({r.Left - 2, r.Top - 2, r.Right + 3, r.Bottom + 3});
  }
}

}  // namespace tavix
