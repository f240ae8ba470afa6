/*
 * Drives a drawing surface through its tool setter and mouse entry points, then checks which
 * callbacks ran, with which sender and in what state. The handlers capture test locals by
 * reference and mostly append to a list, so one comparison shows both the order and the number of
 * calls. Controls are created before any press, because presses use coordinates local to a control
 * and the expected positions depend on where it stands.
 */
#include <algorithm>
#include <functional>

#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

using Events = test::SurfaceFixture;

TEST_F(Events, EveryToolSetsPickStateAndFiresTheChangeAfterward) {
  struct Case {
    TDrawingTool tool;
    TPickState pick;
  };
  std::vector<std::pair<TDrawingTool, TPickState>> seen;
  // The pair is read inside the callback, so it holds the new values only if the tool and the pick
  // state were both set before the event fired.
  surface.OnDrawingToolChange = [&](TDrawingSurface& sender) {
    EXPECT_EQ(&sender, &surface);
    seen.emplace_back(sender.ActiveDrawingTool(), sender.PickState);
  };
  // dtPointer comes last so that the repeat after the loop selects the tool that is already
  // active.
  const Case cases[] = {{dtRelationOneToMany, psPickParent}, {dtEntity, psIdle},
                        {dtRelationOneToOne, psPickParent},  {dtLabel, psIdle},
                        {dtRelationOneToOne, psPickParent},  {dtPointer, psIdle}};
  for (const Case& c : cases) {
    surface.PickState = psPickChild;  // a half-finished pick or a drag ends with any tool
    surface.SetDrawingTool(c.tool);
    EXPECT_EQ(surface.ActiveDrawingTool(), c.tool);
    EXPECT_EQ(surface.PickState, c.pick);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(c.tool, c.pick));
  }
  EXPECT_EQ(seen.size(), std::size(cases));
  surface.PickState = psDragging;
  surface.SetDrawingTool(dtPointer);  // the same tool fires too
  EXPECT_EQ(surface.PickState, psIdle);
  EXPECT_EQ(seen.size(), std::size(cases) + 1);
}

TEST_F(Events, TheTextToolLeavesEntityClicksAsSelection) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  surface.SetDrawingTool(dtLabel);
  ASSERT_EQ(surface.PickState, psIdle);
  surface.ControlMouseDown(*a, TMouseButton::Left, 0, 1, 1);
  surface.ControlMouseUp(*a, TMouseButton::Left, 0, 1, 1);
  // With the state at psIdle neither click picks a parent or a child, so no relation arises. B
  // gets a click without a press, and A stays selected.
  surface.ControlClick(*a);
  surface.ControlClick(*b);
  EXPECT_TRUE(surface.Relations.Empty());
  EXPECT_TRUE(a->Selected());
}

// The mouse on each kind of control the surface adds reaches its handlers, and each event
// names its sender.
TEST_F(Events, EachEventPassesItsSenderAndRecordsTheRightPress) {
  TEntity* a = Entity("A", 10, 20);
  TEntity* b = Entity("B", 200, 20);
  TRelation* r = Relate(a, b);
  auto owned = std::make_unique<TTextLabel>();
  owned->SetBounds(50, 60, 0, 0);
  TTextLabel* l = surface.AddLabel(std::move(owned));
  // Different offsets for X and Y keep a client position, or swapped axes, from passing as the
  // right screen position.
  surface.ClientToScreenMap = [](TPoint p) { return TPoint{p.X + 1000, p.Y + 2000}; };

  std::vector<std::string> fired;
  surface.OnDrawingSurfaceRMBClick = [&](TDrawingSurface& s) {
    fired.push_back(&s == &surface ? "surface" : "?");
  };
  surface.OnEntityRMBClick = [&](TEntity& e) { fired.push_back("rmb " + e.EntityName()); };
  surface.OnEntityDblClick = [&](TEntity& e) { fired.push_back("dbl " + e.EntityName()); };
  surface.OnRelationRMBClick = [&](TRelation& x) { fired.push_back(&x == r ? "rmb relation" : "?"); };
  surface.OnRelationDblClick = [&](TRelation& x) { fired.push_back(&x == r ? "dbl relation" : "?"); };
  surface.OnLabelDblClick = [&](TTextLabel& x) { fired.push_back("dbl " + x.Name); };

  struct Case {
    std::function<void()> act;
    std::vector<std::string> fires;
    TPoint screen;  // where MousePositionX/Y end up
  };
  TRelationSegment& middle = r->MiddleSegment();
  const TPoint seg{middle.Left() + 1000 + 2, middle.Top() + 2000 + 3};
  const TPoint name{r->NameLabel().Left() + 1000 + 4, r->NameLabel().Top() + 2000 + 5};
  // The cases share one surface and run in order. A right press records corner plus local point
  // plus offset: B at (200, 20) pressed at (3, 4) gives (1203, 2024). A double click leaves that
  // position alone, so it expects the one from the press before it.
  const Case cases[] = {
      {[&] { surface.SurfaceMouseDown(TMouseButton::Right, 0, 7, 8); }, {"surface"}, {1007, 2008}},
      {[&] { surface.ControlMouseDown(*b, TMouseButton::Right, 0, 3, 4); }, {"rmb B"}, {1203, 2024}},
      {[&] { surface.ControlDblClick(*a); }, {"dbl A"}, {1203, 2024}},
      {[&] { surface.ControlMouseDown(middle, TMouseButton::Right, 0, 2, 3); }, {"rmb relation"}, seg},
      {[&] { surface.ControlDblClick(r->ChildSegment()); }, {"dbl relation"}, seg},
      {[&] { surface.ControlMouseDown(r->NameLabel(), TMouseButton::Right, 0, 4, 5); },
       {"rmb relation"},
       name},
      {[&] { surface.ControlDblClick(r->NameLabel()); }, {"dbl relation"}, name},
      {[&] { surface.ControlDblClick(*l); }, {"dbl Label1"}, name},
      // A right press on a text label records where, and fires nothing.
      {[&] { surface.ControlMouseDown(*l, TMouseButton::Right, 0, 1, 2); }, {}, {1051, 2062}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fired.clear();
    cases[i].act();
    EXPECT_EQ(fired, cases[i].fires) << "case " << i;
    EXPECT_EQ(surface.MousePositionX, cases[i].screen.X) << "case " << i;
    EXPECT_EQ(surface.MousePositionY, cases[i].screen.Y) << "case " << i;
  }
}

// A relation's name label is a text label too, but a left drag moves only a text label.
TEST_F(Events, ALeftDragMovesATextLabelAndNotARelationsName) {
  TEntity* a = Entity("A", 10, 20);
  TEntity* b = Entity("B", 200, 20);
  TTextLabel& name = Relate(a, b)->NameLabel();
  auto owned = std::make_unique<TTextLabel>();
  owned->SetBounds(50, 60, 0, 0);
  TTextLabel* text = surface.AddLabel(std::move(owned));
  struct Case {
    TTextLabel* label;
    TPoint moved;
  };
  const Case cases[] = {{&name, {0, 0}}, {text, {28, 38}}};
  for (const Case& c : cases) {
    const TPoint from{c.label->Left(), c.label->Top()};
    surface.ControlMouseDown(*c.label, TMouseButton::Left, ssLeft, 2, 2);
    // The mouse position is local to the label, so the shift is the move point minus the press
    // point: 30 - 2 = 28 and 40 - 2 = 38.
    surface.ControlMouseMove(*c.label, ssLeft, 30, 40);
    surface.ControlMouseUp(*c.label, TMouseButton::Left, 0, 2, 2);
    EXPECT_EQ(c.label->Left() - from.X, c.moved.X) << c.label->Caption();
    EXPECT_EQ(c.label->Top() - from.Y, c.moved.Y) << c.label->Caption();
    EXPECT_EQ(LabelState(*c.label), c.label == text ? TLabelState::Selected : TLabelState::None);
  }
}

TEST_F(Events, UnassignedEventsAreSkipped) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B", 200, 0);
  TRelation* r = Relate(a, b);
  TTextLabel* l = surface.AddLabel(std::make_unique<TTextLabel>());
  // This also arms the left press at the end; the right presses and double clicks in between must
  // not use the tool up.
  surface.SetDrawingTool(dtEntity);
  surface.SurfaceMouseDown(TMouseButton::Right, 0, 1, 1);
  surface.ControlMouseDown(*a, TMouseButton::Right, 0, 1, 1);
  surface.ControlDblClick(*a);
  surface.ControlDblClick(r->MiddleSegment());
  surface.ControlMouseDown(r->NameLabel(), TMouseButton::Right, 0, 1, 1);
  surface.ControlDblClick(*l);
  // Placing an entity fires its double click, which nobody listens to here.
  surface.SurfaceMouseDown(TMouseButton::Left, 0, 300, 300);
  // Boxes A and B plus the one just placed; placing it also hands the tool back to dtPointer.
  EXPECT_EQ(surface.Entities.Count(), 3u);
  EXPECT_EQ(surface.ActiveDrawingTool(), dtPointer);
}

TEST_F(Events, TheDisplayModeRepaintsEveryBoxEvenWhenUnchanged) {
  TEntity* a = Entity("A", 0, 0);
  TEntity* b = Entity("B", 100, 100);
  RecordRepaints();
  for (TEntityDisplayMode mode : {emAttributes, emName}) {
    // Cleared for each mode, so a repaint left from the mode before cannot satisfy this one.
    repaints.clear();
    surface.SetEntityDisplayMode(mode);
    EXPECT_EQ(surface.EntityDisplayMode(), mode);
    for (TEntity* e : {a, b})
      EXPECT_TRUE(Repainted(e->BoundsRect())) << e->EntityName() << " mode " << int{mode};
  }
}

}  // namespace
}  // namespace tavix
