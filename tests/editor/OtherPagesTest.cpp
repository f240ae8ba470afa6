/*
 * Drives the editor's relations, tables, domains and text pages with simulated clicks and
 * keystrokes, then checks both the widgets and the model behind them. Model objects are built on
 * the fixture's surface, shown through the editor, and edited as a user would edit them. What is
 * typed into a field or grid cell reaches the model at once, while a name box waits for Enter,
 * which then either renames the current object or switches to the one named. Several tests
 * therefore look twice, before and after Enter. The helper classes share the fixture's editor,
 * surface and message recorder, and their open helpers select the object before turning to its
 * page.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QTableWidget>
#include <functional>
#include <vector>

#include "EditorFixture.h"
#include "editor/LimitedMemo.h"

namespace tavix::test {
namespace {

// ---- Relations page

class RelationsPageTest : public EditorFixture {
 protected:
  // CardinalityShownByTable calls this repeatedly with one relation, so it relies on these calls
  // reloading the fields even when neither the relation nor the page changes.
  void OpenRelation(TRelation* r) {
    editor.ShowRelation(r);
    editor.ShowPage(TObjectEditor::pgRelations);
  }
  // Clicks the button's indicator (the middle of a wide button may be past its text).
  static void Pick(QButtonGroup* group, int item) {
    // The item must be an id the group knows; for another id button() returns null and the next
    // line would dereference it.
    QAbstractButton* button = group->button(item);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
};

TEST_F(RelationsPageTest, CardinalityZeroShowsZeroOrOneAndIsStoredAsOneAfterAPick) {
  TRelation* r = Relate(Entity("Customer"), Entity("Order"), 0);
  OpenRelation(r);
  EXPECT_EQ(editor.RelationTypeRadioGroup->checkedId(), 0);
  EXPECT_EQ(editor.ParentEntity->text(), "Customer");
  EXPECT_EQ(editor.ChildEntity->text(), "Order");
  // Button 0 is already checked, so the test goes to 1 first. The way back to 0 is then a real
  // change, and it stores ZeroOrOne instead of the initial 0.
  Pick(editor.RelationTypeRadioGroup, 1);
  EXPECT_EQ(r->Cardinality, TCardinality::ZeroOrMore);
  Pick(editor.RelationTypeRadioGroup, 0);
  EXPECT_EQ(r->Cardinality, TCardinality::ZeroOrOne);
}

TEST_F(RelationsPageTest, CardinalityShownByTable) {
  struct Case {
    int cardinality;
    int shown;
  };
  TRelation* r = Relate(Entity("Customer"), Entity("Order"));
  // Values 2 and 3 share button 1; 1, 0 and 7 show button 0, so an unexpected number still leaves
  // one button checked.
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{0, 0}, Case{7, 0}}) {
    // Written straight to the field, past the radio group, so only the reload in OpenRelation can
    // bring the new value to the page.
    r->Cardinality = static_cast<TCardinality>(c.cardinality);
    OpenRelation(r);
    EXPECT_EQ(editor.RelationTypeRadioGroup->checkedId(), c.shown) << c.cardinality;
  }
}

TEST_F(RelationsPageTest, PrimaryKeyThatWouldFormACycleIsRefusedAndTheGroupReturns) {
  TEntity* a = Entity("A");
  Key(a, "AId");
  TEntity* b = Entity("B");
  Key(b, "BId");
  // B's key now contains A's key. Making the opposite relation primary as well would have each key
  // depend on the other.
  Relate(a, b)->SetRelateToPrimaryKey(true);
  TRelation* back = Relate(b, a);
  OpenRelation(back);
  EXPECT_EQ(editor.RelateToRadioGroup->checkedId(), 1);
  Pick(editor.RelateToRadioGroup, 0);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"This cannot be a Primary Relation."}));
  EXPECT_FALSE(back->RelateToPrimaryKey());
  // The click has already checked button 0 by the time the model refuses, so the editor must
  // actively put button 1 back.
  EXPECT_EQ(editor.RelateToRadioGroup->checkedId(), 1);
}

TEST_F(RelationsPageTest, AttributesMovesTheCopiesOutOfTheChildsKey) {
  TEntity* parent = Entity("Customer");
  Key(parent, "CustomerId");
  TEntity* child = Entity("Order");
  TRelation* r = Relate(parent, child);
  OpenRelation(r);
  Pick(editor.RelateToRadioGroup, 0);
  // The child has no key of its own, so the copied CustomerId is the whole key and the later move
  // must leave it empty.
  EXPECT_EQ(Names(child->PrimaryKey()), (std::vector<std::string>{"CustomerId"}));
  Pick(editor.RelateToRadioGroup, 1);
  EXPECT_TRUE(child->PrimaryKey().Empty());
  // Exactly one entry proves that the copy was moved, not duplicated or lost.
  EXPECT_EQ(Names(child->Attributes()), (std::vector<std::string>{"CustomerId"}));
  EXPECT_EQ(editor.RelateToRadioGroup->checkedId(), 1);
}

TEST_F(RelationsPageTest, NameBoxRenamesOrSwitchesOnEnterAndEntitiesAreReadOnly) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  TRelation* first = Relate(a, b);
  TRelation* second = Relate(b, a);
  OpenRelation(first);
  EXPECT_TRUE(editor.ParentEntity->isReadOnly());
  EXPECT_TRUE(editor.ChildEntity->isReadOnly());
  const std::string named = first->RelationName();
  RetypeName(editor.ComboBox4, "Places");
  // The text is in the box but Enter has not been pressed, so the relation must still carry its
  // old name.
  EXPECT_EQ(first->RelationName(), named) << "a rename when the edit ends";
  QTest::keyClick(editor.ComboBox4->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(first->RelationName(), "Places");
  EXPECT_EQ(surface.Relations.Text(0), "Places");
  // Another relation's name in lower case: the lookup ignores case, and a match switches to that
  // relation instead of renaming the current one.
  RetypeName(editor.ComboBox4, QString::fromStdString(second->RelationName()).toLower());
  EXPECT_EQ(editor.CurrentRelation, first);
  QTest::keyClick(editor.ComboBox4->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(editor.CurrentRelation, second);
  EXPECT_EQ(editor.ParentEntity->text(), "B");
  // Typed after the switch, so the text must land in the second relation; its parent is B because
  // it runs from B to A.
  QTest::keyClicks(editor.RelationDesc, "Why");
  EXPECT_EQ(second->Description, (TDescription{"Why"}));
}

// ---- Tables page

class TablesPageTest : public EditorFixture {
 protected:
  // Opens the cell editor of (column, grid row) and types `text` over its content.
  QLineEdit* TypeInCell(int column, int row, const QString& text) {
    QTableWidget* grid = editor.StringGrid1;
    // Callers count grid rows from 1, while the widget counts from 0 and keeps its header apart.
    // Row 1 is therefore item row 0.
    grid->setCurrentCell(row - 1, column);
    grid->editItem(grid->item(row - 1, column));
    // The open cell editor is the index widget of its cell. Null here means no line edit opened,
    // which the callers that use the pointer mostly assert against.
    auto* edit = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row - 1, column)));
    if (!edit) return nullptr;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // The editor is left open, so a test can compare what the editor shows with what the cell
    // holds. Use the pointer only until the grid closes the editor.
    return edit;
  }
  // The cell must exist, since item() returns null outside the grid. Tests that depend on the
  // number of rows assert it before reading.
  QString Cell(int column, int row) const { return editor.StringGrid1->item(row - 1, column)->text(); }
};

TEST_F(TablesPageTest, RowsShowKeysThenAttributes) {
  TEntity* e = Entity("Order");
  Key(e, "Order Id");
  NonKey(e, "Amount")->AllowNulls = false;
  NonKey(e, "Note");
  Open(e, TObjectEditor::pgTables);
  ASSERT_EQ(editor.StringGrid1->rowCount(), 3);
  EXPECT_EQ(editor.StringGrid1->horizontalHeaderItem(3)->text(), "Allow Nulls");
  EXPECT_EQ(Cell(0, 1), "Order Id");
  // The column name is derived from the attribute name, with the blank turned into an underscore.
  EXPECT_EQ(Cell(1, 1), "Order_Id");
  EXPECT_EQ(Cell(2, 1), "Char(10)");
  EXPECT_EQ(Cell(3, 1), "No");
  // Row 1 reads "No" because it is a key, row 2 because its flag was cleared; row 3 keeps the
  // default of a non-key attribute, "Yes".
  EXPECT_EQ(Cell(3, 2), "No");
  EXPECT_EQ(Cell(3, 3), "Yes");
  EXPECT_FALSE(editor.StringGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(TablesPageTest, AnEntityWithoutAttributesShowsOneEmptyRow) {
  TEntity* full = Entity("Full");
  Key(full, "Id");
  TEntity* empty = Entity("Empty");
  // A filled table is shown first, so the empty one must also clear the text left in row 1.
  Open(full, TObjectEditor::pgTables);
  editor.ShowEntity(empty);
  ASSERT_EQ(editor.StringGrid1->rowCount(), 1);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(Cell(c, 1).isEmpty()) << c;
}

TEST_F(TablesPageTest, AllowNullsRulesForNonKeyRows) {
  struct Case {
    const char* typed;
    const char* shown;
    bool allowNulls;
  };
  TEntity* e = Entity("Order");
  TAttribute* a = NonKey(e, "Amount");
  Open(e, TObjectEditor::pgTables);
  // The answers alternate, starting from an attribute that allows nulls, so each case has to
  // change what the one before it stored. An unknown letter such as "x" counts as "No".
  for (const Case c :
       {Case{"n", "No", false}, Case{"yes", "Yes", true}, Case{"x", "No", false}, Case{"Y", "Yes", true}}) {
    QLineEdit* edit = TypeInCell(3, 1, c.typed);
    ASSERT_NE(edit, nullptr);
    // The open editor itself is rewritten to the full word, as well as the cell beneath it.
    EXPECT_EQ(edit->text(), c.shown) << c.typed;
    EXPECT_EQ(Cell(3, 1), c.shown) << c.typed;
    EXPECT_EQ(a->AllowNulls, c.allowNulls) << c.typed;
  }
  // Clearing the cell changes nothing.
  QLineEdit* edit = TypeInCell(3, 1, "");
  // Typing an empty string sends no key but leaves the old text selected, so a single Backspace
  // empties the editor.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_TRUE(a->AllowNulls);
}

// For a key the cell does not mirror AllowNulls: the flag stays true while the cell reads "No".
TEST_F(TablesPageTest, AllowNullsOfAKeyRowIsAlwaysNo) {
  TEntity* e = Entity("Order");
  TAttribute* k = Key(e, "OrderId");
  Open(e, TObjectEditor::pgTables);
  for (const char* typed : {"Yes", "y", "No"}) {
    QLineEdit* edit = TypeInCell(3, 1, typed);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "No") << typed;
    EXPECT_EQ(Cell(3, 1), "No") << typed;
  }
  EXPECT_TRUE(k->AllowNulls);  // untouched: the grid never writes a key's nulls
}

// A key read from a database whose column takes nulls (SQLite allows them) shows so; "No"
// makes it an ordinary key, and nothing typed makes a key take nulls.
TEST_F(TablesPageTest, AKeyReadTakingNullsShowsYesUntilNo) {
  TEntity* e = Entity("Page");
  TAttribute* k = Key(e, "Title");
  k->NullableKey = true;
  Open(e, TObjectEditor::pgTables);
  EXPECT_EQ(Cell(3, 1), "Yes");
  const struct {
    const char* Typed;
    const char* Shown;
  } cases[] = {{"y", "Yes"}, {"No", "No"}, {"Yes", "No"}};
  // Order matters: "y" keeps the flag that was set, "No" clears it, and the last "Yes" comes too
  // late to set it again.
  for (const auto& c : cases) {
    QLineEdit* edit = TypeInCell(3, 1, c.Typed);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Cell(3, 1), c.Shown) << c.Typed;
    EXPECT_EQ(k->NullableKey, std::string(c.Shown) == "Yes") << c.Typed;
  }
}

TEST_F(TablesPageTest, ColumnTypeOfAForeignKeyCopyIsRefusedAndParentTypesReachTheCopies) {
  TEntity* parent = Entity("Customer");
  Key(parent, "CustomerId");
  TEntity* child = Entity("Order");
  // The relation is not primary, so the copy of CustomerId goes to the child's attributes and
  // becomes its grid row 1.
  Relate(parent, child);
  Open(child, TObjectEditor::pgTables);
  QLineEdit* edit = TypeInCell(2, 1, "Integer");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "Char(10)");
  EXPECT_EQ(child->Attributes().Object(0)->ColumnType(), "Char(10)");
  // The grid now lists the parent, so row 1 is the original key. Its type may be changed, and the
  // change must travel on to the child's copy.
  editor.ShowEntity(parent);
  TypeInCell(2, 1, "Integer");
  EXPECT_EQ(parent->PrimaryKey().Object(0)->ColumnType(), "Integer");
  EXPECT_EQ(child->Attributes().Object(0)->ColumnType(), "Integer");
}

TEST_F(TablesPageTest, AnInvalidColumnNameIsShownButNotStored) {
  TEntity* e = Entity("Order");
  TAttribute* a = NonKey(e, "Amount");
  Open(e, TObjectEditor::pgTables);
  QLineEdit* edit = TypeInCell(1, 1, "Net Amount");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "Net Amount");
  // Only the part before the blank is a valid name, so the model holds "Net" while the editor
  // still shows all that was typed.
  EXPECT_EQ(a->ColumnName(), "Net");
  // Reloading from the model drops the rejected text from the cell.
  editor.RefreshPage();
  EXPECT_EQ(Cell(1, 1), "Net");
}

TEST_F(TablesPageTest, EnterOnAnotherTableNameSwitchesBothPages) {
  TEntity* order = Entity("Order");
  TEntity* customer = Entity("Customer");
  Key(customer, "CustomerId");
  Open(order, TObjectEditor::pgTables);
  RetypeName(editor.ComboBox3, "CUSTOMER");
  EXPECT_EQ(editor.CurrentEntity, order);
  QTest::keyClick(editor.ComboBox3->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(editor.CurrentEntity, customer);
  EXPECT_EQ(editor.ComboBox3->currentText(), "Customer");
  EXPECT_EQ(Cell(0, 1), "CustomerId");
  // Both pages work on the same current entity, so the switch made here must show in the other
  // page's name box too.
  editor.ShowPage(TObjectEditor::pgEntities);
  EXPECT_EQ(editor.ComboBox1->currentText(), "Customer");
}

TEST_F(TablesPageTest, ANewTableNameTypedRenamesTheTable) {
  TEntity* order = Entity("Order");
  Open(order, TObjectEditor::pgTables);
  const std::string table = order->TableName();
  RetypeName(editor.ComboBox3, "TORDER");
  EXPECT_EQ(order->TableName(), table) << "a rename when the edit ends";
  QTest::keyClick(editor.ComboBox3->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(order->TableName(), "TORDER");
  EXPECT_EQ(order->EntityName(), "Order");
  // The caret stands behind the six letters of "TORDER".
  EXPECT_EQ(editor.ComboBox3->lineEdit()->cursorPosition(), 6);
  EXPECT_TRUE(messages.shown.empty());
  // A table name equal to an entity's name is refused by the model; the box shows the
  // stored name again and the caret stays.
  editor.ComboBox3->lineEdit()->setCursorPosition(1);
  // With the caret at 1, Backspace removes the "T" and leaves "ORDER" with the caret at 0. That
  // matches the entity name "Order" when case is ignored.
  QTest::keyClick(editor.ComboBox3->lineEdit(), Qt::Key_Backspace);
  QTest::keyClick(editor.ComboBox3->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Duplicate Table Name \"ORDER\"."}));
  EXPECT_EQ(order->TableName(), "TORDER");
  EXPECT_EQ(editor.ComboBox3->currentText(), "TORDER");
  EXPECT_EQ(editor.ComboBox3->lineEdit()->cursorPosition(), 0);
}

TEST_F(TablesPageTest, AKeysNewTypeShowsAtOnceInTheCopyRowOfARelationToItself) {
  TEntity* part = Entity("Part");
  Key(part, "PartId");
  // A relation from the table to itself adds a copy of PartId to the same table: row 1 is the key,
  // row 2 its copy.
  Relate(part, part);
  Open(part, TObjectEditor::pgTables);
  ASSERT_EQ(editor.StringGrid1->rowCount(), 2);
  TypeInCell(2, 1, "Integer");
  EXPECT_EQ(part->Attributes().Object(0)->ColumnType(), "Integer");
  // Read without a refresh, so typing in row 1 must itself update the other row.
  EXPECT_EQ(Cell(2, 2), "Integer");
}

// ---- Domains page

class DomainsPageTest : public EditorFixture {
 protected:
  TDomain* Domain(const std::string& name) {
    auto d = std::make_unique<TDomain>();
    d->SetName(name);
    // The surface takes ownership; the returned pointer is for looking only and is valid until the
    // domain is deleted there.
    return surface.AddDomain(std::move(d));
  }
  void OpenDomain(TDomain* d) {
    editor.ShowDomain(d);
    editor.ShowPage(TObjectEditor::pgDomains);
  }
};

TEST_F(DomainsPageTest, DataTypeAndDescriptionFollowEveryKeystroke) {
  TDomain* d = Domain("Money");
  OpenDomain(d);
  EXPECT_EQ(editor.DataType->text(), "Char(10)");
  editor.DataType->selectAll();
  QTest::keyClicks(editor.DataType, "Num");
  EXPECT_EQ(d->DataType(), "Num");
  QTest::keyClicks(editor.DomainDesc, "Cents");
  EXPECT_EQ(d->Description, (TDescription{"Cents"}));
}

TEST_F(DomainsPageTest, TheRuleTakesNoLineBreakAndAtMost254Characters) {
  TDomain* d = Domain("Money");
  OpenDomain(d);
  QTest::keyClicks(editor.DomainRule, "> 0");
  // Return and the keypad's Enter are different key codes, so both are tried. Neither may add a
  // line or reach the stored rule.
  QTest::keyClick(editor.DomainRule, Qt::Key_Return);
  QTest::keyClick(editor.DomainRule, Qt::Key_Enter);
  QTest::keyClicks(editor.DomainRule, "!");
  EXPECT_EQ(d->ValidationRule(), "> 0!");
  EXPECT_EQ(editor.DomainRule->toPlainText(), "> 0!");
  // Four characters are already there, so 250 of the 300 fit before the limit of 254 stops the
  // rest.
  QTest::keyClicks(editor.DomainRule, QString(300, QLatin1Char('x')));
  EXPECT_EQ(editor.DomainRule->toPlainText().size(), 254);
  EXPECT_EQ(d->ValidationRule().size(), 254u);
}

TEST_F(DomainsPageTest, NameBoxPicksOrRenames) {
  TDomain* money = Domain("Money");
  TDomain* code = Domain("Code");
  // A type other than the default makes the later switch visible in the data type field.
  code->SetDataType("Char(4)");
  OpenDomain(money);
  EnterName(editor.ComboBox2, "Amount");
  EXPECT_EQ(money->Name(), "Amount");
  EXPECT_EQ(surface.Domains.Text(0), "Amount");
  RetypeName(editor.ComboBox2, "code");
  EXPECT_EQ(editor.CurrentDomain, money);
  QTest::keyClick(editor.ComboBox2->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(editor.CurrentDomain, code);
  EXPECT_EQ(editor.DataType->text(), "Char(4)");
}

TEST_F(DomainsPageTest, WithoutCurrentDomainTheFieldsStayEmptyAndTypingDoesNothing) {
  TDomain* money = Domain("Money");
  // The domain exists and is listed in the name box, but none was made current, so there is
  // nothing for the fields to edit.
  editor.ShowPage(TObjectEditor::pgDomains);
  EXPECT_EQ(editor.ComboBox2->count(), 1);
  EXPECT_TRUE(editor.DataType->text().isEmpty());
  RetypeName(editor.ComboBox2, "Zed");
  QTest::keyClicks(editor.DataType, "Int");
  EXPECT_EQ(money->Name(), "Money");
  EXPECT_EQ(money->DataType(), "Char(10)");
}

// Fields that would edit nothing take no typing: every page's fields but its name box are
// disabled while the page has no object, enabled once it has one, disabled when it is deleted.
TEST_F(DomainsPageTest, FieldsThatEditNothingAreDisabledOnEveryPage) {
  struct Page {
    int index;
    // A button group is not a widget, so one button of each group stands for it in this list.
    std::vector<QWidget*> fields;
    std::function<void()> show;
    std::function<void()> remove;
  };
  const std::vector<Page> pages = {
      {TObjectEditor::pgEntities,
       {editor.TableName, editor.Memo1, editor.Memo2, editor.EntityDesc, editor.ComboBox6,
        editor.EntityAttrDesc},
       [this] { editor.ShowEntity(Entity("Order")); },
       [this] { surface.DeleteEntity(0); }},
      {TObjectEditor::pgRelations,
       {editor.RelationDesc, editor.RelationTypeRadioGroup->button(0), editor.RelateToRadioGroup->button(1)},
       [this] { editor.ShowRelation(Relate(Entity("A"), Entity("B"))); },
       [this] { surface.DeleteRelation(0); }},
      {TObjectEditor::pgTables,
       {editor.StringGrid1},
       [this] { editor.ShowEntity(Entity("Order")); },
       [this] { surface.DeleteEntity(0); }},
      {TObjectEditor::pgDomains,
       {editor.DataType, editor.DomainRule, editor.DomainDesc},
       [this] { editor.ShowDomain(Domain("Money")); },
       [this] { surface.DeleteDomain(0); }},
      {TObjectEditor::pgText,
       {editor.TextDesc},
       [this] { editor.ShowLabel(surface.AddLabel(std::make_unique<TTextLabel>())); },
       [this] { surface.DeleteLabel(0); }},
  };
  for (const Page& page : pages) {
    // Starting empty makes the object created by show() the one at index 0, which is the index
    // remove() deletes.
    surface.Clear();
    editor.ShowPage(page.index);
    for (QWidget* field : page.fields) EXPECT_FALSE(field->isEnabled()) << page.index;
    page.show();
    for (QWidget* field : page.fields) EXPECT_TRUE(field->isEnabled()) << page.index;
    // Deleting must disable the fields at once, without a refresh; the refresh that follows must
    // not enable them again.
    page.remove();
    for (QWidget* field : page.fields) EXPECT_FALSE(field->isEnabled()) << page.index;
    editor.RefreshPage();
    for (QWidget* field : page.fields) EXPECT_FALSE(field->isEnabled()) << page.index;
  }
  // Name boxes stay usable without a current object, since they are the way to pick one.
  for (QComboBox* box :
       {editor.ComboBox1, editor.ComboBox2, editor.ComboBox3, editor.ComboBox4, editor.ComboBox5})
    EXPECT_TRUE(box->isEnabled());
}

TEST_F(DomainsPageTest, TypingBeforeThereIsADomainIsNotTakenAndAfterwardsItIs) {
  editor.ShowPage(TObjectEditor::pgDomains);
  QTest::keyClicks(editor.ComboBox2->lineEdit(), "Money");
  QTest::keyClicks(editor.DataType, "Numeric(12,2)");
  QTest::keyClicks(editor.DomainRule, "> 0");
  EXPECT_TRUE(editor.DataType->text().isEmpty());
  EXPECT_TRUE(editor.DomainRule->toPlainText().isEmpty());
  // Text in the name box does not create a domain either.
  EXPECT_EQ(surface.Domains.Count(), 0u);
  TDomain* d = Domain("Domain1");
  OpenDomain(d);
  // The new domain brings its default type, which would otherwise stay in front of the typed text.
  editor.DataType->selectAll();
  QTest::keyClicks(editor.DataType, "Numeric(12,2)");
  QTest::keyClicks(editor.DomainRule, "> 0");
  EXPECT_EQ(d->DataType(), "Numeric(12,2)");
  EXPECT_EQ(d->ValidationRule(), "> 0");
}

// ---- Text page

class TextPageTest : public EditorFixture {
 protected:
  TTextLabel* Label(const std::string& caption) {
    auto l = std::make_unique<TTextLabel>();
    l->SetCaption(caption);
    return surface.AddLabel(std::move(l));
  }
  void OpenLabel(TTextLabel* l) {
    editor.ShowLabel(l);
    editor.ShowPage(TObjectEditor::pgText);
  }
  int invalidations = 0;
};

TEST_F(TextPageTest, TheLabelShowsTheTextAsItIsTyped) {
  TTextLabel* l = Label("Note");
  OpenLabel(l);
  EXPECT_EQ(editor.TextDesc->toPlainText(), "Note");
  // The hook counts repaint requests from here on, leaving out those caused by creating and
  // opening the label.
  surface.OnInvalidate = [this](const TRect&) { ++invalidations; };
  CaretToEnd(editor.TextDesc);
  QTest::keyClicks(editor.TextDesc, "s");
  EXPECT_EQ(l->Caption(), "Notes");
  QTest::keyClick(editor.TextDesc, Qt::Key_Return);
  QTest::keyClicks(editor.TextDesc, "More");
  // The caption stores a line break as carriage return plus line feed, though the text box counts
  // it as one character.
  EXPECT_EQ(l->Caption(), "Notes\r\nMore");
  EXPECT_GT(invalidations, 0);
  // Sized to two lines of text.
  EXPECT_EQ(l->Height(), 2 * TRecordingCanvas::kLineHeight);
  // "Notes", the break and "More" make 10 characters, so 240 of the 300 fit under the limit of
  // 250.
  QTest::keyClicks(editor.TextDesc, QString(300, QLatin1Char('x')));
  EXPECT_EQ(editor.TextDesc->toPlainText().size(), 250);
  // The hook writes to a member of this class, which is destroyed before the base fixture, so it
  // must not outlive the test body.
  surface.OnInvalidate = nullptr;
}

TEST_F(TextPageTest, RenamingALabelLeavesItsTextAndADeletedLabelWritesNothing) {
  TTextLabel* l = Label("Note");
  OpenLabel(l);
  EnterName(editor.ComboBox5, "Remark");
  EXPECT_EQ(surface.Labels.Text(0), "Remark");
  EXPECT_EQ(l->Caption(), "Note");
  // A second label remains after the deletion, so typing that strayed to another label would be
  // noticed.
  TTextLabel* other = Label("Other");
  surface.DeleteLabel(surface.Labels.IndexOfObject(l));
  editor.RefreshPage();
  EXPECT_TRUE(editor.TextDesc->toPlainText().isEmpty());
  EXPECT_FALSE(editor.PageLoaded);
  QTest::keyClicks(editor.TextDesc, "typed");
  EXPECT_EQ(other->Caption(), "Other");
}

}  // namespace
}  // namespace tavix::test
