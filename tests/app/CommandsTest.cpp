// The menus: their items chosen from the menu bar, their keys typed and their hints shown;
// the commands that act on the surface; help and the about box.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DocumentFixture.h"
#include "app/AboutBox.h"
#include "app/HelpWindow.h"
#include "diagramfile/ErFile.h"
#include "platform/RecordingCanvas.h"

namespace tavix::test {
namespace {

using CommandsTest = AppFixture;

// The window with a folder for files, reached as a user reaches its commands: through the
// menu bar by the captions shown, by the keys typed, by the mouse resting on an item.
class MenuTest : public DocumentFixture {
 protected:
  // A window's shortcuts work only while it is the active window, so the fixture activates it and
  // waits. The check is EXPECT rather than ASSERT because a fatal assertion returns from its
  // function, which a constructor does not allow.
  MenuTest() {
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // The item at `captions` (a menu of the bar, its submenus, the item), or null.
  QAction* ByCaptions(const std::vector<const char*>& captions) const {
    // Each caption found replaces `actions` with the items of its submenu, so the next caption is
    // looked up one level deeper. The comparison uses the raw text, so a caption must include its
    // `&` and its dots.
    QList<QAction*> actions = form->menuBar()->actions();
    QAction* found = nullptr;
    for (const char* caption : captions) {
      // Cleared at every level, so that a missing caption gives null and not the menu found for
      // the caption before it.
      found = nullptr;
      for (QAction* a : actions)
        if (a->text() == QString::fromUtf8(caption)) found = a;
      if (!found) return nullptr;
      if (found->menu()) actions = found->menu()->actions();
    }
    return found;
  }
  // A diagram file of one entity named `entity`, made by another surface.
  std::string FileOf(const char* name, const char* entity) {
    // Declared before the surface that is given its address, so that it is destroyed after it.
    TRecordingCanvas canvas;
    TDrawingSurface other;
    other.SetMeasureCanvas(&canvas);
    other.SetSize(400, 300);
    auto e = std::make_unique<TEntity>(&other);
    e->SetEntityName(entity);
    e->SetBounds(40, 40, 0, 0);
    other.AddEntity(std::move(e));
    const std::string path = PathOf(name);
    // Not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(SaveDiagramFile(other, path, false).Ok());
    return path;
  }
  // The names come in the order of the surface's list, so comparing with a `Names` value checks
  // the order as well as the content.
  std::vector<std::string> EntityNames() {
    std::vector<std::string> names;
    for (const auto& entry : Surface().Entities) names.push_back(entry.Object->EntityName());
    return names;
  }
};

using Names = std::vector<std::string>;

// Each menu of the bar holds its commands under the captions shown, and each does its
// work in the window when chosen there.
TEST_F(MenuTest, ItemsChosenFromTheMenuBarDoTheirWork) {
  // The rows share one window and run in this order, each starting from what the one before left:
  // Merge adds to the opened diagram, Save As writes both entities, Zoom Out brings 1.25 back to
  // 1.0. Exit stays last because it hides the window. A new row must fit the state at its place.
  const struct {
    std::vector<const char*> captions;
    std::function<void()> before;
    std::function<void()> check;
  } rows[] = {
      {{"&File", "&Open..."},
       [this] { dialogs.opens.push_back(FileOf("open.ERD", "Opened")); },
       [this] { EXPECT_EQ(EntityNames(), Names{"Opened"}); }},
      {{"&File", "&Merge..."},
       [this] { dialogs.opens.push_back(FileOf("merge.ERD", "Merged")); },
       [this] {
         // The inner parentheses keep the comma between the names from splitting the macro's
         // arguments.
         EXPECT_EQ(EntityNames(), (Names{"Opened", "Merged"}));
       }},
      {{"&File", "Save &As..."},
       [this] { dialogs.saves.push_back(PathOf("saved.ERD")); },
       [this] { EXPECT_NE(Read(PathOf("saved.ERD")).find("Merged"), std::string::npos); }},
      {{"&File", "P&rint Setup"}, nullptr, [this] { EXPECT_EQ(dialogs.calls.back().kind, "printer"); }},
      {{"&Edit", "Select &All"},
       nullptr,
       [this] {
         // The loop would pass on an empty surface; it means something here because Open and Merge
         // have left two entities.
         for (const auto& e : Surface().Entities) EXPECT_TRUE(e.Object->Selected());
       }},
      {{"&Edit", "Zoom &In"}, nullptr, [this] { EXPECT_DOUBLE_EQ(Surface().Zoom, 1.25); }},
      {{"&Edit", "Zoom &Out"}, nullptr, [this] { EXPECT_DOUBLE_EQ(Surface().Zoom, 1.0); }},
      {{"&Edit", "Add &Relation", "OneTo&Many"},
       nullptr,
       [this] {
         // Choosing the tool in the menu must also press its button, so both the surface and the
         // button are looked at.
         EXPECT_EQ(Surface().ActiveDrawingTool(), dtRelationOneToMany);
         EXPECT_TRUE(form->Button("RelationManyBtn")->isChecked());
       }},
      {{"&Edit", "Add &Text"}, nullptr, [this] { EXPECT_EQ(Surface().ActiveDrawingTool(), dtLabel); }},
      {{"&Edit", "&Pointer"}, nullptr, [this] { EXPECT_EQ(Surface().ActiveDrawingTool(), dtPointer); }},
      {{"&Options", "Display &Mode", "&Schema"},
       nullptr,
       [this] { EXPECT_EQ(Surface().EntityDisplayMode(), emSchema); }},
      {{"&Options", "Display &Mode", "&Entity"},
       nullptr,
       [this] { EXPECT_EQ(Surface().EntityDisplayMode(), emName); }},
      {{"&Edit", "Delete &Current"},
       [this] { form->Item("SelectAllItem")->trigger(); },
       [this] { EXPECT_EQ(Surface().Entities.Count(), 0u); }},
      {{"&Help", "&Content"}, nullptr, [this] { EXPECT_TRUE(form->Help().isVisible()); }},
      {{"&File", "&New"},
       [this] {
         // Delete Current has emptied the surface, so an entity is added to give New something to
         // clear, and No is queued for the question about saving it.
         AddEntity("Left");
         messages.answers = {TMessageAnswer::No};
       },
       [this] {
         EXPECT_EQ(Surface().Entities.Count(), 0u);
         EXPECT_EQ(Caption(), "Tavix - new.ERD");
       }},
      {{"&File", "E&xit"}, nullptr, [this] { EXPECT_FALSE(form->isVisible()); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.captions.front()) + " > " + r.captions.back());
    QAction* item = ByCaptions(r.captions);
    // Fatal, because the next lines use the item and the later rows build on this one.
    ASSERT_NE(item, nullptr) << "no such item in the menu bar";
    // A row with `nullptr` here holds an empty std::function, and calling that would throw.
    if (r.before) r.before();
    item->trigger();
    r.check();
  }
  form->Help().close();
}

// The keys shown beside the items, typed in the window, do the items' work. (Delete,
// Ctrl+A, F1 and Ctrl+Q have tests of their own with the keys.)
TEST_F(MenuTest, ShortcutsTypedInTheWindowDoTheirCommands) {
  // The window is activated again before each key, in case the command before it moved the
  // activation elsewhere.
  const auto key = [this](Qt::Key k, Qt::KeyboardModifiers m) {
    form->activateWindow();
    QTest::keyClick(form.get(), k, m);
  };
  // The dialog's answer has to be queued before the key is sent, since the command runs to its end
  // inside `keyClick`.
  dialogs.opens.push_back(FileOf("open.ERD", "Opened"));
  key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(EntityNames(), Names{"Opened"});
  EXPECT_EQ(Caption(), "Tavix - open.ERD");

  dialogs.opens.push_back(FileOf("merge.ERD", "Merged"));
  key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(EntityNames(), (Names{"Opened", "Merged"}));

  // Opening set the file name and merging left it alone, so Ctrl+S writes both entities to
  // open.ERD without a dialog.
  key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_NE(Read(PathOf("open.ERD")).find("Merged"), std::string::npos) << "saved where it was opened";

  // An unsaved change makes New ask; No lets it drop the diagram.
  AddEntity("Unsaved");
  messages.answers = {TMessageAnswer::No};
  key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Surface().Entities.Count(), 0u);
  EXPECT_EQ(Caption(), "Tavix - new.ERD");

  // New has just left an empty diagram, so no answer is queued for this exit.
  key(Qt::Key_X, Qt::AltModifier);
  EXPECT_FALSE(form->isVisible());
}

// Resting the mouse on an item of an open menu shows the item's hint in the status line.
TEST_F(MenuTest, AnItemUnderTheMouseShowsItsHintInTheStatusLine) {
  // Captions must match character for character: the one of Compare ends in the single character
  // U+2026, while that of Merge ends in three dots.
  const struct {
    const char* menu;
    const char* item;
    const char* hint;
  } rows[] = {
      {"&File", "&Merge...", "Merge a file to current diagram"},
      {"&File", "E&xit", "Exit application"},
      {"&Edit", "Select &All", "Select all entities"},
      {"&Options", "A&rrange", "Arrange the diagram, or only the selected entities"},
      {"&Report", "&Consistency Check", "Generate consistency check report"},
      {"&Build", "&Compare with Database\u2026", "Compare the Model with a Database and Migrate It"},
      {"&Help", "&Search", "Search Help on a Topic"},
  };
  QMenuBar* bar = form->menuBar();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.item);
    QAction* menuItem = ByCaptions({r.menu});
    QAction* item = ByCaptions({r.menu, r.item});
    ASSERT_TRUE(menuItem && item);
    // A real click on the bar opens the menu as a popup; triggering the action would not show it.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menuItem).center());
    QMenu* menu = menuItem->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Emptied first, so that a text left from an earlier item or from opening the menu cannot pass
    // for this hint.
    form->StatusBar->clear();
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    // The hint may arrive only after the event loop has run, so the text is polled for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusBar->text() == QString::fromUtf8(r.hint); }, 2000))
        << form->StatusBar->text().toStdString();
    // An open popup takes the mouse, so it is hidden before the next row clicks the bar.
    menu->hide();
  }
}

TEST_F(CommandsTest, BuildCommandsShowTheirDialogs) {
  const std::pair<const char*, const char*> items[] = {{"DatabaseBuildItem", "Tavix - Build Database"},
                                                       {"FormsBuildItem", "Tavix - Build Application"},
                                                       {"CompareItem", "Tavix - Compare with Database"}};
  for (const auto& [name, title] : items) {
    SCOPED_TRACE(name);
    QString shown;
    // `trigger()` does not return while the modal dialog is open. The timer is set beforehand and
    // fires in the dialog's own event loop, where it reads the title and rejects the dialog so
    // that `trigger()` can return. If the assertion fails, only the lambda is left; `shown` then
    // stays empty and the comparison below fails too.
    QTimer::singleShot(0, [&shown] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(modal, nullptr);
      shown = modal->windowTitle();
      modal->reject();
    });
    form->Item(name)->trigger();
    EXPECT_EQ(shown.toStdString(), title);
  }
}

TEST_F(CommandsTest, SelectAllSelectsEveryEntityAndNothingElse) {
  TEntity* a = PlaceEntity({50, 50});
  TEntity* b = PlaceEntity({300, 50});
  // Something that is not an entity has to be on the surface to show that the command passes it
  // over.
  TRelation* r = DrawRelation(a, b);
  form->Item("SelectAllItem")->trigger();
  EXPECT_TRUE(a->Selected() && b->Selected());
  EXPECT_FALSE(r->Selected());
}

TEST_F(CommandsTest, DeleteCurrentDeletesTheSelectedBoxesAndTheirRelations) {
  TEntity* a = PlaceEntity({50, 50});
  TEntity* b = PlaceEntity({300, 50});
  DrawRelation(a, b);
  // Only the first box is clicked. The relation goes with it because one of its ends is deleted,
  // while the box at the other end stays.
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
  // Positions are kept in zoomed units: 100 * 1.25 = 125, and zooming out returns exactly 100.
  EXPECT_EQ(a->Left(), 125);
  form->Item("ZoomOutItem")->trigger();
  EXPECT_DOUBLE_EQ(Surface().Zoom, 1.0);
  EXPECT_EQ(a->Left(), 100);
}

TEST_F(CommandsTest, DisplayModesFromTheMenu) {
  // Each row asks for another mode than the one before, so an item that does nothing is noticed
  // from the second row on.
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
  // No font has been scripted yet, which the dialog service treats as a cancelled dialog.
  form->Item("FontItem")->trigger();
  EXPECT_EQ(Surface().Font(), before);
  TFont chosen = before;
  chosen.Name = "DejaVu Sans";
  chosen.Size = 12;
  chosen.Bold = true;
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

  // Text is left in the key on purpose, to show that Search clears it.
  help.Key()->setText("zoom");
  form->Item("SearchItem")->trigger();
  EXPECT_TRUE(help.Index()->isVisible());
  EXPECT_TRUE(help.Key()->text().isEmpty());
  int shown = 0;
  // Filtering hides items and does not remove them, so the visible ones have to be counted and
  // compared with `count()`.
  for (int i = 0; i < help.Index()->count(); ++i) shown += help.Index()->item(i)->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, help.Index()->count()) << "an empty key lists every keyword";
  // Without this an empty index would pass, 0 being equal to 0.
  EXPECT_GT(shown, 10);

  QTest::keyClicks(help.Key(), "relation l");
  QTest::keyClick(help.Key(), Qt::Key_Return);
  // `contains` rather than `endsWith` accepts an anchor after the page name.
  EXPECT_TRUE(help.Browser()->source().toString().contains("relations.html"));
  EXPECT_NE(help.Browser()->toPlainText().indexOf("Moving a relation's line"), -1);
  help.close();
}

TEST_F(CommandsTest, AboutBoxIsModalAndClosesWithOk) {
  bool seen = false;
  // Runs inside the modal loop that `trigger()` starts. The click on OK is what ends that loop,
  // and `seen` carries the result out to the check after it.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = box->windowTitle() == "About Tavix" && box->size() == QSize(297, 186);
    QTest::mouseClick(box->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  form->Item("AboutItem")->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tavix::test
