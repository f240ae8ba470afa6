// Options | Arrange, driven through the main window's menu item.
#include <QAction>

#include "app/AppFixture.h"

namespace tavix::test {
namespace {

// Piles three related entities on top of each other and checks that triggering ArrangeItem pulls
// them apart. Each test calls DrawPile first: it fills boxes in parent-to-child order, which the
// vertical comparisons rely on. The pointers in boxes do not own the entities, which live in the
// surface.
class ArrangeItemTest : public AppFixture {
 protected:
  // Three entities drawn with the mouse, a chain of two relations between them, then piled
  // on top of each other's corners.
  void DrawPile() {
    for (const QPoint at : {QPoint(40, 40), QPoint(300, 40), QPoint(300, 240)})
      boxes.push_back(PlaceEntity(at));
    ASSERT_EQ(Surface().Entities.Count(), 3u);
    for (TEntity* e : boxes) e->InsertKeyAttribute(0, e->EntityName() + "Id");
    DrawRelation(boxes[0], boxes[1]);
    DrawRelation(boxes[1], boxes[2]);
    ASSERT_EQ(Surface().Relations.Count(), 2u);
    // Each box keeps its size and only its corner moves, to (40, 40), (50, 50) and (60, 60).
    for (int i = 0; i < 3; ++i)
      boxes[i]->SetBounds(40 + 10 * i, 40 + 10 * i, boxes[i]->Width(), boxes[i]->Height());
  }
  std::vector<TEntity*> boxes;
};

TEST_F(ArrangeItemTest, TheWholeDiagramComesApartParentsAboveChildren) {
  DrawPile();
  Surface().ClearSelection();
  form->Item("ArrangeItem")->trigger();
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    // Strictly less, so a child that merely touches its parent's bottom edge fails.
    EXPECT_LT(boxes[i - 1]->Top() + boxes[i - 1]->Height(), boxes[i]->Top()) << i;
    EXPECT_FALSE(boxes[i - 1]->BoundsRect().Intersects(boxes[i]->BoundsRect())) << i;
  }
  for (const auto& r : Surface().Relations)
    for (TEntity* e : boxes) EXPECT_FALSE(r.Object->NameLabel().BoundsRect().Intersects(e->BoundsRect()));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ArrangeItemTest, WithASelectionOnlyTheSelectedBoxesMove) {
  DrawPile();
  Surface().ClearSelection();
  boxes[0]->SetBounds(400, 300, boxes[0]->Width(), boxes[0]->Height());
  boxes[1]->SetSelected(true);
  boxes[2]->SetSelected(true);
  form->Item("ArrangeItem")->trigger();
  EXPECT_EQ(boxes[0]->Left(), 400);
  EXPECT_EQ(boxes[0]->Top(), 300);
  EXPECT_LT(boxes[1]->Top() + boxes[1]->Height(), boxes[2]->Top());
  // The pairs are (0,1), (0,2) and (1,2), so the unselected box counts too: the moved boxes must
  // not land on it.
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i]->BoundsRect().Intersects(boxes[j]->BoundsRect())) << i << " " << j;
}

}  // namespace
}  // namespace tavix::test
