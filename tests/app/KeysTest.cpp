// The standard keys and mouse habits of the main window, typed and clicked on the real
// widgets: Delete, Ctrl+A, F1, Ctrl+Q, Escape, the arrows, Ctrl+wheel, the middle button,
// and the objects editor as a tool window that lets the main window's commands through.
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <array>

#include "DocumentFixture.h"
#include "app/HelpWindow.h"
#include "editor/LimitedMemo.h"
#include "editor/ObjEdit.h"

namespace tavix::test {
namespace {

using Answer = TMessageAnswer;

// Sends key, wheel and mouse events to the main window's real widgets and checks the selection,
// box positions, zoom, scroll bar and modified flag that result. Tests place entities through the
// inherited helpers, queue answers in messages and file names in dialogs before the action that
// asks for them, then read the outcome from the drawing surface. Shortcuts work only in an active
// window, so the constructor waits for that and Key activates the window again before typing.
class KeysTest : public DocumentFixture {
 protected:
  KeysTest() {
    form->activateWindow();
    // A constructor cannot use a fatal ASSERT, so a window that fails to become active is only
    // recorded as a failure and the test body still runs.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  TObjectEditor* Editor() const { return form->findChild<TObjectEditor*>(); }
  // Keys go to the window with the editor out of the way, as after a click on the diagram.
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    if (Editor()) Editor()->hide();
    form->activateWindow();
    QTest::keyClick(form.get(), static_cast<Qt::Key>(key), m);
  }
  // Sends the event straight to the host widget, so it is handled before the call returns. Qt
  // counts wheel turns in eighths of a degree: 120 is one notch of a usual mouse, 60 half a notch.
  void Wheel(int delta, Qt::KeyboardModifiers m) {
    const QPointF at(200, 200);
    QWheelEvent event(at, Host()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Host(), &event);
  }
  static QPoint Corner(const TEntity& e) { return {e.Left(), e.Top()}; }
  // A diagram file's text without its fourth line, the time it was saved.
  static std::string WithoutDate(const std::string& text) {
    // After the loop, at is the third newline, and end becomes the fourth. With five lines a, b,
    // c, d, e the newlines stand at 1, 3, 5 and 7, so indexes 0 to 4 and 7 onwards are kept and d
    // is cut. A text with fewer than four newlines comes back whole.
    std::size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) at = text.find('\n', at + 1);
    const std::size_t end = at == std::string::npos ? at : text.find('\n', at + 1);
    return end == std::string::npos ? text : text.substr(0, at) + text.substr(end);
  }
};

// Delete removes what the tool bar's delete removes, from the same selection.
TEST_F(KeysTest, DeleteDeletesWhatTheToolBarDeleteDeletes) {
  enum class TPick { OneBox, TwoBoxes, ALabel, Nothing };
  const struct {
    const char* name;
    TPick pick;
  } cases[] = {{"one box", TPick::OneBox},
               {"two boxes", TPick::TwoBoxes},
               {"a label", TPick::ALabel},
               {"nothing", TPick::Nothing}};
  for (const auto& c : cases) {
    std::array<std::array<std::size_t, 3>, 2> left{};
    // Each pick is built and deleted twice from a new diagram, first by key and then by button, so
    // both ways start from the same two boxes, relation and label.
    for (int way = 0; way < 2; ++way) {
      messages.answers = {Answer::No};
      form->Item("Newitem")->trigger();
      TEntity* a = PlaceEntity({100, 100});
      Editor()->Memo1->setPlainText("Id");
      TEntity* b = PlaceEntity({400, 300});
      DrawRelation(a, b);
      QTest::mouseClick(form->Button("TextBtn"), Qt::LeftButton);
      Click({100, 600});
      switch (c.pick) {
        case TPick::OneBox:
          Click(Centre(*a));
          break;
        case TPick::TwoBoxes:
          Click(Centre(*a));
          Click(Centre(*b), Qt::ShiftModifier);
          break;
        case TPick::ALabel:
          Click(Centre(*Surface().Labels.Object(0)));
          break;
        case TPick::Nothing:
          Click({700, 900});
          break;
      }
      if (way == 0)
        Key(Qt::Key_Delete);
      else
        QTest::mouseClick(form->Button("DeleteBtn"), Qt::LeftButton);
      left[way] = {Surface().Entities.Count(), Surface().Relations.Count(), Surface().Labels.Count()};
    }
    EXPECT_EQ(left[0], left[1]) << c.name;
    if (c.pick != TPick::Nothing) {
      // Two boxes and one label make 3. The sum must fall, since equal counts alone would also
      // hold if neither way deleted anything.
      EXPECT_LT(left[0][0] + left[0][2], 3u) << c.name << ": something went";
    }
  }
}

TEST_F(KeysTest, CtrlASelectsEveryEntityAndNothingElse) {
  TEntity* a = PlaceEntity({100, 100});
  TEntity* b = PlaceEntity({400, 300});
  TRelation* r = DrawRelation(a, b);
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(a->Selected());
  EXPECT_TRUE(b->Selected());
  EXPECT_FALSE(r->Selected());
}

TEST_F(KeysTest, F1OpensTheHelpContents) {
  Key(Qt::Key_F1);
  EXPECT_TRUE(form->Help().isVisible());
}

TEST_F(KeysTest, CtrlQQuitsThroughTheCloseQuery) {
  PlaceEntity({100, 100});
  messages.answers = {Answer::Cancel};
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(messages.shown.size(), 1u) << "the diagram changed: the question";
  EXPECT_TRUE(form->isVisible());
  messages.answers = {Answer::No};
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
}

// Escape during a drag of each kind: nothing moves, and the rest of the drag does nothing.
TEST_F(KeysTest, EscapeCancelsEveryKindOfDrag) {
  TEntity* a = PlaceEntity({100, 100});
  Editor()->Memo1->setPlainText("Id");
  TEntity* b = PlaceEntity({420, 400});
  TRelation* r = DrawRelation(a, b);
  QTest::mouseClick(form->Button("TextBtn"), Qt::LeftButton);
  Click({100, 700});
  TTextLabel* l = Surface().Labels.Object(0);
  // The save clears the modified flag and fixes the text to compare with, so a flag set afterwards
  // can only stem from the drag.
  const std::string saved = Read(SavedAs("start.ERD"));
  const TRelationSegment& middle = r->MiddleSegment();
  const QPoint grips[] = {
      Centre(*b), {middle.Left() + middle.Width() / 4, middle.Top() + middle.Height() / 2}, Centre(*l)};
  for (const QPoint from : grips) {
    Press(from);
    Move(from + QPoint(10, 12));
    Move(from + QPoint(20, 24));
    // Makes sure a drag is really under way, otherwise the Escape below would have nothing to
    // cancel.
    ASSERT_TRUE(Surface().DragInProgress()) << from.x() << "," << from.y();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Surface().DragInProgress());
    // The button is still down after Escape, so the mouse goes on sending moves and finally a
    // release; neither may resume the drag.
    Move(from + QPoint(30, 36));
    Release(from + QPoint(30, 36));
    EXPECT_FALSE(form->Document().Modified()) << from.x() << "," << from.y();
    // Saving again compares the positions themselves, which would reveal a shift that the modified
    // flag missed. The line with the time is left out because it may differ between saves.
    form->Item("SaveItem")->trigger();
    EXPECT_EQ(WithoutDate(Read(PathOf("start.ERD"))), WithoutDate(saved)) << "nothing moved";
  }
  EXPECT_TRUE(b->Visible());
  // Sliding the strip hides it, so the cancel has to show it again.
  EXPECT_TRUE(r->MiddleSegment().Visible());
}

TEST_F(KeysTest, EscapeWithoutADragReturnsToThePointer) {
  for (const char* button : {"EntityBtn", "RelationManyBtn", "TextBtn"}) {
    QTest::mouseClick(form->Button(button), Qt::LeftButton);
    ASSERT_NE(Surface().ActiveDrawingTool(), dtPointer);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer) << button;
    EXPECT_TRUE(form->Button("PointerBtn")->isChecked()) << button;
  }
}

TEST_F(KeysTest, ArrowsNudgeTheSelectedBoxesShiftFurther) {
  TEntity* a = PlaceEntity({100, 100});
  Editor()->Memo1->setPlainText("Id");
  TEntity* b = PlaceEntity({400, 300});
  TRelation* r = DrawRelation(a, b);
  const TEntity* c = PlaceEntity({600, 100});
  Click(Centre(*a));
  Click(Centre(*b), Qt::ShiftModifier);
  const QPoint atA = Corner(*a), atB = Corner(*b), atC = Corner(*c);
  const auto route = Surface().ComputeRoute(*r, 0, 0);
  // Each offset counts from the start position and adds up over the rows: a plain arrow moves by
  // 1, Shift by 10. After Right and Down the boxes are at (1, 1), Shift+Left makes that (-9, 1),
  // Shift+Up (-9, -9) and Shift+Down (-9, 1) again.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers m;
    QPoint by;
  } rows[] = {{Qt::Key_Right, Qt::NoModifier, {1, 0}},
              {Qt::Key_Down, Qt::NoModifier, {1, 1}},
              {Qt::Key_Left, Qt::ShiftModifier, {-9, 1}},
              {Qt::Key_Up, Qt::ShiftModifier, {-9, -9}},
              {Qt::Key_Down, Qt::ShiftModifier, {-9, 1}}};
  for (const auto& row : rows) {
    Key(row.key, row.m);
    EXPECT_EQ(Corner(*a), atA + row.by);
    EXPECT_EQ(Corner(*b), atB + row.by);
    EXPECT_EQ(Corner(*c), atC) << "not selected";
  }
  const auto moved = Surface().ComputeRoute(*r, 0, 0);
  EXPECT_EQ(moved.PB.X, route.PB.X - 9) << "the relation between them moves with them";
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_EQ(form->Item("UndoItem")->text().toStdString(), "&Undo Move 2 Entities");
  form->Item("UndoItem")->trigger();
  // Undo takes back only the last key press, from (-9, 1) to (-9, -9). The box is fetched from the
  // surface again, so the check does not depend on the old pointer outliving the undo.
  EXPECT_EQ(Corner(*Surface().Entities.Object(0)), atA + QPoint(-9, -9));
}

TEST_F(KeysTest, ANudgeStopsAtTheEdgeAndArrowsScrollWhenNothingIsSelected) {
  TEntity* a = PlaceEntity({3, 100});
  Click(Centre(*a));
  Key(Qt::Key_Left, Qt::ShiftModifier);
  // A step of 10 from 3 would give -7; the box stops at 0 instead.
  EXPECT_EQ(a->Left(), 0);
  Key(Qt::Key_Left);
  EXPECT_EQ(a->Left(), 0);

  // The click on empty surface clears the selection, which turns the arrows from nudging to
  // scrolling.
  Click({700, 900});
  QScrollBar* bar = form->ScrollBox1->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the page is taller than the window";
  const int top = bar->value();
  Key(Qt::Key_Down);
  EXPECT_GT(bar->value(), top);
  EXPECT_EQ(a->Top(), 100);
}

TEST_F(KeysTest, CtrlWheelZoomsByTheZoomCommandsSteps) {
  PlaceEntity({100, 100});
  const double start = Surface().Zoom;
  Wheel(120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Surface().Zoom, 1.25 * start) << "one notch: one Zoom In";
  Wheel(-120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Surface().Zoom, start);
  // Half notches add up: the first 60 changes nothing, the second completes 120 and gives one
  // step.
  Wheel(60, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Surface().Zoom, start) << "half a notch is not a step yet";
  Wheel(60, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Surface().Zoom, 1.25 * start);
  Wheel(-120, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(Surface().Zoom, 1.25 * start) << "a plain wheel scrolls";
}

TEST_F(KeysTest, AMiddleButtonDragPansTheDiagram) {
  TEntity* a = PlaceEntity({100, 300});
  const QPoint at = Corner(*a);
  QScrollBar* bar = form->ScrollBox1->verticalScrollBar();
  // The pan takes the bar from 20 to 60, so its range must reach further or the value would be cut
  // off.
  ASSERT_GT(bar->maximum(), 60);
  bar->setValue(20);
  const QPoint from(300, 400);
  Press(from, Qt::MiddleButton);
  Move(from + QPoint(0, -40));
  EXPECT_EQ(bar->value(), 60) << "the page follows the hand";
  Release(from + QPoint(0, -40), Qt::MiddleButton);
  EXPECT_EQ(Corner(*a), at);
  EXPECT_FALSE(a->Selected());
  // A middle press on a box pans too and leaves it where it is.
  Press(Centre(*a), Qt::MiddleButton);
  Move(Centre(*a) + QPoint(0, 20));
  Release(Centre(*a) + QPoint(0, 20), Qt::MiddleButton);
  EXPECT_EQ(Corner(*a), at);
}

TEST_F(KeysTest, TheObjectsEditorIsAToolWindowThatLetsTheWindowsCommandsThrough) {
  PlaceEntity({100, 100});
  TObjectEditor* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowType(), Qt::Tool) << "it stays above the main window";
  EXPECT_EQ(editor->parentWidget(), form.get());
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  QTest::keyClicks(editor->Memo2, "Total");

  // Ctrl+S saves the diagram; it is not typed into the memo.
  const std::string path = PathOf("shop.ERD");
  dialogs.saves.push_back(path);
  QTest::keyClick(editor->Memo2, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(editor->Memo2->toPlainText(), "Total");
  EXPECT_FALSE(form->Document().Modified());

  // The keys a text field edits with stay the field's.
  QTest::keyClick(editor->Memo2, Qt::Key_A, Qt::ControlModifier);
  // Ctrl+A and Delete are also commands of the diagram. Here they must act on the memo's text
  // alone: the box stays unselected and the count stays 1.
  EXPECT_FALSE(Surface().Entities.Object(0)->Selected());
  EXPECT_EQ(editor->Memo2->textCursor().selectedText(), "Total");
  QTest::keyClick(editor->Memo2, Qt::Key_Delete);
  EXPECT_EQ(Surface().Entities.Count(), 1u);
  EXPECT_EQ(editor->Memo2->toPlainText(), "");

  // F1 from the editor opens the help.
  QTest::keyClick(editor->Memo2, Qt::Key_F1);
  EXPECT_TRUE(form->Help().isVisible());
}

}  // namespace
}  // namespace tavix::test
