// Undo and redo in the main window: every kind of step made with the real widgets, taken
// back and done again, checked against the file text the diagram writes.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "AppFixture.h"
#include "diagramfile/DiagramHistory.h"
#include "diagramfile/ErFile.h"
#include "editor/ObjEdit.h"
#include "platform/RecordingCanvas.h"
#include "reports/ErSetup.h"
#include "reports/Erfind.h"

namespace tavix::test {
namespace {

// The time handed to WriteDiagram, held constant so that two calls of Text() differ when the
// diagram does and not because the clock moved on. The file in the Merge case carries the same
// value as 3.50005000000000E+0004.
constexpr double kTime = 35000.5;

class UndoTest : public AppFixture {
 protected:
  // A derived destructor runs before the base's, so the two No answers replace whatever the test
  // left queued before AppFixture is torn down. The error_code form of remove_all does not throw,
  // and a folder that was never created is no error to it.
  ~UndoTest() override {
    messages.answers = {TMessageAnswer::No, TMessageAnswer::No};
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Text() { return WriteDiagram(Surface(), kTime); }
  TDiagramHistory& History() { return form->History(); }
  TObjectEditor* Editor() const { return form->findChild<TObjectEditor*>(); }
  QString UndoCaption() const { return form->Item("UndoItem")->text(); }
  QString RedoCaption() const { return form->Item("RedoItem")->text(); }
  void Undo() { form->Item("UndoItem")->trigger(); }
  void Redo() { form->Item("RedoItem")->trigger(); }

  // Runs `drive` on the modal dialog of type T once it shows, while `open` runs.
  template <class T>
  bool WithDialog(const std::function<void()>& open, const std::function<void(T&)>& drive) {
    // Stays false when open() returns without a T having shown, so callers wrap the call in
    // EXPECT_TRUE.
    bool seen = false;
    // open() blocks inside the dialog's own event loop. The timer still fires there, which is how
    // code gets to run while the dialog is up.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      // Before the dialog shows there is no active modal widget, or one of another type. The cast
      // then gives null and the next tick, 10 ms later, tries again.
      if (!dialog) return;
      // Stopped before driving: the clicks in `drive` may process events, and another tick would
      // drive the same dialog a second time.
      timer.stop();
      seen = true;
      // `drive` has to close the dialog, by OK or accept(), or open() does not return.
      drive(*dialog);
    });
    timer.start();
    open();
    return seen;
  }

  // Creates the folder on first use, so a test without files leaves nothing on disk. What is
  // written under this path goes away with the fixture.
  std::string PathOf(const std::string& name) {
    std::filesystem::create_directories(dir_);
    return (dir_ / name).string();
  }
  // Binary mode keeps the CR LF pairs as given on every platform. The temporary stream closes at
  // the end of the statement, so the file is complete when this returns.
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Two related boxes, a key, a text label: the diagram the steps below start from.
  void Start() {
    TEntity* a = PlaceEntity({60, 60});
    TEntity* b = PlaceEntity({360, 300});
    // The key goes in before DrawRelation makes this box the parent; the random test checks for a
    // key before it draws, too.
    a->InsertKeyAttribute(0, "CustomerId");
    Editor()->ShowEntity(a);
    DrawRelation(a, b);
    auto label = std::make_unique<TTextLabel>();
    label->SetCaption("Note");
    label->SetBounds(500, 60, 0, 0);
    // The label was given a size of 0 by 0, and AdjustSize fits it to its caption once it is on
    // the surface.
    Surface().AddLabel(std::move(label))->AdjustSize();
    Editor()->hide();
    // Reset comes last. The placing and drawing above go through the real window and would
    // otherwise be left as steps, while the tests expect nothing to undo at this point and a count
    // of 1 after their own first step.
    History().Reset();
  }

  // As Qt delivers a double click from a hand: press, release, double click, release.
  void DoubleClick(QPoint p) {
    Click(p);
    QTest::mouseDClick(Host(), Qt::LeftButton, Qt::NoModifier, p);
    Release(p);
  }

  // Retypes a name box's text and ends the edit with Enter, which renames.
  static void RetypeName(QComboBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  }

 private:
  // Process id and object address together keep apart test processes that run side by side and
  // fixtures alive at the same time. This only forms the name; PathOf creates the folder.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("tavix-undo-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
};

// One step of each kind: after it the Edit menu names it, Undo gives the text before it
// and Redo the text after it, and the menu names it on the Redo side.
TEST_F(UndoTest, EveryKindOfStepUndoesAndRedoes) {
  // The name is both the trace label and the exact wording expected after "&Undo " and "&Redo " in
  // the menu.
  struct Case {
    const char* name;
    std::function<void()> step;
  };
  // The steps look up their controls when they run, not when the table is built, because the loop
  // clears the surface and rebuilds the diagram before each one. They can count on what Start()
  // leaves: two entities, one relation and one text label.
  const Case cases[] = {
      {"Place Entity", [this] { this->PlaceEntity({600, 500}); }},
      {"Place Text",
       [this] {
         QTest::mouseClick(this->form->Button("TextBtn"), Qt::LeftButton);
         this->Click({600, 600});
       }},
      {"Add Relation",
       [this] { this->DrawRelation(this->Surface().Entities.Object(1), this->Surface().Entities.Object(0)); }},
      {"Move Entity",
       [this] {
         const QPoint from = Centre(*this->Surface().Entities.Object(1));
         this->Drag(from, from + QPoint(70, 40));
       }},
      {"Move 2 Entities",
       [this] {
         // A plain click selects the first box, a Shift click adds the second, and the drag then
         // starts on the first. Both must move as one step, whose caption counts them.
         const QPoint a = Centre(*this->Surface().Entities.Object(0));
         this->Click(a);
         this->Click(Centre(*this->Surface().Entities.Object(1)), Qt::ShiftModifier);
         this->Drag(a, a + QPoint(30, 50));
       }},
      {"Slide Relation",
       [this] {
         const QPoint from = Centre(this->Surface().Relations.Object(0)->MiddleSegment());
         this->Drag(from, from + QPoint(0, 30));
       }},
      {"Move Text",
       [this] {
         const QPoint from = Centre(*this->Surface().Labels.Object(0));
         this->Drag(from, from + QPoint(40, 200));
       }},
      {"Delete Selection",
       [this] {
         // This box has a relation, so the texts compared after Undo and Redo cover the box and
         // its relation together.
         this->Click(Centre(*this->Surface().Entities.Object(0)));
         QTest::mouseClick(this->form->Button("DeleteBtn"), Qt::LeftButton);
       }},
      {"Delete",
       [this] {
         EXPECT_TRUE(this->template WithDialog<TFindDlg>([&] { this->form->Item("DeleteItem")->trigger(); },
                                            [](TFindDlg& dlg) {
                                              dlg.ComboBox1->setCurrentIndex(1);
                                              dlg.ListBox1->setCurrentRow(0);
                                              QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
                                            }));
       }},
      {"Add Domain", [this] { this->form->Item("AddDomainItem")->trigger(); }},
      {"Edit Entity",
       [this] {
         this->DoubleClick(Centre(*this->Surface().Entities.Object(0)));
         RetypeName(this->Editor()->ComboBox1, "Client");
         // Hiding the editor ends the typing, so the step is on the history before the loop reads
         // the caption.
         this->Editor()->hide();
       }},
      {"Arrange", [this] { this->form->Item("ArrangeItem")->trigger(); }},
      {"Diagram Setup",
       [this] {
         EXPECT_TRUE(this->template WithDialog<TSetupDlg>([&] { this->form->Item("DiagramSetupItem")->trigger(); },
                                             [](TSetupDlg& dlg) {
                                               // A fixed resolution keeps the outcome for the width
                                               // of 12.5 from depending on the screen the test runs
                                               // on.
                                               dlg.Resolution = 96;
                                               dlg.DiagramWidth->setText("12.5");
                                               dlg.DiagramName->setText("Orders");
                                               // Changes DisplayLocation, which the loop compares
                                               // on its own beside the text.
                                               dlg.DisplayLocationButtons[0]->click();
                                               dlg.accept();
                                             }));
       }},
      {"Merge",
       [this] {
         const std::string path = this->PathOf("other.ERD");
         // A diagram with one entity, Supplier, and its one key attribute, SupplierId. The line
         // ends are CR LF, which WriteFile leaves alone.
         this->WriteFile(path,
                     "V1.01-KT\r\nOther\r\n\r\n 3.50005000000000E+0004\r\n768 960\r\nMS Sans Serif\r\n8\r\n0\r\n"
                     "1\r\nSupplier\r\nSupplier\r\n40 700 0 1 0\r\nSupplierId,SupplierId,FALSE,Integer\r\n0\r\n"
                     "0\r\n0\r\n1\r\nSupplier\r\nSupplierId\r\n0\r\n");
         // Queued before the action is triggered, because the file dialog is answered from this
         // list while the action runs.
         this->dialogs.opens.push_back(path);
         this->form->Item("MergeItem")->trigger();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface().Clear();
    // The Diagram Setup case renames the diagram to "Orders", so the name is put back for each
    // pass.
    Surface().DiagramName = "Undo";
    Start();
    const std::string before = Text();
    // Read afresh in each pass: the setup case ends with a Redo, which leaves its new corner in
    // place for the Merge case that follows.
    const std::uint8_t corner = Surface().DisplayLocation;
    EXPECT_FALSE(form->Item("UndoItem")->isEnabled());
    c.step();
    const std::string after = Text();
    // An assertion that stops the test, since the text comparisons below would prove nothing about
    // a step that changed nothing.
    ASSERT_NE(after, before) << "the step changed the diagram";
    EXPECT_EQ(UndoCaption(), QString("&Undo ") + c.name);
    EXPECT_EQ(History().StepCount(), 1u) << "one step, however many model operations";
    EXPECT_TRUE(form->Button("UndoBtn")->isEnabled());
    // The tool tip carries the same wording as the menu without the "&", which marks a shortcut
    // letter only in the menu.
    EXPECT_EQ(form->Button("UndoBtn")->toolTip(), QString("Undo ") + c.name);
    const std::uint8_t cornerAfter = Surface().DisplayLocation;

    Undo();
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Surface().DisplayLocation, corner);
    EXPECT_EQ(RedoCaption(), QString("&Redo ") + c.name);
    // The single step is taken back, so nothing is left to undo: the item is disabled and its
    // caption falls back to the bare "&Undo".
    EXPECT_FALSE(form->Item("UndoItem")->isEnabled());
    EXPECT_EQ(UndoCaption(), "&Undo");
    Redo();
    EXPECT_EQ(Text(), after);
    EXPECT_EQ(Surface().DisplayLocation, cornerAfter);
    EXPECT_FALSE(form->Button("RedoBtn")->isEnabled());
    // Undo and Redo may rebuild the boxes from text. The form's pointer must then be null or one
    // of the boxes now on the surface, not one from before.
    EXPECT_EQ(form->ClickedEntity == nullptr || Surface().Entities.Contains(form->ClickedEntity), true);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UndoTest, TheKeysUndoAndRedo) {
  Start();
  const std::string before = Text();
  PlaceEntity({600, 500});
  Editor()->hide();
  const std::string after = Text();
  // Qt matches window shortcuts against the active window, and placing a box may have brought the
  // objects editor to the front.
  form->activateWindow();
  QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), before);
  QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Text(), after);
  // Undone once more so that Ctrl+Y has a step to redo; Ctrl+Shift+Z above is the other key for
  // the same command.
  QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Text(), after);
  QTest::mouseClick(form->Button("UndoBtn"), Qt::LeftButton);
  EXPECT_EQ(Text(), before);
  QTest::mouseClick(form->Button("RedoBtn"), Qt::LeftButton);
  EXPECT_EQ(Text(), after);
}

// Zoom, font and display mode change how the diagram looks: they are no steps, and undo
// keeps them.
TEST_F(UndoTest, ViewsAreNoStepsAndStayAsTheyAre) {
  Start();
  const QPoint from = Centre(*Surface().Entities.Object(1));
  Drag(from, from + QPoint(50, 50));
  // The move is the one real step. The view changes below must leave this count at 1 and the
  // caption at the move.
  ASSERT_EQ(History().StepCount(), 1u);
  form->Item("ZoomInItem")->trigger();
  form->Item("PrimaryKeyItem")->trigger();
  TFont font = Surface().Font();
  font.Size = 10;
  // The font the dialog will hand back, set before the item is triggered.
  dialogs.font = font;
  form->Item("FontItem")->trigger();
  EXPECT_EQ(History().StepCount(), 1u);
  EXPECT_EQ(UndoCaption(), "&Undo Move Entity");
  // Taken after both the zoom and the font change, so it shows whether Undo disturbs either of
  // them.
  const int zoomed = Surface().ZoomedFontSize();
  Undo();
  EXPECT_EQ(Surface().ZoomedFontSize(), zoomed);
  EXPECT_EQ(Surface().Font().Size, 10);
  EXPECT_EQ(Surface().EntityDisplayMode(), emPrimaryKey);
  EXPECT_EQ(Surface().Entities.Count(), 2u);
}

// After an undo that reads the diagram again, the objects editor shows the object at the
// same place, as it now is; it holds no pointer to what was deleted.
TEST_F(UndoTest, TheObjectsEditorShowsTheDiagramAsUndoLeavesIt) {
  Start();
  // Use this pointer only up to the Undo below, which may replace the box by a new object. The
  // name is copied for the same reason, and later checks go through the editor and the surface.
  TEntity* first = Surface().Entities.Object(0);
  DoubleClick(Centre(*first));
  ASSERT_TRUE(Editor()->isVisible());
  // Moving the focus out of the name box is what ends the edit, and focus changes are delivered
  // only in an active window. Hence the wait, and the explicit focus on the box.
  QApplication::setActiveWindow(Editor());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Editor()));
  Editor()->ComboBox1->setFocus();
  const std::string name = first->EntityName();
  RetypeName(Editor()->ComboBox1, "Client");
  // The model follows the typing at once, before the edit has been recorded as a step.
  EXPECT_EQ(first->EntityName(), "Client");
  // Leaving the name box ends the edit: a step.
  Editor()->TableName->setFocus();
  EXPECT_EQ(UndoCaption(), "&Undo Edit Entity");
  Undo();
  ASSERT_NE(Editor()->CurrentEntity, nullptr);
  EXPECT_TRUE(Surface().Entities.Contains(Editor()->CurrentEntity));
  EXPECT_EQ(Editor()->CurrentEntity->EntityName(), name);
  EXPECT_EQ(Editor()->ComboBox1->currentText().toStdString(), name);
  // A Delete and the six letters of "Client" went in, yet a single Undo restored the whole old
  // name rather than "Clien".
  EXPECT_EQ(RedoCaption(), "&Redo Edit Entity") << "the typing was one step";
  Redo();
  EXPECT_EQ(Editor()->ComboBox1->currentText(), "Client");
  EXPECT_EQ(Editor()->CurrentEntity, Surface().Entities.Object(0));
}

// Saved is where undo can come back to: the history knows it as the saved state.
TEST_F(UndoTest, SaveMarksTheStateUndoCanComeBackTo) {
  // The save falls after step 1, and step 2 follows it. The undos go 2, 1, 0 and the redos 1, 2,
  // and the diagram counts as unmodified at 1 alone.
  Start();
  PlaceEntity({400, 500});
  dialogs.saves.push_back(PathOf("saved.ERD"));
  form->Item("SaveAsItem")->trigger();
  EXPECT_TRUE(History().AtSaved());
  EXPECT_FALSE(form->Document().Modified());
  PlaceEntity({600, 500});
  Editor()->hide();
  EXPECT_FALSE(History().AtSaved());
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_TRUE(form->isWindowModified());
  Undo();
  EXPECT_TRUE(History().AtSaved());
  EXPECT_FALSE(form->Document().Modified()) << "undo back to the saved diagram clears the flag";
  EXPECT_FALSE(form->isWindowModified());
  Undo();
  EXPECT_TRUE(form->Document().Modified()) << "and past it sets it again";
  Redo();
  EXPECT_FALSE(form->Document().Modified());
  Redo();
  EXPECT_TRUE(form->Document().Modified());
  // Nothing to ask about when closing after undoing to the saved diagram.
  Undo();
  // With no answers queued, a question asked on closing would show up in messages.shown.
  messages.answers.clear();
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_TRUE(messages.shown.empty());
  Redo();
  // Opening a file starts a new history.
  Redo();
  // The diagram stands one step past the save, so it counts as modified when the open begins; No
  // is the answer held ready for that question.
  messages.answers = {TMessageAnswer::No};
  dialogs.opens.push_back(PathOf("saved.ERD"));
  form->Item("OpenItem")->trigger();
  EXPECT_FALSE(History().CanUndo());
  EXPECT_TRUE(History().AtSaved());
  // So does a file named on the command line, and New.
  PlaceEntity({600, 500});
  messages.answers = {TMessageAnswer::No};
  // Goes straight to the document, so no path is queued for a dialog.
  form->Document().OpenFile(PathOf("saved.ERD"));
  EXPECT_FALSE(History().CanUndo());
  PlaceEntity({600, 500});
  messages.answers = {TMessageAnswer::No};
  form->Item("Newitem")->trigger();
  EXPECT_FALSE(History().CanUndo());
}

// Long random runs of mouse steps, edits and undos and redos on a diagram opened from a
// file. After every undo or redo the diagram writes what it wrote when it was in that
// state; undo all gives the opened file byte for byte, redo all the last one.
TEST_F(UndoTest, RandomStepsComeBackToTheTextsTheyHad) {
  std::string file;
  {
    // The file is built on a surface and canvas of its own, apart from the window under test.
    TRecordingCanvas canvas;
    TDrawingSurface s;
    s.SetMeasureCanvas(&canvas);
    s.SetSize(768, 960);
    s.DiagramName = "Random";
    for (int i = 0; i < 6; ++i) {
      auto e = std::make_unique<TEntity>(&s);
      e->SetEntityName("Table" + std::to_string(i));
      // Three columns and two rows: box 4 is in column 1, row 1, at left 30 + 240 = 270 and top 40
      // + 300 = 340. Each box gets a key, so each can be the parent of a relation.
      e->SetBounds(30 + 240 * (i % 3), 40 + 300 * (i / 3), 0, 0);
      s.AddEntity(std::move(e))->InsertKeyAttribute(0, "Id" + std::to_string(i));
    }
    file = WriteDiagram(s, kTime);
  }
  const std::string path = PathOf("random.ERD");
  WriteFile(path, file);
  dialogs.opens.push_back(path);
  form->Item("OpenItem")->trigger();
  // Opening lays the boxes out at the window's font; that is the start.
  const std::string start = Text();
  {
    TRecordingCanvas canvas;
    TDrawingSurface s;
    s.SetMeasureCanvas(&canvas);
    ASSERT_TRUE(ReadDiagram(file, s).Ok());
    // Shows first that reading and writing alone keep the text, so that a later mismatch points at
    // undo.
    ASSERT_EQ(WriteDiagram(s, kTime), file) << "the file reads back as it was written";
  }
  // Opening must not alter the diagram, or the final comparison with the file could not hold.
  ASSERT_EQ(start, file);

  // The seed is fixed, so a round that fails comes back on the next run.
  std::mt19937 random(5);
  // Gives an index from 0 to n - 1. n must not be 0, which is why the callers look at the entity
  // count first.
  auto any = [&](std::size_t n) { return static_cast<std::ptrdiff_t>(random() % n); };
  // texts[i] is the text after i steps and `at` is where the diagram stands now. Entries past `at`
  // are the states Redo can still reach.
  std::vector<std::string> texts{start};
  std::size_t at = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t entities = Surface().Entities.Count();
    // 0 and 1 ask for an undo and 2 for a redo. When there is nothing to undo, 0 and 1 fall
    // through to the redo, and with nothing to redo either, to a new edit.
    const unsigned what = random() % 10;
    if (what < 2 && History().CanUndo()) {
      Undo();
      --at;
    } else if (what < 3 && History().CanRedo()) {
      Redo();
      ++at;
    } else {
      const std::string before = Text();
      switch (random() % 5) {
        case 0:
          PlaceEntity({20 + static_cast<int>(random() % 600), 20 + static_cast<int>(random() % 700)});
          break;
        case 1:
          if (entities) {
            TEntity* e = Surface().Entities.Object(any(entities));
            const QPoint from = Centre(*e);
            Click(from);
            // Each offset runs from -30 to 29. The click before it selects this box; when both
            // offsets come out as 0, nothing moves and no state is added below.
            Drag(from, from + QPoint(static_cast<int>(random() % 60) - 30, static_cast<int>(random() % 60) - 30));
          }
          break;
        case 2:
          if (entities > 1) {
            TEntity* p = Surface().Entities.Object(any(entities));
            TEntity* c = Surface().Entities.Object(any(entities));
            if (p != c && !p->PrimaryKey().Empty()) DrawRelation(p, c);
          }
          break;
        case 3:
          if (entities) {
            DoubleClick(Centre(*Surface().Entities.Object(any(entities))));
            // The round number makes the name a new one, so the retyping changes the text.
            RetypeName(Editor()->ComboBox1, QString("Renamed%1").arg(round));
          }
          break;
        default:
          // Deletes only from four boxes up, so at least three remain for the other kinds of step.
          if (entities > 3) {
            Click(Centre(*Surface().Entities.Object(any(entities))));
            QTest::mouseClick(form->Button("DeleteBtn"), Qt::LeftButton);
          }
      }
      // The editor's typing is recorded when the next step begins, or before an undo.
      if (Editor()) Editor()->hide();
      // Some choices do nothing, such as a relation from a box to itself. They must leave the
      // history as it was, so no text is recorded for them.
      if (Text() != before) {
        // A new step drops what could have been redone. With six texts and `at` at 3, entries 0 to
        // 3 stay, the new text becomes entry 4 and `at` moves to 4.
        texts.resize(at + 1);
        texts.push_back(Text());
        ++at;
      }
    }
    // Stops at the first wrong round, since the rounds after it would build on a bad state.
    ASSERT_EQ(Text(), texts[at]) << "round " << round;
  }
  while (History().CanUndo()) Undo();
  EXPECT_EQ(Text(), file) << "undo all: the opened file, byte for byte";
  while (History().CanRedo()) Redo();
  EXPECT_EQ(Text(), texts.back());
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts().front();
}

}  // namespace
}  // namespace tavix::test
