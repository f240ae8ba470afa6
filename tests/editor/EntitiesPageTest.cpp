/*
 * Drives the object editor mostly by simulated keystrokes and compares what its widgets show with
 * what the entities on the surface hold. A typical test builds a few entities, opens one on a
 * page, types into a name box, memo or field, and checks text, caret and model together. The suite
 * names are aliases of one fixture, so each test starts with its own surface, editor and message
 * recorder. Memo lines and grid rows stand for attributes by position, so many tests check that
 * the two orders still agree after an edit. Where a relation or an entity is changed behind the
 * page, pending events are run before the page is read.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QTabBar>
#include <algorithm>
#include <functional>

#include "EditorFixture.h"

namespace tavix::test {
namespace {

using NameBoxTest = EditorFixture;

// A name typed on the way to another is no rename: the box is renamed when the edit ends.
TEST_F(NameBoxTest, TypingRenamesNothingUntilEnterRenamesTheBoxAndItsTable) {
  TEntity* e = Entity("Entity1");
  Open(e);
  // The box is emptied and typed by hand here, not through the fixture's helper, because the
  // checks must run between keystrokes.
  editor.ComboBox1->lineEdit()->selectAll();
  QTest::keyClick(editor.ComboBox1->lineEdit(), Qt::Key_Delete);
  const std::string typed = "Order";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    QTest::keyClick(editor.ComboBox1->lineEdit(), typed[i]);
    // At i = 2 the box reads "Ord" with the caret at 3, while the entity, the surface's list and
    // the table field still read "Entity1".
    const std::string prefix = typed.substr(0, i + 1);
    EXPECT_EQ(e->EntityName(), "Entity1");
    EXPECT_EQ(surface.Entities.Text(0), "Entity1");
    EXPECT_EQ(editor.ComboBox1->currentText().toStdString(), prefix);
    EXPECT_EQ(editor.ComboBox1->lineEdit()->cursorPosition(), static_cast<int>(i + 1));
    EXPECT_EQ(editor.TableName->text().toStdString(), "Entity1");
  }
  // This one key must carry the name to three places: the entity, its text in the surface's list,
  // and the table name.
  QTest::keyClick(editor.ComboBox1->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(e->EntityName(), "Order");
  EXPECT_EQ(surface.Entities.Text(0), "Order");
  // The table name followed the entity name, and the field shows it.
  EXPECT_EQ(e->TableName(), "Order");
  EXPECT_EQ(editor.TableName->text().toStdString(), "Order");
  EXPECT_EQ(editor.ComboBox1->currentText(), "Order");
  EXPECT_TRUE(editor.PageLoaded);
}

TEST_F(NameBoxTest, TypingInTheMiddleKeepsTheCaretThere) {
  TEntity* e = Entity("Custmer");
  Open(e);
  // Position 4 lies between the "t" and the "m" of "Custmer", so the "o" completes "Customer" and
  // leaves the caret at 5.
  editor.ComboBox1->lineEdit()->setCursorPosition(4);
  QTest::keyClick(editor.ComboBox1->lineEdit(), 'o');
  EXPECT_EQ(editor.ComboBox1->lineEdit()->cursorPosition(), 5);
  QTest::keyClick(editor.ComboBox1->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(e->EntityName(), "Customer");
  // Setting the text of a line edit moves its caret to the end, which would be 8 here. The caret
  // must survive whatever update follows the rename, and nothing may be left selected.
  EXPECT_EQ(editor.ComboBox1->lineEdit()->cursorPosition(), 5);
  EXPECT_FALSE(editor.ComboBox1->lineEdit()->hasSelectedText());
}

TEST_F(NameBoxTest, TypingAnotherEntitysNameRenamesNothingAndEnterSwitchesToIt) {
  TEntity* alpha = Entity("Alpha");
  TEntity* beta = Entity("Beta");
  Key(beta, "BetaId");
  Open(alpha);
  // The odd spelling shows that the name is looked up without regard to letter case. Until Enter,
  // the box keeps it just as typed.
  RetypeName(editor.ComboBox1, "bETA");
  EXPECT_EQ(alpha->EntityName(), "Alpha");
  EXPECT_EQ(beta->EntityName(), "Beta");
  EXPECT_EQ(editor.CurrentEntity, alpha);
  EXPECT_EQ(editor.ComboBox1->currentText(), "bETA");
  EXPECT_EQ(editor.ComboBox1->lineEdit()->cursorPosition(), 4);
  EXPECT_TRUE(messages.shown.empty());
  QTest::keyClick(editor.ComboBox1->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(editor.CurrentEntity, beta);
  EXPECT_EQ(beta->EntityName(), "Beta");
  EXPECT_EQ(alpha->EntityName(), "Alpha");
  // The box takes the stored spelling in place of "bETA", and the memo below shows that the whole
  // page moved to the other entity, not the box alone.
  EXPECT_EQ(editor.ComboBox1->currentText(), "Beta");
  EXPECT_EQ(editor.Memo1->toPlainText(), "BetaId");
}

// Only typing ends in a rename: a box left without typing in it renames nothing, even when
// the entity was renamed elsewhere since the box was filled.
TEST_F(NameBoxTest, LeavingTheBoxWithoutTypingRenamesNothing) {
  TEntity* e = Entity("Alpha");
  Open(e);
  // Focus changes take effect only in an active window. Without this wait, moving the focus away
  // would not end an edit in the box, and the test would pass without testing anything.
  QApplication::setActiveWindow(&editor);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  editor.ComboBox1->setFocus();
  // The rename goes through the surface, behind the editor's back. If leaving the box wrote its
  // text regardless, the entity could fall back to "Alpha".
  surface.RenameEntity(0, "Beta");
  editor.TabSet->setFocus();
  EXPECT_EQ(e->EntityName(), "Beta");
}

TEST_F(NameBoxTest, PickingFromTheListSwitchesEntity) {
  TEntity* alpha = Entity("Alpha");
  TEntity* beta = Entity("Beta");
  Open(alpha);
  const int index = editor.ComboBox1->findText("Beta");
  ASSERT_GE(index, 0);
  editor.ComboBox1->setCurrentIndex(index);
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
  // must send it itself.
  emit editor.ComboBox1->activated(index);
  EXPECT_EQ(editor.CurrentEntity, beta);
  EXPECT_EQ(alpha->EntityName(), "Alpha");
}

TEST_F(NameBoxTest, ALetterCaseOnlyChangeIsUndoneWhenTheEditEnds) {
  TEntity* e = Entity("Alpha");
  Open(e);
  QLineEdit* edit = editor.ComboBox1->lineEdit();
  edit->setCursorPosition(0);
  // Shift+Right selects just the "A", so the next key replaces it in one step: the box reads
  // "alpha" with the caret at 1, never "lpha".
  QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(edit, 'a');
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(e->EntityName(), "Alpha");
  EXPECT_EQ(editor.ComboBox1->currentText(), "Alpha");
  EXPECT_EQ(edit->cursorPosition(), 1);
  EXPECT_TRUE(messages.shown.empty());
}

// The three names are chosen so that a plain character order would fail: it puts capitals first
// and would give Alpha, Gamma, beta.
TEST_F(NameBoxTest, ItemsAreSortedIgnoringCase) {
  Entity("beta");
  Entity("Alpha");
  TEntity* c = Entity("Gamma");
  Open(c);
  ASSERT_EQ(editor.ComboBox1->count(), 3);
  EXPECT_EQ(editor.ComboBox1->itemText(0), "Alpha");
  EXPECT_EQ(editor.ComboBox1->itemText(1), "beta");
  EXPECT_EQ(editor.ComboBox1->itemText(2), "Gamma");
}

TEST_F(NameBoxTest, WithoutCurrentEntityTypingANewNameDoesNothing) {
  TEntity* e = Entity("Alpha");
  // No entity is handed to the editor before the page is shown, so there is no current one,
  // although the surface holds "Alpha", which the typed name must not reach.
  editor.ShowPage(TObjectEditor::pgEntities);
  RetypeName(editor.ComboBox1, "Zed");
  EXPECT_EQ(e->EntityName(), "Alpha");
  EXPECT_EQ(editor.CurrentEntity, nullptr);
  EXPECT_FALSE(editor.PageLoaded);
  EXPECT_TRUE(messages.shown.empty());
}

using KeyMemoTest = EditorFixture;

TEST_F(KeyMemoTest, BlankingALineDeletesTheAttributeAndASecondDeleteTakesOnlyTheEmptyLine) {
  TEntity* e = Entity("Order");
  Key(e, "OrderId");
  Key(e, "Branch");
  Key(e, "Year");
  Open(e);
  BlankLine(editor.Memo1, 1);
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"OrderId", "Year"}));
  // The emptied line stays, with the caret on it, as in any text.
  EXPECT_EQ(MemoLinesOf(editor.Memo1), (QStringList{"OrderId", "", "Year"}));
  EXPECT_EQ(editor.Memo1->textCursor().blockNumber(), 1);
  // The attribute box lost it too.
  ASSERT_EQ(editor.ComboBox6->count(), 2);
  // The box lists the attributes without gaps, so "Year" moves up from index 2 to 1 even while the
  // memo still has an empty line.
  EXPECT_EQ(editor.ComboBox6->itemText(1), "Year");
  // The caret is on the empty line, so this Delete removes a line break and no letter. No
  // attribute belongs to that line, so the key must stay the same.
  QTest::keyClick(editor.Memo1, Qt::Key_Delete);
  EXPECT_EQ(MemoLinesOf(editor.Memo1), (QStringList{"OrderId", "Year"}));
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"OrderId", "Year"}));
}

// Emptying a line key by key, then one key more: that key takes the empty line, never a
// letter of a neighbour.
TEST_F(KeyMemoTest, EmptyingALineKeyByKeyAndOneKeyMoreLeavesTheNeighboursWhole) {
  // Delete works forward from the start of the line, Backspace back from its end. The last field
  // is the line where the caret must be once the empty line is gone.
  struct Case {
    Qt::Key key;
    bool caretAtEnd;
    int caretLineAfter;
  };
  for (const Case c : {Case{Qt::Key_Delete, false, 1}, Case{Qt::Key_Backspace, true, 0}}) {
    // Both passes add to the same surface, so each entity gets a name of its own.
    TEntity* e = Entity(c.key == Qt::Key_Delete ? "ByDelete" : "ByBackspace");
    Key(e, "OrderId");
    Key(e, "Branch");
    Key(e, "Year");
    Open(e);
    QTextCursor cursor(editor.Memo1->document()->findBlockByNumber(1));
    if (c.caretAtEnd) cursor.movePosition(QTextCursor::EndOfBlock);
    editor.Memo1->setTextCursor(cursor);
    // Six presses, one for each letter of "Branch".
    for (int i = 0; i < 6; ++i) QTest::keyClick(editor.Memo1, c.key);
    EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"OrderId", "Year"})) << c.key;
    QTest::keyClick(editor.Memo1, c.key);
    EXPECT_EQ(MemoLinesOf(editor.Memo1), (QStringList{"OrderId", "Year"})) << c.key;
    EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"OrderId", "Year"})) << c.key;
    EXPECT_EQ(editor.Memo1->textCursor().blockNumber(), c.caretLineAfter) << c.key;
  }
}

TEST_F(KeyMemoTest, BlankingAForeignKeyLineKeepsTheCopyAndItsLine) {
  TEntity* parent = Entity("Customer");
  Key(parent, "CustomerId");
  TEntity* child = Entity("Order");
  Relate(parent, child)->SetRelateToPrimaryKey(true);
  Key(child, "OrderNo");
  ASSERT_EQ(Names(child->PrimaryKey()), (std::vector<std::string>{"CustomerId", "OrderNo"}));
  Open(child);
  BlankLine(editor.Memo1, 0);
  EXPECT_EQ(MemoLinesOf(editor.Memo1), (QStringList{"CustomerId", "OrderNo"}));
  EXPECT_EQ(Names(child->PrimaryKey()), (std::vector<std::string>{"CustomerId", "OrderNo"}));
  // Filling the page again from the model must give the same lines, so the restored line was not
  // just left over in the widget.
  editor.RefreshPage();
  EXPECT_EQ(MemoLinesOf(editor.Memo1), (QStringList{"CustomerId", "OrderNo"}));
}

TEST_F(KeyMemoTest, ANewLineBetweenTwoLinesInsertsBetweenThem) {
  TEntity* e = Entity("Order");
  Key(e, "OrderId");
  Key(e, "Year");
  Open(e);
  CaretToEndOfLine(editor.Memo1, 0);
  QTest::keyClick(editor.Memo1, Qt::Key_Return);
  // An empty new line changes nothing yet.
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"OrderId", "Year"}));
  QTest::keyClicks(editor.Memo1, "Branch");
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"OrderId", "Branch", "Year"}));
  EXPECT_EQ(MemoLinesOf(editor.Memo1), (QStringList{"OrderId", "Branch", "Year"}));
  // The column name must have followed the attribute name through all six keystrokes, not stopped
  // at the first letter.
  EXPECT_EQ(e->PrimaryKey().Object(1)->ColumnName(), "Branch");
}

TEST_F(KeyMemoTest, TypingAtTheEndAddsAnAttributeAndRenamesItAsTyped) {
  TEntity* e = Entity("Order");
  Open(e);
  // The text passes through "Due " on its way, and that trailing blank must not be lost, or the
  // result would read "DueDate". The column name gets an underscore for it.
  QTest::keyClicks(editor.Memo2, "Due Date");
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"Due Date"}));
  EXPECT_EQ(e->Attributes().Object(0)->ColumnName(), "Due_Date");
  // The second memo feeds the non-key attributes only.
  EXPECT_TRUE(e->PrimaryKey().Empty());
}

TEST_F(KeyMemoTest, ALetterCaseRenameIsNotPassedToTheModel) {
  TEntity* e = Entity("Order");
  Key(e, "orderId");
  Open(e);
  QTextCursor cursor(editor.Memo1->document());
  // Selecting the "o" lets one key replace it. Deleting it first would pass through "rderId",
  // which differs in more than letter case and would be a real rename.
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  editor.Memo1->setTextCursor(cursor);
  QTest::keyClick(editor.Memo1, 'O');
  EXPECT_EQ(editor.Memo1->toPlainText(), "OrderId");
  EXPECT_EQ(e->PrimaryKey().Object(0)->Name(), "orderId");
}

TEST_F(KeyMemoTest, AKeyAddedInAParentAppearsInTheChildWithFK) {
  TEntity* parent = Entity("Customer");
  Key(parent, "CustomerId");
  TEntity* child = Entity("Order", 200, 0);
  // Without the primary key setting, the copies go to the child's non-key attributes.
  Relate(parent, child);
  Open(parent);
  CaretToEndOfLine(editor.Memo1, 0);
  QTest::keyClick(editor.Memo1, Qt::Key_Return);
  QTest::keyClicks(editor.Memo1, "Region");
  EXPECT_EQ(Names(child->Attributes()), (std::vector<std::string>{"CustomerId", "Region"}));
  EXPECT_TRUE(child->Attributes().Object(1)->IsForeignKey);
  // Drops what was drawn before, so that the search below sees this one painting of the child
  // alone.
  canvas.ClearOps();
  child->Paint(canvas);
  const auto texts = canvas.OpsOf("text");
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TRecordingCanvas::Op& op) {
    // The name and its mark must be in one and the same drawn text; two separate texts would not
    // do.
    return op.text.find("Region") != std::string::npos && op.text.find("(FK)") != std::string::npos;
  }));
  // The editor of the child shows it at the next refill.
  editor.ShowEntity(child);
  EXPECT_EQ(MemoLinesOf(editor.Memo2), (QStringList{"CustomerId", "Region"}));
}

TEST_F(KeyMemoTest, TypingAnAttributeGrowsTheBox) {
  TEntity* e = Entity("Order");
  // The box is laid out before its height is taken, so the difference below comes from the new
  // attribute alone.
  surface.LayoutEntity(*e);
  const int height = e->Height();
  Open(e);
  QTest::keyClicks(editor.Memo2, "Amount");
  // Six keystrokes make one attribute, so the box grows by exactly one text line, not by one for
  // each key.
  EXPECT_EQ(e->Height(), height + TRecordingCanvas::kLineHeight);
}

// A foreign-key copy's line, edited in either memo: the copy keeps its name and its link,
// and its line shows the name again at once, with the caret still on it.
TEST_F(KeyMemoTest, EditingAForeignKeyCopysLineRestoresTheLineAndKeepsTheCopyLinked) {
  // A case gives the place of the caret on the first line and the keys to send. The text describes
  // the edit in failure messages, as all cases run in one test.
  struct Edit {
    const char* what;
    bool atEnd;
    std::function<void(QPlainTextEdit*)> keys;
  };
  const Edit edits[] = {
      {"delete the first letter", false, [](QPlainTextEdit* m) { QTest::keyClick(m, Qt::Key_Delete); }},
      {"type a letter", true, [](QPlainTextEdit* m) { QTest::keyClicks(m, "X"); }},
      {"backspace", true, [](QPlainTextEdit* m) { QTest::keyClick(m, Qt::Key_Backspace); }},
      {"blank the line", false,
       [](QPlainTextEdit* m) {
         QTextCursor cursor = m->textCursor();
         cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
         m->setTextCursor(cursor);
         QTest::keyClick(m, Qt::Key_Delete);
       }},
  };
  for (const bool primary : {true, false}) {
    for (const Edit& edit : edits) {
      TEntity* parent = Entity("Order");
      Key(parent, "OrderId");
      TEntity* child = Entity("Line");
      Relate(parent, child)->SetRelateToPrimaryKey(primary);
      // The child's own attribute is added after the relation, so the copy stays at index 0 and
      // the memo has two lines.
      primary ? Key(child, "LineNo") : NonKey(child, "Amount");
      // The same attribute is looked at again after the edit and after the parent's rename, to
      // tell whether it still follows the parent.
      TAttribute* copy = (primary ? child->PrimaryKey() : child->Attributes()).Object(0);
      Open(child);
      QPlainTextEdit* memo = primary ? editor.Memo1 : editor.Memo2;
      QTextCursor cursor(memo->document()->firstBlock());
      if (edit.atEnd) cursor.movePosition(QTextCursor::EndOfBlock);
      memo->setTextCursor(cursor);
      edit.keys(memo);
      const std::string what = std::string(primary ? "key memo, " : "non-key memo, ") + edit.what;
      EXPECT_EQ(MemoLinesOf(memo).front(), "OrderId") << what;
      EXPECT_EQ(memo->textCursor().blockNumber(), 0) << what;
      EXPECT_EQ(copy->Name(), "OrderId") << what;
      EXPECT_EQ((primary ? child->PrimaryKey() : child->Attributes()).Text(0), "OrderId") << what;
      EXPECT_TRUE(copy->IsForeignKey) << what;
      // Typing goes on in the memo as before: the next line is the child's own attribute.
      EXPECT_EQ(MemoLinesOf(memo).size(), 2) << what;
      // Still linked: renaming the parent's key renames the copy.
      Open(parent);
      // The parent's key is in the key memo whichever list holds the child's copy. The typed "2"
      // makes it "OrderId2", and the copy must follow.
      CaretToEndOfLine(editor.Memo1, 0);
      QTest::keyClicks(editor.Memo1, "2");
      EXPECT_EQ(copy->Name(), "OrderId2") << what;
      // Empties the surface so that the next case can use the same names. The pointers taken in
      // this pass must not be used after it.
      surface.Clear();
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The boxes that show copies of a renamed key are laid out and repainted at once, down
// the chain; a relation from an entity to itself shows the new name in the other memo.
TEST_F(KeyMemoTest, RenamingAKeyShowsTheCopiesAtOnce) {
  TEntity* parent = Entity("Customer", 0, 0);
  // A one-letter key leaves room to grow: "identification" is long enough to make the boxes that
  // show it wider.
  Key(parent, "i");
  TEntity* child = Entity("Order", 0, 200);
  Relate(parent, child)->SetRelateToPrimaryKey(true);
  TEntity* grandchild = Entity("Line", 0, 400);
  Relate(child, grandchild);
  // Tied to no relation and set apart from the others, this box shows that only the boxes with a
  // copy are repainted.
  TEntity* bystander = Entity("Other", 300, 0);
  // Gives the boxes a settled size first, so that the widths compared below differ only through
  // the rename.
  for (TEntity* e : {child, grandchild, bystander}) surface.LayoutEntity(*e);
  const int childWidth = child->Width();
  const int grandchildWidth = grandchild->Width();
  Open(parent);
  // Recording starts after the page is open, so that only repaints from the typing count.
  RecordRepaints();
  CaretToEndOfLine(editor.Memo1, 0);
  QTest::keyClicks(editor.Memo1, "dentification");
  ASSERT_EQ(child->PrimaryKey().Object(0)->Name(), "identification");
  EXPECT_GT(child->Width(), childWidth);
  EXPECT_GT(grandchild->Width(), grandchildWidth);
  EXPECT_TRUE(Repainted(child->BoundsRect()));
  EXPECT_TRUE(Repainted(grandchild->BoundsRect()));
  EXPECT_FALSE(Repainted(bystander->BoundsRect()));
  surface.OnInvalidate = nullptr;

  TEntity* self = Entity("Part", 300, 300);
  Key(self, "i");
  // The entity is parent and child at once: its key "i" also appears as a copy among its own
  // non-key attributes, so both memos show it.
  Relate(self, self);
  Open(self);
  ASSERT_EQ(MemoLinesOf(editor.Memo2), (QStringList{"i"}));
  CaretToEndOfLine(editor.Memo1, 0);
  QTest::keyClicks(editor.Memo1, "d");
  EXPECT_EQ(Names(self->Attributes()), (std::vector<std::string>{"id"}));
  EXPECT_EQ(MemoLinesOf(editor.Memo2), (QStringList{"id"}));
  // Typing on in the non-key memo keeps the copy as it is.
  CaretToEnd(editor.Memo2);
  QTest::keyClick(editor.Memo2, Qt::Key_Return);
  QTest::keyClicks(editor.Memo2, "Qty");
  EXPECT_EQ(Names(self->Attributes()), (std::vector<std::string>{"id", "Qty"}));
}

// A relation drawn to the shown entity, or deleted, changes its copies: the page shows
// them before the next keystroke, so a new line typed after them is a new attribute.
TEST_F(KeyMemoTest, ARelationDrawnOrDeletedWhileTheChildIsShownShowsItsCopies) {
  TEntity* parent = Entity("Customer");
  Key(parent, "CustomerId");
  TEntity* child = Entity("Order");
  NonKey(child, "Amount");
  Open(child);
  TRelation* r = Relate(parent, child);
  // The page takes up the new relation once pending events have run; the memo is read only after
  // that.
  QCoreApplication::processEvents();
  EXPECT_EQ(MemoLinesOf(editor.Memo2), (QStringList{"Amount", "CustomerId"}));
  EXPECT_EQ(editor.ComboBox6->count(), 2);
  CaretToEnd(editor.Memo2);
  QTest::keyClick(editor.Memo2, Qt::Key_Return);
  QTest::keyClicks(editor.Memo2, "Tax");
  EXPECT_EQ(Names(child->Attributes()), (std::vector<std::string>{"Amount", "CustomerId", "Tax"}));
  surface.DeleteRelation(surface.RelationPosition(*r));
  QCoreApplication::processEvents();
  EXPECT_EQ(MemoLinesOf(editor.Memo2), (QStringList{"Amount", "Tax"}));
  CaretToEnd(editor.Memo2);
  // With the copy gone, "Tax" has moved from index 2 to 1, and the letters must extend that
  // attribute, not make a new one.
  QTest::keyClicks(editor.Memo2, "es");
  EXPECT_EQ(Names(child->Attributes()), (std::vector<std::string>{"Amount", "Taxes"}));
}

// Deleting a box two relations up drops the copies of its key in the shown entity within
// one step, of which the editor hears only as a change of the diagram: both pages show the
// entity again before the next keystroke, so neither a memo line nor a row stands for an
// attribute that moved up into its place, and the dropped copy does not come back.
TEST_F(KeyMemoTest, ACopyDroppedByADeletionUpTheChainIsNotTypedBackOrEditedInItsPlace) {
  for (const int page : {TObjectEditor::pgEntities, TObjectEditor::pgTables}) {
    surface.Clear();
    TEntity* top = Entity("Region");
    Key(top, "RegionId");
    TEntity* middle = Entity("Customer");
    Key(middle, "CustomerId");
    Relate(top, middle)->SetRelateToPrimaryKey(true);
    TEntity* shown = Entity("Order");
    NonKey(shown, "Amount");
    // Made between the two own attributes, the relation puts its copies in the middle: Amount 0,
    // CustomerId 1, RegionId 2, Note 3. RegionId comes along because it is part of the middle
    // entity's key.
    Relate(middle, shown);
    NonKey(shown, "Note");
    ASSERT_EQ(Names(shown->Attributes()),
              (std::vector<std::string>{"Amount", "CustomerId", "RegionId", "Note"}));
    Open(shown, page);
    // Index 0 is "Region", the first entity made. Its key leaves the middle entity and the shown
    // one, and Note moves from index 3 to 2.
    surface.DeleteEntity(0);
    ASSERT_EQ(Names(shown->Attributes()), (std::vector<std::string>{"Amount", "CustomerId", "Note"}));
    QCoreApplication::processEvents();
    if (page == TObjectEditor::pgEntities) {
      EXPECT_EQ(MemoLinesOf(editor.Memo2), (QStringList{"Amount", "CustomerId", "Note"}));
      CaretToEnd(editor.Memo2);
      QTest::keyClick(editor.Memo2, Qt::Key_Return);
      QTest::keyClicks(editor.Memo2, "Tax");
      EXPECT_EQ(Names(shown->Attributes()),
                (std::vector<std::string>{"Amount", "CustomerId", "Note", "Tax"}));
    } else {
      ASSERT_EQ(editor.StringGrid1->rowCount(), 3);
      EXPECT_EQ(editor.StringGrid1->item(2, 0)->text(), "Note");
      // This call takes the column first and counts attribute rows from 1, while item() takes the
      // row first and counts from 0. Row 3 here is row 2 above: Note.
      editor.StringGrid1SetEditText(1, 3, "NOTE_TEXT");  // the third attribute's column name
      EXPECT_EQ(shown->Attributes().Object(2)->ColumnName(), "NOTE_TEXT");
    }
  }
}

using AttributeBoxTest = EditorFixture;

TEST_F(AttributeBoxTest, ListsKeysFirstAndKeepsItsPositionWhileTyping) {
  TEntity* e = Entity("Order");
  Key(e, "OrderId");
  NonKey(e, "Amount");
  e->Attributes().Object(0)->Description = {"Total in cents"};
  Open(e);
  ASSERT_EQ(editor.ComboBox6->count(), 2);
  EXPECT_EQ(editor.ComboBox6->itemText(0), "OrderId");
  editor.ComboBox6->setCurrentIndex(1);
  emit editor.ComboBox6->activated(1);
  EXPECT_EQ(editor.EntityAttrDesc->toPlainText(), "Total in cents");
  CaretToEndOfLine(editor.Memo2, 0);
  QTest::keyClick(editor.Memo2, Qt::Key_Return);
  // The new attribute makes the box's list longer while "Amount" is picked. The pick and the
  // description shown must stay with "Amount".
  QTest::keyClicks(editor.Memo2, "Tax");
  EXPECT_EQ(editor.ComboBox6->currentIndex(), 1);
  EXPECT_EQ(editor.ComboBox6->currentText(), "Amount");
  EXPECT_EQ(editor.EntityAttrDesc->toPlainText(), "Total in cents");
  CaretToEnd(editor.EntityAttrDesc);
  // Typing in the description must still reach "Amount", not the attribute just added.
  QTest::keyClicks(editor.EntityAttrDesc, ", net");
  EXPECT_EQ(e->Attributes().Object(0)->Description, (TDescription{"Total in cents, net"}));
}

TEST_F(AttributeBoxTest, DescriptionsAreWrittenLineByLine) {
  TEntity* e = Entity("Order");
  Open(e);
  QTest::keyClicks(editor.EntityDesc, "One");
  // Return starts a new element of the description; the break itself is not stored in the text.
  QTest::keyClick(editor.EntityDesc, Qt::Key_Return);
  QTest::keyClicks(editor.EntityDesc, "Two");
  EXPECT_EQ(e->Description, (TDescription{"One", "Two"}));
}

using TableNameFieldTest = EditorFixture;

TEST_F(TableNameFieldTest, WritesThroughTheModelWhichMayRefuse) {
  TEntity* e = Entity("Order");
  Entity("Customer");
  Open(e);
  editor.TableName->selectAll();
  // This field writes at each keystroke, unlike the name boxes: the first key replaces the
  // selected text, and no Enter is needed.
  QTest::keyClicks(editor.TableName, "ORD");
  EXPECT_EQ(e->TableName(), "ORD");
  editor.TableName->selectAll();
  QTest::keyClicks(editor.TableName, "Customer");
  // The name is taken by the other entity: the model refuses it with its own message.
  EXPECT_EQ(e->TableName(), "Custome");
  EXPECT_EQ(messages.Texts().back(), "Duplicate Table Name \"Customer\".");
}

using DeletedObjectTest = EditorFixture;

TEST_F(DeletedObjectTest, ADeletedCurrentEntityShowsEmptyFieldsAndWritesNothing) {
  TEntity* keep = Entity("Customer");
  TEntity* gone = Entity("Order");
  Key(gone, "OrderId");
  gone->Description = {"Orders"};
  Open(gone);
  EXPECT_EQ(editor.Memo1->toPlainText(), "OrderId");
  // The entity is deleted through the surface while the page still shows it.
  surface.DeleteEntity(surface.Entities.IndexOfObject(gone));
  // Typing before the page is refilled reaches no freed object.
  QTest::keyClicks(editor.Memo2, "Amount");
  QTest::keyClicks(editor.TableName, "X");
  editor.RefreshPage();
  EXPECT_FALSE(editor.PageLoaded);
  EXPECT_TRUE(editor.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(editor.Memo2->toPlainText().isEmpty());
  EXPECT_TRUE(editor.EntityDesc->toPlainText().isEmpty());
  EXPECT_TRUE(editor.TableName->text().isEmpty());
  EXPECT_EQ(editor.ComboBox6->count(), 0);
  // With no current entity, typing must not create an attribute or fall through to the entity that
  // is left.
  QTest::keyClicks(editor.Memo1, "Key");
  RetypeName(editor.ComboBox1, "Renamed");
  EXPECT_EQ(keep->EntityName(), "Customer");
  EXPECT_TRUE(keep->PrimaryKey().Empty());
  EXPECT_EQ(surface.Entities.Count(), 1u);
  // The Tables page shows the same emptied entity.
  editor.ShowPage(TObjectEditor::pgTables);
  // The grid for an empty entity keeps one blank row rather than none.
  EXPECT_EQ(editor.StringGrid1->rowCount(), 1);
  EXPECT_TRUE(editor.StringGrid1->item(0, 0)->text().isEmpty());
}

using FrameTest = EditorFixture;

TEST_F(FrameTest, CaptionTabsAndSize) {
  EXPECT_EQ(editor.windowTitle(), "Tavix - Objects Editor");
  ASSERT_EQ(editor.TabSet->count(), 5);
  const QStringList tabs{"Entities", "Relations", "Tables", "Domains", "Text"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(editor.TabSet->tabText(i), tabs[i]);
  EXPECT_EQ(editor.size(), QSize(435, 300));
  // The editor is a window of its own and does not block the others while it is open.
  EXPECT_TRUE(editor.isWindow());
  EXPECT_FALSE(editor.isModal());
}

TEST_F(FrameTest, ChangingPagesKeepsTheCurrentEntity) {
  TEntity* e = Entity("Order");
  Key(e, "OrderId");
  Open(e);
  // A click on the tab itself takes the user's path to the page, where other tests call ShowPage.
  QTest::mouseClick(editor.TabSet, Qt::LeftButton, {}, editor.TabSet->tabRect(2).center());
  EXPECT_EQ(editor.PageIndex(), TObjectEditor::pgTables);
  EXPECT_EQ(editor.CurrentEntity, e);
  EXPECT_EQ(editor.ComboBox3->currentText(), "Order");
  EXPECT_EQ(editor.StringGrid1->item(0, 0)->text(), "OrderId");
  QTest::mouseClick(editor.TabSet, Qt::LeftButton, {}, editor.TabSet->tabRect(0).center());
  EXPECT_EQ(editor.Memo1->toPlainText(), "OrderId");
  EXPECT_TRUE(editor.PageLoaded);
  // The keyboard changes pages too.
  editor.TabSet->setFocus();
  // The first tab is current after the last click, so one step to the right leads to Relations.
  QTest::keyClick(editor.TabSet, Qt::Key_Right);
  EXPECT_EQ(editor.PageIndex(), TObjectEditor::pgRelations);
}

}  // namespace
}  // namespace tavix::test
