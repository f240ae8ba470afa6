/*
 * Runs the database and forms build commands although each opens a modal dialog that holds up its
 * caller. CancelWhenShown queues a callback first; it fires while the dialog is open, copies what
 * is visible into a Seen and clicks Cancel, so the command returns and the test can check the
 * copy. Counting the window's child dialogs afterwards shows that they are reused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlBuildPages.h"
#include "dbtools/DdlWindowCommands.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Erbuild.h"
#include "dbtools/Ergen.h"

namespace tavix::test {
namespace {

// What the modal dialog showed, read while it is open; then it is cancelled.
struct Seen {
  QString title;
  QString filter;
  // Stays false if the callback never reads a dialog, so the test's EXPECT_TRUE then fails.
  bool ok = false;
};

// Call this before the command, as nothing after the command runs until the dialog closes. The
// callback keeps a reference to seen, which must still exist when it fires.
template <class Dialog>
void CancelWhenShown(Seen& seen, QPushButton* (*filterOf)(Dialog&)) {
  QTimer::singleShot(0, [&seen, filterOf] {
    auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen.title = dlg->windowTitle();
    seen.filter = filterOf(*dlg)->text();
    seen.ok = dlg->OKBtn->isEnabled();
    dlg->CancelBtn->click();
  });
}

class WindowCommandsTest : public BuildSurfaceFixture {
 protected:
  // Parent of the dialogs, which is how findChildren can count them.
  QWidget window;
};

TEST_F(WindowCommandsTest, DatabaseCommandShowsTheBuildDialogInItsBuildMode) {
  for (const char* name : {"A", "B", "C", "D", "E"}) Entity(name);
  for (int showing = 0; showing < 2; ++showing) {
    Seen seen;
    CancelWhenShown<TBuildDlg>(seen, [](TBuildDlg& d) { return d.BuildPages->FilterButton; });
    DatabaseBuildCommand(window, surface);
    EXPECT_EQ(seen.title, "Tavix - Build Database");
    EXPECT_EQ(seen.filter, "All Tables");
    EXPECT_TRUE(seen.ok);
  }
  // Made once and kept.
  EXPECT_EQ(window.findChildren<TBuildDlg*>().size(), 1);
  EXPECT_EQ(window.findChildren<TFilterDlg*>().size(), 1);
}

TEST_F(WindowCommandsTest, FormsCommandShowsTheBuildApplicationDialog) {
  Entity("A");
  Entity("B");
  Seen seen;
  CancelWhenShown<TGenDlg>(seen, [](TGenDlg& d) { return d.FilterButton; });
  FormsBuildCommand(window, surface);
  EXPECT_EQ(seen.title, "Tavix - Build Application");
  EXPECT_EQ(seen.filter, "All Forms");
  EXPECT_TRUE(seen.ok);
  // Both build dialogs share the one objects filter.
  Seen again;
  CancelWhenShown<TBuildDlg>(again, [](TBuildDlg& d) { return d.BuildPages->FilterButton; });
  DatabaseBuildCommand(window, surface);
  EXPECT_EQ(window.findChildren<TFilterDlg*>().size(), 1);
}

}  // namespace
}  // namespace tavix::test
