#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AppFixture.h"
#include "dbtools/DbFixture.h"
#include "diagramfile/ErFile.h"
#include "dbtools/Erbuild.h"
#include "dbtools/drivers/SqliteDatabase.h"

namespace tavix::test {
namespace {

// The Build menu's ReEngineer on the real main window, with its own configuration folder.
class ReEngineerWindowTest : public AppFixture {
 protected:
  ReEngineerWindowTest() {
    setenv("XDG_CONFIG_HOME", (dir / "conf").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ExecuteSqlite(dir / "shop.sqlite",
                  "CREATE TABLE CUSTOMER (CUSTNO INTEGER PRIMARY KEY, NAME VARCHAR(30));"
                  "CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY);");
  }
  ~ReEngineerWindowTest() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }

  // Works the build dialog once it is up; records whether it came up at all.
  void WhenTheDialogShows(std::function<void(TBuildDlg&)> work) {
    QTimer::singleShot(0, [this, work] {
      auto* dlg = qobject_cast<TBuildDlg*>(QApplication::activeModalWidget());
      shown = dlg != nullptr;
      if (dlg) work(*dlg);
    });
  }

  TTempDir dir;
  bool shown = false;
};

TEST_F(ReEngineerWindowTest, TheDiagramIsReplacedByTheDatabasesTables) {
  PlaceEntity({300, 300});
  messages.answers = {TMessageAnswer::No};
  WhenTheDialogShows([this](TBuildDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Tavix - Build Information Model");
    EXPECT_EQ(dlg.ListBox1->count(), 1) << "the sample";
    dlg.Edit2->setText(QString::fromStdString(dir / "shop.sqlite"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  form->ReEngineerItemClick();
  EXPECT_TRUE(shown);
  ASSERT_EQ(Surface().Entities.Count(), 2u);
  EXPECT_EQ(Surface().Entities.Text(0), "CUSTOMER");
  EXPECT_EQ(Surface().Entities.Object(0)->Left(), 20);
  EXPECT_EQ(Surface().Entities.Text(1), "ORDERS");
  messages.answers = {TMessageAnswer::No};
}

// The run is one step of the new diagram: undo empties it, redo brings every table back.
TEST_F(ReEngineerWindowTest, TheRunUndoesAsOneStep) {
  PlaceEntity({300, 300});
  messages.answers = {TMessageAnswer::No};
  WhenTheDialogShows([this](TBuildDlg& dlg) {
    dlg.Edit2->setText(QString::fromStdString(dir / "shop.sqlite"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  form->ReEngineerItemClick();
  ASSERT_EQ(Surface().Entities.Count(), 2u);
  const std::string reversed = WriteDiagram(Surface(), 35000.5);
  EXPECT_EQ(form->Item("UndoItem")->text(), "&Undo Reverse Engineer");
  form->Item("UndoItem")->trigger();
  EXPECT_EQ(Surface().Entities.Count(), 0u);
  EXPECT_FALSE(form->Item("UndoItem")->isEnabled()) << "the diagram before was left by New";
  form->Item("RedoItem")->trigger();
  EXPECT_EQ(WriteDiagram(Surface(), 35000.5), reversed);
  messages.answers = {TMessageAnswer::No};
}

TEST_F(ReEngineerWindowTest, CancellingTheSaveQuestionKeepsTheDiagramAndShowsNoDialog) {
  PlaceEntity({300, 300});
  messages.answers = {TMessageAnswer::Cancel};
  WhenTheDialogShows([](TBuildDlg& dlg) { dlg.reject(); });
  form->ReEngineerItemClick();
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_EQ(Surface().Entities.Count(), 1u);
  messages.answers = {TMessageAnswer::No};
}

// The reverse-engineered model is a new diagram: the file that was open keeps its content,
// and the next Save asks for a name. So also when the build dialog was cancelled.
TEST_F(ReEngineerWindowTest, TheDocumentIsUntitledAfterwardsAndSaveAsksForAName) {
  const std::string saved = dir / "orders.ERD";
  for (const bool reverse : {true, false}) {
    shown = false;
    PlaceEntity({300, 300});
    dialogs.saves = {saved};
    messages.answers = {TMessageAnswer::Yes};  // the second round replaces the file
    form->SaveAsItemClick();
    ASSERT_EQ(form->FileName(), saved);
    std::filesystem::remove(dir / "orders.BAK");  // what that replacing kept
    std::ifstream in(saved, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    messages.answers = {TMessageAnswer::No};
    WhenTheDialogShows([this, reverse](TBuildDlg& dlg) {
      if (!reverse) return dlg.reject();
      dlg.Edit2->setText(QString::fromStdString(dir / "shop.sqlite"));
      QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    });
    form->ReEngineerItemClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Surface().Entities.Count(), reverse ? 2u : 0u);
    EXPECT_EQ(form->FileName(), TDiagramDocument::kUntitled) << reverse;
    EXPECT_EQ(form->windowTitle().toStdString(), "Tavix - new.ERD[*]") << reverse;
    EXPECT_EQ(form->isWindowModified(), reverse) << "a reverse-engineered model is a change";
    EXPECT_EQ(Surface().DiagramName, TDiagramDocument::kNewDiagramName) << reverse;
    dialogs.calls.clear();
    form->SaveItemClick();  // the script has no name left: the Save As dialog is cancelled
    ASSERT_EQ(dialogs.calls.size(), 1u) << reverse;
    EXPECT_EQ(dialogs.calls[0].kind, "save") << reverse;
    EXPECT_EQ(dialogs.calls[0].preset, TDiagramDocument::kUntitled) << reverse;
    std::ifstream again(saved, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before)
        << reverse;
    EXPECT_FALSE(std::filesystem::exists(dir / "orders.BAK")) << reverse;
    messages.answers = {TMessageAnswer::No};
    form->NewitemClick();
  }
}

}  // namespace
}  // namespace tavix::test
