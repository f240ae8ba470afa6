// Zoom steps and the diagram font, with an 8-point font on a 768 x 960 surface.
#include <cmath>

#include "surface/SurfaceFixture.h"
#include "platform/Rounding.h"

namespace tavix {
namespace {

class Zoom : public test::SurfaceFixture {
 protected:
  Zoom() {
    surface.SetSize(768, 960);
    box = Entity("Box", 100, 50);
    parent = Entity("P", 300, 100);
    child = Entity("C", 300, 400);
    relation = Relate(parent, child);
    auto l = std::make_unique<TTextLabel>();
    l->SetBounds(200, 700, 0, 0);
    label = surface.AddLabel(std::move(l));
  }

  struct State {
    int width, height;
    double zoom;
    int fontSize;
  };
  State Now() const { return {surface.Width(), surface.Height(), surface.Zoom, label->Font().Size}; }

  TEntity* box;
  TEntity* parent;
  TEntity* child;
  TRelation* relation;
  TTextLabel* label;
};

TEST_F(Zoom, ZoomingInStepsThroughTenAndTwelvePoints) {
  surface.ZoomBy(5, 4);
  EXPECT_EQ(surface.Width(), 960);
  EXPECT_EQ(surface.Height(), 1200);
  EXPECT_EQ(surface.Zoom, 1.25);
  EXPECT_EQ(box->Left(), 125);
  EXPECT_EQ(box->Top(), 63);  // 62.5, rounded away from zero
  EXPECT_EQ(label->Font().Size, 10);
  EXPECT_EQ(relation->NameLabel().Font().Size, 10);
  EXPECT_EQ(surface.Font().Size, 8);

  surface.ZoomBy(5, 4);  // 12.5 shows as 12
  EXPECT_EQ(surface.Width(), 1152);
  EXPECT_EQ(surface.Height(), 1440);
  EXPECT_EQ(surface.Zoom, 1.5);
  EXPECT_EQ(label->Font().Size, 12);
  EXPECT_EQ(relation->NameLabel().Font().Size, 12);
}

TEST_F(Zoom, ZoomingOutStopsAtThreePoints) {
  struct Step {
    int fontSize;
    double zoom;
  } steps[] = {{6, 0.75}, {5, 0.625}, {4, 0.5}, {3, 0.375}, {3, 0.375}, {3, 0.375}};
  surface.ZoomBy(4, 5);
  EXPECT_EQ(surface.Width(), 576);
  EXPECT_EQ(surface.Height(), 720);
  EXPECT_EQ(surface.Zoom, 0.75);
  surface.ZoomBy(5, 4);
  surface.ZoomBy(4, 5);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.fontSize);
    EXPECT_EQ(surface.Zoom, s.zoom);
    EXPECT_EQ(label->Font().Size, s.fontSize);
    const State before = Now();
    const TRect boxBefore = box->BoundsRect();
    surface.ZoomBy(4, 5);
    if (s.fontSize == 3) {  // 2.4 rounds to 2, raised to 3: nothing changes any more
      EXPECT_EQ(Now().width, before.width);
      EXPECT_EQ(Now().zoom, before.zoom);
      EXPECT_EQ(box->BoundsRect(), boxBefore);
    }
  }
}

TEST_F(Zoom, BackToOneHundredPercentIsExact) {
  surface.ZoomBy(5, 4);
  ASSERT_EQ(surface.ZoomedFontSize(), 10);
  surface.ZoomBy(8, 10);
  EXPECT_EQ(surface.Zoom, 1.0);
  EXPECT_EQ(surface.Width(), 768);
  EXPECT_EQ(surface.Height(), 960);
}

TEST_F(Zoom, ControlsAreScaledByTheirEdgesAndRoutesByTheirPoints) {
  surface.SetMeasureCanvas(nullptr);  // no layout: the scaled sizes stay as scaled
  box->SetBounds(101, 3, 61, 19);     // right 162, bottom 22
  relation->RoutePoint1 = {330, 115};
  relation->RoutePoint2 = {331, 250};
  relation->RoutePoint3 = {333, 410};
  surface.RouteRelation(*relation, 0, 0);
  surface.ZoomBy(5, 4);  // by 10 / 8
  // Edges by MulDiv (halves away from zero): 126.25, 3.75, 202.5, 27.5.
  EXPECT_EQ(box->BoundsRect(), (TRect{126, 4, 203, 28}));
  // Route points by 32-bit multiply and truncating divide: 331 x 10 / 8 = 413.75 -> 413.
  EXPECT_EQ(relation->RoutePoint2.X, 413);
  EXPECT_EQ(relation->RoutePoint2.Y, 312);
  // ... and the strips placed again from them.
  EXPECT_EQ(relation->ParentSegment().Left(), relation->RoutePoint1.X - 4);
  EXPECT_EQ(relation->MiddleSegment().Top(), relation->RoutePoint2.Y - 4);
}

TEST_F(Zoom, RefusedPastTheSixteenBitLimitChangesNothing) {
  struct Case {
    int width, height;
  } cases[] = {{26214, 960}, {768, 26214}, {30000, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    surface.SetSize(c.width, c.height);  // x 10 / 8 reaches 32 767
    const State before = Now();
    const TRect boxBefore = box->BoundsRect();
    const TSmallPoint route = relation->RoutePoint2;
    surface.ZoomBy(5, 4);
    EXPECT_EQ(surface.Width(), before.width);
    EXPECT_EQ(surface.Height(), before.height);
    EXPECT_EQ(surface.Zoom, before.zoom);
    EXPECT_EQ(box->BoundsRect(), boxBefore);
    EXPECT_EQ(relation->RoutePoint2, route);
    EXPECT_EQ(label->Font().Size, before.fontSize);  // set again, to the size it had
  }
  surface.SetSize(26213, 960);  // 32 766: allowed
  surface.ZoomBy(5, 4);
  EXPECT_EQ(surface.Width(), 32766);
  EXPECT_EQ(surface.Zoom, 1.25);
}

TEST_F(Zoom, DiagramFontSetsLabelFontsAtTheZoomAndKeepsTheSurface) {
  surface.ZoomBy(5, 4);
  TFont f;
  f.Name = "Arial";
  f.Size = 12;
  f.Bold = true;
  surface.SetDiagramFont(f);
  EXPECT_EQ(label->Font().Size, 15);
  EXPECT_EQ(label->Font().Name, "Arial");
  EXPECT_TRUE(label->Font().Bold);
  EXPECT_EQ(relation->NameLabel().Font().Size, 15);
  EXPECT_EQ(surface.Width(), 960);
  EXPECT_EQ(surface.Zoom, 1.25);
  // Boxes are measured with the 12-point font and scaled by 1.25 (fixed metrics: 17 x 1.25).
  EXPECT_EQ(box->Height(), 21);
  canvas.ClearOps();
  box->Paint(canvas);
  EXPECT_EQ(canvas.OpsOf("text")[0].font.Size, 15);
  EXPECT_EQ(canvas.OpsOf("text")[0].font.Name, "Arial");
}

// The scaling alone would make the box 12 high (edges 50 -> 38 and 67 -> 50); the zoom
// lays it out at its new size at once, before any paint.
TEST_F(Zoom, BoxesAreLaidOutAgainAfterTheScaling) {
  surface.SetEntityDisplayMode(emName);
  ASSERT_EQ(box->Height(), 17);
  surface.ZoomBy(4, 5);          // by 6 / 8
  EXPECT_EQ(box->Height(), 13);  // 17 x 0.75 = 12.75
  EXPECT_EQ(box->Width(), 24);   // 32 x 0.75
}

}  // namespace
}  // namespace tavix
