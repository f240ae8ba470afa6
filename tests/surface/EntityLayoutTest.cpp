// Box sizes from text with the fixed-metric canvas (line height 13), and what a box draws.
#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

// Sizes follow from the widths the canvas reports, so tests that need an exact width register it
// for a given text first.
class EntityLayout : public test::SurfaceFixture {
 protected:
  // The mode is set before the entity exists, so the box is laid out explicitly to get its size
  // for that mode.
  TEntity* Box(const std::string& name, TEntityDisplayMode mode) {
    surface.SetEntityDisplayMode(mode);
    TEntity* e = Entity(name, 10, 20);
    surface.LayoutEntity(*e);
    return e;
  }

  // What the box draws at its place, at scale 1, like its own paint.
  void Draw(TEntity* e) {
    // Drops what earlier calls recorded, so the operations read afterwards come from this paint
    // alone.
    canvas.ClearOps();
    e->Paint(canvas);
  }
};

// The width gains an eighth in whole pixels, then goes to the next multiple of 16 strictly above.
// So 50 + 6 = 56 gives 64, 113 + 14 = 127 gives 128, but 114 + 14 = 128 is already a multiple and
// gives 144.
TEST_F(EntityLayout, TitleWidthIsWidenedByAnEighthAndRoundedUpPastTheNextSixteen) {
  struct Case {
    int titleWidth;
    int boxWidth;
  } cases[] = {{50, 64}, {64, 80}, {0, 16}, {7, 16}, {112, 128}, {113, 128}, {114, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titleWidth);
    // Each case gets its own name, since the canvas keeps widths by text and a repeated entity
    // name would count as a duplicate.
    const std::string name = "Box" + std::to_string(c.titleWidth);
    canvas.SetTextWidth(name, c.titleWidth);
    TEntity* e = Box(name, emName);
    EXPECT_EQ(e->Width(), c.boxWidth);
    EXPECT_EQ(e->Height(), 17);
  }
}

TEST_F(EntityLayout, CustomerInNameModeIs64By17) {
  canvas.SetTextWidth("Customer", 50);
  TEntity* e = Box("Customer", emName);
  EXPECT_EQ(e->Width(), 64);
  EXPECT_EQ(e->Height(), 17);
  EXPECT_EQ(e->Left(), 10);
  EXPECT_EQ(e->Top(), 20);
}

TEST_F(EntityLayout, HeightCountsTheLinesOfTheMode) {
  // A box is 17 high with its title alone, and each further line adds 13: two keys give 43, and
  // all five attributes give 82. Columns mode counts no lines.
  struct Case {
    TEntityDisplayMode mode;
    int height;
  } cases[] = {{emName, 17}, {emPrimaryKey, 43}, {emAttributes, 82}, {emSchema, 82}, {emColumns, 17}};
  TEntity* e = Entity("E");
  Key(e, "K1");
  Key(e, "K2");
  NonKey(e, "A1");
  NonKey(e, "A2");
  NonKey(e, "A3");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Changing the mode lays out the existing boxes again, so no separate layout call is needed.
    surface.SetEntityDisplayMode(c.mode);
    EXPECT_EQ(e->Height(), c.height);
  }
}

TEST_F(EntityLayout, WidestLineWidensTheBoxWithItsForeignKeySuffix) {
  TEntity* parent = Entity("P", 0, 0);
  Key(parent, "Id");
  TEntity* child = Entity("C", 0, 200);
  canvas.SetTextWidth("Id(FK)", 100);  // wider than anything else on the box
  Relate(parent, child);
  ASSERT_EQ(child->Attributes().Count(), 1u);
  surface.SetEntityDisplayMode(emAttributes);
  EXPECT_EQ(child->Width(), 128);  // 100 + 12 = 112, already a multiple of 16: 128
  surface.SetEntityDisplayMode(emName);
  // The wide attribute line no longer counts in name mode, so the box shrinks to the smallest
  // step.
  EXPECT_EQ(child->Width(), 16);  // "C" is 6 wide
}

TEST_F(EntityLayout, ForeignKeyLinesReadPerMode) {
  TEntity* parent = Entity("P", 0, 0);
  TAttribute* id = Key(parent, "Id");
  // Set before the relation is made, so the child's copy is expected to show the parent's column
  // name and type in schema mode.
  id->SetColumnName("ID_COL");
  id->SetColumnType("Integer");
  TEntity* child = Entity("C", 0, 200);
  Relate(parent, child);
  child->SetTableName("CHILD_T");
  struct Case {
    TEntityDisplayMode mode;
    std::vector<std::string> texts;
  } cases[] = {
      {emPrimaryKey, {"C"}},
      {emAttributes, {"C", "Id(FK)"}},
      {emSchema, {"CHILD_T", "ID_COL: Integer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    surface.SetEntityDisplayMode(c.mode);
    Draw(child);
    std::vector<std::string> texts;
    for (const auto& op : canvas.OpsOf("text")) texts.push_back(op.text);
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(EntityLayout, SchemaTitleIsTheTableNameAndSetsTheWidth) {
  // At 6 pixels a character this name is 168 wide and would force a box of 192. The 96 below shows
  // that it isn't measured in schema mode.
  TEntity* e = Entity("A very long entity name here");
  e->SetTableName("T");
  TAttribute* a = NonKey(e, "Name");
  a->SetColumnName("NM");
  a->SetColumnType("Char(10)");
  surface.SetEntityDisplayMode(emSchema);
  // "NM: Char(10)" is 12 characters, 72 pixels: 72 + 9 = 81 -> 96.
  EXPECT_EQ(e->Width(), 96);
  Draw(e);
  ASSERT_FALSE(canvas.OpsOf("text").empty());
  EXPECT_EQ(canvas.OpsOf("text").front().text, "T");
}

TEST_F(EntityLayout, ZoomScalesTheMeasuredSizeAndTheTextFont) {
  TEntity* e = Entity("Customer");
  canvas.SetTextWidth("Customer", 50);
  surface.SetEntityDisplayMode(emName);
  surface.Zoom = 1.25;
  // Assigning Zoom directly doesn't resize anything by itself here, so the layout is asked for.
  surface.LayoutEntity(*e);
  EXPECT_EQ(e->Height(), 21);  // 21.25
  EXPECT_EQ(e->Width(), 80);   // 64 x 1.25
  Draw(e);
  ASSERT_EQ(canvas.OpsOf("text").size(), 1u);
  EXPECT_EQ(canvas.OpsOf("text")[0].font.Size, 10);  // 8 x 1.25
  EXPECT_EQ(surface.Font().Size, 8);                 // the diagram font itself is not scaled
}

TEST_F(EntityLayout, DrawsRoundedBoxTitleAndRulesAtTheirPixels) {
  TEntity* e = Entity("E");
  Key(e, "K");
  NonKey(e, "A");
  NonKey(e, "B");
  surface.SetEntityDisplayMode(emAttributes);
  ASSERT_EQ(e->Width(), 16);
  // The title's 17 plus three lines of 13.
  ASSERT_EQ(e->Height(), 56);
  canvas.ClearOps();
  surface.DrawEntity(*e, canvas, 0, 0, 1.0);
  const auto rr = canvas.OpsOf("roundrect");
  ASSERT_EQ(rr.size(), 1u);
  EXPECT_EQ(rr[0].points, (std::vector<TPoint>{{0, 0}, {16, 56}}));
  // The corner rounding is an eighth of each side in whole pixels: 16 / 8 and 56 / 8.
  EXPECT_EQ(rr[0].extra, (std::vector<int>{2, 7}));
  const auto texts = canvas.OpsOf("text");
  ASSERT_EQ(texts.size(), 4u);
  // tx = w div 16 = 1; the title at y 1, lines after the rules (14, then 15 + 13 = 28).
  EXPECT_EQ(texts[0].points[0], (TPoint{1, 1}));
  // The key line starts one pixel below the first rule, and the first attribute one pixel below
  // the second. The two attributes then lie a full line of 13 apart.
  EXPECT_EQ(texts[1].points[0], (TPoint{1, 15}));
  EXPECT_EQ(texts[2].points[0], (TPoint{1, 29}));
  EXPECT_EQ(texts[3].points[0], (TPoint{1, 42}));
  const auto rules = canvas.OpsOf("polyline");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].points, (std::vector<TPoint>{{0, 14}, {16, 14}}));
  EXPECT_EQ(rules[1].points, (std::vector<TPoint>{{0, 28}, {16, 28}}));
}

// Without keys there is nothing between the rules, so the second falls directly under the first.
TEST_F(EntityLayout, EmptyBoxShowsTitleAndTwoRulesOnePixelApart) {
  TEntity* e = Box("E", emAttributes);
  EXPECT_EQ(e->Height(), 17);
  Draw(e);
  const auto rules = canvas.OpsOf("polyline");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].points[0].Y, 14);  // the box draws in its own client coordinates
  EXPECT_EQ(rules[1].points[0].Y, 15);
}

TEST_F(EntityLayout, ScaleAndPlaceMultiplyEveryMeasure) {
  TEntity* e = Box("E", emName);  // 16 x 17
  canvas.ClearOps();
  surface.DrawEntity(*e, canvas, 5, 7, 2.0);
  const auto rr = canvas.OpsOf("roundrect");
  ASSERT_EQ(rr.size(), 1u);
  // Place and size are both doubled: the corner (5, 7) becomes (10, 14), and 16 x 17 becomes 32 x
  // 34, ending at (42, 48).
  EXPECT_EQ(rr[0].points, (std::vector<TPoint>{{10, 14}, {42, 48}}));
  EXPECT_EQ(rr[0].extra, (std::vector<int>{4, 4}));
  // The left margin is a sixteenth of the scaled width, 32 / 16 = 2, added to 10. The text starts
  // one pixel below the top edge at 14.
  EXPECT_EQ(canvas.OpsOf("text")[0].points[0], (TPoint{12, 15}));
}

TEST_F(EntityLayout, SelectedBoxDrawsOutlineAndRulesRedTextInFontColour) {
  TEntity* e = Box("E", emAttributes);
  e->SetSelected(true);
  Draw(e);
  EXPECT_EQ(canvas.OpsOf("roundrect")[0].pen, clRed);
  for (const auto& rule : canvas.OpsOf("polyline")) EXPECT_EQ(rule.pen, clRed);
  // Selection colours the pen only, so the text stays readable in the font's own colour.
  EXPECT_EQ(canvas.OpsOf("text")[0].font.Color, clBlack);
  e->SetSelected(false);
  Draw(e);
  EXPECT_EQ(canvas.OpsOf("roundrect")[0].pen, clBlack);
}

TEST_F(EntityLayout, ColumnsModeDrawsTitleAndFirstRuleOnly) {
  TEntity* e = Entity("E");
  Key(e, "K");
  NonKey(e, "A");
  surface.SetEntityDisplayMode(emColumns);
  Draw(e);
  // The box has a key and an attribute, yet neither is written, and the rule that would separate
  // them is left out too.
  EXPECT_EQ(canvas.OpsOf("text").size(), 1u);
  EXPECT_EQ(canvas.OpsOf("polyline").size(), 1u);
}

TEST_F(EntityLayout, DraggingBoxDrawsNothing) {
  TEntity* e = Box("E", emName);
  e->Dragging = true;
  Draw(e);
  // Not even the outline is drawn while the flag is set.
  EXPECT_TRUE(canvas.ops.empty());
}

TEST_F(EntityLayout, SizeChangeRoutesAttachedRelationsAgain) {
  surface.SetEntityDisplayMode(emName);
  TEntity* parent = Entity("P", 100, 100);
  TEntity* child = Entity("C", 100, 300);
  TEntity* other = Entity("O", 400, 100);
  TEntity* far = Entity("F", 400, 300);
  // The boxes get their name mode size before they are related, so the first routes start from
  // settled edges.
  for (TEntity* e : {parent, child, other, far}) surface.LayoutEntity(*e);
  TRelation* attached = Relate(parent, child);
  TRelation* apart = Relate(other, far);
  // Copies of the rectangles, since the strips themselves will move.
  const TRect before = attached->ParentSegment().BoundsRect();
  const TRect apartBefore = apart->ParentSegment().BoundsRect();
  Key(parent, "K1");
  Key(parent, "K2");
  // The new keys don't show in name mode. This switch makes the boxes grow, and the growth must
  // trigger the new route.
  surface.SetEntityDisplayMode(emAttributes);  // P grows by two lines, C by the two copies
  EXPECT_EQ(parent->Height(), 17 + 26);
  const TRect after = attached->ParentSegment().BoundsRect();
  // The strip has to start at the parent's new bottom edge, 26 pixels lower than before.
  EXPECT_EQ(after.Top, parent->Top() + parent->Height());
  EXPECT_NE(after, before);
  EXPECT_EQ(apart->ParentSegment().BoundsRect(), apartBefore);  // O and F kept their size
}

}  // namespace
}  // namespace tavix
