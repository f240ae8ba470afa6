// The modified flag: every change of the diagram sets it, a save clears it, views leave it
// alone; the title marks it and the close query asks exactly when it is set.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "DocumentFixture.h"
#include "diagramfile/ErFile.h"
#include "editor/LimitedMemo.h"
#include "editor/ObjEdit.h"
#include "reports/ErSetup.h"
#include "reports/Erfind.h"

namespace tavix::test {
namespace {

using Answer = TMessageAnswer;

// A saved diagram of two entities with a relation, a text label and a domain.
class ModifiedTest : public DocumentFixture {
 protected:
  // The order matters. The key attribute "Id" is typed while the editor still shows the entity
  // just placed, before a second one takes its place, and the save comes last, so each test starts
  // with the flag clear and with every object already in start.ERD.
  ModifiedTest() {
    parent = PlaceEntity({100, 100});
    Editor()->Memo1->setPlainText("Id");
    child = PlaceEntity({450, 420});
    relation = DrawRelation(parent, child);
    QTest::mouseClick(form->Button("TextBtn"), Qt::LeftButton);
    Click({120, 600});
    label = Surface().Labels.Object(0);
    form->Item("AddDomainItem")->trigger();
    domain = Surface().Domains.Object(0);
    path = SavedAs("start.ERD");
  }

  // Looked up anew on each call, as a child of the window, so no pointer to the editor is kept
  // here.
  TObjectEditor* Editor() const { return form->findChild<TObjectEditor*>(); }

  // Runs `drive` on the modal dialog of type T once it shows, while `item` is triggered.
  template <class T>
  void RunModal(const char* item, const std::function<void(T&)>& drive) {
    // Triggering the item blocks in the dialog's own event loop, so the timer has to be running
    // beforehand and fires inside that loop. While no modal widget of type T is active the cast
    // gives null and the next tick, 10 ms later, tries again. It is stopped before `drive` runs,
    // so that a tick during the driving cannot start it a second time. `drive` must close the
    // dialog, or the trigger does not return.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer.stop();
      drive(*dialog);
    });
    timer.start();
    form->Item(item)->trigger();
  }

  // Whether the close query asks now; a question is answered Cancel.
  bool CloseAsks() {
    // Cleared first because any recorded message counts as a question below, including one left by
    // an earlier step such as a failed save.
    messages.shown.clear();
    messages.answers = {Answer::Cancel};
    const bool goesOn = form->FormCloseQuery();
    const bool asked = !messages.shown.empty();
    // Exactly one of the two holds: a modified diagram gives asked = true and goesOn = false, a
    // clean one asked = false and goesOn = true.
    EXPECT_NE(goesOn, asked) << "a Cancel stops the closing, no question lets it go on";
    messages.shown.clear();
    return asked;
  }

  // Real key events rather than setText, so the field sees an edit made by a user. No Return is
  // sent; a caller whose field needs one sends it itself.
  static void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  // Objects of the window's surface, not owned here. Deleting, opening or starting anew can end
  // their life, so no test uses them after such a step.
  TEntity* parent = nullptr;
  TEntity* child = nullptr;
  TRelation* relation = nullptr;
  TTextLabel* label = nullptr;
  TDomain* domain = nullptr;
  // Where start.ERD lies, for tests that open it again or read what a save wrote.
  std::string path;
};

TEST_F(ModifiedTest, ASavedDiagramIsNotModifiedAndCloses) {
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_FALSE(form->isWindowModified());
  // windowTitle() returns the raw text with Qt's placeholder; the star itself appears on screen
  // only while isWindowModified() is true.
  EXPECT_EQ(form->windowTitle(), "Tavix - start.ERD[*]");
  EXPECT_FALSE(CloseAsks()) << "no question right after a save";
}

// Declared ahead because the two types need each other: a case takes the fixture by reference, and
// the fixture names the case as its parameter type.
class EveryChange;
struct ChangeCase {
  const char* name;
  std::function<void(EveryChange&)> change;
  // GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
  // raw bytes of the struct.
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class EveryChange : public ModifiedTest, public ::testing::WithParamInterface<ChangeCase> {
 public:
  // The cases reach the fixture's protected helpers through these.
  using AppFixture::Centre;
  using ModifiedTest::child;
  using ModifiedTest::dialogs;
  using ModifiedTest::domain;
  using ModifiedTest::Editor;
  using ModifiedTest::form;
  using ModifiedTest::label;
  using ModifiedTest::parent;
  using ModifiedTest::relation;
  using ModifiedTest::Retype;
  void DoDrag(QPoint from, QPoint to) { Drag(from, to); }
  void DoClick(QPoint at) { Click(at); }
  TEntity* DoPlace(QPoint at) { return PlaceEntity(at); }
  template <class T>
  void DoModal(const char* item, const std::function<void(T&)>& drive) {
    RunModal<T>(item, drive);
  }
  std::string SaveOther() {
    // A second file to merge, saved apart from the document.
    TDrawingSurface other;
    // Built on a surface of its own, so making the file touches neither the window's diagram nor
    // its flag.
    auto e = std::make_unique<TEntity>(&other);
    e->SetEntityName("Supplier");
    other.AddEntity(std::move(e));
    const std::string name = PathOf("other.ERD");
    EXPECT_TRUE(SaveDiagramFile(other, name, false).Ok());
    return name;
  }
};

// The clean start is asserted so that a set flag can only come from the change. CloseAsks answers
// Cancel, which leaves the diagram open and still modified for the save that follows; that save
// needs no scripted file name, since the fixture has already given the diagram one.
TEST_P(EveryChange, SetsTheFlagMarksTheTitleAndIsAskedAbout) {
  ASSERT_FALSE(form->Document().Modified());
  GetParam().change(*this);
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_TRUE(form->isWindowModified()) << "Qt shows the * in the title";
  EXPECT_TRUE(CloseAsks());
  // Saved again, the flag is clear and closing asks nothing.
  form->Item("SaveItem")->trigger();
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_FALSE(form->isWindowModified());
  EXPECT_FALSE(CloseAsks());
}

const ChangeCase kChanges[] = {
    {"PlaceEntity",
     [](EveryChange& t) {
       t.DoPlace({600, 100});
     }},
    {"PlaceLabel",
     [](EveryChange& t) {
       QTest::mouseClick(t.form->Button("TextBtn"), Qt::LeftButton);
       t.DoClick({600, 700});
     }},
    {"AddDomain", [](EveryChange& t) { t.form->Item("AddDomainItem")->trigger(); }},
    {"DragBox",
     [](EveryChange& t) {
       t.DoDrag(EveryChange::Centre(*t.child), EveryChange::Centre(*t.child) + QPoint(40, 30));
     }},
    {"SlideStrip",
     [](EveryChange& t) {
       // The point is a quarter along the strip and halfway down it: with Left 200, Width 100, Top
       // 300 and Height 10 it is (225, 305). It is worked out before the drag, which moves the
       // strip itself.
       const TRelationSegment& s = t.relation->MiddleSegment();
       const QPoint on(s.Left() + s.Width() / 4, s.Top() + s.Height() / 2);
       t.DoDrag(on, on + QPoint(0, 25));
     }},
    {"MoveLabel",
     [](EveryChange& t) {
       t.DoDrag(EveryChange::Centre(*t.label), EveryChange::Centre(*t.label) + QPoint(30, 10));
     }},
    {"DeleteCurrent",
     [](EveryChange& t) {
       // The click makes the child the current object, which is what the delete button acts on.
       t.DoClick(EveryChange::Centre(*t.child));
       QTest::mouseClick(t.form->Button("DeleteBtn"), Qt::LeftButton);
     }},
    {"FindAndDelete",
     [](EveryChange& t) {
       t.DoModal<TFindDlg>("DeleteItem", [](TFindDlg& dlg) {
         // The combo box is set before the row, so that row 0 is taken from the list as it stands
         // after that choice.
         dlg.ComboBox1->setCurrentIndex(1);
         dlg.ListBox1->setCurrentRow(0);
         QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
       });
     }},
    {"Merge",
     [](EveryChange& t) {
       // The file must be written and queued before the trigger, since the scripted file dialog
       // answers from this queue.
       t.dialogs.opens.push_back(t.SaveOther());
       t.form->Item("MergeItem")->trigger();
     }},
    {"Arrange", [](EveryChange& t) { t.form->Item("ArrangeItem")->trigger(); }},
    {"Setup",
     [](EveryChange& t) {
       t.DoModal<TSetupDlg>("DiagramSetupItem", [](TSetupDlg& dlg) {
         dlg.DiagramName->setText("Orders");
         dlg.accept();
       });
     }},
    {"Font",
     [](EveryChange& t) {
       TFont font = t.form->Surface().Font();
       // The size has to differ: confirming the font unchanged leaves the flag alone, as
       // ViewsAndSelectionsLeaveTheFlag checks.
       font.Size += 4;
       t.dialogs.font = font;
       t.form->Item("FontItem")->trigger();
     }},
    {"EditorRename",
     [](EveryChange& t) {
       t.form->OpenEntityPage(*t.child);
       EveryChange::Retype(t.Editor()->ComboBox1->lineEdit(), "Invoice");
       // The new name is confirmed with Return, unlike the table name and data type cases, which
       // expect typing alone to set the flag.
       QTest::keyClick(t.Editor()->ComboBox1->lineEdit(), Qt::Key_Return);
     }},
    {"EditorAttributes",
     [](EveryChange& t) {
       t.form->OpenEntityPage(*t.child);
       QTest::keyClicks(t.Editor()->Memo2, "Total");
     }},
    {"EditorDescription",
     [](EveryChange& t) {
       t.form->OpenEntityPage(*t.parent);
       QTest::keyClicks(t.Editor()->EntityDesc, "Who buys");
     }},
    {"EditorTableName",
     [](EveryChange& t) {
       t.form->OpenEntityPage(*t.parent);
       EveryChange::Retype(t.Editor()->TableName, "CUST");
     }},
    {"EditorRelationType",
     [](EveryChange& t) {
       t.form->OpenRelationPage(*t.relation);
       QAbstractButton* one = t.Editor()->RelationTypeRadioGroup->button(0);
       // Clicking a button already checked would change nothing, so the relation must start with
       // another type than the one button 0 stands for.
       ASSERT_TRUE(one->isVisible() && one->isEnabled() && !one->isChecked());
       // A radio button takes clicks on its mark and text only, not on the rest of its row.
       QTest::mouseClick(one, Qt::LeftButton, Qt::NoModifier, QPoint(6, one->height() / 2));
       EXPECT_EQ(t.relation->Cardinality, TCardinality::ZeroOrOne);
     }},
    {"EditorDomainType",
     [](EveryChange& t) {
       t.form->Item("EditDomain1")->trigger();
       EveryChange::Retype(t.Editor()->DataType, "Integer");
     }},
    {"EditorLabelText",
     [](EveryChange& t) {
       t.form->OpenTextPage(*t.label);
       QTest::keyClicks(t.Editor()->TextDesc, " more");
     }},
};

// The case's name becomes the end of the test's name, as in
// OfTheDiagram/EveryChange.SetsTheFlagMarksTheTitleAndIsAskedAbout/DragBox. Names in the table
// must therefore be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(OfTheDiagram, EveryChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// Views and selections are no change of the diagram.
TEST_F(ModifiedTest, ViewsAndSelectionsLeaveTheFlag) {
  // The flag is checked once, after all the steps, so a failure does not tell which of them set
  // it.
  form->Item("ZoomInItem")->trigger();
  form->Item("ZoomOutItem")->trigger();
  form->Item("SchemaItem")->trigger();
  form->Item("AttributesItem")->trigger();
  form->Item("SelectAllItem")->trigger();
  Click(Centre(*parent));
  Click({700, 900});
  form->ScrollBox1->verticalScrollBar()->setValue(40);
  form->OpenEntityPage(*parent);
  form->OpenRelationPage(*relation);
  // A press and release on a box without a move, and a setup or font confirmed unchanged.
  Click(Centre(*child));
  RunModal<TSetupDlg>("DiagramSetupItem", [](TSetupDlg& dlg) { dlg.accept(); });
  dialogs.font = Surface().Font();
  form->Item("FontItem")->trigger();
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_FALSE(CloseAsks());
}

TEST_F(ModifiedTest, OpenAndNewStartClean) {
  // Makes the diagram modified, so that Open has a question to ask; the No lets the typed text go.
  QTest::keyClicks(Editor()->Memo2, "x");
  ASSERT_TRUE(form->Document().Modified());
  messages.answers = {Answer::No};
  dialogs.opens.push_back(path);
  form->Item("OpenItem")->trigger();
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_EQ(Surface().Entities.Count(), 2u);
  EXPECT_FALSE(CloseAsks());

  PlaceEntity({600, 100});
  // Assigned, not appended: the CloseAsks above asked nothing, so its scripted Cancel may still be
  // waiting and would otherwise be the answer here.
  messages.answers = {Answer::No};
  form->Item("Newitem")->trigger();
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_FALSE(form->isWindowModified());
  EXPECT_FALSE(CloseAsks());
}

TEST_F(ModifiedTest, AFailedSaveKeepsTheFlag) {
  PlaceEntity({600, 100});
  // The folder is never made, so the write fails after the file dialog has given a name.
  dialogs.saves.push_back(PathOf("missing-folder/x.ERD"));
  form->Item("SaveAsItem")->trigger();
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_TRUE(CloseAsks());
}

TEST_F(ModifiedTest, AYesInTheQuestionSavesAndClears) {
  PlaceEntity({600, 100});
  messages.answers = {Answer::Yes};
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_FALSE(form->Document().Modified());
  // The fixture placed two entities, so the third gets the default name Entity3; finding it in
  // start.ERD shows that Yes wrote the diagram to its own file.
  EXPECT_NE(Read(path).find("Entity3"), std::string::npos);
}

// The modified mark's place in the title is Qt's "[*]"; a file whose name holds those
// three characters keeps them in the title.
TEST_F(ModifiedTest, ATitleMarkInTheFileNameIsShownAsItIs) {
  SavedAs("odd[*].ERD");
  // Qt shows a doubled "[*]" as one literal "[*]", so the name's own mark is doubled and the last
  // one stays the placeholder. Once modified, the title reads "Tavix - odd[*].ERD*" on screen.
  EXPECT_EQ(form->windowTitle(), "Tavix - odd[*][*].ERD[*]");
  PlaceEntity({600, 100});
  EXPECT_TRUE(form->isWindowModified());
}

}  // namespace
}  // namespace tavix::test
