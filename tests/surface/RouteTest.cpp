// Relation routes between boxes of fixed sizes: the five kinds, the limits on the stored
// route points, the strips, end marks and name label, and the geometry of a strip.
#include <algorithm>

#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

// Boxes keep the sizes the tests give them: nothing measures, so nothing lays them out.
class Route : public test::SurfaceFixture {
 protected:
  // The base fixture is constructed first, so this replaces whatever measuring canvas it has set,
  // before a test makes its first box.
  Route() { surface.SetMeasureCanvas(nullptr); }

  // The bounds are set after Entity returns, so they override the size the box was made with. The
  // tests' numbers rest on the default of 80 x 40.
  TEntity* Box(const std::string& name, int left, int top, int width = 80, int height = 40) {
    TEntity* e = Entity(name, left, top);
    e->SetBounds(left, top, width, height);
    return e;
  }

  // Route points hold 16-bit coordinates, and braces refuse to narrow an int without the casts. A
  // box at (100, 100) of 80 x 40 gives (140, 120).
  static TSmallPoint Centre(const TEntity* e) {
    return {static_cast<std::int16_t>(e->Left() + e->Width() / 2),
            static_cast<std::int16_t>(e->Top() + e->Height() / 2)};
  }

  // A relation with its route points at the box centres and their midpoint, as the
  // relation tools create it.
  TRelation* Line(TEntity* parent, TEntity* child, int cardinality = 3) {
    auto r = std::make_unique<TRelation>(&surface);
    r->Parent = parent;
    r->Child = child;
    r->Cardinality = static_cast<TCardinality>(cardinality);
    r->RoutePoint1 = Centre(parent);
    r->RoutePoint3 = Centre(child);
    r->RoutePoint2 = {static_cast<std::int16_t>((r->RoutePoint1.X + r->RoutePoint3.X) / 2),
                      static_cast<std::int16_t>((r->RoutePoint1.Y + r->RoutePoint3.Y) / 2)};
    // The surface takes ownership here, so the ends, the cardinality and the route points are
    // filled in before the move, and later code uses the plain pointer.
    TRelation* rel = surface.AddRelation(std::move(r));
    // The label needs its size before the next call, which routes the relation and places the
    // label from its width and height. Tests can therefore read strips and label as soon as Line
    // returns.
    rel->NameLabel().SetBounds(0, 0, kLabelWidth, kLabelHeight);
    rel->SetDetached(false);
    return rel;
  }

  // An odd width, so that halving it truncates.
  static constexpr int kLabelWidth = 61;
  static constexpr int kLabelHeight = 13;

  // Takes a place and a size where TRect holds edges, so expected strips read as left, top, width,
  // height.
  static TRect Rect(int l, int t, int w, int h) { return {l, t, l + w, t + h}; }
};

TEST_F(Route, ParentAboveIsKindOneToThePixel) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 100, 300);
  TRelation* r = Line(p, c);
  // The gap runs from the parent's bottom edge at 140 to the child's top edge at 300, and the
  // stored middle is its midpoint, 220. PA and PD lie on the box edges; PB and PC are the ends of
  // the middle piece, and coincide because both boxes are centred on x = 140.
  const auto route = surface.ComputeRoute(*r, 0, 0);
  EXPECT_EQ(route.Kind, TRouteKind::ParentAbove);
  EXPECT_EQ(route.PA, (TPoint{140, 140}));
  EXPECT_EQ(route.PB, (TPoint{140, 220}));
  EXPECT_EQ(route.PC, (TPoint{140, 220}));
  EXPECT_EQ(route.PD, (TPoint{140, 300}));
  // A strip is 9 pixels thick with its line in the middle, so it starts 4 before the line: 140 - 4
  // = 136.
  EXPECT_EQ(r->ParentSegment().BoundsRect(), Rect(136, 140, 9, 80));
  EXPECT_EQ(r->ChildSegment().BoundsRect(), Rect(136, 220, 9, 80));
  EXPECT_EQ(r->MiddleSegment().BoundsRect(), Rect(140, 216, 0, 9));
  EXPECT_TRUE(r->ParentSegment().Vertical);
  EXPECT_TRUE(r->ChildSegment().Vertical);
  EXPECT_FALSE(r->MiddleSegment().Vertical);
  EXPECT_EQ(r->ChildSegment().EndMark, TEndMark::BothAtEnd);  // circle and fork at the child's top edge
  EXPECT_EQ(r->RoutePoint1.X, 140);
  EXPECT_EQ(r->RoutePoint2.Y, 220);
  EXPECT_EQ(r->RoutePoint3.X, 140);
  // The name label is centred above the middle piece.
  EXPECT_EQ(r->NameLabel().BoundsRect(), Rect(110, 207, kLabelWidth, kLabelHeight));
}

TEST_F(Route, SideBySideIsKindThree) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 300, 100);
  TRelation* r = Line(p, c);
  // The same layout with the axes swapped: the gap runs from the parent's right edge at 180 to the
  // child's left edge at 300, its midpoint is 240, and both attachments sit at the centre height,
  // 120.
  const auto route = surface.ComputeRoute(*r, 0, 0);
  EXPECT_EQ(route.Kind, TRouteKind::ParentLeft);
  EXPECT_EQ(route.PA, (TPoint{180, 120}));
  EXPECT_EQ(route.PB, (TPoint{240, 120}));
  EXPECT_EQ(route.PC, (TPoint{240, 120}));
  EXPECT_EQ(route.PD, (TPoint{300, 120}));
  EXPECT_EQ(r->ParentSegment().BoundsRect(), Rect(180, 116, 60, 9));
  EXPECT_EQ(r->ChildSegment().BoundsRect(), Rect(240, 116, 60, 9));
  EXPECT_EQ(r->MiddleSegment().BoundsRect(), Rect(236, 120, 9, 0));
  EXPECT_FALSE(r->ParentSegment().Vertical);
  EXPECT_TRUE(r->MiddleSegment().Vertical);
  EXPECT_EQ(r->ChildSegment().EndMark, TEndMark::BothAtEnd);
  EXPECT_EQ(r->RoutePoint2.X, 240);
  // On a vertical middle piece the label is centred both ways instead of standing above it: 240 -
  // 61 / 2 = 210 and 120 - 13 / 2 = 114, both halves truncated.
  EXPECT_EQ(r->NameLabel().BoundsRect(), Rect(210, 114, kLabelWidth, kLabelHeight));
}

TEST_F(Route, KindFollowsTheBoxesVerticalSeparationFirst) {
  struct Case {
    const char* what;
    int childLeft, childTop;
    // The numeric value of TRouteKind: 1 parent above, 2 parent below, 3 parent left, 4 parent
    // right, 5 overlap. Boxes apart on both axes count as above or below. Edges that merely touch
    // are not a vertical gap, so a child whose top equals the parent's bottom goes by its
    // horizontal side.
    int kind;
  } cases[] = {
      {"child below", 100, 300, 1},
      {"child above", 100, -100, 2},
      {"child right", 300, 100, 3},
      {"child left", -200, 100, 4},
      {"apart on both axes, below right", 400, 400, 1},
      {"apart on both axes, above left", -300, -300, 2},
      {"vertical extents touch, right", 300, 140, 3},
      {"vertical extents touch, left", -200, 60, 4},
      {"overlapping", 120, 110, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the boxes and the relation of the case before, so pointers from an earlier round must
    // not be used after this.
    surface.Clear();
    TEntity* p = Box("P", 600, 600);
    // The table is written for a parent at (100, 100); adding 500 to both boxes keeps their
    // relative place while the child's negative positions become positive.
    TEntity* ch = Box("C", c.childLeft + 500, c.childTop + 500);
    TRelation* r = Line(p, ch);
    EXPECT_EQ(surface.ComputeRoute(*r, 0, 0).Kind, static_cast<TRouteKind>(c.kind));
  }
}

TEST_F(Route, ChildAboveStartsAtTheChildAndMarksTheTopEnd) {
  TEntity* p = Box("P", 100, 300);
  TEntity* c = Box("C", 120, 100);
  TRelation* r = Line(p, c);
  // The route runs from the upper box to the lower one, so here PA belongs to the child and PD to
  // the parent. The stored points do not swap: RoutePoint1 stays with the parent and RoutePoint3
  // with the child.
  const auto route = surface.ComputeRoute(*r, 0, 0);
  EXPECT_EQ(route.Kind, TRouteKind::ParentBelow);
  EXPECT_EQ(route.PA, (TPoint{160, 140}));  // the child's bottom edge
  EXPECT_EQ(route.PD, (TPoint{140, 300}));  // the parent's top edge
  EXPECT_EQ(r->ChildSegment().BoundsRect(), Rect(156, 140, 9, 80));
  EXPECT_EQ(r->ParentSegment().BoundsRect(), Rect(136, 220, 9, 80));
  // The middle piece spans the two attachments, from the parent's x = 140 to the child's x = 160,
  // hence the width of 20.
  EXPECT_EQ(r->MiddleSegment().BoundsRect(), Rect(140, 216, 20, 9));
  EXPECT_EQ(r->ChildSegment().EndMark, TEndMark::BothAtStart);
  EXPECT_EQ(r->RoutePoint1.X, 140);
  EXPECT_EQ(r->RoutePoint3.X, 160);
}

TEST_F(Route, OverlapHidesTheStripsAndPutsTheLabelOnTheParentsRightEdge) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 150, 120);
  TRelation* r = Line(p, c);
  const auto route = surface.ComputeRoute(*r, 0, 0);
  EXPECT_EQ(route.Kind, TRouteKind::Overlap);
  for (const auto& s : r->Segments()) EXPECT_EQ(s->Width(), 0);
  // With no gap to sit in, the label is centred on the middle of the parent's right edge, (180,
  // 120): 180 - 30 = 150 and 120 - 6 = 114.
  EXPECT_EQ(r->NameLabel().BoundsRect(), Rect(150, 114, kLabelWidth, kLabelHeight));
  EXPECT_EQ(r->ChildSegment().EndMark, TEndMark::BothAtStart);
}

TEST_F(Route, RelationToItselfIsKindFive) {
  TEntity* p = Box("P", 100, 100);
  // One box at both ends can have no gap to itself on either axis, so this falls through to the
  // overlap kind.
  TRelation* r = Line(p, p);
  EXPECT_EQ(surface.ComputeRoute(*r, 0, 0).Kind, TRouteKind::Overlap);
}

TEST_F(Route, MiddlePieceOutsideTheGapIsResetInsideItStays) {
  TEntity* p = Box("P", 100, 100);  // bottom 140
  TEntity* c = Box("C", 100, 300);  // top 300
  TRelation* r = Line(p, c);
  // The middle piece must stay two pixels clear of both boxes, so 142 to 298 is kept as stored. A
  // value outside is not moved to the nearest limit but to the midpoint, (140 + 300) / 2 = 220,
  // which is why 141 and 299 give the same result.
  struct Case {
    int storedY, routedY;
  } cases[] = {{141, 220}, {142, 142}, {180, 180}, {298, 298}, {299, 220}, {-5, 220}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.storedY);
    r->RoutePoint2.Y = static_cast<std::int16_t>(k.storedY);
    EXPECT_EQ(surface.ComputeRoute(*r, 0, 0).PB.Y, k.routedY);
    // ComputeRoute only returns the route; RouteRelation writes the corrected value back into the
    // stored point.
    surface.RouteRelation(*r, 0, 0);
    EXPECT_EQ(r->RoutePoint2.Y, k.routedY);
  }
}

TEST_F(Route, AttachmentPointOutsideItsBoxIsPulledTwoPixelsInside) {
  TEntity* p = Box("P", 100, 100);  // x 100..180
  TEntity* c = Box("C", 100, 300);
  TRelation* r = Line(p, c);
  // Unlike the middle piece, an attachment goes to the nearest limit: with the box at 100 to 180
  // the range is 102 to 178, so 101 becomes 102 and 500 becomes 178. Both boxes share that range,
  // so one expected value serves both ends.
  struct Case {
    int storedX, routedX;
  } cases[] = {{40, 102}, {101, 102}, {102, 102}, {178, 178}, {179, 178}, {500, 178}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.storedX);
    r->RoutePoint1.X = static_cast<std::int16_t>(k.storedX);
    r->RoutePoint3.X = static_cast<std::int16_t>(k.storedX);
    const auto route = surface.ComputeRoute(*r, 0, 0);
    EXPECT_EQ(route.PA.X, k.routedX);
    EXPECT_EQ(route.PD.X, k.routedX);
  }
}

TEST_F(Route, DragOffsetsMoveTheDraggedPartsOnly) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 100, 300);
  TRelation* r = Line(p, c);
  // Dragging the middle strip moves the middle piece within the gap.
  r->MiddleSegment().Dragging = true;
  // A horizontal middle piece moves only in Y, so the 7 is ignored and 220 - 30 gives 190.
  EXPECT_EQ(surface.ComputeRoute(*r, 7, -30).PB, (TPoint{140, 190}));
  EXPECT_EQ(surface.ComputeRoute(*r, 0, -79).PB.Y, 220);  // 141: outside, back to the middle
  r->MiddleSegment().Dragging = false;
  // Dragging the parent strip slides the attachment along the parent's bottom edge.
  r->ParentSegment().Dragging = true;
  EXPECT_EQ(surface.ComputeRoute(*r, 30, 0).PA, (TPoint{170, 140}));
  // 140 + 60 = 200 lies past the box, so the attachment stops at 178, the same limit that holds
  // for stored points.
  EXPECT_EQ(surface.ComputeRoute(*r, 60, 0).PA, (TPoint{178, 140}));
  r->ParentSegment().Dragging = false;
  // Dragging the child box moves its rectangle and attachment; the middle stays if it can.
  c->Dragging = true;
  const auto moved = surface.ComputeRoute(*r, 50, 40);
  EXPECT_EQ(moved.PD, (TPoint{190, 340}));
  // The gap is now 140 to 340, and 220 still lies inside it. A reset would have given the new
  // midpoint, 240.
  EXPECT_EQ(moved.PB.Y, 220);
  // Both boxes dragged: everything moves together.
  p->Dragging = true;
  const auto both = surface.ComputeRoute(*r, 50, 40);
  EXPECT_EQ(both.PA, (TPoint{190, 180}));  // the parent's bottom edge, moved
  // Here the middle takes the offset as well, 220 + 40 = 260, so the whole route keeps its shape.
  EXPECT_EQ(both.PB, (TPoint{190, 260}));
  EXPECT_EQ(both.PD, (TPoint{190, 340}));
  // Nothing was stored.
  EXPECT_EQ(r->RoutePoint2.Y, 220);
  EXPECT_EQ(r->RoutePoint1.X, 140);
}

TEST_F(Route, EndMarkFollowsCardinalityAndWhichEndTheChildIsAt) {
  struct Case {
    int cardinality;
    int childLeft, childTop;
    // The numeric value of TEndMark, which is twice the cardinality when the child is at the end
    // of the route and one less when it is at the start. Cardinality 3 gives 6 for a child below
    // or right, and 5 for one above, left or overlapping.
    int mark;
  } cases[] = {
      {1, 100, 300, 2}, {1, 300, 100, 2}, {1, 100, -100, 1}, {1, -200, 100, 1}, {1, 120, 110, 1},
      {2, 100, 300, 4}, {2, 300, 100, 4}, {2, 100, -100, 3}, {2, -200, 100, 3}, {2, 120, 110, 3},
      {3, 100, 300, 6}, {3, 300, 100, 6}, {3, 100, -100, 5}, {3, -200, 100, 5}, {3, 120, 110, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cardinality << " at " << k.childLeft << "," << k.childTop);
    surface.Clear();
    TEntity* p = Box("P", 600, 600);
    TEntity* c = Box("C", k.childLeft + 500, k.childTop + 500);
    TRelation* r = Line(p, c, k.cardinality);
    EXPECT_EQ(r->ChildSegment().EndMark, static_cast<TEndMark>(k.mark));
    EXPECT_EQ(r->ParentSegment().EndMark, TEndMark::None);
    EXPECT_EQ(r->MiddleSegment().EndMark, TEndMark::None);
  }
}

TEST_F(Route, CardinalityZeroKeepsTheMarkItHad) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 100, 300);
  TRelation* r = Line(p, c, 0);
  EXPECT_EQ(r->ChildSegment().EndMark, TEndMark::None);
  // Set by hand to a mark that differs from the initial None, so the check after routing can tell
  // a kept mark from a cleared one.
  r->ChildSegment().EndMark = TEndMark::ForkAtEnd;
  surface.RouteRelation(*r, 0, 0);
  EXPECT_EQ(r->ChildSegment().EndMark, TEndMark::ForkAtEnd);
}

TEST_F(Route, ScaleRouteScalesEveryCoordinateAndBack) {
  TEntity* p = Box("P", 10, 10);  // bottom 50
  TEntity* c = Box("C", 10, 300);
  TRelation* r = Line(p, c);
  // 8000 * 5 is 40000, more than a 16-bit coordinate can hold, though the result 10000 fits; the
  // product therefore has to be formed in a wider type. The values divide evenly, so scaling by
  // 4/5 returns exactly the same numbers.
  r->RoutePoint2 = {8000, 100};  // only Y matters for this route; X is kept for later
  r->RoutePoint1.Y = 8000;
  surface.ScaleRoute(*r, 5, 4);
  EXPECT_EQ(r->RoutePoint2, (TSmallPoint{10000, 125}));
  EXPECT_EQ(r->RoutePoint1.Y, 10000);
  EXPECT_EQ(r->MiddleSegment().Top(), 125 - 4);  // routed again
  surface.ScaleRoute(*r, 4, 5);
  EXPECT_EQ(r->RoutePoint2, (TSmallPoint{8000, 100}));
  EXPECT_EQ(r->RoutePoint1.Y, 8000);
}

TEST_F(Route, SelectionColoursTheStripsAndDeselectionSendsThemBack) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 100, 300);
  TRelation* r = Line(p, c);
  r->SetSelected(true);
  for (const auto& s : r->Segments()) {
    // Cleared for each strip, so the first recorded operation belongs to the strip just drawn.
    canvas.ClearOps();
    surface.DrawSegment(*s, canvas, 0, 0, 1.0);
    ASSERT_FALSE(canvas.ops.empty());
    EXPECT_EQ(canvas.ops.front().pen, clRed);
  }
  p->BringToFront();
  c->BringToFront();
  r->SetSelected(false);
  canvas.ClearOps();
  surface.DrawSegment(r->ChildSegment(), canvas, 0, 0, 1.0);
  EXPECT_EQ(canvas.ops.front().pen, clBlack);
  // The three strips are now the backmost controls, behind both boxes.
  std::vector<TGraphicControl*> back(surface.Controls().begin(), std::next(surface.Controls().begin(), 3));
  // The order of the three strips among themselves does not matter, so each one is looked up in
  // the backmost three.
  for (const auto& s : r->Segments()) EXPECT_NE(std::find(back.begin(), back.end(), s.get()), back.end());
}

TEST_F(Route, DetachedStripsAreHiddenAndPaintNothing) {
  TEntity* p = Box("P", 100, 100);
  TEntity* c = Box("C", 100, 300);
  TRelation* r = Line(p, c);
  r->SetDetached(true);
  for (const auto& s : r->Segments()) EXPECT_FALSE(s->Visible());
  canvas.ClearOps();
  // Paint is called directly, so the strip itself has to hold back; being hidden is not what keeps
  // the canvas empty here.
  r->ChildSegment().Paint(canvas);
  EXPECT_TRUE(canvas.ops.empty());
  r->SetDetached(false);
  for (const auto& s : r->Segments()) EXPECT_TRUE(s->Visible());
}

// The strip geometry of every end mark, on a strip at (0, 0) of length 80.
struct SegmentCase {
  bool vertical;
  // The numeric value of TEndMark: 1 and 2 are a circle, 3 and 4 a fork, 5 and 6 both, odd at the
  // start and even at the end. 0 and 7 draw the bare line.
  int mark;
  std::vector<std::vector<TPoint>> ellipses;  // bounding corners
  std::vector<std::vector<TPoint>> forks;
};

// GoogleTest finds this by argument lookup, so it must share the namespace of SegmentCase. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const SegmentCase& c, std::ostream* os) {
  *os << (c.vertical ? "vertical" : "horizontal") << " mark " << c.mark;
}

class SegmentGeometry : public test::SurfaceFixture, public testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentGeometry, CirclesAndForksSitAtTheirPixels) {
  const SegmentCase& k = GetParam();
  // The relation has no boxes and is not added to the surface, so no routing overwrites the
  // direction, mark and bounds set by hand below.
  TRelation relation(&surface);
  TRelationSegment& s = relation.ChildSegment();
  s.Vertical = k.vertical;
  s.EndMark = static_cast<TEndMark>(k.mark);
  if (k.vertical) {
    s.SetBounds(0, 0, 9, 80);
  } else {
    s.SetBounds(0, 0, 80, 9);
  }
  canvas.ClearOps();
  surface.DrawSegment(s, canvas, 0, 0, 1.0);
  const auto lines = canvas.OpsOf("polyline");
  // An assertion that stops the test, because the next check indexes the first line.
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0].points,
            k.vertical ? (std::vector<TPoint>{{4, 0}, {4, 80}}) : (std::vector<TPoint>{{0, 4}, {80, 4}}));
  std::vector<std::vector<TPoint>> ellipses;
  for (const auto& op : canvas.OpsOf("ellipse")) {
    ellipses.push_back(op.points);
    EXPECT_EQ(op.brush, clWhite);
  }
  EXPECT_EQ(ellipses, k.ellipses);
  std::vector<std::vector<TPoint>> forks;
  // The first polyline is the strip's own line, so the forks start at index 1.
  for (std::size_t i = 1; i < lines.size(); ++i) forks.push_back(lines[i].points);
  EXPECT_EQ(forks, k.forks);
  // A fork comes after the circle of the same end.
  if (!k.ellipses.empty() && !k.forks.empty()) {
    EXPECT_EQ(canvas.ops.back().kind, "polyline");
  }
}

using P = std::vector<TPoint>;
// With radius 4 an end circle stops 3 short of the strip's end and is 7 across: 80 - 3 = 77 and 77
// - 7 = 70. An end fork has its prongs at 80 and its tip at 76; at the start these are -1 and 3.
// The horizontal cases are the vertical ones with X and Y exchanged.
INSTANTIATE_TEST_SUITE_P(
    Marks, SegmentGeometry,
    testing::Values(SegmentCase{true, 0, {}, {}}, SegmentCase{true, 1, {P{{1, 3}, {8, 10}}}, {}},
                    SegmentCase{true, 2, {P{{1, 70}, {8, 77}}}, {}},
                    SegmentCase{true, 3, {}, {P{{0, -1}, {4, 3}, {8, -1}}}},
                    SegmentCase{true, 4, {}, {P{{0, 80}, {4, 76}, {8, 80}}}},
                    SegmentCase{true, 5, {P{{1, 3}, {8, 10}}}, {P{{0, -1}, {4, 3}, {8, -1}}}},
                    SegmentCase{true, 6, {P{{1, 70}, {8, 77}}}, {P{{0, 80}, {4, 76}, {8, 80}}}},
                    SegmentCase{true, 7, {}, {}}, SegmentCase{false, 0, {}, {}},
                    SegmentCase{false, 1, {P{{3, 1}, {10, 8}}}, {}},
                    SegmentCase{false, 2, {P{{70, 1}, {77, 8}}}, {}},
                    SegmentCase{false, 3, {}, {P{{-1, 0}, {3, 4}, {-1, 8}}}},
                    SegmentCase{false, 4, {}, {P{{80, 0}, {76, 4}, {80, 8}}}},
                    SegmentCase{false, 5, {P{{3, 1}, {10, 8}}}, {P{{-1, 0}, {3, 4}, {-1, 8}}}},
                    SegmentCase{false, 6, {P{{70, 1}, {77, 8}}}, {P{{80, 0}, {76, 4}, {80, 8}}}}),
    [](const testing::TestParamInfo<SegmentCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique, which direction plus mark number gives.
      return std::string(info.param.vertical ? "Vertical" : "Horizontal") + std::to_string(info.param.mark);
    });

TEST_F(Route, SegmentScaleMultipliesPlaceLengthAndMarkRadius) {
  TRelation relation(&surface);
  TRelationSegment& s = relation.ChildSegment();
  s.Vertical = true;
  s.EndMark = TEndMark::BothAtEnd;
  s.SetBounds(0, 0, 9, 80);
  canvas.ClearOps();
  surface.DrawSegment(s, canvas, 10, 20, 0.5);  // x 5, y 10, h 40, r 2
  const auto lines = canvas.OpsOf("polyline");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].points, (P{{7, 10}, {7, 50}}));
  // The line runs at x = 5 + 2 = 7 and ends at y = 10 + 40 = 50. The prongs lie one radius to each
  // side, at 5 and 9, and the tip one radius up, at 48.
  EXPECT_EQ(lines[1].points, (P{{5, 50}, {7, 48}, {9, 50}}));
  ASSERT_EQ(canvas.OpsOf("ellipse").size(), 1u);
  // The circle stops radius - 1 before the end, at 49, and is 2 * 2 - 1 = 3 across, so it starts
  // at 46.
  EXPECT_EQ(canvas.OpsOf("ellipse")[0].points, (P{{6, 46}, {9, 49}}));
}

}  // namespace
}  // namespace tavix
