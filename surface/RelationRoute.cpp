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
  // For a box from 10 to 50, 5 becomes 12 and 60 becomes 48. In a box narrower than 4 pixels the
  // two limits cross, and the order of the tests settles the result.
  if (v < low + 2) return low + 2;
  if (v > high - 2) return high - 2;
  return v;
}

}  // namespace

// Works out the route from the stored points, the boxes' places and the Dragging flags, and
// changes none of them. The offset counts only for what is flagged as dragged; the rest stays
// where it is stored.
TDrawingSurface::TRoute TDrawingSurface::ComputeRoute(const TRelation& r, int dx, int dy) const {
  const TPoint s1 = ClientToScreen(ToPoint(r.RoutePoint1));
  const TPoint s2 = ClientToScreen(ToPoint(r.RoutePoint2));
  const TPoint s3 = ClientToScreen(ToPoint(r.RoutePoint3));
  TPoint a1 = s1;
  TPoint m = s2;
  TPoint a3 = s3;
  TRect p = ScreenRect(*this, *r.Parent);
  TRect c = ScreenRect(*this, *r.Child);
  // A dragged box takes its own anchor along, so the line keeps leaving it at the same spot.
  if (r.Parent->Dragging) {
    Shift(p, dx, dy);
    a1 = {a1.X + dx, a1.Y + dy};
  }
  if (r.Child->Dragging) {
    Shift(c, dx, dy);
    a3 = {a3.X + dx, a3.Y + dy};
  }
  // The middle piece follows only when both boxes move, which shifts the whole line unchanged.
  // With one box moving it stays put, and the outer pieces stretch or shrink.
  if (r.Parent->Dragging && r.Child->Dragging) m = {m.X + dx, m.Y + dy};
  const auto& seg = r.Segments();
  // A dragged strip moves its own route point from where it is stored.
  if (seg[0]->Dragging) a1 = {s1.X + dx, s1.Y + dy};
  // Strips 0, 1 and 2 go with the parent's anchor, the middle point and the child's anchor.
  // Counting from s1, s2 and s3 keeps the offset from being added twice when a box is dragged too.
  if (seg[1]->Dragging) m = {s2.X + dx, s2.Y + dy};
  if (seg[2]->Dragging) a3 = {s3.X + dx, s3.Y + dy};
  return RouteBetween(a1, m, a3, p, c);
}

// The route from the parent's box `p` to the child's box `c` (screen coordinates) through
// the anchor points a1 and a3 and the middle point m.
TDrawingSurface::TRoute TDrawingSurface::RouteBetween(TPoint a1, TPoint m, TPoint a3, const TRect& p,
                                                      const TRect& c) {
  // Anchors are pulled onto their boxes first, since a box may have moved or shrunk since its
  // point was stored.
  a3.X = ClampInside(a3.X, c.Left, c.Right);
  a3.Y = ClampInside(a3.Y, c.Top, c.Bottom);
  a1.X = ClampInside(a1.X, p.Left, p.Right);
  a1.Y = ClampInside(a1.Y, p.Top, p.Bottom);

  TRoute route;
  // The vertical gap is tested first, so boxes that lie diagonally get a line that leaves through
  // top and bottom. The comparison is strict: boxes whose edges just touch are not apart in that
  // direction.
  if (p.Bottom < c.Top) {
    // A middle piece outside the gap, or within 2 pixels of a box, goes halfway: between 100 and
    // 180, a stored 90 becomes 140 while 150 stays. In a gap under 4 pixels no position passes, so
    // it is centred there.
    if (m.Y < p.Bottom + 2 || m.Y > c.Top - 2) m.Y = (p.Bottom + c.Top) / 2;
    route = {TRouteKind::ParentAbove, {a1.X, p.Bottom}, {a1.X, m.Y}, {a3.X, m.Y}, {a3.X, c.Top}};
  } else if (c.Bottom < p.Top) {
    if (m.Y < c.Bottom + 2 || m.Y > p.Top - 2) m.Y = (c.Bottom + p.Top) / 2;
    // The corners start at the child here, so that they still run downwards (or rightwards, for
    // ParentRight). PlaceStrips subtracts them in that order to get lengths that are not negative.
    route = {TRouteKind::ParentBelow, {a3.X, c.Bottom}, {a3.X, m.Y}, {a1.X, m.Y}, {a1.X, p.Top}};
  } else if (p.Right < c.Left) {
    if (m.X < p.Right + 2 || m.X > c.Left - 2) m.X = (p.Right + c.Left) / 2;
    route = {TRouteKind::ParentLeft, {p.Right, a1.Y}, {m.X, a1.Y}, {m.X, a3.Y}, {c.Left, a3.Y}};
  } else if (c.Right < p.Left) {
    if (m.X < c.Right + 2 || m.X > p.Left - 2) m.X = (c.Right + p.Left) / 2;
    route = {TRouteKind::ParentRight, {c.Right, a3.Y}, {m.X, a3.Y}, {m.X, a1.Y}, {p.Left, a1.Y}};
  } else {
    // With no gap in either direction the line shrinks to one point on the parent's right edge,
    // which PlaceNameLabel still uses to place the label.
    const TPoint e{p.Right, a1.Y};
    route = {TRouteKind::Overlap, e, e, e, e};
  }
  return route;
}

namespace {

// A route in surface client coordinates: kind and the four corners of the line.
struct TClientRoute {
  TRouteKind kind;
  TPoint pa, pb, pc, pd;
  // False for Overlap too, which therefore takes the sideways branch in PlaceNameLabel.
  bool Vertical() const { return kind == TRouteKind::ParentAbove || kind == TRouteKind::ParentBelow; }
  // The line starts at the child's box and ends at the parent's.
  bool FromChild() const { return kind == TRouteKind::ParentBelow || kind == TRouteKind::ParentRight; }
};

// The child's mark: at the strip's bottom or right end when the line runs into the child
// (parent above or left), at its top or left end otherwise. Cardinality One keeps the mark
// it had.
void SetEndMark(TRelation& r, TRouteKind kind) {
  // Chosen again at each routing, because the child's end changes sides with the boxes: a child
  // moved from below its parent to above it goes from ForkAtEnd to ForkAtStart.
  const bool childAtEnd = kind == TRouteKind::ParentAbove || kind == TRouteKind::ParentLeft;
  TRelationSegment& cs = r.ChildSegment();
  switch (r.Cardinality) {
    case TCardinality::ZeroOrOne:
      cs.EndMark = childAtEnd ? TEndMark::CircleAtEnd : TEndMark::CircleAtStart;
      break;
    case TCardinality::OneOrMore:
      cs.EndMark = childAtEnd ? TEndMark::ForkAtEnd : TEndMark::ForkAtStart;
      break;
    case TCardinality::ZeroOrMore:
      cs.EndMark = childAtEnd ? TEndMark::BothAtEnd : TEndMark::BothAtStart;
      break;
    case TCardinality::One:
      break;
  }
}

// The 9-pixel strips centred on the three pieces of the line.
void PlaceStrips(TRelation& r, const TClientRoute& c) {
  TRelationSegment& ps = r.ParentSegment();
  TRelationSegment& ms = r.MiddleSegment();
  TRelationSegment& cs = r.ChildSegment();
  ps.Vertical = cs.Vertical = c.Vertical();
  ms.Vertical = !c.Vertical();
  // first and last follow the line's direction, while ps and cs stay tied to the parent and the
  // child.
  TRelationSegment& first = c.FromChild() ? cs : ps;
  TRelationSegment& last = c.FromChild() ? ps : cs;
  switch (c.kind) {
    case TRouteKind::ParentAbove:
    case TRouteKind::ParentBelow:
      // A line at x = 60 gets a strip from 56 to 64, with 60 in its centre.
      first.SetBounds(c.pa.X - 4, c.pa.Y, 9, c.pb.Y - c.pa.Y);
      last.SetBounds(c.pc.X - 4, c.pc.Y, 9, c.pd.Y - c.pc.Y);
      // Reads the places just given to the outer strips, so it must come after them. Lefts of 56
      // and 96 give a middle strip starting at 60 and 40 wide, reaching from one line to the
      // other.
      ms.SetBounds(std::min(ps.Left(), cs.Left()) + 4, c.pb.Y - 4, std::abs(ps.Left() - cs.Left()), 9);
      break;
    case TRouteKind::ParentLeft:
    case TRouteKind::ParentRight:
      first.SetBounds(c.pa.X, c.pa.Y - 4, c.pb.X - c.pa.X, 9);
      last.SetBounds(c.pc.X, c.pc.Y - 4, c.pd.X - c.pc.X, 9);
      ms.SetBounds(c.pb.X - 4, std::min(ps.Top(), cs.Top()) + 4, 9, std::abs(ps.Top() - cs.Top()));
      break;
    case TRouteKind::Overlap:  // nothing shows
      // Only the width goes to 0; the branches above set full bounds again once the boxes are
      // apart.
      for (const auto& s : r.Segments()) s->SetWidth(0);
      break;
  }
}

// Keeps the one coordinate of each route point that this route uses.
void StoreRoute(TSmallPoint& p1, TSmallPoint& p2, TSmallPoint& p3, const TClientRoute& c) {
  // The route is computed in int, but route points hold 16-bit fields.
  auto set = [](std::int16_t& field, int v) { field = ClampInt16(v); };
  switch (c.kind) {
    case TRouteKind::ParentAbove:
    case TRouteKind::ParentBelow: {
      // Point 1 belongs to the parent and point 3 to the child, whichever end the line starts
      // from. With ParentBelow, a child corner at x = 40 and a parent corner at 90 store 90 in p1
      // and 40 in p3. The coordinates not set here keep their values for a later sideways route.
      const bool fromChild = c.FromChild();
      set(p1.X, fromChild ? c.pc.X : c.pa.X);
      set(p2.Y, c.pb.Y);
      set(p3.X, fromChild ? c.pa.X : c.pc.X);
      break;
    }
    case TRouteKind::ParentLeft:
    case TRouteKind::ParentRight: {
      const bool fromChild = c.FromChild();
      set(p1.Y, fromChild ? c.pc.Y : c.pa.Y);
      set(p2.X, c.pb.X);
      set(p3.Y, fromChild ? c.pa.Y : c.pc.Y);
      break;
    }
    case TRouteKind::Overlap:
      break;
  }
}

// Centred above a horizontal middle piece, or centred on a vertical one.
void PlaceNameLabel(TRelation& r, const TClientRoute& c) {
  TTextLabel& label = r.NameLabel();
  const int lw = label.Width();
  const int lh = label.Height();
  // The label keeps its size and only moves: above a middle piece from x = 60 to 100 at y = 140, a
  // 30 by 12 label goes to left 65, top 128.
  if (c.Vertical())
    label.SetBounds((c.pb.X + c.pc.X) / 2 - lw / 2, c.pb.Y - lh, lw, lh);
  else
    label.SetBounds(c.pb.X - lw / 2, (c.pb.Y + c.pc.Y) / 2 - lh / 2, lw, lh);
}

}  // namespace

// Applies a route to the strips, the child's mark, the stored points and the label. The stored
// points take in the drag offset, so a second call with the same offset while the Dragging flags
// are still set would add it again.
void TDrawingSurface::RouteRelation(TRelation& r, int dx, int dy) {
  const TRoute route = ComputeRoute(r, dx, dy);
  const TClientRoute c{route.Kind, ScreenToClient(route.PA), ScreenToClient(route.PB),
                       ScreenToClient(route.PC), ScreenToClient(route.PD)};
  SetEndMark(r, c.kind);
  PlaceStrips(r, c);
  StoreRoute(r.RoutePoint1, r.RoutePoint2, r.RoutePoint3, c);
  PlaceNameLabel(r, c);
}

// Goes through the same RouteBetween and StoreRoute as RouteRelation, so both settle on the same
// points. The array is a copy; coordinates the route does not use come back as given, and
// overlapping boxes return it unchanged.
std::array<TSmallPoint, 3> TDrawingSurface::RoutedPoints(const TRect& parent, const TRect& child,
                                                         std::array<TSmallPoint, 3> points) const {
  const auto screen = [this](const TRect& r) {
    const TPoint tl = ClientToScreen({r.Left, r.Top});
    return TRect{tl.X, tl.Y, tl.X + (r.Right - r.Left), tl.Y + (r.Bottom - r.Top)};
  };
  const TRoute route = RouteBetween(ClientToScreen(ToPoint(points[0])), ClientToScreen(ToPoint(points[1])),
                                    ClientToScreen(ToPoint(points[2])), screen(parent), screen(child));
  const TClientRoute c{route.Kind, ScreenToClient(route.PA), ScreenToClient(route.PB),
                       ScreenToClient(route.PC), ScreenToClient(route.PD)};
  StoreRoute(points[0], points[1], points[2], c);
  return points;
}

void TDrawingSurface::ScaleRoute(TRelation& r, int n, int d) {
  // Multiplies before dividing to keep the fraction: 101 at 3/2 gives 151, where dividing first
  // would leave 101. The divisor must not be 0.
  auto scale = [n, d](std::int16_t& v) { v = WrapInt16(static_cast<std::int32_t>(v) * n / d); };
  scale(r.RoutePoint1.X);
  scale(r.RoutePoint1.Y);
  scale(r.RoutePoint2.X);
  scale(r.RoutePoint2.Y);
  scale(r.RoutePoint3.X);
  scale(r.RoutePoint3.Y);
  // The font goes on before routing, because PlaceNameLabel centres the label by the size it has
  // then. Routing also clamps the scaled points to the boxes' current bounds, so the boxes need
  // their new places first.
  r.NameLabel().SetFont(ZoomedFont());
  RouteRelation(r, 0, 0);
}

void TDrawingSurface::PaintSegment(TRelationSegment& segment, TCanvas& canvas) {
  // A detached relation is shown as a band from DragFigures while its strips stay blank.
  if (segment.Relation().Detached) return;
  DrawSegment(segment, canvas, 0, 0, 1.0);
}

void TDrawingSurface::DrawSegment(TRelationSegment& s, TCanvas& canvas, int x0, int y0, double scale) {
  canvas.SetPenMode(TPenMode::Copy);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(s.Relation().PenColor());
  canvas.SetBrushClear(false);
  // The circles are drawn after the line, and this fill hides the piece of line inside them.
  canvas.SetBrushColor(clWhite);
  const int x = RoundHalfEven(scale * x0);
  const int y = RoundHalfEven(scale * y0);
  const int h = RoundHalfEven(scale * s.Height());
  const int w = RoundHalfEven(scale * s.Width());
  // Half a strip: at scale 1 the line runs 4 pixels in, the same offset PlaceStrips uses to centre
  // the strip on it.
  const int r = RoundHalfEven(scale * 4);
  const TEndMark mark = s.EndMark;
  const bool circleStart = mark == TEndMark::CircleAtStart || mark == TEndMark::BothAtStart;
  const bool circleEnd = mark == TEndMark::CircleAtEnd || mark == TEndMark::BothAtEnd;
  const bool forkStart = mark == TEndMark::ForkAtStart || mark == TEndMark::BothAtStart;
  const bool forkEnd = mark == TEndMark::ForkAtEnd || mark == TEndMark::BothAtEnd;
  if (s.Vertical) {
    canvas.Line(x + r, y, x + r, y + h);
    // At scale 1 the circle covers y + 3 to y + 10 and the fork's tip is at y + 3, so with both
    // marks the circle sits just behind the fork. The fork opens towards the box.
    if (circleStart) canvas.Ellipse(x + 1, y + r - 1, x + 2 * r, y + 3 * r - 2);
    if (circleEnd) canvas.Ellipse(x + 1, y + h - 3 * r + 2, x + 2 * r, y + h - r + 1);
    if (forkStart) canvas.Polyline({{x, y - 1}, {x + r, y + r - 1}, {x + 2 * r, y - 1}});
    if (forkEnd) canvas.Polyline({{x, y + h}, {x + r, y + h - r}, {x + 2 * r, y + h}});
  } else {
    // The same figures as for a vertical strip, with x and y exchanged.
    canvas.Line(x, y + r, x + w, y + r);
    if (circleStart) canvas.Ellipse(x + r - 1, y + 1, x + 3 * r - 2, y + 2 * r);
    if (circleEnd) canvas.Ellipse(x + w - 3 * r + 2, y + 1, x + w - r + 1, y + 2 * r);
    if (forkStart) canvas.Polyline({{x - 1, y}, {x + r - 1, y + r}, {x - 1, y + 2 * r}});
    if (forkEnd) canvas.Polyline({{x + w, y}, {x + w - r, y + r}, {x + w, y + 2 * r}});
  }
}

}  // namespace tavix
