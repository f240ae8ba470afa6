// The surface's own painting: the name box in its corners and the figures of a drag.
#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

class SurfacePaint : public test::SurfaceFixture {
 protected:
  SurfacePaint() { surface.SetSize(768, 960); }

  // Pen width 4 tells the name box frame from the drag figures, which use width 1. The first match
  // wins, so a test that paints twice must clear the recorded operations in between or it reads
  // the old frame. Without a match the result is empty and must not be indexed.
  std::vector<TPoint> Frame() const {
    for (const auto& op : canvas.ops)
      if (op.kind == "polyline" && op.penWidth == 4) return op.points;
    return {};
  }
};

TEST_F(SurfacePaint, NameBoxSitsInItsCorner) {
  surface.DiagramName = "Orders";  // 36 wide: box 56 x 23
  // Each box keeps 10 pixels from its two edges, so location 3 starts at 768 - 10 - 56 = 702 and
  // 960 - 10 - 23 = 927.
  struct Case {
    std::uint8_t location;
    TPoint corner;
  } cases[] = {{0, {10, 10}}, {1, {10, 960 - 10 - 23}}, {2, {768 - 10 - 56, 10}}, {3, {768 - 66, 960 - 33}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.location));
    surface.DisplayLocation = c.location;
    canvas.ClearOps();
    surface.Paint(canvas);
    const auto texts = canvas.OpsOf("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Orders");
    EXPECT_EQ(texts[0].points[0], (TPoint{c.corner.X + 10, c.corner.Y + 5}));
    const int x = c.corner.X;
    const int y = c.corner.Y;
    EXPECT_EQ(Frame(), (std::vector<TPoint>{{x, y}, {x + 56, y}, {x + 56, y + 23}, {x, y + 23}, {x, y}}));
  }
}

TEST_F(SurfacePaint, FrameIsFourPixelsNotXorAndThePenWidthComesBack) {
  canvas.SetPenWidth(1);
  surface.Paint(canvas);
  const auto polylines = canvas.OpsOf("polyline");
  ASSERT_EQ(polylines.size(), 1u);
  EXPECT_EQ(polylines[0].penWidth, 4);
  EXPECT_EQ(polylines[0].penMode, TPenMode::NotXor);
  // The recorder stores the pen with each operation, so a line drawn after the paint shows which
  // width was left behind.
  canvas.Line(0, 0, 1, 1);
  EXPECT_EQ(canvas.ops.back().penWidth, 1);
}

TEST_F(SurfacePaint, NameBoxUsesTheCanvasFontNotTheDiagramFont) {
  surface.CanvasFont.Name = "Window Font";
  TFont big;
  big.Size = 20;
  surface.SetDiagramFont(big);
  // Neither the 20-point diagram font nor the 1.25 zoom may reach the box text, which stays at 8.
  surface.ZoomBy(5, 4);
  surface.Paint(canvas);
  EXPECT_EQ(canvas.OpsOf("text")[0].font.Name, "Window Font");
  EXPECT_EQ(canvas.OpsOf("text")[0].font.Size, 8);
}

TEST_F(SurfacePaint, EmptyNameStillDrawsAFrameTwentyWide) {
  surface.DisplayLocation = 0;
  surface.Paint(canvas);
  const auto f = Frame();
  ASSERT_EQ(f.size(), 5u);
  // The 10-pixel padding on both sides is all that is left of the width; the height stays 23.
  EXPECT_EQ(f[1].X - f[0].X, 20);
  EXPECT_EQ(f[2].Y - f[1].Y, 23);
}

TEST_F(SurfacePaint, BottomRightNameBoxFollowsResizeAndZoom) {
  surface.Paint(canvas);
  // Point 2 is the frame's bottom right corner, 10 pixels inside the surface: 768 - 10 and 960 -
  // 10.
  EXPECT_EQ(Frame()[2], (TPoint{758, 950}));
  surface.SetSize(1000, 500);
  canvas.ClearOps();
  surface.Paint(canvas);
  EXPECT_EQ(Frame()[2], (TPoint{990, 490}));
  surface.ZoomBy(5, 4);
  canvas.ClearOps();
  surface.Paint(canvas);
  // The zoom makes the surface 1250 x 625, but the margin remains 10 pixels unscaled.
  EXPECT_EQ(Frame()[2], (TPoint{1240, 615}));
}

TEST_F(SurfacePaint, DragFiguresAreDrawnAtTheCurrentOffset) {
  surface.SetMeasureCanvas(nullptr);  // keep the boxes at the sizes given here
  TEntity* p = Entity("P", 100, 100);
  p->SetBounds(100, 100, 80, 40);
  TEntity* c = Entity("C", 100, 300);
  c->SetBounds(100, 300, 80, 40);
  TEntity* still = Entity("S", 400, 400);
  TRelation* r = Relate(p, c);
  r->RoutePoint1 = {140, 120};
  r->RoutePoint2 = {140, 220};
  r->RoutePoint3 = {140, 320};
  p->Dragging = true;
  r->SetDetached(true);
  surface.DragStart = {10, 10};
  surface.DragCurrent = {40, 30};  // offset (30, 20)
  canvas.ClearOps();
  surface.Paint(canvas);
  std::vector<std::vector<TPoint>> figures;
  // Skips the name box frame, which is drawn with width 4.
  for (const auto& op : canvas.OpsOf("polyline"))
    if (op.penWidth == 1) {
      EXPECT_EQ(op.penMode, TPenMode::NotXor);
      figures.push_back(op.points);
    }
  // One outline for the dragged entity and one band for the detached relation; the entities that
  // stay put add none.
  ASSERT_EQ(figures.size(), 2u);
  // The outline ends on the last pixel inside the box: 100 + 30 + 80 - 1 = 209 and 100 + 20 + 40 -
  // 1 = 159.
  EXPECT_EQ(figures[0], (std::vector<TPoint>{{130, 120}, {130, 159}, {209, 159}, {209, 120}, {130, 120}}));
  // The band: the parent and its attachment moved by (30, 20), the child stayed.
  EXPECT_EQ(figures[1], (std::vector<TPoint>{{170, 160}, {170, 220}, {140, 220}, {140, 300}}));
  (void)still;
}

TEST_F(SurfacePaint, WithoutRasterOperationsTheFiguresArePlainBlack) {
  surface.RasterOpsAvailable = false;
  surface.Paint(canvas);
  const auto polylines = canvas.OpsOf("polyline");
  // Nothing is being dragged, so the only polyline is the name box frame.
  ASSERT_EQ(polylines.size(), 1u);
  EXPECT_EQ(polylines[0].penMode, TPenMode::Copy);
  EXPECT_EQ(polylines[0].pen, clBlack);
}

}  // namespace
}  // namespace tavix
