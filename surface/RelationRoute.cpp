// Relation lines: the three-piece orthogonal route between two boxes, the strips that
// show it, their end marks and the name label.
#include <algorithm>
#include <cstdlib>

#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

TPoint ToPoint(TSmallPoint p) { return {p.X, p.Y}; }

TRect ScreenRect(const TControlHost& host, const TGraphicControl& c) {
  const TPoint tl = host.ClientToScreen({c.Left(), c.Top()});
  return {tl.X, tl.Y, tl.X + c.Width(), tl.Y + c.Height()};
}

void Shift(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// Pulls a coordinate 2 pixels inside [low, high], the low bound tested first.
int ClampInside(int v, int low, int high) {
  if (v < low + 2) return low + 2;
  if (v > high - 2) return high - 2;
  return v;
}

}  // namespace

TDrawingSurface::TRoute TDrawingSurface::ComputeRoute(const TRelation& r, int dx, int dy) const {
  const TPoint s1 = ClientToScreen(ToPoint(r.RoutePoint1));
  const TPoint s2 = ClientToScreen(ToPoint(r.RoutePoint2));
  const TPoint s3 = ClientToScreen(ToPoint(r.RoutePoint3));
  TPoint a1 = s1;
  TPoint m = s2;
  TPoint a3 = s3;
  TRect p = ScreenRect(*this, *r.Parent);
  TRect c = ScreenRect(*this, *r.Child);
  if (r.Parent->Dragging) {
    Shift(p, dx, dy);
    a1 = {a1.X + dx, a1.Y + dy};
  }
  if (r.Child->Dragging) {
    Shift(c, dx, dy);
    a3 = {a3.X + dx, a3.Y + dy};
  }
  if (r.Parent->Dragging && r.Child->Dragging) m = {m.X + dx, m.Y + dy};
  const auto& seg = r.Segments();
  // A dragged strip moves its own route point from where it is stored.
  if (seg[0]->Dragging) a1 = {s1.X + dx, s1.Y + dy};
  if (seg[1]->Dragging) m = {s2.X + dx, s2.Y + dy};
  if (seg[2]->Dragging) a3 = {s3.X + dx, s3.Y + dy};
  a3.X = ClampInside(a3.X, c.Left, c.Right);
  a3.Y = ClampInside(a3.Y, c.Top, c.Bottom);
  a1.X = ClampInside(a1.X, p.Left, p.Right);
  a1.Y = ClampInside(a1.Y, p.Top, p.Bottom);

  TRoute route;
  if (p.Bottom < c.Top) {
    if (m.Y < p.Bottom + 2 || m.Y > c.Top - 2) m.Y = (p.Bottom + c.Top) / 2;
    route = {1, {a1.X, p.Bottom}, {a1.X, m.Y}, {a3.X, m.Y}, {a3.X, c.Top}};
  } else if (c.Bottom < p.Top) {
    if (m.Y < c.Bottom + 2 || m.Y > p.Top - 2) m.Y = (c.Bottom + p.Top) / 2;
    route = {2, {a3.X, c.Bottom}, {a3.X, m.Y}, {a1.X, m.Y}, {a1.X, p.Top}};
  } else if (p.Right < c.Left) {
    if (m.X < p.Right + 2 || m.X > c.Left - 2) m.X = (p.Right + c.Left) / 2;
    route = {3, {p.Right, a1.Y}, {m.X, a1.Y}, {m.X, a3.Y}, {c.Left, a3.Y}};
  } else if (c.Right < p.Left) {
    if (m.X < c.Right + 2 || m.X > p.Left - 2) m.X = (c.Right + p.Left) / 2;
    route = {4, {c.Right, a3.Y}, {m.X, a3.Y}, {m.X, a1.Y}, {p.Left, a1.Y}};
  } else {
    const TPoint e{p.Right, a1.Y};
    route = {5, e, e, e, e};
  }
  return route;
}

void TDrawingSurface::RouteRelation(TRelation& r, int dx, int dy) {
  TRoute route = ComputeRoute(r, dx, dy);
  const int k = route.Kind;
  const TPoint pa = ScreenToClient(route.PA);
  const TPoint pb = ScreenToClient(route.PB);
  const TPoint pc = ScreenToClient(route.PC);
  const TPoint pd = ScreenToClient(route.PD);
  TRelationSegment& ps = r.ParentSegment();
  TRelationSegment& ms = r.MiddleSegment();
  TRelationSegment& cs = r.ChildSegment();

  const bool childAtEnd = (k == 1 || k == 3);
  switch (r.Cardinality) {
    case 1:
      cs.EndMark = childAtEnd ? 2 : 1;
      break;
    case 2:
      cs.EndMark = childAtEnd ? 4 : 3;
      break;
    case 3:
      cs.EndMark = childAtEnd ? 6 : 5;
      break;
    default:
      break;  // 0 keeps what it had
  }
  const bool vertical = (k == 1 || k == 2);
  ps.Vertical = cs.Vertical = vertical;
  ms.Vertical = !vertical;

  switch (k) {
    case 1:
      ps.SetBounds(pa.X - 4, pa.Y, 9, pb.Y - pa.Y);
      cs.SetBounds(pc.X - 4, pc.Y, 9, pd.Y - pc.Y);
      break;
    case 2:
      cs.SetBounds(pa.X - 4, pa.Y, 9, pb.Y - pa.Y);
      ps.SetBounds(pc.X - 4, pc.Y, 9, pd.Y - pc.Y);
      break;
    case 3:
      ps.SetBounds(pa.X, pa.Y - 4, pb.X - pa.X, 9);
      cs.SetBounds(pc.X, pc.Y - 4, pd.X - pc.X, 9);
      break;
    case 4:
      cs.SetBounds(pa.X, pa.Y - 4, pb.X - pa.X, 9);
      ps.SetBounds(pc.X, pc.Y - 4, pd.X - pc.X, 9);
      break;
    default:
      for (const auto& s : r.Segments()) s->SetWidth(0);
      break;
  }
  if (vertical) {
    const int l1 = ps.Left();
    const int l2 = cs.Left();
    ms.SetBounds(std::min(l1, l2) + 4, pb.Y - 4, std::abs(l1 - l2), 9);
  } else if (k != 5) {
    const int t1 = ps.Top();
    const int t2 = cs.Top();
    ms.SetBounds(pb.X - 4, std::min(t1, t2) + 4, 9, std::abs(t1 - t2));
  }

  auto set = [](std::int16_t& field, int v) { field = ClampInt16(v); };
  switch (k) {
    case 1:
      set(r.RoutePoint1.X, pa.X);
      set(r.RoutePoint2.Y, pb.Y);
      set(r.RoutePoint3.X, pc.X);
      break;
    case 2:
      set(r.RoutePoint1.X, pc.X);
      set(r.RoutePoint2.Y, pb.Y);
      set(r.RoutePoint3.X, pa.X);
      break;
    case 3:
      set(r.RoutePoint1.Y, pa.Y);
      set(r.RoutePoint2.X, pb.X);
      set(r.RoutePoint3.Y, pc.Y);
      break;
    case 4:
      set(r.RoutePoint1.Y, pc.Y);
      set(r.RoutePoint2.X, pb.X);
      set(r.RoutePoint3.Y, pa.Y);
      break;
    default:
      break;
  }

  TTextLabel& label = r.NameLabel();
  const int lw = label.Width();
  const int lh = label.Height();
  if (vertical)
    label.SetBounds((pb.X + pc.X) / 2 - lw / 2, pb.Y - lh, lw, lh);
  else
    label.SetBounds(pb.X - lw / 2, (pb.Y + pc.Y) / 2 - lh / 2, lw, lh);
}

void TDrawingSurface::ScaleRoute(TRelation& r, int n, int d) {
  auto scale = [n, d](std::int16_t& v) { v = WrapInt16(static_cast<std::int32_t>(v) * n / d); };
  scale(r.RoutePoint1.X);
  scale(r.RoutePoint1.Y);
  scale(r.RoutePoint2.X);
  scale(r.RoutePoint2.Y);
  scale(r.RoutePoint3.X);
  scale(r.RoutePoint3.Y);
  r.NameLabel().SetFont(ZoomedFont());
  RouteRelation(r, 0, 0);
}

void TDrawingSurface::PaintSegment(TRelationSegment& segment, TCanvas& canvas) {
  if (segment.Relation().Detached) return;
  DrawSegment(segment, canvas, 0, 0, 1.0);
}

void TDrawingSurface::DrawSegment(TRelationSegment& s, TCanvas& canvas, int x0, int y0, double scale) {
  canvas.SetPenMode(TPenMode::Copy);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(s.Relation().PenColor());
  canvas.SetBrushClear(false);
  canvas.SetBrushColor(clWhite);
  const int x = RoundHalfEven(scale * x0);
  const int y = RoundHalfEven(scale * y0);
  const int h = RoundHalfEven(scale * s.Height());
  const int w = RoundHalfEven(scale * s.Width());
  const int r = RoundHalfEven(scale * 4);
  const int mark = s.EndMark;
  const bool circleStart = mark == 1 || mark == 5;
  const bool circleEnd = mark == 2 || mark == 6;
  const bool forkStart = mark == 3 || mark == 5;
  const bool forkEnd = mark == 4 || mark == 6;
  if (s.Vertical) {
    canvas.Line(x + r, y, x + r, y + h);
    if (circleStart) canvas.Ellipse(x + 1, y + r - 1, x + 2 * r, y + 3 * r - 2);
    if (circleEnd) canvas.Ellipse(x + 1, y + h - 3 * r + 2, x + 2 * r, y + h - r + 1);
    if (forkStart) canvas.Polyline({{x, y - 1}, {x + r, y + r - 1}, {x + 2 * r, y - 1}});
    if (forkEnd) canvas.Polyline({{x, y + h}, {x + r, y + h - r}, {x + 2 * r, y + h}});
  } else {
    canvas.Line(x, y + r, x + w, y + r);
    if (circleStart) canvas.Ellipse(x + r - 1, y + 1, x + 3 * r - 2, y + 2 * r);
    if (circleEnd) canvas.Ellipse(x + w - 3 * r + 2, y + 1, x + w - r + 1, y + 2 * r);
    if (forkStart) canvas.Polyline({{x - 1, y}, {x + r - 1, y + r}, {x - 1, y + 2 * r}});
    if (forkEnd) canvas.Polyline({{x + w, y}, {x + w - r, y + r}, {x + w, y + 2 * r}});
  }
}

}  // namespace tavix
