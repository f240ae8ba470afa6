/*
 * Runs ArrangeDiagram on diagrams built by the seeded generator or by hand and checks the
 * positions it leaves in the fixture's surface. ArrangeDiagram moves the boxes in place and
 * returns a result; the tests read that result, then measure the surface again through Overlaps,
 * which does its own sweep, and Picture, which lists corners and route points. Further tests write
 * the arranged surface as file text, read it into a second surface and compare the two. A display
 * mode, a selection or a limit has to be set before the call, since the arrangement works from the
 * surface and options as they then stand.
 */
#include <gtest/gtest.h>

#include <string>

#include "arrange/ArrangeFixture.h"
#include "diagramfile/ErFile.h"
#include "surface/DisplayModeName.h"

namespace tavix::test {
namespace {

// ---- the hard rules, on generated schemas in every display mode -----------------------

struct ModeCase {
  // GoogleTest finds PrintTo through the argument's type and uses it to describe the parameter
  // when a case fails, instead of dumping its bytes.
  TEntityDisplayMode mode;
  int entities;
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << DisplayModeName(c.mode) << " with " << c.entities << " entities";
  }
};

// The fixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ArrangeEveryMode : public ArrangeFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ArrangeEveryMode, NoBoxMeetsABoxOrANameLabelAndTheSurfaceHoldsAll) {
  Generate(GetParam().entities, 7);
  surface.SetEntityDisplayMode(GetParam().mode);
  const TArrangeResult result = ArrangeDiagram(surface);
  ASSERT_TRUE(result.Arranged);
  EXPECT_EQ(result.LabelsNotClear, 0);
  const TOverlaps o = Overlaps();
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list here or in the similar checks below.
  EXPECT_TRUE(o.boxes.empty()) << o.boxes.size() << " pairs, first " << o.boxes.front();
  EXPECT_TRUE(o.labels.empty()) << o.labels.size() << " labels, first " << o.labels.front();
  for (const auto& e : surface.Entities) {
    EXPECT_GE(e.Object->Left(), 0);
    EXPECT_GE(e.Object->Top(), 0);
    // A box may end exactly on the surface's edge: left 700 and width 68 pass on a surface 768
    // wide.
    EXPECT_LE(e.Object->Left() + e.Object->Width(), surface.Width());
    EXPECT_LE(e.Object->Top() + e.Object->Height(), surface.Height());
  }
  for (const auto& r : surface.Relations) {
    const TRect l = r.Object->NameLabel().BoundsRect();
    EXPECT_LE(l.Right, surface.Width());
    EXPECT_LE(l.Bottom, surface.Height());
  }
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ArrangeEveryMode,
                         ::testing::Values(ModeCase{emName, 30}, ModeCase{emPrimaryKey, 30},
                                           ModeCase{emAttributes, 30}, ModeCase{emSchema, 30},
                                           ModeCase{emName, 300}, ModeCase{emPrimaryKey, 300},
                                           ModeCase{emAttributes, 300}, ModeCase{emSchema, 300}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           // Parameter names must be unique within the suite, and each mode occurs
                           // twice, so the entity count is appended to tell the 30 and 300 cases
                           // apart.
                           return DisplayModeName(info.param.mode) + std::to_string(info.param.entities);
                         });

TEST_F(ArrangeFixture, ALayoutForAttributesStaysClearInTheSmallerModes) {
  Generate(120, 3);
  // Arranged just once, in the mode the surface starts with. The loop then changes the mode
  // without arranging again, so it checks the same layout with its boxes and labels as each mode
  // shows them.
  ArrangeDiagram(surface);
  for (const TEntityDisplayMode mode : {emName, emPrimaryKey}) {
    surface.SetEntityDisplayMode(mode);
    const TOverlaps o = Overlaps();
    EXPECT_TRUE(o.boxes.empty()) << int(mode);
    EXPECT_TRUE(o.labels.empty()) << int(mode);
  }
}

// ---- parents above children ------------------------------------------------------------

TEST_F(ArrangeFixture, AChainAndATreeHaveEveryParentAboveItsChildren) {
  // A chain of five, and a tree of depth three under its own root.
  std::vector<TEntity*> chain;
  for (int i = 0; i < 5; ++i) {
    chain.push_back(Entity("Chain" + std::to_string(i)));
    // The key comes before the relation, so every parent already has one when a relation to a
    // child is made.
    Key(chain.back(), "C" + std::to_string(i));
    if (i) Relate(chain[static_cast<std::size_t>(i - 1)], chain.back());
  }
  // No relation joins the tree to the chain, so the surface holds two separate components.
  std::vector<TEntity*> tree{Entity("Root")};
  Key(tree[0], "R");
  for (int i = 1; i < 15; ++i) {
    tree.push_back(Entity("Node" + std::to_string(i)));
    Key(tree.back(), "N" + std::to_string(i));
    // The parent of node i is (i - 1) / 2, as in a binary heap: nodes 1 and 2 hang from 0, 5 and 6
    // from 2, 13 and 14 from 6. Fifteen nodes fill the depths with 1, 2, 4 and 8 boxes, so indexes
    // 3 to 6 are exactly depth two.
    Relate(tree[static_cast<std::size_t>((i - 1) / 2)], tree.back());
  }
  const TArrangeResult result = ArrangeDiagram(surface);
  ASSERT_TRUE(result.Arranged);
  // Both laid out by Graphviz: a machine whose Graphviz cannot load its dot layout fails here.
  EXPECT_EQ(result.DotComponents, 2);
  for (const auto& entry : surface.Relations) {
    const TRelation& r = *entry.Object;
    EXPECT_LT(r.Parent->Top() + r.Parent->Height(), r.Child->Top()) << entry.Text;
    // The model routes it down out of the parent and into the child's top edge.
    EXPECT_TRUE(const_cast<TRelation&>(r).ChildSegment().Vertical) << entry.Text;
  }
  // Ranks: every box of a depth sits in the same band.
  for (int i = 3; i < 7; ++i) EXPECT_EQ(tree[static_cast<std::size_t>(i)]->Top(), tree[3]->Top());
  const TOverlaps o = Overlaps();
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_TRUE(o.labels.empty());
}

// In a cycle no placement can put every parent above its child, so this test asks only for clear
// boxes and labels and says nothing about direction.
TEST_F(ArrangeFixture, ACycleAndABoxRelatedToItselfAreLaidOutToo) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  TEntity* c = Entity("C");
  for (TEntity* e : {a, b, c}) Key(e, e->EntityName() + "Id");
  Relate(a, b);
  Relate(b, c);
  Relate(c, a);
  Relate(b, b);
  const TArrangeResult result = ArrangeDiagram(surface);
  ASSERT_TRUE(result.Arranged);
  // Overlaps skips a label against the box its relation both leaves and enters, while
  // LabelsNotClear counts it. That is why the lists are empty and the count is still 1.
  const TOverlaps o = Overlaps();
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_TRUE(o.labels.empty());
  // Only the relation from B to itself keeps its label on its box (the model's rule).
  EXPECT_EQ(result.LabelsNotClear, 1);
}

// ---- the simpler layering for large components -----------------------------------------

TEST_F(ArrangeFixture, ALargeComponentTakesTheLayeringAndKeepsTheRules) {
  Generate(300, 5);
  TArrangeOptions options;
  options.Target.DotNodeLimit = 20;  // every larger component goes to the layering
  const TArrangeResult result = ArrangeDiagram(surface, options);
  ASSERT_TRUE(result.Arranged);
  // Shows that the layering really ran; without this the checks below could pass on components
  // laid out by dot alone.
  EXPECT_GT(result.LayeredComponents, 0);
  EXPECT_EQ(result.LabelsNotClear, 0);
  const TOverlaps o = Overlaps();
  EXPECT_TRUE(o.boxes.empty()) << o.boxes.size();
  EXPECT_TRUE(o.labels.empty()) << o.labels.size();
  int upward = 0;
  for (const auto& entry : surface.Relations) {
    const TRelation& r = *entry.Object;
    // Touching counts as a failure too: a parent at top 100 with height 50 is counted against a
    // child at top 150.
    if (r.Parent->Top() + r.Parent->Height() >= r.Child->Top()) ++upward;
  }
  EXPECT_EQ(upward, 0);  // the generator makes no cycles
}

TEST_F(ArrangeFixture, AWideStarIsStaggeredOrWrappedNotOneEndlessRow) {
  TEntity* hub = Entity("Hub");
  Key(hub, "HubId");
  for (int i = 0; i < 120; ++i) {
    TEntity* leaf = Entity("Leaf" + std::to_string(i));
    Key(leaf, "L" + std::to_string(i));
    Relate(hub, leaf);
  }
  ASSERT_TRUE(ArrangeDiagram(surface).Arranged);
  int right = 0, bottom = 0;
  for (const auto& e : surface.Entities) {
    right = std::max(right, e.Object->Left() + e.Object->Width());
    bottom = std::max(bottom, e.Object->Top() + e.Object->Height());
  }
  // Compares the extent of the boxes, not the surface's size. With the lowest box ending at 1000,
  // the rightmost must end before 4000, which a single row of 120 leaves would overrun.
  EXPECT_LT(right, 4 * bottom);
  for (const auto& entry : surface.Relations)
    EXPECT_LT(hub->Top() + hub->Height(), entry.Object->Child->Top());
  EXPECT_TRUE(Overlaps().boxes.empty());
  EXPECT_TRUE(Overlaps().labels.empty());
}

TEST_F(ArrangeFixture, SeparateTablesFillARoughlyPageShapedArea) {
  // No relations are made, so each table is a component of its own and all 200 count as single.
  for (int i = 0; i < 200; ++i) Key(Entity("Table" + std::to_string(i)), "Id");
  const TArrangeResult result = ArrangeDiagram(surface);
  EXPECT_EQ(result.SingleComponents, 200);
  int right = 0, bottom = 0;
  for (const auto& e : surface.Entities) {
    right = std::max(right, e.Object->Left() + e.Object->Width());
    bottom = std::max(bottom, e.Object->Top() + e.Object->Height());
  }
  // The cast keeps the fraction: 900 by 1200 gives 0.75, where integer division would give 0 and
  // fail the lower bound.
  const double aspect = static_cast<double>(right) / bottom;
  EXPECT_GT(aspect, 0.4);
  EXPECT_LT(aspect, 1.6);
  EXPECT_TRUE(Overlaps().boxes.empty());
}

TEST_F(ArrangeFixture, TextLabelsGoAboveTheBoxesClearOfThem) {
  Generate(40, 2);
  auto label = std::make_unique<TTextLabel>();
  label->SetCaption("Sales model\nsecond line");
  label->SetBounds(200, 200, 0, 0);
  // The surface takes over the label; l only points to it and is valid as long as the surface
  // keeps it.
  TTextLabel* l = surface.AddLabel(std::move(label));
  ArrangeDiagram(surface);
  for (const auto& e : surface.Entities) EXPECT_FALSE(e.Object->BoundsRect().Intersects(l->BoundsRect()));
  EXPECT_EQ(l->Left(), 20);
  EXPECT_EQ(l->Top(), 20);
}

// ---- determinism, selection, read-back ---------------------------------------------------

TEST_F(ArrangeFixture, TheSameModelGetsTheSamePositions) {
  Generate(200, 11);
  ArrangeDiagram(surface);
  const std::vector<int> first = Picture();
  // The second run starts from the positions the first one left, so equal pictures mean that the
  // result does not depend on where the boxes stood.
  ArrangeDiagram(surface);
  EXPECT_EQ(Picture(), first);

  // Declared before the surface that measures with it, so it is destroyed after it. The same seed,
  // count and size then build the same model afresh.
  TRecordingCanvas otherCanvas;
  TDrawingSurface other;
  other.SetMeasureCanvas(&otherCanvas);
  other.SetSize(768, 960);
  TSchemaGenerator(11).Generate(other, 200);
  ArrangeDiagram(other);
  for (std::size_t i = 0; i < surface.Entities.Count(); ++i) {
    EXPECT_EQ(other.Entities.Object(i)->Left(), surface.Entities.Object(i)->Left());
    EXPECT_EQ(other.Entities.Object(i)->Top(), surface.Entities.Object(i)->Top());
  }
}

TEST_F(ArrangeFixture, ArrangingTheSelectionLeavesTheOtherBoxesInPlace) {
  Generate(60, 4);
  // The whole diagram is arranged first so that the boxes left in place are already clear of each
  // other; the final overlap check covers them as well.
  ArrangeDiagram(surface);
  // Pile the chosen boxes on top of each other, as a user's quick edits might.
  std::vector<TEntity*> chosen;
  for (std::size_t i = 10; i < 20; ++i) chosen.push_back(surface.Entities.Object(i));
  for (TEntity* e : chosen) {
    e->SetBounds(30, 30, e->Width(), e->Height());
    e->SetSelected(true);
  }
  std::vector<TPoint> others;
  // Kept in the surface's iteration order. The loop after the call walks the same order with k, so
  // it relies on the arrangement changing neither that order nor the selection.
  for (const auto& e : surface.Entities)
    if (!e.Object->Selected()) others.push_back({e.Object->Left(), e.Object->Top()});
  TArrangeOptions options;
  options.SelectionOnly = true;
  const TArrangeResult result = ArrangeDiagram(surface, options);
  ASSERT_TRUE(result.Arranged);
  EXPECT_EQ(result.Entities, 10);
  std::size_t k = 0;
  for (const auto& e : surface.Entities)
    if (!e.Object->Selected()) {
      EXPECT_EQ(e.Object->Left(), others[k].X) << e.Text;
      EXPECT_EQ(e.Object->Top(), others[k].Y) << e.Text;
      ++k;
    }
  EXPECT_TRUE(Overlaps().boxes.empty()) << Overlaps().boxes.front();
  EXPECT_TRUE(Overlaps().labels.empty()) << Overlaps().labels.front();
  EXPECT_EQ(result.LabelsNotClear, 0);
  for (const auto& entry : surface.Relations) {
    const TRelation& r = *entry.Object;
    // Only relations with both ends chosen are held to the rule of parent above child; where one
    // end stays fixed, the direction is left open.
    if (r.Parent->Selected() && r.Child->Selected()) {
      EXPECT_LT(r.Parent->Top() + r.Parent->Height(), r.Child->Top());
    }
  }
}

TEST_F(ArrangeFixture, WithNothingSelectedTheSelectionCommandArrangesAll) {
  Generate(30, 4);
  TArrangeOptions options;
  options.SelectionOnly = true;
  EXPECT_EQ(ArrangeDiagram(surface, options).Entities, 30);
}

// Everything the surface's controls draw, sorted: the file keeps no stacking order (the
// reader stacks as it adds), and an arrangement has no box over another.
std::vector<std::string> Drawing(TDrawingSurface& s) {
  TRecordingCanvas canvas;
  for (TGraphicControl* c : s.Controls()) {
    if (!c->Visible()) continue;
    // All controls share one canvas, so the origin is set anew for each; otherwise a control would
    // paint with the origin of the one before it.
    canvas.SetOrigin(c->Left(), c->Top());
    c->Paint(canvas);
  }
  std::vector<std::string> out;
  for (const auto& op : canvas.ops) {
    std::string line = op.kind + " " + op.text + " pen " + std::to_string(op.pen);
    // Every point goes into the line, so a shift of one pixel makes the texts differ: points
    // (10,20) and (30,40) add " 10,20 30,40".
    for (const TPoint p : op.points) line += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
    for (const int e : op.extra) line += " " + std::to_string(e);
    out.push_back(line);
  }
  // Sorting removes the paint order but keeps duplicates, so an operation drawn twice on one side
  // and once on the other still shows as a difference.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ArrangeFixture, TheFileReadBackDrawsTheSamePicture) {
  Generate(80, 9);
  ArrangeDiagram(surface);
  const std::string text = WriteDiagram(surface, 35000.5);
  TDrawingSurface back;
  // Both surfaces measure with the same canvas, so a difference in the drawings cannot come from
  // different text sizes.
  back.SetMeasureCanvas(&canvas);
  ASSERT_EQ(ReadDiagram(text, back).Value(), TReadOutcome::Read);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(back.Width(), surface.Width());
  EXPECT_EQ(back.Height(), surface.Height());
  const auto before = Drawing(surface);
  // Guards the comparison below, which two empty drawings would also pass: 80 entities must give
  // more than 240 operations.
  EXPECT_GT(before.size(), 80u * 3);
  EXPECT_EQ(Drawing(back), before);
}

// ---- the 16-bit bound ---------------------------------------------------------------------

TEST_F(ArrangeFixture, TenThousandEntitiesFitTheFileAndReadBackWithoutAMessage) {
  Generate(10000, 13);
  surface.SetEntityDisplayMode(emSchema);
  const TArrangeResult result = ArrangeDiagram(surface);
  ASSERT_TRUE(result.Arranged);
  EXPECT_LE(surface.Width(), kArrangeExtent);
  EXPECT_LE(surface.Height(), kArrangeExtent);
  EXPECT_TRUE(Overlaps().boxes.empty());
  EXPECT_TRUE(Overlaps().labels.empty());
  const std::string text = WriteDiagram(surface, 35000.5);
  TDrawingSurface back;
  back.SetMeasureCanvas(&canvas);
  back.SetEntityDisplayMode(emSchema);
  // Drops whatever the arrangement reported, so that the check after reading sees only messages
  // from the reader.
  messages.shown.clear();
  ASSERT_EQ(ReadDiagram(text, back).Value(), TReadOutcome::Read);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(back.Entities.Count(), surface.Entities.Count());
  // Samples every 97th entity, 0, 97, 194 and so on up to 9991, which is 104 of 10000. The counts
  // were asserted equal first, so each index exists on both surfaces.
  for (std::size_t i = 0; i < back.Entities.Count(); i += 97) {
    EXPECT_EQ(back.Entities.Object(i)->Left(), surface.Entities.Object(i)->Left());
    EXPECT_EQ(back.Entities.Object(i)->Top(), surface.Entities.Object(i)->Top());
  }
}

TEST_F(ArrangeFixture, ZoomedOutTheLayoutStillFitsTheFileAtFullSize) {
  Generate(3000, 17);
  surface.SetEntityDisplayMode(emSchema);
  // Three steps of 4/5 come to about 0.512 of the starting zoom, so a distance on the zoomed
  // surface is nearly twice as long at full size. A layout that fits while zoomed out could
  // therefore still exceed the file's range.
  for (int i = 0; i < 3; ++i) surface.ZoomBy(4, 5);
  ASSERT_LT(surface.Zoom, 1.0);
  ASSERT_TRUE(ArrangeDiagram(surface).Arranged);
  const std::string text = WriteDiagram(surface, 35000.5);
  TDrawingSurface back;
  back.SetMeasureCanvas(&canvas);
  ASSERT_EQ(ReadDiagram(text, back).Value(), TReadOutcome::Read);
  // 32767 is the largest signed 16-bit value.
  EXPECT_LT(back.Width(), 32767);
  EXPECT_LT(back.Height(), 32767);
}

TEST_F(ArrangeFixture, TooLittleRoomReducesTheSpacingAndSaysSo) {
  Generate(300, 21);
  TArrangeOptions options;
  options.Extent = 4600;  // the full spacing needs more than 5000 for this model
  const TArrangeResult result = ArrangeDiagram(surface, options);
  ASSERT_TRUE(result.Arranged);
  EXPECT_TRUE(result.SpacingReduced);
  // The whole list is compared, so the notice must appear exactly once and with nothing beside it.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kArrangeReducedText});
  EXPECT_LE(surface.Width(), 4600);
  EXPECT_LE(surface.Height(), 4600);
  EXPECT_TRUE(Overlaps().boxes.empty());
  EXPECT_TRUE(Overlaps().labels.empty());
}

TEST_F(ArrangeFixture, WhatCannotFitIsNotMoved) {
  Generate(300, 21);
  // Taken before the call, from the generator's own positions; the refusal must leave corners and
  // route points exactly like this, with no partly applied layout.
  const std::vector<int> before = Picture();
  TArrangeOptions options;
  options.Extent = 500;
  EXPECT_FALSE(ArrangeDiagram(surface, options).Arranged);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kArrangeTooLargeText});
  EXPECT_EQ(Picture(), before);
}

}  // namespace
}  // namespace tavix::test
