// The main window's commands and events that open the objects editor.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include "app/AppFixture.h"
#include "editor/LimitedMemo.h"
#include "editor/ObjEdit.h"

namespace tavix::test {
namespace {

// Drives the main window with mouse and menu events, then checks which page and object the editor
// shows.
class EditorWiringTest : public AppFixture {
 protected:
  // Looks the editor up among the form's children at each call, and gives null when there is none.
  TObjectEditor* Editor() const { return form->findChild<TObjectEditor*>(); }
  // The click makes the window note the object or place under the pointer, which the menu commands
  // triggered afterwards act on. The popup menus are hidden again so that they do not catch later
  // input.
  void RightClick(QPoint at) {
    Press(at, Qt::RightButton);
    Release(at, Qt::RightButton);
    for (QMenu* menu : {form->DrawingSurfacePopupMenu, form->EntityPopupMenu, form->RelationPopupMenu})
      menu->hide();
  }
  // Types like a user, key by key, and does not press Return; a caller that needs the name
  // committed does so itself.
  static void RetypeName(QComboBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
  }
  // Returns void because ASSERT_NE requires it. The page number and the selected tab are checked
  // separately, as they are two states that must agree.
  void ExpectOpenOn(int page) {
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Editor()->PageIndex(), page);
    EXPECT_EQ(Editor()->TabSet->currentIndex(), page);
    EXPECT_EQ(Editor()->Surface(), &Surface());
  }
};

TEST_F(EditorWiringTest, DoubleClickOnAnEntityOpensTheEntitiesPageAndKeepsTheTool) {
  TEntity* e = PlaceEntity({100, 100});
  // Placing the entity has already opened the editor, so it is hidden to prove that the double
  // click opens it.
  Editor()->hide();
  QTest::mouseDClick(Host(), Qt::LeftButton, Qt::NoModifier, Centre(*e));
  ExpectOpenOn(TObjectEditor::pgEntities);
  EXPECT_EQ(Editor()->CurrentEntity, e);
  EXPECT_EQ(Editor()->ComboBox1->currentText().toStdString(), e->EntityName());
  EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorWiringTest, PlacingAnEntityOpensItAndANameTypedRenamesTheBox) {
  TEntity* e = PlaceEntity({100, 100});
  ExpectOpenOn(TObjectEditor::pgEntities);
  RetypeName(Editor()->ComboBox1, "Invoice");
  QTest::keyClick(Editor()->ComboBox1->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(e->EntityName(), "Invoice");
}

TEST_F(EditorWiringTest, EditTableFromTheEntityMenuOpensTheTablesPageWithThePointerTool) {
  TEntity* first = PlaceEntity({100, 100});
  TEntity* second = PlaceEntity({400, 100});
  RightClick(Centre(*first));
  // Picks another tool first, so that the check for the pointer below shows that the command
  // switched it back.
  Surface().SetDrawingTool(dtLabel);
  form->Item("EditTable1")->trigger();
  ExpectOpenOn(TObjectEditor::pgTables);
  EXPECT_EQ(Editor()->CurrentEntity, first);
  EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer);
  // The editor is still open on the first entity here, so this also checks that a new right click
  // changes both object and page.
  RightClick(Centre(*second));
  form->Item("EditEntity1")->trigger();
  ExpectOpenOn(TObjectEditor::pgEntities);
  EXPECT_EQ(Editor()->CurrentEntity, second);
}

TEST_F(EditorWiringTest, EditRelationFromTheRelationMenuOpensTheRelationsPage) {
  TEntity* parent = PlaceEntity({100, 100});
  TEntity* child = PlaceEntity({100, 400});
  TRelation* r = DrawRelation(parent, child);
  ASSERT_NE(r, nullptr);
  // Moves to another page, so that only the menu command can account for the relations page being
  // shown.
  Editor()->ShowPage(TObjectEditor::pgEntities);
  const TRelationSegment& middle = r->MiddleSegment();
  RightClick(Centre(middle));
  // Makes sure the click hit the relation's line before the command that depends on it runs.
  ASSERT_EQ(form->ClickedRelation, r);
  form->Item("EditRelation1")->trigger();
  ExpectOpenOn(TObjectEditor::pgRelations);
  EXPECT_EQ(Editor()->CurrentRelation, r);
  EXPECT_EQ(Editor()->ChildEntity->text().toStdString(), child->EntityName());
}

TEST_F(EditorWiringTest, AddDomainOpensTheNewDomainAndEditDomainReturnsToIt) {
  form->Item("AddDomainItem")->trigger();
  ASSERT_EQ(Surface().Domains.Count(), 1u);
  TDomain* d = Surface().Domains.Object(0);
  ExpectOpenOn(TObjectEditor::pgDomains);
  EXPECT_EQ(Editor()->CurrentDomain, d);
  EXPECT_EQ(Editor()->DataType->text(), "Char(10)");
  EXPECT_EQ(d->Name(), "Domain1");
  // Leaves the page and hides the window: Edit Domain then has to bring back both, with the domain
  // that was shown last.
  Editor()->ShowPage(TObjectEditor::pgEntities);
  Editor()->hide();
  form->Item("EditDomain1")->trigger();
  ExpectOpenOn(TObjectEditor::pgDomains);
  EXPECT_EQ(Editor()->ComboBox2->currentText(), "Domain1");
}

TEST_F(EditorWiringTest, EditDomainWithNoDomainShownListsTheDomainsOnly) {
  auto domain = std::make_unique<TDomain>();
  domain->SetName("Money");
  // Added straight to the surface and not by the menu command, so the editor has never shown it.
  // The list then holds its name, but no domain is loaded and the data type stays empty.
  Surface().AddDomain(std::move(domain));
  form->Item("EditDomain1")->trigger();
  ExpectOpenOn(TObjectEditor::pgDomains);
  EXPECT_EQ(Editor()->ComboBox2->count(), 1);
  EXPECT_TRUE(Editor()->DataType->text().isEmpty());
  EXPECT_FALSE(Editor()->PageLoaded);
}

TEST_F(EditorWiringTest, AddEntityHerePlacesTheCornerAtTheRightClickEvenWhenScrolled) {
  QScrollBar* bar = form->ScrollBox1->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the diagram must be taller than the window";
  // Scrolls by at most 150, or less if the bar ends sooner; with no scrolling the test would prove
  // nothing.
  bar->setValue(std::min(bar->maximum(), 150));
  const int scrolled = bar->value();
  ASSERT_GT(scrolled, 0);
  // With a scroll of 150 this is y = 350. Adding the offset again would put the box at 500, and
  // losing it would put it at 200.
  const QPoint at(60, scrolled + 200);  // host coordinates are the diagram's client coordinates
  RightClick(at);
  form->Item("AddEntity2")->trigger();
  ASSERT_EQ(Surface().Entities.Count(), 1u);
  TEntity* e = Surface().Entities.Object(0);
  EXPECT_EQ(QPoint(e->Left(), e->Top()), at);
  EXPECT_EQ(form->ClickedEntity, e);
  ExpectOpenOn(TObjectEditor::pgEntities);
  EXPECT_EQ(Editor()->CurrentEntity, e);
}

TEST_F(EditorWiringTest, PlacingATextLabelOpensTheTextPage) {
  QTest::mouseClick(form->Button("TextBtn"), Qt::LeftButton);
  Click({300, 300});
  ASSERT_EQ(Surface().Labels.Count(), 1u);
  TTextLabel* label = Surface().Labels.Object(0);
  ExpectOpenOn(TObjectEditor::pgText);
  EXPECT_EQ(Editor()->CurrentLabel, label);
  // No Return follows: the label has to change as the text is typed. The new label's caption may
  // hold text already, so only its first three characters are compared.
  QTest::keyClicks(Editor()->TextDesc, "Hi ");
  EXPECT_EQ(label->Caption().substr(0, 3), "Hi ");
}

}  // namespace
}  // namespace tavix::test
