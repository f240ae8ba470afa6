// The menus: every item with its caption, shortcut and hint; the commands that act on the
// surface; the commands still to come; help and the about box.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTimer>

#include "AppFixture.h"
#include "app/AboutBox.h"
#include "app/HelpWindow.h"

namespace tavix::test {
namespace {

using CommandsTest = AppFixture;

// Triggers the main window's actions and tool buttons and checks what they do to the surface, the
// dialogs and the help window. The font and printer commands go to the scripted dialogs, which
// need any answer set beforehand. The build commands and the about box open real modal dialogs
// that hold up trigger(), so those tests queue a timer first to inspect and close the dialog from
// inside its event loop.
TEST_F(CommandsTest, MenuItemsHaveTheirCaptionsShortcutsAndHints) {
  struct Row {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
  };
  // An empty shortcut or hint is compared as well, so such a row fails if the item gains one.
  // Captions must match exactly: the single character "…" and three dots are different texts.
  const Row rows[] = {
      {"Newitem", "&New", "Ctrl+N", "Create a new diagram"},
      {"OpenItem", "&Open...", "Ctrl+O", "Open a file"},
      {"MergeItem", "&Merge...", "Ctrl+M", "Merge a file to current diagram"},
      {"SaveItem", "&Save...", "Ctrl+S", "Save current file"},
      {"SaveAsItem", "Save &As...", "", "Save to a new file"},
      {"ExportItem", "&Export…", "", "Export the diagram as a PNG, SVG or PDF file"},
      {"PrintItem", "&Print", "Ctrl+P", "Print diagram"},
      {"PrintSetupItem", "P&rint Setup", "", "Setup Printer Options"},
      {"ExitItem", "E&xit", "Alt+X", "Exit application"},
      {"AddDomainItem", "Add D&omain", "", "Add a new domain"},
      {"AddEntityItem", "Add &Entity", "", "Add a new entity"},
      {"AddRelationMenu", "Add &Relation", "", ""},
      {"OneToManyItem", "OneTo&Many", "", "Add a new one to many relation"},
      {"OneToOneItem", "OneTo&One", "", "Add a new one to one relation"},
      {"AddTextItem", "Add &Text", "", "Add a new Text label"},
      {"DeleteCurrentItem", "Delete &Current", "Del", "Delete selected object"},
      {"DeleteItem", "&Delete", "", "Delete an object"},
      {"PointerItem", "&Pointer", "", "Clear selected tool"},
      {"SelectAllItem", "Select &All", "Ctrl+A", "Select all entities"},
      {"ZoomInItem", "Zoom &In", "", "Zoom in the diagram"},
      {"ZoomOutItem", "Zoom &Out", "", "Zoom out the diagram"},
      {"DisplayModeMenu", "Display &Mode", "", ""},
      {"AttributesItem", "&Attributes", "", "Display entity attributes only"},
      {"PrimaryKeyItem", "&PrimaryKey", "", "Display entity primary key only"},
      {"SchemaItem", "&Schema", "", "Display database schema"},
      {"EntityItem", "&Entity", "", "Display entity name only"},
      {"DiagramSetupItem", "Diagram &Setup", "", "Setup diagram parameters"},
      {"FontItem", "&Font", "", "Set up diagram fonts"},
      {"ArrangeItem", "A&rrange", "", "Arrange the diagram, or only the selected entities"},
      {"EntityListReportItem", "&Entity List", "", "Generate entity report"},
      {"ConsistencyCheckItem", "&Consistency Check", "", "Generate consistency check report"},
      {"DatabaseBuildItem", "&Database", "", "Create Database from Model"},
      {"FormsBuildItem", "&Forms", "", "Create Application Forms from Model"},
      {"ReEngineerItem", "&ReEngineer", "", "Reverse Engineer an Existing Database"},
      {"CompareItem", "&Compare with Database\u2026", "", "Compare the Model with a Database and Migrate It"},
      {"ContentItem", "&Content", "F1", "Show Help Content"},
      {"SearchItem", "&Search", "", "Search Help on a Topic"},
      {"AboutItem", "&About Tavix", "", ""},
      {"AddDomain2", "Add Domain", "", ""},
      {"AddEntity2", "Add Entity", "", ""},
      {"AddRelation2", "Add Relation", "", ""},
      {"EditDomain1", "Edit Domain", "", ""},
      {"EditEntity1", "Edit Entity", "", ""},
      {"EditTable1", "Edit Table", "", ""},
      {"EditRelation1", "Edit Relation", "", ""},
  };
  for (const Row& r : rows) {
    // Adds the item's name to failures inside the loop, which would otherwise not tell which row
    // they belong to.
    SCOPED_TRACE(r.name);
    QAction* a = form->Item(r.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text().toStdString(), r.caption);
    // shortcut() gives only the primary key sequence. ExitItem must therefore list Alt+X first,
    // and its second one, Ctrl+Q, is looked for in shortcuts().
    EXPECT_EQ(a->shortcut(), QKeySequence(QString(r.shortcut)));
    if (std::string(r.name) == "ExitItem") {
      EXPECT_TRUE(a->shortcuts().contains(QKeySequence("Ctrl+Q")));
    }
    EXPECT_EQ(a->statusTip().toStdString(), r.hint);
  }
  QStringList menus;
  for (QAction* a : form->menuBar()->actions()) menus << a->text();
  // The list comparison fixes the order and number of the menus as well as their captions.
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Options", "&Report", "&Build", "&Help"}));
}

TEST_F(CommandsTest, BuildCommandsShowTheirDialogs) {
  const std::pair<const char*, const char*> items[] = {{"DatabaseBuildItem", "Tavix - Build Database"},
                                                       {"FormsBuildItem", "Tavix - Build Application"},
                                                       {"CompareItem", "Tavix - Compare with Database"}};
  for (const auto& [name, title] : items) {
    SCOPED_TRACE(name);
    QString shown;
    // Queued before the trigger below, because that call does not return while the dialog is open.
    // Capturing the local shown by reference works since the dialog's own event loop runs the
    // timer before this pass of the loop ends.
    QTimer::singleShot(0, [&shown] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // A failed ASSERT leaves only the lambda, not the test; shown then stays empty and the title
      // comparison fails too.
      ASSERT_NE(modal, nullptr);
      shown = modal->windowTitle();
      // Ends the dialog's event loop so that trigger() can return; a rejected dialog also carries
      // out no build.
      modal->reject();
    });
    form->Item(name)->trigger();
    EXPECT_EQ(shown.toStdString(), title);
  }
}

TEST_F(CommandsTest, SelectAllSelectsEveryEntityAndNothingElse) {
  TEntity* a = PlaceEntity({50, 50});
  TEntity* b = PlaceEntity({300, 50});
  TRelation* r = DrawRelation(a, b);
  form->Item("SelectAllItem")->trigger();
  EXPECT_TRUE(a->Selected() && b->Selected());
  // The relation joins two selected boxes and must still stay unselected.
  EXPECT_FALSE(r->Selected());
}

TEST_F(CommandsTest, DeleteCurrentDeletesTheSelectedBoxesAndTheirRelations) {
  TEntity* a = PlaceEntity({50, 50});
  TEntity* b = PlaceEntity({300, 50});
  DrawRelation(a, b);
  // Only a is selected, so b has to survive at index 0, while the relation goes because one of its
  // ends is deleted.
  Click(Centre(*a));
  QTest::mouseClick(form->Button("DeleteBtn"), Qt::LeftButton);
  ASSERT_EQ(Surface().Entities.Count(), 1u);
  EXPECT_EQ(Surface().Entities.Object(0), b);
  EXPECT_EQ(Surface().Relations.Count(), 0u);
}

TEST_F(CommandsTest, ZoomInAndOutScaleTheDiagram) {
  TEntity* a = PlaceEntity({100, 100});
  QTest::mouseClick(form->Button("ZoomInBtn"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(Surface().Zoom, 1.25);
  // Positions scale with the zoom: 100 * 1.25 = 125, and zooming out brings it back to 100. One
  // step uses the tool button and the other the menu item, so both routes are covered.
  EXPECT_EQ(a->Left(), 125);
  form->Item("ZoomOutItem")->trigger();
  EXPECT_DOUBLE_EQ(Surface().Zoom, 1.0);
  EXPECT_EQ(a->Left(), 100);
}

TEST_F(CommandsTest, DisplayModesFromTheMenu) {
  // Each row's mode differs from the one before it, so from the second row on an item that did
  // nothing would be caught.
  const std::pair<const char*, TEntityDisplayMode> rows[] = {{"SchemaItem", emSchema},
                                                             {"EntityItem", emName},
                                                             {"PrimaryKeyItem", emPrimaryKey},
                                                             {"AttributesItem", emAttributes}};
  for (const auto& [item, mode] : rows) {
    form->Item(item)->trigger();
    EXPECT_EQ(Surface().EntityDisplayMode(), mode) << item;
  }
}

TEST_F(CommandsTest, FontDialogConfirmedChangesTheFontCancelledChangesNothing) {
  const TFont before = Surface().Font();
  // dialogs.font is still unset here, so ChooseFont returns no value, which stands for Cancel.
  form->Item("FontItem")->trigger();
  EXPECT_EQ(Surface().Font(), before);
  TFont chosen = before;
  chosen.Name = "DejaVu Sans";
  chosen.Size = 12;
  chosen.Bold = true;
  // ChooseFont hands this font out once and then clears it, so it has to be set before each
  // confirmed dialog.
  dialogs.font = chosen;
  form->Item("FontItem")->trigger();
  EXPECT_EQ(Surface().Font(), chosen);
  form->Item("PrintSetupItem")->trigger();
  EXPECT_EQ(dialogs.calls.back().kind, "printer");
}

TEST_F(CommandsTest, HelpContentsAndTheKeywordIndexWithAnEmptyKey) {
  form->Item("ContentItem")->trigger();
  THelpWindow& help = form->Help();
  EXPECT_TRUE(help.isVisible());
  EXPECT_TRUE(help.Browser()->source().toString().endsWith("contents.html"));
  EXPECT_NE(help.Browser()->toPlainText().indexOf("Drawing a diagram"), -1);
  EXPECT_FALSE(help.Index()->isVisible());

  // Leaves an old key behind, so the checks below show that SearchItem clears it instead of
  // opening a filtered list.
  help.Key()->setText("zoom");
  form->Item("SearchItem")->trigger();
  EXPECT_TRUE(help.Index()->isVisible());
  EXPECT_TRUE(help.Key()->text().isEmpty());
  int shown = 0;
  // Filtered keywords remain in the list as hidden rows, so count() alone would not show whether
  // any are filtered out.
  for (int i = 0; i < help.Index()->count(); ++i) shown += help.Index()->item(i)->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, help.Index()->count()) << "an empty key lists every keyword";
  // Without this an empty index would pass, since 0 shown equals 0 rows.
  EXPECT_GT(shown, 10);

  // Typed as key events, so the field reacts as it does to a user, and Return then opens the page
  // for the keyword found.
  QTest::keyClicks(help.Key(), "relation l");
  QTest::keyClick(help.Key(), Qt::Key_Return);
  EXPECT_TRUE(help.Browser()->source().toString().contains("relations.html"));
  EXPECT_NE(help.Browser()->toPlainText().indexOf("Moving a relation's line"), -1);
  help.close();
}

TEST_F(CommandsTest, AboutBoxIsModalAndClosesWithOk) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // The verdict is stored because the box is gone by the time it can be checked after the
    // trigger.
    seen = box->windowTitle() == "About Tavix" && box->size() == QSize(297, 186);
    // Clicking OK must end the modal loop; only then does trigger() return and the final check
    // run.
    QTest::mouseClick(box->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  form->Item("AboutItem")->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tavix::test
