// Drawing with the mouse on the surface's host widget, as a person does it.
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

#include "AppFixture.h"
#include "platform/RecordingCanvas.h"

namespace tavix::test {
namespace {

using MouseTest = AppFixture;

// Drives the surface's host widget with presses, moves and releases, and reads boxes, relations,
// labels and drag state back from the surface. Two fixtures lay out their own diagrams, one of
// five linked boxes and one of a parent above its child. The drag tests look at a gesture in
// stages: what changes while the button is down and what settles at the release. Boxes and strips
// wait for the release, whereas a label follows the mouse at once.
TEST_F(MouseTest, PlacedEntityHasItsCornerAtThePressAndNothingSelected) {
  TEntity* first = PlaceEntity({40, 50});
  first->SetSelected(true);
  TEntity* e = PlaceEntity({300, 200});
  EXPECT_EQ(e->Left(), 300);
  EXPECT_EQ(e->Top(), 200);
  EXPECT_GT(e->Width(), 0);
  EXPECT_FALSE(first->Selected());
  EXPECT_FALSE(e->Selected());
  EXPECT_EQ(e->EntityName(), "Entity2");
}

TEST_F(MouseTest, OneToManyRelationByClicksMigratesTheKeyShownWithFK) {
  TEntity* parent = PlaceEntity({60, 60});
  TEntity* child = PlaceEntity({60, 400});
  // The parent needs its key before the relation is drawn, so that there is something to copy into
  // the child.
  parent->InsertKeyAttribute(0, "CustomerId");

  QTest::mouseClick(form->Button("RelationManyBtn"), Qt::LeftButton);
  // Clicks beside the boxes ask again for the parent or the child and do not end the picking: the
  // parent chosen in between is kept and the last click completes the relation.
  Click({500, 700});
  Click(Centre(*parent));
  Click({500, 700});
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{"Please Pick Parent Entity.", "Please Pick Child Entity."}));
  EXPECT_TRUE(Surface().Relations.Count() == 0);
  Click(Centre(*child));

  ASSERT_EQ(Surface().Relations.Count(), 1u);
  TRelation* r = Surface().Relations.Object(0);
  EXPECT_EQ(r->RelationName(), "Relation1");
  EXPECT_EQ(r->Parent, parent);
  EXPECT_EQ(r->Child, child);
  EXPECT_EQ(r->Cardinality, TCardinality::ZeroOrMore);
  EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer);
  EXPECT_TRUE(form->Button("PointerBtn")->isChecked());
  ASSERT_EQ(child->Attributes().Count(), 1u);
  EXPECT_TRUE(child->Attributes().Object(0)->IsForeignKey);
  EXPECT_TRUE(r->MiddleSegment().Visible());

  TRecordingCanvas canvas;
  child->Paint(canvas);
  bool shown = false;
  for (const auto& op : canvas.OpsOf("text")) shown = shown || op.text == "CustomerId(FK)";
  EXPECT_TRUE(shown) << "the child box shows the copy with (FK)";
}

TEST_F(MouseTest, OneToOneToolAndAPickOfTheSameBoxTwice) {
  TEntity* e = PlaceEntity({100, 100});
  TRelation* r = DrawRelation(e, e, "RelationOneBtn");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Parent, e);
  EXPECT_EQ(r->Child, e);
  EXPECT_EQ(r->Cardinality, TCardinality::ZeroOrOne);
}

class BoxDragTest : public AppFixture {
 protected:
  // Boxes a, b and c are the ones dragged together later. ab and ac then have both ends on dragged
  // boxes, bd one end and de none, which covers each way a drag can touch a relation.
  BoxDragTest() {
    a = PlaceEntity({100, 100});
    b = PlaceEntity({300, 100});
    c = PlaceEntity({100, 350});
    d = PlaceEntity({500, 500});
    e = PlaceEntity({500, 750});
    ab = DrawRelation(a, b);
    ac = DrawRelation(a, c);
    bd = DrawRelation(b, d);
    de = DrawRelation(d, e);
  }
  TEntity *a, *b, *c, *d, *e;
  TRelation *ab, *ac, *bd, *de;
};

TEST_F(BoxDragTest, ShiftSelectionThenADragMovesAllThreeOnRelease) {
  Click(Centre(*a));
  Click(Centre(*b), Qt::ShiftModifier);
  Click(Centre(*c), Qt::ShiftModifier);
  ASSERT_TRUE(a->Selected() && b->Selected() && c->Selected());
  EXPECT_FALSE(d->Selected());
  // Shift on a selected box keeps it selected and starts no drag.
  Click(Centre(*b), Qt::ShiftModifier);
  EXPECT_TRUE(b->Selected());
  EXPECT_EQ(Surface().PickState, psIdle);

  const auto abMiddle = ab->RoutePoint2;
  const QPoint from = Centre(*b);
  const QPoint to = from + QPoint(40, 30);
  // A plain press on a box that is already selected keeps the whole selection; otherwise only b
  // would be dragged.
  Press(from);
  Move(from + QPoint(20, 15));
  Move(to);
  // Nothing moves until the release; the boxes are dragged as outlines.
  EXPECT_EQ(a->Left(), 100);
  EXPECT_TRUE(a->Dragging && b->Dragging && c->Dragging);
  EXPECT_FALSE(d->Dragging);
  // One dragged end is enough to detach a relation, as bd shows.
  EXPECT_TRUE(ab->Detached && ac->Detached && bd->Detached);
  EXPECT_FALSE(de->Detached);
  // Three boxes and three detached relations make six figures.
  EXPECT_EQ(Surface().DragFigures(40, 30).size(), 6u);
  Release(to);

  EXPECT_EQ(QPoint(a->Left(), a->Top()), QPoint(140, 130));
  EXPECT_EQ(QPoint(b->Left(), b->Top()), QPoint(340, 130));
  EXPECT_EQ(QPoint(c->Left(), c->Top()), QPoint(140, 380));
  EXPECT_EQ(QPoint(d->Left(), d->Top()), QPoint(500, 500));
  // A relation between two dragged boxes keeps its middle piece's offset.
  EXPECT_EQ(ab->RoutePoint2.X, abMiddle.X + 40);
  EXPECT_EQ(ab->RoutePoint2.Y, abMiddle.Y + 30);
  EXPECT_EQ(Surface().PickState, psIdle);
  for (TEntity* x : {a, b, c, d, e}) EXPECT_FALSE(x->Dragging);
  // Every relation is routed again and shown where its route now runs.
  for (TRelation* r : {ab, ac, bd, de}) {
    EXPECT_FALSE(r->Detached);
    const auto route = Surface().ComputeRoute(*r, 0, 0);
    // ScreenToClient turns the route's point into the pixels that BoundsRect uses; without it the
    // check would mix two coordinate systems.
    const TPoint pa = Surface().ScreenToClient(route.PA);
    EXPECT_TRUE(r->ParentSegment().Visible());
    EXPECT_TRUE(r->ParentSegment().BoundsRect().Contains(pa.X, pa.Y)) << r->RelationName();
  }
  EXPECT_TRUE(Surface().DragFigures(0, 0).empty());
}

TEST_F(BoxDragTest, PressAndReleaseWithoutAMoveLeavesEverythingInPlace) {
  Click(Centre(*a));
  // The second click presses a box that is already selected, a state from which a drag can start;
  // its release must leave no drag behind.
  Click(Centre(*a));
  EXPECT_EQ(QPoint(a->Left(), a->Top()), QPoint(100, 100));
  EXPECT_EQ(Surface().PickState, psIdle);
  EXPECT_FALSE(a->Dragging);
}

TEST_F(BoxDragTest, DragPastTheLeftEdgeStopsAtZeroAndKeepsDistances) {
  Click(Centre(*a));
  Click(Centre(*b), Qt::ShiftModifier);
  const QPoint from = Centre(*b);
  Drag(from, from + QPoint(-400, 0));
  // The whole selection shares one limit. a starts at 100 and can go only 100 to the left, so b
  // also moves by 100, from 300 to 200, instead of the 400 asked for.
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 200);
  EXPECT_EQ(a->Top(), 100);
}

TEST_F(BoxDragTest, DragPastTheBottomEdgeStopsThere) {
  Click(Centre(*e));
  Drag(Centre(*e), Centre(*e) + QPoint(0, 900));
  // Starting at 750, a move of 900 would carry the box off the surface, so its bottom edge has to
  // end on the surface's height.
  EXPECT_EQ(e->Top() + e->Height(), Surface().Height());
}

TEST_F(BoxDragTest, RightPressOnABoxPopsItsMenuWithoutChangingTheSelection) {
  Click(Centre(*a));
  Click(Centre(*b), Qt::ShiftModifier);
  const QPoint at = Centre(*c);
  Press(at, Qt::RightButton);
  Release(at, Qt::RightButton);
  EXPECT_TRUE(a->Selected() && b->Selected());
  EXPECT_FALSE(c->Selected());
  EXPECT_EQ(form->ClickedEntity, c);
  EXPECT_TRUE(form->EntityPopupMenu->isVisible());
  // The menu opens at the press point in global coordinates, which the surface also keeps in
  // MousePositionX and MousePositionY.
  const QPoint screen = Host()->mapToGlobal(at);
  EXPECT_EQ(QPoint(Surface().MousePositionX, Surface().MousePositionY), screen);
  EXPECT_EQ(form->EntityPopupMenu->pos(), screen);
  form->EntityPopupMenu->hide();
}

TEST_F(BoxDragTest, RightPressesOnARelationAndOnTheEmptySurfacePopTheirMenus) {
  const TRelationSegment& s = de->MiddleSegment();
  const QPoint onLine = Centre(s);
  Press(onLine, Qt::RightButton);
  Release(onLine, Qt::RightButton);
  EXPECT_EQ(form->ClickedRelation, de);
  EXPECT_TRUE(form->RelationPopupMenu->isVisible());
  form->RelationPopupMenu->hide();

  const QPoint empty(30, 30);
  ASSERT_EQ(Surface().ControlAt(empty.x(), empty.y()), nullptr);
  Press(empty, Qt::RightButton);
  Release(empty, Qt::RightButton);
  EXPECT_TRUE(form->DrawingSurfacePopupMenu->isVisible());
  EXPECT_EQ(form->DrawingSurfacePopupMenu->pos(), Host()->mapToGlobal(empty));
  form->DrawingSurfacePopupMenu->hide();
}

TEST_F(BoxDragTest, ADragBegunAsTheSecondPressOfADoubleClickMovesTheBoxes) {
  // A quick click and press on the same box reach the window as a double click.
  const QPoint from = Centre(*d);
  Click(from);
  // Qt sends the second press as MouseButtonDblClick instead of MouseButtonPress. A drag must
  // begin from it as well, or the moves after it would do nothing.
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(from), Host()->mapToGlobal(QPointF(from)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Host(), &second);
  Move(from + QPoint(20, 10));
  Move(from + QPoint(40, 20));
  Release(from + QPoint(40, 20));
  EXPECT_EQ(QPoint(d->Left(), d->Top()), QPoint(540, 520));
}

// Parent above child: a vertical route whose middle piece runs across the gap.
class StripTest : public AppFixture {
 protected:
  StripTest() {
    parent = PlaceEntity({200, 100});
    child = PlaceEntity({420, 400});
    r = DrawRelation(parent, child);
  }
  // A point on the middle piece clear of the name label above its centre.
  QPoint OnMiddle() {
    const TRelationSegment& s = r->MiddleSegment();
    return {s.Left() + s.Width() / 4, s.Top() + s.Height() / 2};
  }
  // Asks the route, not the segment, so it also gives an answer while the segment is hidden during
  // a slide.
  int MiddleY() {
    const auto route = Surface().ComputeRoute(*r, 0, 0);
    return Surface().ScreenToClient(route.PB).Y;
  }
  TEntity* parent;
  TEntity* child;
  TRelation* r;
};

TEST_F(StripTest, SlidingTheMiddleStripStaysWithinTheGap) {
  // The gap below is measured from the parent's bottom edge to the child's top, which makes sense
  // only for this kind of route.
  ASSERT_EQ(Surface().ComputeRoute(*r, 0, 0).Kind, TRouteKind::ParentAbove);
  const int top = parent->Top() + parent->Height();
  const int bottom = child->Top();
  const int middle = MiddleY();

  Drag(OnMiddle(), OnMiddle() + QPoint(0, 40));
  EXPECT_EQ(MiddleY(), middle + 40);
  EXPECT_FALSE(r->Detached);
  EXPECT_FALSE(r->MiddleSegment().Dragging);

  // Close to the child box: still inside the gap, 2 pixels from the box.
  const int nearChild = bottom - 2 - MiddleY();
  // With the child's top at 400 the last allowed position is 398, so the move is 398 minus the
  // strip's current height on the surface.
  Drag(OnMiddle(), OnMiddle() + QPoint(0, nearChild));
  EXPECT_EQ(MiddleY(), bottom - 2);

  // Past the box it jumps back to the middle of the gap.
  Drag(OnMiddle(), OnMiddle() + QPoint(0, 200));
  // The strip would land at 598, far below the child's top at 400. It is not held at the limit but
  // put back near the middle, and the tolerance of 2 leaves room for rounding.
  EXPECT_GE(MiddleY(), top + 2);
  EXPECT_LE(MiddleY(), bottom - 2);
  EXPECT_NEAR(MiddleY(), (top + bottom) / 2, 2);
}

TEST_F(StripTest, DuringASlideOnlyTheBandMoves) {
  const QPoint from = OnMiddle();
  const int middle = MiddleY();
  Press(from);
  Move(from + QPoint(0, 30));
  EXPECT_TRUE(r->Detached);
  EXPECT_FALSE(r->MiddleSegment().Visible());
  EXPECT_EQ(MiddleY(), middle);
  EXPECT_TRUE(r->Selected());
  Release(from + QPoint(0, 30));
  EXPECT_EQ(MiddleY(), middle + 30);
  EXPECT_TRUE(r->MiddleSegment().Visible());
}

TEST_F(MouseTest, TextLabelMovesWithTheMouseAndDeleteCurrentRemovesItAfterAClick) {
  QTest::mouseClick(form->Button("TextBtn"), Qt::LeftButton);
  Click({400, 300});
  ASSERT_EQ(Surface().Labels.Count(), 1u);
  TTextLabel* label = Surface().Labels.Object(0);
  EXPECT_EQ(label->Caption(), "Label1");
  EXPECT_EQ(QPoint(label->Left(), label->Top()), QPoint(400, 300));
  EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer);

  const QPoint grip = Centre(*label);
  Press(grip);
  Move(grip + QPoint(10, 5));
  // It follows at once, not at the release.
  EXPECT_EQ(QPoint(label->Left(), label->Top()), QPoint(410, 305));
  Move(grip + QPoint(30, 20));
  Release(grip + QPoint(30, 20));
  EXPECT_EQ(QPoint(label->Left(), label->Top()), QPoint(430, 320));
  EXPECT_EQ(label->Tag, 2);

  // A press on the empty surface leaves the label selected.
  Click({700, 900});
  EXPECT_EQ(label->Tag, 2);
  form->Item("DeleteCurrentItem")->trigger();
  EXPECT_EQ(Surface().Labels.Count(), 0u);
}

TEST_F(MouseTest, DoubleClicksReachTheEditorHandlers) {
  TEntity* e = PlaceEntity({100, 100});
  const auto editors = form->findChildren<QWidget*>("ObjectEditor", Qt::FindDirectChildrenOnly);
  ASSERT_EQ(editors.size(), 1);
  // Hidden first, so that the editor can be visible afterwards only because the double click
  // opened it.
  editors[0]->hide();
  QTest::mouseDClick(Host(), Qt::LeftButton, Qt::NoModifier, Centre(*e));
  EXPECT_TRUE(editors[0]->isVisible());
  EXPECT_EQ(editors[0]->windowTitle(), "Tavix - Objects Editor");
  EXPECT_TRUE(messages.shown.empty()) << "a double click opens no box";
}

}  // namespace
}  // namespace tavix::test
