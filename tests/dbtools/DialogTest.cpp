#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "dbtools/DbFixture.h"
#include "dbtools/Erbuild.h"
#include "dbtools/LoginDialog.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

class BuildDialogTest : public SurfaceFixture {
 protected:
  BuildDialogTest() {
    surface.SetSize(1000, 100);
    TDatabaseSpec shop;
    shop.Name = "shop";
    shop.Driver = "sqlite";
    shop.Path = dir / "shop.sqlite";
    ExecuteSqlite(shop.Path,
                  "CREATE TABLE CUSTOMER (CUSTNO INTEGER PRIMARY KEY, NAME VARCHAR(30));"
                  "CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, NOTE TEXT);");
    // Mixed case and out of order on purpose: the list has to come out as archive, shop, Zoo,
    // whereas plain byte order would put Zoo first.
    config.Databases = {shop, Configured("Zoo"), Configured("archive")};
  }

  // Shows the dialog modally and lets `drive` work it from the event loop.
  void ShowAndDrive(TBuildDlg& dlg, std::function<void()> drive) {
    // Queued before exec, because exec does not return until the dialog closes. Capturing by
    // reference works since this function stays on the stack for the whole loop.
    QTimer::singleShot(0, [&] {
      drive();
      // Without this, a drive that leaves the dialog open, or stops early at a failed ASSERT,
      // would hang the test in exec.
      if (dlg.isVisible()) dlg.reject();
    });
    dlg.exec();
  }

  // The dialog reads; the window builds the model from what it read.
  void BuildWhatWasRead(TBuildDlg& dlg) {
    ASSERT_NE(dlg.Read, nullptr);
    const TResultOf<TReverseSummary> built = ReverseEngineerRead(*dlg.Read, surface, dlg.Placement());
    EXPECT_TRUE(built.Ok()) << built.Message();
  }

  TTempDir dir;
  TDatabaseConfig config;
  TStandardOpener opener;
};

// A configuration without warnings comes first, to show that the label is hidden and not merely
// empty. The second dialog gets a new session made after the warnings were set, and must show
// both, joined by a line break.
TEST_F(BuildDialogTest, TheDatabasesPageShowsWhatTheConfigurationFileIgnored) {
  TDbSession quiet(config, opener);
  TBuildDlg plain(quiet);
  plain.ReEngineer = true;
  plain.PrepareBuildDlg(surface);
  ShowAndDrive(plain, [&] { EXPECT_FALSE(plain.ConfigNotes->isVisible()); });

  config.Warnings = {
      "/home/u/.config/tavix/databases.ini: Line 3: passwords are not kept in the configuration; "
      "ignored.",
      "/home/u/.config/tavix/databases.ini: Line 4: unknown key \"colour\" ignored."};
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.ReEngineer = true;
  dlg.PrepareBuildDlg(surface);
  ShowAndDrive(dlg, [&] {
    EXPECT_TRUE(dlg.ConfigNotes->isVisible());
    EXPECT_EQ(dlg.ConfigNotes->text().toStdString(), config.Warnings[0] + "\n" + config.Warnings[1]);
  });
}

TEST_F(BuildDialogTest, ReverseEngineeringFromTheListClickAndOk) {
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.ReEngineer = true;
  dlg.OKBtn->setEnabled(false);
  dlg.PrepareBuildDlg(surface);
  EXPECT_TRUE(dlg.OKBtn->isEnabled());
  int result = -1;
  ShowAndDrive(dlg, [&] {
    EXPECT_EQ(dlg.windowTitle(), "Tavix - Build Information Model");
    EXPECT_EQ(dlg.Notebook1->currentWidget()->objectName(), "Databases");
    EXPECT_EQ(dlg.OKBtn->text(), "OK");
    ASSERT_EQ(dlg.ListBox1->count(), 3);
    EXPECT_EQ(dlg.ListBox1->item(0)->text(), "archive");
    EXPECT_EQ(dlg.ListBox1->item(1)->text(), "shop");
    EXPECT_EQ(dlg.ListBox1->item(2)->text(), "Zoo");
    QListWidgetItem* shop = dlg.ListBox1->item(1);
    QTest::mouseClick(dlg.ListBox1->viewport(), Qt::LeftButton, {},
                      dlg.ListBox1->visualItemRect(shop).center());
    EXPECT_EQ(dlg.Edit2->text(), "shop");
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    result = dlg.result();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(surface.Entities.Count(), 0u) << "the dialog only reads";
  BuildWhatWasRead(dlg);
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Entities.Text(0), "CUSTOMER");
  // Arranged, not on the grid: apart whatever their size.
  EXPECT_FALSE(surface.Entities.Object(0)->BoundsRect().Intersects(surface.Entities.Object(1)->BoundsRect()));
  EXPECT_NE(surface.Entities.Object(1)->Left(), 120);
  EXPECT_EQ(surface.Entities.Object(0)->Attributes().Object(0)->ColumnType(), "VarChar(30)");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BuildDialogTest, TheGridStaysAsAnOptionOfReverseEngineering) {
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.ReEngineer = true;
  dlg.PrepareBuildDlg(surface);
  ShowAndDrive(dlg, [&] {
    EXPECT_TRUE(dlg.GridBox->isVisible());
    EXPECT_FALSE(dlg.GridBox->isChecked());
    QTest::mouseClick(dlg.GridBox, Qt::LeftButton);
    dlg.Edit2->setText("shop");
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  BuildWhatWasRead(dlg);
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Entities.Object(0)->Left(), 20);
  EXPECT_EQ(surface.Entities.Object(1)->Left(), 120);
}

TEST_F(BuildDialogTest, ADatabaseErrorIsShownAndTheDialogCloses) {
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.ReEngineer = true;
  dlg.PrepareBuildDlg(surface);
  int result = -1;
  ShowAndDrive(dlg, [&] {
    dlg.Edit2->clear();
    QTest::keyClicks(dlg.Edit2, (dir / "nowhere").c_str());
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    result = dlg.result();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(surface.Entities.Count(), 0u);
  EXPECT_EQ(dlg.Read, nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("not found"), std::string::npos) << messages.shown[0].text;
}

TEST_F(BuildDialogTest, CancelReadsNothingAndTheNameStaysForTheNextShowing) {
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.ReEngineer = true;
  dlg.PrepareBuildDlg(surface);
  ShowAndDrive(dlg, [&] {
    dlg.Edit2->setText("shop");
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
  });
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(surface.Entities.Count(), 0u);
  // Shown again without another PrepareBuildDlg, so the name has to survive in the dialog itself
  // after a cancel.
  ShowAndDrive(dlg, [&] { EXPECT_EQ(dlg.Edit2->text(), "shop"); });
}

TEST_F(BuildDialogTest, ALongRunShowsItsProgress) {
  std::string sql;
  for (int i = 0; i < 400; ++i)
    sql += "CREATE TABLE T" + std::to_string(i) + " (A INTEGER PRIMARY KEY, B TEXT);";
  ExecuteSqlite(dir / "big.sqlite", "BEGIN;" + sql + "COMMIT;");
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.ReEngineer = true;
  dlg.PrepareBuildDlg(surface);
  bool sawProgress = false;
  int steps = 0;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* progress = dlg.findChild<QProgressDialog*>("BackgroundProgress");
        progress && progress->isVisible()) {
      sawProgress = true;
      steps = progress->maximum();
    }
  });
  watcher.start(1);
  ShowAndDrive(dlg, [&] {
    dlg.Edit2->setText(QString::fromStdString(dir / "big.sqlite"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  BuildWhatWasRead(dlg);
  EXPECT_EQ(surface.Entities.Count(), 400u);
  // Whether the run lasted long enough to show progress depends on the machine; when it
  // did, the bar counted the tables.
  if (sawProgress) {
    EXPECT_EQ(steps, 400);
  }
}

// ReEngineer is left alone here, which gives the build mode. The same button is clicked three
// times: it moves from Options to Databases, then runs the build, then closes the dialog.
TEST_F(BuildDialogTest, BuildDatabaseModeMovesFromOptionsToDatabases) {
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  int builds = 0;
  // Takes the place of the real build, so the test needs no target database and can count that
  // only the second click starts it.
  dlg.OnBuildDatabase = [&] { ++builds; };
  dlg.PrepareBuildDlg(surface);
  ShowAndDrive(dlg, [&] {
    EXPECT_EQ(dlg.windowTitle(), "Tavix - Build Database");
    EXPECT_EQ(dlg.Notebook1->currentWidget()->objectName(), "Options");
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Notebook1->currentWidget()->objectName(), "Databases");
    EXPECT_EQ(dlg.OKBtn->text(), "Build");
    EXPECT_EQ(dlg.ListBox1->count(), 3);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    // The build has run: its notes stay in view until Close.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Notebook1->currentWidget()->objectName(), "Progress");
    EXPECT_EQ(dlg.OKBtn->text(), "Close");
    EXPECT_FALSE(dlg.CancelBtn->isEnabled());
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(BuildDialogTest, TheSelectionFollowsTheEntitiesBetweenShowings) {
  Entity("CUSTOMER");
  Entity("ORDERS");
  TDbSession session(config, opener);
  TBuildDlg dlg(session);
  dlg.PrepareBuildDlg(surface);
  EXPECT_EQ(dlg.SelectedTables, (std::vector<std::string>{"CUSTOMER", "ORDERS"}));
  surface.RenameEntity(0, "CLIENT");
  Entity("PARTS");
  dlg.PrepareBuildDlg(surface);
  // ORDERS was selected and still exists, so it stays. CUSTOMER went with the rename, and neither
  // its new name CLIENT nor the added PARTS is selected by itself.
  EXPECT_EQ(dlg.SelectedTables, (std::vector<std::string>{"ORDERS"}));
}

// Fills the login dialog when it appears; `password` empty means Cancel.
void AnswerLogin(const QString& user, const QString& password, QString* reasonShown) {
  // Captures by value because AnswerLogin returns before the timer fires. It must be called before
  // Ask, which blocks until the dialog closes.
  QTimer::singleShot(0, [=] {
    auto* dlg = qobject_cast<TLoginDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Tavix - Database Login");
    EXPECT_EQ(dlg->PasswordEdit->echoMode(), QLineEdit::Password);
    // isVisibleTo tells whether the label itself is hidden, whatever the state of the dialog, so a
    // hidden reason is reported as an empty string.
    if (reasonShown) *reasonShown = dlg->ReasonLabel->isVisibleTo(dlg) ? dlg->ReasonLabel->text() : QString();
    dlg->UserNameEdit->setText(user);
    QTest::keyClicks(dlg->PasswordEdit, password);
    if (password.isEmpty())
      dlg->reject();
    else
      dlg->accept();
  });
}

TEST(LoginDialog, GivesUserAndPasswordAndShowsTheRefusal) {
  TQtLoginPrompt prompt;
  std::string user = "alice";
  std::string password;
  QString reason;
  AnswerLogin("bob", "s3cret", &reason);
  EXPECT_TRUE(prompt.Ask("Shop", "password authentication failed", user, password));
  EXPECT_EQ(user, "bob");
  EXPECT_EQ(password, "s3cret");
  EXPECT_EQ(reason, "password authentication failed");
  AnswerLogin("carol", "", nullptr);
  // Emptied so that the last check can tell whether the cancelled login wrote anything. The name
  // "carol" was typed but must not reach the caller.
  password.clear();
  EXPECT_FALSE(prompt.Ask("Shop", "", user, password));
  EXPECT_EQ(user, "bob") << "a cancelled login changes nothing";
  EXPECT_TRUE(password.empty());
}

}  // namespace
}  // namespace tavix::test
