// The file habits of the window: a dropped diagram opens, Recent Files keeps the last
// eight.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "DocumentFixture.h"
#include "app/Settings.h"
#include "diagramfile/ErFile.h"

namespace tavix::test {
namespace {

using Answer = TMessageAnswer;

// Checks that a diagram dropped on the window is opened and that the Recent Files menu follows
// what was opened and saved. Diagram files are written from a separate surface, so making them
// leaves the window and its list untouched. Settings outlive a window, so the recent list and the
// last folder are removed before and after each test; otherwise one test's files would turn up in
// the next one's menu. Drop plays a drag by sending Qt's events straight to the form.
class FilesTest : public DocumentFixture {
 protected:
  FilesTest() { ClearSettings(); }
  ~FilesTest() override { ClearSettings(); }
  static void ClearSettings() {
    auto settings = OpenSettings();
    settings->remove(kRecentFilesKey);
    settings->remove(kLastFolderKey);
    // Writes the removal out at once, so a settings object opened afterwards finds the keys gone.
    settings->sync();
  }
  // A saved diagram of one entity, made apart from the window.
  std::string Diagram(const char* name, const char* entity) {
    TDrawingSurface other;
    auto e = std::make_unique<TEntity>(&other);
    e->SetEntityName(entity);
    // The surface takes ownership here, and `e` is empty afterwards.
    other.AddEntity(std::move(e));
    const std::string path = PathOf(name);
    EXPECT_TRUE(SaveDiagramFile(other, path, false).Ok());
    return path;
  }
  // A drag of `paths` over the window, dropped when it is taken; whether it was taken.
  bool Drop(const QStringList& paths) {
    // The events keep only a pointer to this object. It must outlive both, which it does because
    // sendEvent returns after the event has been handled.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(300, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    // A refused drag gets no drop in real use either, so the drop event is not sent.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }
  QStringList MenuTexts() const {
    QStringList texts;
    for (const QAction* a : form->RecentFilesMenu->actions()) texts << a->text();
    return texts;
  }
};

TEST_F(FilesTest, ADroppedDiagramOpensThroughTheQuestion) {
  const std::string shop = Diagram("shop.ERD", "Customer");
  const std::string lower = Diagram("parts.erd", "Part");
  EXPECT_FALSE(Drop({PathOf("notes.txt").c_str()})) << "not a diagram";
  EXPECT_FALSE(Drop({shop.c_str(), lower.c_str()})) << "one diagram at a time";
  EXPECT_EQ(Surface().Entities.Count(), 0u);

  ASSERT_TRUE(Drop({shop.c_str()}));
  ASSERT_EQ(Surface().Entities.Count(), 1u);
  EXPECT_EQ(Surface().Entities.Text(0), "Customer");
  EXPECT_EQ(form->FileName(), shop);

  // Gives the window a change of its own, so the next drop has something to ask about.
  PlaceEntity({400, 100});
  messages.answers = {Answer::Cancel};
  // The drop counts as taken even when Cancel then keeps the present diagram; the result tells
  // nothing about whether a file was opened.
  EXPECT_TRUE(Drop({lower.c_str()}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
  EXPECT_EQ(Surface().Entities.Count(), 2u) << "Cancel keeps the diagram";
  messages.answers = {Answer::No};
  EXPECT_TRUE(Drop({lower.c_str()})) << ".erd in small letters too";
  ASSERT_EQ(Surface().Entities.Count(), 1u);
  EXPECT_EQ(Surface().Entities.Text(0), "Part");
}

TEST_F(FilesTest, RecentFilesKeepsTheLastEightOpenedOrSavedNewestFirst) {
  EXPECT_FALSE(form->RecentFilesMenu->isEnabled()) << "nothing yet";
  std::vector<std::string> paths;
  // Ten files are two more than the list holds, so d1 and d2 must already have fallen off after
  // this loop.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "d" + std::to_string(i) + ".ERD";
    paths.push_back(Diagram(name.c_str(), ("E" + std::to_string(i)).c_str()));
    dialogs.opens.push_back(paths.back());
    form->Item("OpenItem")->trigger();
  }
  // Saving under a new name counts as well; opening one of the list again moves it first.
  AddEntity("More");
  const std::string saved = SavedAs("saved.ERD");
  messages.answers = {Answer::No};
  // Index 4 is d5.ERD, which is still in the list at this point.
  dialogs.opens.push_back(paths[4]);
  form->Item("OpenItem")->trigger();

  EXPECT_TRUE(form->RecentFilesMenu->isEnabled());
  // After the loop the list runs from d10 to d3. Saving puts saved.ERD in front and pushes d3 off;
  // opening d5 again moves it to the top without a second entry, so d4 is still the eighth.
  EXPECT_EQ(MenuTexts(), (QStringList{"&1 d5.ERD", "&2 saved.ERD", "&3 d10.ERD", "&4 d9.ERD", "&5 d8.ERD",
                                      "&6 d7.ERD", "&7 d6.ERD", "&8 d4.ERD"}));
  EXPECT_EQ(RecentFiles().front().toStdString(), paths[4]);
  EXPECT_TRUE(SettingsFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
  EXPECT_NE(OpenSettings()->value(kRecentFilesKey).toStringList().indexOf(QString::fromStdString(saved)), -1)
      << "kept in the settings file for the next run";

  // A window made later (the next run) shows the same list; an entry opens its file.
  TSDIAppForm next(&dialogs);
  QAction* second = next.RecentFilesMenu->actions().at(1);
  EXPECT_EQ(second->text(), "&2 saved.ERD");
  second->trigger();
  EXPECT_EQ(next.FileName(), saved);
  // saved.ERD was made from the open d10.ERD with More added, which gives two entities with More
  // at index 1.
  ASSERT_EQ(next.Surface().Entities.Count(), 2u);
  EXPECT_EQ(next.Surface().Entities.Text(1), "More");
}

TEST_F(FilesTest, AnEntryWhoseFileIsGoneIsSaidAndTakenOff) {
  const std::string shop = Diagram("shop.ERD", "Customer");
  dialogs.opens.push_back(shop);
  form->Item("OpenItem")->trigger();
  // An unsaved change, so a question would appear if the window asked before looking for the file.
  PlaceEntity({400, 100});
  ASSERT_TRUE(QFile::remove(QString::fromStdString(shop)));
  form->RecentFilesMenu->actions().at(0)->trigger();
  ASSERT_EQ(messages.shown.size(), 1u) << "no question first: nothing would be opened";
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("shop.ERD"), std::string::npos);
  EXPECT_EQ(Surface().Entities.Count(), 2u);
  // The entry must go from the menu and from the stored list, or it would be back in the next
  // window.
  EXPECT_TRUE(form->RecentFilesMenu->actions().isEmpty());
  EXPECT_TRUE(RecentFiles().isEmpty());
}

}  // namespace
}  // namespace tavix::test
