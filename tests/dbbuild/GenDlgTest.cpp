/*
 * Drives the two-page build dialog with clicks and typed keys, then checks its widgets and the
 * files it writes. PrepareGenDlg hands it the surface whose entities become forms. The first OK
 * turns to the destination page and the second builds into the folder chosen there, so a test that
 * wants files has to click twice.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlDirectoryList.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Ergen.h"

namespace tavix::test {
namespace {

class GenDlgTest : public BuildSurfaceFixture {
 protected:
  GenDlgTest() : dialog(filter) {}
  void TwoEntities() {
    Key(Entity("Customer"), "Id");
    // The space tests file naming: the form's files are called Order_LineFrm.
    Key(Entity("Order Line"), "Line No");
  }
  // Declared before dialog, which takes a reference to it: it has to be constructed first and
  // destroyed last.
  TFilterDlg filter;
  TGenDlg dialog;
  TempFolder folder;
};

TEST_F(GenDlgTest, StartsWithItsDefaults) {
  TwoEntities();
  dialog.PrepareGenDlg(surface);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Tavix - Build Application");
  EXPECT_EQ(dialog.Notebook1->currentIndex(), 0);
  EXPECT_TRUE(dialog.MdiFrameButton->isChecked());
  EXPECT_TRUE(dialog.StandardButton->isChecked());
  EXPECT_EQ(dialog.Edit2->text(), "Pilot");
  EXPECT_EQ(dialog.Edit1->text(), QDir::currentPath());
  EXPECT_EQ(dialog.TargetServerComboBox->count(), 1);
  EXPECT_EQ(dialog.TargetServerComboBox->currentText(), "delphi");
  EXPECT_EQ(dialog.FilterButton->text(), "All Forms");
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
}

TEST_F(GenDlgTest, ApplicationNameTakesNoNinthCharacter) {
  dialog.show();
  dialog.Edit2->clear();
  // Inventory has nine letters; typed key by key, the ninth is refused.
  QTest::keyClicks(dialog.Edit2, "Inventory");
  EXPECT_EQ(dialog.Edit2->text(), "Inventor");
}

TEST_F(GenDlgTest, FilterToNothingDisablesOk) {
  TwoEntities();
  dialog.PrepareGenDlg(surface);
  // Queued before the click, because the click opens the filter and does not return until it is
  // closed. The timer fires inside the filter's own event loop and closes it with OK.
  QTimer::singleShot(0, &filter, [this] {
    filter.ClearAllButton->click();
    filter.OKBtn->click();
  });
  dialog.FilterButton->click();
  EXPECT_EQ(dialog.FilterButton->text(), "None of 2");
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
}

TEST_F(GenDlgTest, FirstOkShowsDestinationSecondBuilds) {
  TwoEntities();
  dialog.PrepareGenDlg(surface);
  dialog.show();
  dialog.GridButton->setChecked(true);
  dialog.OKBtn->click();
  EXPECT_EQ(dialog.Notebook1->currentIndex(), 1);
  EXPECT_EQ(dialog.OKBtn->text(), "Build");
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_TRUE(dialog.DirectoryListBox1->SetDirectory(QString::fromStdString(folder.Path())));
  dialog.OKBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  for (const char* file : {"Pilot.dpr", "Main.pas", "Main.dfm", "CustomerFrm.pas", "Order_LineFrm.dfm"})
    EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
  // Seven is the project file, the two Main files and a .pas and a .dfm for each of the two
  // entities: 1 + 2 + 4.
  EXPECT_TRUE(dialog.ProgressText->toPlainText().endsWith("Application built: 7 files."));
  // A new showing starts on the Options page again.
  dialog.show();
  EXPECT_EQ(dialog.Notebook1->currentIndex(), 0);
  EXPECT_EQ(dialog.OKBtn->text(), "OK");
}

TEST_F(GenDlgTest, CancelBuildsNothing) {
  TwoEntities();
  dialog.PrepareGenDlg(surface);
  dialog.show();
  ASSERT_TRUE(dialog.DirectoryListBox1->SetDirectory(QString::fromStdString(folder.Path())));
  // This OK only turns the page, so the chosen folder is still empty when Cancel ends the dialog.
  dialog.OKBtn->click();
  dialog.CancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace tavix::test
