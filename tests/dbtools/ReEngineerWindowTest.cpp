#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "app/AppFixture.h"
#include "app/ProgressCanceller.h"
#include "dbtools/DbFixture.h"
#include "dbtools/DbWindowCommands.h"
#include "dbtools/Erbuild.h"
#include "dbtools/PgServer.h"
#include "dbtools/StallingProxy.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "diagramfile/ErFile.h"

namespace tavix::test {
namespace {

// The Build menu's ReEngineer on the real main window, with its own configuration folder.
class ReEngineerWindowTest : public AppFixture {
 protected:
  ReEngineerWindowTest() {
    // The folder is a member, so it already exists when this body runs. The variables hold for the
    // whole process and are therefore removed in the destructor.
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
    // The timer fires only when an event loop runs, normally the dialog's own, so it must be set
    // before the command. The work is captured by value because it runs after this function has
    // returned.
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
  // The placed entity is an unsaved change; No lets the command go on and drop it.
  messages.answers = {TMessageAnswer::No};
  WhenTheDialogShows([this](TBuildDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Tavix - Build Information Model");
    EXPECT_EQ(dlg.ListBox1->count(), 1) << "the sample";
    dlg.Edit2->setText(QString::fromStdString(dir / "shop.sqlite"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  form->ReEngineerItemClick();
  EXPECT_TRUE(shown);
  // Only the two tables of the database are left, so the entity placed before is gone.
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
  // Both writes get the same second argument, so the two texts can differ only through the diagram
  // itself.
  const std::string reversed = WriteDiagram(Surface(), 35000.5);
  EXPECT_EQ(form->Item("UndoItem")->text(), "&Undo Reverse Engineer");
  form->Item("UndoItem")->trigger();
  EXPECT_EQ(Surface().Entities.Count(), 0u);
  EXPECT_FALSE(form->Item("UndoItem")->isEnabled()) << "the diagram before was left by New";
  form->Item("RedoItem")->trigger();
  EXPECT_EQ(WriteDiagram(Surface(), 35000.5), reversed);
  messages.answers = {TMessageAnswer::No};
}

// The question about the open diagram comes once the tables are read; its Cancel keeps the
// diagram and drops what was read.
TEST_F(ReEngineerWindowTest, CancellingTheSaveQuestionKeepsTheDiagram) {
  PlaceEntity({300, 300});
  messages.answers = {TMessageAnswer::Cancel};
  WhenTheDialogShows([this](TBuildDlg& dlg) {
    dlg.Edit2->setText(QString::fromStdString(dir / "shop.sqlite"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  form->ReEngineerItemClick();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
  EXPECT_EQ(Surface().Entities.Count(), 1u);
  messages.answers = {TMessageAnswer::No};
}

// The reverse-engineered model is a new diagram: the file that was open keeps its content,
// and the next Save asks for a name.
TEST_F(ReEngineerWindowTest, TheDocumentIsUntitledAfterwardsAndSaveAsksForAName) {
  const std::string saved = dir / "orders.ERD";
  PlaceEntity({300, 300});
  dialogs.saves = {saved};
  form->SaveAsItemClick();
  ASSERT_EQ(form->FileName(), saved);
  std::ifstream in(saved, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WhenTheDialogShows([this](TBuildDlg& dlg) {
    dlg.Edit2->setText(QString::fromStdString(dir / "shop.sqlite"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  form->ReEngineerItemClick();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Surface().Entities.Count(), 2u);
  EXPECT_EQ(form->FileName(), TDiagramDocument::kUntitled);
  EXPECT_EQ(form->windowTitle().toStdString(), "Tavix - new.ERD[*]");
  EXPECT_TRUE(form->isWindowModified()) << "a reverse-engineered model is a change";
  EXPECT_EQ(Surface().DiagramName, TDiagramDocument::kNewDiagramName);
  dialogs.calls.clear();
  form->SaveItemClick();  // the model has no name yet: the Save As dialog is cancelled
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "save");
  EXPECT_EQ(dialogs.calls[0].preset, TDiagramDocument::kUntitled);
  std::ifstream again(saved, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "orders.BAK"));
  messages.answers = {TMessageAnswer::No};
}

// Nothing changes until a run has read its tables: a saved diagram that is open stays as
// it was, under its name and unmodified, when the dialog is cancelled or the database
// cannot be read.
TEST_F(ReEngineerWindowTest, ACancelledOrFailedRunKeepsTheOpenDiagram) {
  const std::string saved = dir / "orders.ERD";
  PlaceEntity({300, 300});
  dialogs.saves = {saved};
  form->SaveAsItemClick();
  ASSERT_EQ(form->FileName(), saved);
  const std::string diagram = WriteDiagram(Surface(), 35000.5);
  const struct {
    const char* Run;
    std::function<void(TBuildDlg&)> Work;
    std::size_t Messages;
  } runs[] = {
      {"Cancel", [](TBuildDlg& dlg) { QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton); }, 0},
      {"no such database",
       [this](TBuildDlg& dlg) {
         dlg.Edit2->setText(QString::fromStdString(dir / "absent"));
         QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
       },
       1},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.Run);
    shown = false;
    messages.shown.clear();
    WhenTheDialogShows(run.Work);
    form->ReEngineerItemClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages.shown.size(), run.Messages);
    EXPECT_EQ(form->FileName(), saved);
    EXPECT_EQ(form->windowTitle().toStdString(), "Tavix - orders.ERD[*]");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(WriteDiagram(Surface(), 35000.5), diagram);
  }
  messages.answers = {TMessageAnswer::No};
}

// A server that stops answering once the user is logged in: the window reads on a worker
// thread, keeps answering, and its Cancel ends the reading at once; the diagram stays.
TEST_F(ReEngineerWindowTest, CancelEndsTheReadingOfAServerThatStoppedAnswering) {
  TAVIX_REQUIRE_PG();
  TStallingProxy proxy(std::stoi(TPgServer::Port()));
  const std::string address = proxy.PostgresAddress();
  // Logged in while the server still answers; the reading's first statement then waits.
  ASSERT_TRUE(BuildDialogOf(*form).Session().OpenDatabase(address).Ok());
  proxy.Stall();
  // Before the reading ran on its own thread, the window waited for the server for ever.
  const TDropAfter watchdog(proxy, 20);
  PlaceEntity({300, 300});
  const std::string diagram = WriteDiagram(Surface(), 35000.5);
  TProgressCanceller canceller;
  messages.answers = {TMessageAnswer::No};  // for a question about the diagram, which a cancel never asks
  WhenTheDialogShows([&](TBuildDlg& dlg) {
    dlg.Edit2->setText(QString::fromStdString(address));
    canceller.Start();
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  form->ReEngineerItemClick();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(canceller.Cancelled()) << "the progress with its Cancel never showed";
  EXPECT_TRUE(messages.shown.empty()) << "a cancel says nothing";
  EXPECT_EQ(WriteDiagram(Surface(), 35000.5), diagram);
  messages.answers = {TMessageAnswer::No};
}

}  // namespace
}  // namespace tavix::test
