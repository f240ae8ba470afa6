// Boxes follow their content as it changes, with no paint in between; painting only reads.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

// A parent with key "Id" and a child it carries the key into, on a surface with fixed
// metrics: a line is 13 high and a character 6 wide; a box is its widest line plus an
// eighth, rounded up past the next 16, and 4 + 13 per line high.
struct TScene : test::DiagramBuilder {
  TScene() : DiagramBuilder(surface) {
    surface.SetMeasureCanvas(&canvas);
    parent = Entity("Parent", 10, 10);
    Key(parent, "Id");
    child = Entity("Child", 200, 10);
    relation = Relate(parent, child);
  }
  using DiagramBuilder::Entity;
  using DiagramBuilder::Key;
  using DiagramBuilder::NonKey;
  using DiagramBuilder::Relate;

  TRecordingCanvas canvas;
  TDrawingSurface surface;
  TEntity* parent = nullptr;
  TEntity* child = nullptr;
  TRelation* relation = nullptr;
};

TEST(LayoutOnNotice, EveryContentChangeLaysTheBoxOutAtOnce) {
  struct Case {
    const char* change;
    std::function<void(TScene&)> apply;
    bool onChild;
    int width;
    int height;
  };
  // The child starts 48 x 30 ("Child", "Id(FK)"), the parent 48 x 30 ("Parent", "Id").
  const Case cases[] = {
      {"an added key attribute", [](TScene& f) { f.Key(f.parent, "Number"); }, false, 48, 43},
      {"a key carried into the child", [](TScene& f) { f.Key(f.parent, "Branch"); }, true, 80, 43},
      {"a renamed key, carried",
       [](TScene& f) { f.parent->RenameKeyAttribute(0, "Customer Id"); }, true, 112, 30},
      {"a deleted key, carried", [](TScene& f) { f.parent->DeleteKeyAttribute(0); }, true, 48, 17},
      {"an added non-key attribute", [](TScene& f) { f.NonKey(f.child, "Amount Due"); }, true, 80, 43},
      {"a renamed non-key attribute",
       [](TScene& f) {
         f.NonKey(f.child, "A");
         f.child->RenameNonKeyAttribute(1, "A much longer line");
       },
       true, 128, 43},
      {"a deleted relation", [](TScene& f) { f.surface.DeleteRelation(0); }, true, 48, 17},
      {"a renamed entity", [](TScene& f) { f.surface.RenameEntity(1, "Child Of The Parent"); }, true, 144,
       30},
      {"a column type shown in the schema mode",
       [](TScene& f) {
         f.surface.SetEntityDisplayMode(emSchema);
         f.NonKey(f.child, "Note");
         f.child->ChangeColumnType(false, 1, "VarChar(200)");
       },
       true, 128, 43},
      {"a table name shown in the schema mode",
       [](TScene& f) {
         f.surface.SetEntityDisplayMode(emSchema);
         f.child->SetTableName("A_Child_Table_Name");
       },
       true, 128, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TScene f;
    ASSERT_EQ(f.child->Width(), 48);
    ASSERT_EQ(f.child->Height(), 30);
    c.apply(f);
    const TEntity* box = c.onChild ? f.child : f.parent;
    EXPECT_EQ(box->Width(), c.width);
    EXPECT_EQ(box->Height(), c.height);
  }
}

// The relation follows a box that changed size: routed again at once, it is where routing
// it now puts it.
TEST(LayoutOnNotice, ARelationIsRoutedAgainWhenItsBoxGrows) {
  TScene f;
  f.child->SetBounds(10, 200, f.child->Width(), f.child->Height());  // below the parent
  f.relation->SetDetached(false);
  const auto strips = [&f] {
    std::vector<TRect> out;
    for (const auto& segment : f.relation->Segments()) out.push_back(segment->BoundsRect());
    return out;
  };
  const std::vector<TRect> before = strips();
  f.Key(f.parent, "Branch");
  ASSERT_EQ(f.parent->Height(), 43);
  const std::vector<TRect> after = strips();
  EXPECT_NE(after, before);
  f.surface.RouteRelation(*f.relation, 0, 0);
  EXPECT_EQ(strips(), after);
}

// A paint draws the box at the size it has; it never measures it again.
TEST(LayoutOnNotice, PaintingLaysNothingOut) {
  TScene f;
  f.child->SetBounds(f.child->Left(), f.child->Top(), 300, 200);
  f.child->Paint(f.canvas);
  EXPECT_EQ(f.child->Width(), 300);
  EXPECT_EQ(f.child->Height(), 200);
}

// Boxes made with nothing to measure with are laid out when a measuring canvas comes.
TEST(LayoutOnCanvas, BoxesAreLaidOutWhenTheFirstMeasuringCanvasIsSet) {
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  auto e = std::make_unique<TEntity>(&surface);
  e->SetEntityName("Order");
  TEntity* box = surface.AddEntity(std::move(e));
  box->InsertKeyAttribute(0, "Number");
  EXPECT_EQ(box->Width(), 60);  // the size a box is made with
  EXPECT_EQ(box->Height(), 20);
  surface.SetMeasureCanvas(&canvas);
  EXPECT_EQ(box->Width(), 48);
  EXPECT_EQ(box->Height(), 30);
}

// Within a batch the boxes wait for its end.
TEST(LayoutOnNotice, ABatchLaysEachBoxOutOnceAtItsEnd) {
  TScene f;
  {
    const TChangeNotices::TBatch batch(f.surface.Notices);
    f.Key(f.parent, "Branch");
    f.Key(f.parent, "Region");
    EXPECT_EQ(f.child->Height(), 30);
  }
  EXPECT_EQ(f.child->Height(), 56);
  EXPECT_EQ(f.parent->Height(), 56);
}

// Deleting a box in a large diagram: its relations go first, each one a change of the
// box or of a child, so the box is noted more than once and not only last. Its removal
// drops every note of it: the step's end lays out the child, never the freed box (which
// a sanitizer build reports as a use after free).
TEST(LayoutOnNotice, ADeletedBoxNotedTwiceInItsStepIsNotLaidOutAtItsEnd) {
  TScene f;
  for (int i = 0; i < 20; ++i) f.Entity("Filler " + std::to_string(i), 10 + 100 * i, 400);
  TEntity* other = f.Entity("Other", 10, 200);
  f.Key(other, "Code");
  TEntity* middle = f.Entity("Middle", 200, 200);
  f.Key(middle, "Key");
  TEntity* below = f.Entity("Below", 400, 200);
  f.Relate(f.parent, middle);  // the relations of the middle box, in list order
  f.Relate(middle, below);
  f.Relate(other, middle);
  const int before = below->Height();
  ASSERT_EQ(below->Attributes().Count(), 1u) << "the middle box's key";
  ASSERT_EQ(middle->Attributes().Count(), 2u) << "the keys of its two parents";
  f.surface.DeleteEntity(f.surface.Entities.IndexOfObject(middle));
  EXPECT_EQ(below->Attributes().Count(), 0u);
  EXPECT_EQ(below->Height(), before - 13) << "laid out at the step's end";
}

}  // namespace
}  // namespace tavix
