// The tool bar and the menu items that choose a drawing tool, and how the tool group
// follows the surface.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolButton>

#include "AppFixture.h"

namespace tavix::test {
namespace {

using ToolBarTest = AppFixture;

// Each button is 25 pixels wide, but neighbours within a run start 24 apart, so they share one
// pixel column: OpenBtn covers x 8 to 32 and SaveBtn begins at 32. Larger steps, such as 56 to 91,
// leave a gap between runs.
TEST_F(ToolBarTest, TwelveButtonsInOrderWithTheirHints) {
  struct Row {
    const char* name;
    int x;
    const char* tip;
    const char* status;
  };
  const Row rows[] = {
      {"OpenBtn", 8, "Open", "Open a file"},
      {"SaveBtn", 32, "Save", "Save current file"},
      {"PrintBtn", 56, "Print", "Print diagram"},
      {"ExitBtn", 91, "Exit", "Exit application"},
      {"PointerBtn", 144, "Pointer Tool", "Cancel selected drawing tool"},
      {"EntityBtn", 168, "Entity Tool", "Add a new entity"},
      {"RelationManyBtn", 192, "One to Many Relation Tool", "Add a new one to many relation"},
      {"RelationOneBtn", 216, "One to One Relation Tool", "Add a new one to one relation"},
      {"TextBtn", 240, "Text Tool", "Add a new text label"},
      {"DeleteBtn", 272, "Delete selected objects", "Delete an object"},
      {"ZoomOutBtn", 304, "Zoom Out", "Zoom out the diagram"},
      {"ZoomInBtn", 328, "Zoom In", "Zoom in the diagram"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QToolButton* b = form->Button(r.name);
    // Stops the whole test on a missing button, because the lines below dereference it.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->geometry(), QRect(r.x, 2, 25, 25));
    EXPECT_EQ(b->toolTip().toStdString(), r.tip);
    EXPECT_EQ(b->statusTip().toStdString(), r.status);
  }
  // The group holds fewer buttons than the bar; its count matches the five tools that the next
  // test chooses between.
  EXPECT_EQ(form->ToolGroup->buttons().size(), 5);
  // Nothing has been clicked yet, so this is the state a new window starts in.
  EXPECT_TRUE(form->Button("PointerBtn")->isChecked());
}

TEST_F(ToolBarTest, EveryWayOfChoosingAToolPressesItsButtonAlone) {
  struct Row {
    const char* how;  // a button or a menu item
    bool isButton;
    TDrawingTool tool;
  };
  // The order matters: no row repeats the tool of the row before it, and the first differs from
  // the starting pointer. A click or menu item that did nothing would therefore leave the wrong
  // tool active and fail.
  const Row rows[] = {
      {"EntityBtn", true, dtEntity},
      {"RelationManyBtn", true, dtRelationOneToMany},
      {"RelationOneBtn", true, dtRelationOneToOne},
      {"TextBtn", true, dtLabel},
      {"PointerBtn", true, dtPointer},
      {"AddEntityItem", false, dtEntity},
      {"OneToManyItem", false, dtRelationOneToMany},
      {"OneToOneItem", false, dtRelationOneToOne},
      {"AddTextItem", false, dtLabel},
      {"PointerItem", false, dtPointer},
      {"AddRelation2", false, dtRelationOneToMany},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.how);
    if (r.isButton)
      QTest::mouseClick(form->Button(r.how), Qt::LeftButton);
    else
      form->Item(r.how)->trigger();
    EXPECT_EQ(Surface().ActiveDrawingTool(), r.tool);
    // Checks both directions: for dtLabel, TextBtn must be down and the other buttons of the group
    // up.
    for (QAbstractButton* b : form->ToolGroup->buttons())
      EXPECT_EQ(b->isChecked(), b == form->ToolButton(r.tool)) << b->objectName().toStdString();
  }
}

TEST_F(ToolBarTest, ButtonsFollowTheToolWhenTheSurfaceChangesIt) {
  // Set on the surface itself, with no button or menu item involved, so the button can only be
  // right if the window follows the surface.
  Surface().SetDrawingTool(dtLabel);
  EXPECT_TRUE(form->Button("TextBtn")->isChecked());

  // Placing an entity returns the surface to the pointer.
  PlaceEntity({100, 100});
  EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer);
  EXPECT_TRUE(form->Button("PointerBtn")->isChecked());
  EXPECT_FALSE(form->Button("EntityBtn")->isChecked());

  // So does Delete Current, whatever tool was chosen.
  QTest::mouseClick(form->Button("RelationOneBtn"), Qt::LeftButton);
  // The pointer was already active before this click. Without this check, the expectations after
  // Delete would also hold if the relation tool had never been chosen.
  ASSERT_TRUE(form->Button("RelationOneBtn")->isChecked());
  QTest::mouseClick(form->Button("DeleteBtn"), Qt::LeftButton);
  EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer);
  EXPECT_TRUE(form->Button("PointerBtn")->isChecked());
  EXPECT_FALSE(form->Button("RelationOneBtn")->isChecked());
}

TEST_F(ToolBarTest, StatusLineShowsTheHintOfWhatTheMouseIsOn) {
  // The tip event is sent by hand, so the test needs no real mouse movement. sendEvent delivers it
  // before returning, which lets the status text be read at once.
  QStatusTipEvent tip(form->Button("SaveBtn")->statusTip());
  QApplication::sendEvent(form->Button("SaveBtn"), &tip);
  EXPECT_EQ(form->StatusBar->text().toStdString(), "Save current file");
  // A menu item is an action, not a widget, so its hint is delivered through the menu bar. It must
  // replace the button's hint still showing.
  QStatusTipEvent menuTip(form->Item("MergeItem")->statusTip());
  QApplication::sendEvent(form->menuBar(), &menuTip);
  EXPECT_EQ(form->StatusBar->text().toStdString(), "Merge a file to current diagram");
}

}  // namespace
}  // namespace tavix::test
