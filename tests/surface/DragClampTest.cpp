#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

// A drag of two selected boxes past each edge of a 400 x 300 surface: the offset stops
// where the box nearest that edge touches it, and both boxes keep their distance. The box
// that limits left and top is the pressed one; right and bottom are limited by the other,
// and an unselected box near the right and bottom edges limits nothing.
class DragClamp : public test::SurfaceFixture {
 protected:
  DragClamp() {
    surface.SetSize(400, 300);
    a = Entity("A", 100, 100);
    b = Entity("B", 200, 150);
    Entity("Idle", 330, 270);
    a->SetSelected(true);
    b->SetSelected(true);
  }

  // Presses 5 pixels into A, moves by (dx, dy) and releases there.
  TPoint Drag(int dx, int dy) {
    surface.EntityMouseDown(*a, TMouseButton::Left, 0, 5, 5);
    surface.EntityMouseMove(*a, 0, 5 + dx, 5 + dy);
    const TPoint shown{surface.DragCurrent.X - surface.DragStart.X, surface.DragCurrent.Y - surface.DragStart.Y};
    surface.EntityMouseUp(*a, TMouseButton::Left, 0, 5 + dx, 5 + dy);
    return shown;
  }

  TEntity* a = nullptr;
  TEntity* b = nullptr;
};

TEST_F(DragClamp, EachEdgeStopsTheBoxNearestToIt) {
  const int right = 400 - (200 + b->Width());  // B's right edge to the surface's
  const int bottom = 300 - (150 + b->Height());
  struct Case {
    const char* edge;
    int dx, dy;
    TPoint offset;
  } cases[] = {
      {"none", 30, -20, {30, -20}},
      {"left", -500, 10, {-100, 10}},
      {"top", 10, -500, {10, -100}},
      {"right", 500, 10, {right, 10}},
      {"bottom", 10, 500, {10, bottom}},
      {"left and bottom", -500, 500, {-100, bottom}},
      {"right and top", 500, -500, {right, -100}},
      {"exactly to the left edge", -100, 0, {-100, 0}},
      {"exactly to the right edge", right, 0, {right, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    a->SetBounds(100, 100, a->Width(), a->Height());
    b->SetBounds(200, 150, b->Width(), b->Height());
    EXPECT_EQ(Drag(c.dx, c.dy), c.offset) << "while dragging";
    EXPECT_EQ(a->Left(), 100 + c.offset.X);
    EXPECT_EQ(a->Top(), 100 + c.offset.Y);
    EXPECT_EQ(b->Left(), 200 + c.offset.X);
    EXPECT_EQ(b->Top(), 150 + c.offset.Y);
    EXPECT_FALSE(a->Dragging || b->Dragging);
  }
}

}  // namespace
}  // namespace tavix
