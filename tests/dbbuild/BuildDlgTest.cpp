/*
 * Drives the build dialog by setting and clicking its widgets, then checks what the user sees and
 * what was written. Tests of the options look at page, button texts and selection. Tests of a
 * build fill a diagram, show the dialog, pass through the Options and Databases pages with
 * BuildInto and compare the progress text. Several then read the new database or table files back
 * through the same session the dialog uses. The diagram has to be filled before Show, because that
 * is where the dialog is given the surface. Real files go to a temporary folder per test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/ProgressCanceller.h"
#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlBuildPages.h"
#include "dbtools/DdlDirectoryList.h"
#include "dbtools/DdlRun.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Erbuild.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/StallingProxy.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// Runs `steps` on the filter dialog once it is showing modally.
void WhenFilterShows(TFilterDlg& filter, std::function<void()> steps) {
  // The click that opens the filter does not return until the filter closes, so the steps are
  // queued beforehand. A zero timer fires as soon as the filter's own event loop runs, and the
  // final OK ends that loop. Without it the test would wait for ever.
  QTimer::singleShot(0, &filter, [&filter, steps] {
    steps();
    filter.OKBtn->click();
  });
}

// Holds the dialog with its filter, pages and session, wired together as one set. The surface,
// canvas, messages and chain model come from the base fixture.
class BuildDlgTest : public BuildSurfaceFixture {
 protected:
  BuildDlgTest() : session(TDatabaseConfig{}, opener), dialog(session), pages(dialog, filter) {
    dialog.ReEngineer = false;
  }

  // The order matters to the rename test, which addresses Customer as entity 0.
  void FiveEntities() {
    for (const char* name : {"Customer", "Order", "Product", "Invoice", "Supplier"}) Entity(name);
  }

  // Uses show() and not exec(), so control comes back to the test and it can click the buttons
  // itself. Calling it again prepares the same dialog afresh from the surface as it now stands.
  void Show() {
    dialog.PrepareBuildDlg(surface);
    dialog.show();
  }

  // An empty SQLite database file the access layer recognises.
  std::string EmptySqliteFile(const std::string& name) {
    const std::string path = folder / name;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // SQLite writes nothing to disk on open alone. Setting the user version forces the first page
    // out, so the file gets its header while still holding no table.
    sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
  }

  // Options page to Databases page, database named, then Build.
  void BuildInto(const std::string& database, const std::string& target) {
    // The first OK turns to the Databases page and the second starts the build, so the database
    // name is set between the two. The second click returns only when the build is over, which is
    // why callers can check the outcome right after it. An ASSERT failing here leaves only this
    // helper, not the calling test.
    pages.TargetServerComboBox->setCurrentText(QString::fromStdString(target));
    ASSERT_TRUE(pages.DirectoryListBox1->SetDirectory(QString::fromStdString(folder.Path())));
    dialog.OKBtn->click();
    dialog.Edit2->setText(QString::fromStdString(database));
    dialog.OKBtn->click();
  }

  std::string Progress() const { return dialog.ProgressText->toPlainText().toStdString(); }
  std::string LastProgressLine() const {
    // Splitting an empty text still gives one empty string, so back() has an element even before
    // anything is reported.
    const QStringList lines = dialog.ProgressText->toPlainText().split('\n');
    return lines.back().toStdString();
  }

  // After a build the dialog shows its notes and outcome until Close is pressed.
  void ExpectOutcomeShownUntilClose(const std::string& outcome) {
    // Close ends the dialog as Accepted whatever the outcome, also after a failed or cancelled
    // build. The dialog is hidden afterwards, so a second build in the same test needs Show again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Notebook1->currentIndex(), TBuildDlg::pgProgress);
    EXPECT_EQ(LastProgressLine(), outcome) << Progress();
    EXPECT_EQ(dialog.OKBtn->text(), "Close");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_FALSE(dialog.CancelBtn->isEnabled());
    dialog.OKBtn->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }

  // Declaration order is construction order: the session takes the opener, the dialog takes the
  // session, and the pages take the dialog and the filter. Moving a member above one it uses would
  // hand it an object not yet built.
  TempFolder folder;
  TStandardOpener opener;
  TDbSession session;
  TFilterDlg filter;
  TBuildDlg dialog;
  TBuildDatabasePages pages;
};

TEST_F(BuildDlgTest, FirstShowingCoversEveryEntity) {
  FiveEntities();
  Show();
  EXPECT_EQ(dialog.windowTitle(), "Tavix - Build Database");
  EXPECT_EQ(dialog.Notebook1->currentIndex(), TBuildDlg::pgOptions);
  EXPECT_EQ(pages.FilterButton->text(), "All Tables");
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
  EXPECT_EQ(dialog.OKBtn->text(), "OK");
  EXPECT_EQ(dialog.SelectedTables, AllNames());
}

// Show is not called, so these are the states set at construction. For the trigger box isHidden is
// the right question: isVisible would be false for every widget of a dialog that is not on screen.
TEST_F(BuildDlgTest, OptionsStartAsTheDialogDefines) {
  EXPECT_TRUE(pages.CreateTableCheckBox->isChecked());
  EXPECT_FALSE(pages.DropTableCheckBox->isChecked());
  EXPECT_TRUE(pages.PrimaryKeyCheckBox->isChecked());
  EXPECT_TRUE(pages.ForeignKeyCheckBox->isChecked());
  EXPECT_TRUE(pages.CreateDomainCheckBox->isChecked());
  EXPECT_TRUE(pages.CreateDomainCheckBox->isEnabled());
  EXPECT_FALSE(pages.CreateTriggerCheckBox->isChecked());
  EXPECT_TRUE(pages.CreateTriggerCheckBox->isHidden());
  EXPECT_EQ(pages.TargetServerComboBox->currentText(), "InterBase4");
  EXPECT_FALSE(pages.TargetServerComboBox->isEditable());
  EXPECT_EQ(pages.TargetServerComboBox->count(),
            11);  // the eight of the design, PostgreSQL, SQLite and MySQL
  EXPECT_EQ(pages.Edit1->text(), QDir::currentPath());
  EXPECT_TRUE(pages.Edit1->isReadOnly());
}

TEST_F(BuildDlgTest, FilterToNothingDisablesOk) {
  FiveEntities();
  Show();
  WhenFilterShows(filter, [this] { filter.ClearAllButton->click(); });
  pages.FilterButton->click();
  EXPECT_EQ(pages.FilterButton->text(), "None of 5");
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
  EXPECT_TRUE(dialog.SelectedTables.empty());
}

// With nothing to select, none wins over all: the button does not claim "All Tables" for 0 of 0,
// and OK stays disabled.
TEST_F(BuildDlgTest, NoEntitiesMeansNoneOfNothing) {
  Show();
  EXPECT_EQ(pages.FilterButton->text(), "None of 0");
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
}

TEST_F(BuildDlgTest, CancelledFilterKeepsTheSelection) {
  FiveEntities();
  Show();
  // WhenFilterShows would press OK at the end, so the timer is set by hand here to leave through
  // Cancel after clearing the list.
  QTimer::singleShot(0, &filter, [this] {
    filter.ClearAllButton->click();
    filter.CancelBtn->click();
  });
  pages.FilterButton->click();
  EXPECT_EQ(pages.FilterButton->text(), "All Tables");
}

// The selection is kept by name between showings. Customer becomes Client, so the old name drops
// out and the new one is not added, leaving 4 of 5.
TEST_F(BuildDlgTest, ARenamedEntityLeavesTheSelection) {
  FiveEntities();
  Show();
  dialog.hide();
  surface.RenameEntity(0, "Client");
  Show();
  EXPECT_EQ(dialog.SelectedTables, (std::vector<std::string>{"Order", "Product", "Invoice", "Supplier"}));
  EXPECT_EQ(pages.FilterButton->text(), "4 of 5");
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
}

TEST_F(BuildDlgTest, TargetsWithoutDomainsDisableCreateDomainAndKeepItsState) {
  // Both states are tried because the box has to keep its tick while disabled. Options() reports
  // false for Paradox even when the box is ticked, and the kept state counts again once Sybase4 is
  // chosen.
  for (bool checked : {true, false}) {
    pages.TargetServerComboBox->setCurrentText("InterBase4");
    pages.CreateDomainCheckBox->setChecked(checked);
    pages.TargetServerComboBox->setCurrentText("Paradox");
    EXPECT_FALSE(pages.CreateDomainCheckBox->isEnabled());
    EXPECT_EQ(pages.CreateDomainCheckBox->isChecked(), checked);
    EXPECT_FALSE(pages.Options().CreateDomain);
    pages.TargetServerComboBox->setCurrentText("Sybase4");
    EXPECT_TRUE(pages.CreateDomainCheckBox->isEnabled());
    EXPECT_EQ(pages.CreateDomainCheckBox->isChecked(), checked);
    EXPECT_EQ(pages.Options().CreateDomain, checked);
  }
}

TEST_F(BuildDlgTest, FirstOkGoesToDatabasesAndCancelBuildsNothing) {
  FiveEntities();
  Show();
  // Points the destination at the temporary folder, so that the emptiness check at the end looks
  // where a script would have been written.
  ASSERT_TRUE(pages.DirectoryListBox1->SetDirectory(QString::fromStdString(folder.Path())));
  dialog.OKBtn->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Notebook1->currentIndex(), TBuildDlg::pgDatabases);
  EXPECT_EQ(dialog.OKBtn->text(), "Build");
  dialog.CancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(BuildDlgTest, DestinationFieldFollowsTheDirectoryList) {
  ASSERT_TRUE(pages.DirectoryListBox1->SetDirectory(QString::fromStdString(folder.Path())));
  // The expected path is made canonical because the system's temp folder may be reached through a
  // symbolic link, which the list resolves.
  EXPECT_EQ(pages.Edit1->text().toStdString(), std::filesystem::canonical(folder.Path()).string());
  std::filesystem::create_directory(folder / "sub");
  pages.DirectoryListBox1->SetDirectory(QString::fromStdString(folder / "sub"));
  EXPECT_EQ(pages.Edit1->text().toStdString(), std::filesystem::canonical(folder / "sub").string());
  EXPECT_EQ(pages.DriveComboBox1->itemText(0), QDir::homePath());
  EXPECT_FALSE(pages.DirectoryListBox1->SetDirectory(QString::fromStdString(folder / "missing")));
}

// The script goes to the Destination folder and runs on the SQLite file; reverse
// engineering that file gives back the tables, columns, types and keys of the model.
TEST_F(BuildDlgTest, SqliteBuildRunsTheScriptAndReadsBack) {
  BuildChainModel();
  Show();
  const std::string db = EmptySqliteFile("shop.sqlite");
  BuildInto(db, "SQLite");
  EXPECT_TRUE(messages.shown.empty()) << Progress();
  EXPECT_TRUE(std::filesystem::exists(folder / "shop.sql"));
  EXPECT_NE(Progress().find("Script applied: 9 statements."), std::string::npos) << Progress();
  ExpectOutcomeShownUntilClose("Build complete: the script was applied to " + db + ".");

  TDrawingSurface back;
  back.SetMeasureCanvas(&canvas);
  ReverseEngineer(db, session, dialog.Table1, back);
  ASSERT_EQ(back.Entities.Count(), 3u);
  const std::vector<std::string> tables = {"Order", "Region", "Store"};
  // Tables come back sorted by name, not in the order Region, Store, Order in which the model was
  // made.
  for (std::size_t i = 0; i < tables.size(); ++i)
    EXPECT_EQ(back.Entities.Text(static_cast<std::ptrdiff_t>(i)), tables[i]);
  const TEntity* o = back.Entities.Find("Order");
  ASSERT_NE(o, nullptr);
  // Keys travel down the chain: Order has its own Order_No, then Store_No from Store, then Id,
  // which Store got from Region. The self-relation adds the same three again as plain columns,
  // told apart by the suffix _2. Spaces in key names have become underscores.
  EXPECT_EQ(Names(o->PrimaryKey()), (std::vector<std::string>{"Order_No", "Store_No", "Id"}));
  EXPECT_EQ(Names(o->Attributes()),
            (std::vector<std::string>{"Unit Price ($)", "Order_No_2", "Store_No_2", "Id_2"}));
  EXPECT_EQ(o->PrimaryKey().Object(0)->ColumnType(), "Integer");
  EXPECT_EQ(o->Attributes().Object(0)->ColumnType(), "Decimal(12,2)") << "the domain's type, as SQLite has it";
  const TEntity* r = back.Entities.Find("Region");
  EXPECT_EQ(Names(r->PrimaryKey()), std::vector<std::string>{"Id"});
  EXPECT_EQ(r->Attributes().Object(0)->ColumnType(), "VarChar(40)");
}

TEST_F(BuildDlgTest, AFailingStatementIsShownAndNothingIsApplied) {
  BuildChainModel();
  Show();
  const std::string db = folder / "taken.sqlite";
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  // Region is the parent of the chain and is created first, so a table of that name already there
  // makes statement 1 fail.
  sqlite3_exec(handle, "CREATE TABLE Region (x INTEGER)", nullptr, nullptr, nullptr);
  sqlite3_close(handle);
  BuildInto(db, "SQLite");
  ASSERT_EQ(messages.Texts().size(), 1u);
  // rfind with position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(messages.Texts()[0].rfind("Statement 1 of 9 failed: table Region already exists", 0), 0u);
  EXPECT_EQ(session.ListTableNames(db, "*.*", true, false), std::vector<std::string>{"Region"});
  ExpectOutcomeShownUntilClose("Build failed: see the lines above.");
}

// The build connects and runs on a worker thread: with a server that stopped answering
// after the login, the window keeps answering and Cancel ends the build at once, with
// nothing applied and nothing but the outcome said.
TEST_F(BuildDlgTest, CancelEndsABuildOnAServerThatStoppedAnswering) {
  const char* dir = std::getenv("TAVIX_PG_DIR");
  if (dir == nullptr) GTEST_SKIP() << "run under ctest, which starts the PostgreSQL cluster";
  std::ifstream in(std::string(dir) + "/port");
  std::string port;
  in >> port;
  ASSERT_FALSE(port.empty());
  TStallingProxy proxy(std::stoi(port));
  const std::string address = proxy.PostgresAddress();
  // The login has to succeed before Stall, or the test would meet a refused connection and not a
  // server that falls silent later.
  ASSERT_TRUE(session.OpenDatabase(address).Ok());
  proxy.Stall();
  // Before the build left the UI thread, it waited for the server for ever.
  const TDropAfter watchdog(proxy, 20);
  BuildChainModel();
  Show();
  // Started before BuildInto, whose last click does not return until the build ends. Started after
  // it, the canceller would never get to press anything.
  TProgressCanceller canceller;
  canceller.Start();
  BuildInto(address, "PostgreSQL");
  EXPECT_TRUE(canceller.Cancelled()) << "the progress with its Cancel never showed";
  EXPECT_TRUE(messages.shown.empty()) << Progress();
  ExpectOutcomeShownUntilClose("Build cancelled.");
}

TEST_F(BuildDlgTest, OtherPairingsWriteTheScriptAndSayWhyItDidNotRun) {
  BuildChainModel();
  Show();
  const std::string db = EmptySqliteFile("other.sqlite");
  // The target and the database disagree on purpose: a PostgreSQL script against an SQLite file.
  // The script is still written, named after the database, and the file stays without tables.
  BuildInto(db, "PostgreSQL");
  EXPECT_TRUE(std::filesystem::exists(folder / "other.sql"));
  EXPECT_NE(Progress().find("The script was not run: database \"" + db + "\" is not a PostgreSQL database."),
            std::string::npos)
      << Progress();
  EXPECT_TRUE(session.ListTableNames(db, "*.*", true, false).empty());
  ExpectOutcomeShownUntilClose("Build complete: the script was written but not run.");
  EXPECT_EQ(WhyNotRun(TBuildTarget::Oracle7, db, session),
            "Tavix reaches no Oracle7 server; run the script with its own tools.");
  EXPECT_EQ(WhyNotRun(TBuildTarget::SQLite, "", session), "no database was chosen.");
}

TEST_F(BuildDlgTest, ParadoxTablesReadBackWithTheFileDriver) {
  BuildChainModel();
  Show();
  // No database is named, since for this target the build writes table files straight into the
  // destination folder, which the session then opens as a database.
  BuildInto("", "Paradox");
  EXPECT_TRUE(messages.shown.empty()) << Progress();
  const auto tables = session.ListTableNames(folder.Path(), "*.*", true, false);
  EXPECT_EQ(tables, (std::vector<std::string>{"Order.DB", "Region.DB", "Store.DB"}));
  const auto fields = session.Database(folder.Path()).Fields("Order.DB");
  // Seven fields: three in the key, the price, and three copies from the self-relation. Only the
  // first three may be marked as key.
  ASSERT_EQ(fields.size(), 7u);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Order_No", true},    {"Store_No", true},    {"Id", true},   {"Unit Price ($)", false},
      {"Order_No_2", false}, {"Store_No_2", false}, {"Id_2", false}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name, expected[i].first);
    EXPECT_EQ(fields[i].InKey, expected[i].second) << fields[i].Name;
  }
  EXPECT_EQ(fields[0].Kind, ftInteger);
  EXPECT_EQ(fields[3].Kind, ftBCD);
  ExpectOutcomeShownUntilClose("Build complete: 3 table files written in " +
                               std::filesystem::canonical(folder.Path()).string() + ".");
}

// A name of a file that does not exist yet, in a folder that does, becomes a new SQLite
// database the build fills; in a folder that does not exist it is an error in view.
TEST_F(BuildDlgTest, ANewSqliteFileIsCreatedAndAMissingFolderIsAnError) {
  BuildChainModel();
  Show();
  // Only the name is made up here. EmptySqliteFile is not called, so the build itself has to
  // create the file.
  const std::string db = folder / "new.sqlite";
  BuildInto(db, "SQLite");
  EXPECT_TRUE(messages.shown.empty()) << Progress();
  EXPECT_NE(Progress().find("New SQLite database created: " + db + "\n"), std::string::npos) << Progress();
  EXPECT_EQ(session.ListTableNames(db, "*.*", true, false),
            (std::vector<std::string>{"Order", "Region", "Store"}));
  ExpectOutcomeShownUntilClose("Build complete: the script was applied to " + db + ".");

  Show();
  const std::string missing = folder / "none/new.sqlite";
  BuildInto(missing, "SQLite");
  const std::string why = "Cannot create SQLite database \"" + missing + "\": the folder \"" +
                          (folder / "none") + "\" does not exist.";
  // The first build left no message, so the whole list must be this one error.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{why});
  EXPECT_NE(Progress().find(why), std::string::npos) << Progress();
  EXPECT_FALSE(std::filesystem::exists(folder / "none"));
  ExpectOutcomeShownUntilClose("Build failed: see the lines above.");
}

TEST_F(BuildDlgTest, DbaseTablesReadBackWithTheFileDriver) {
  BuildChainModel();
  Show();
  BuildInto("", "Dbase");
  EXPECT_TRUE(messages.shown.empty()) << Progress();
  EXPECT_EQ(session.ListTableNames(folder.Path(), "*.*", true, false),
            (std::vector<std::string>{"Order.dbf", "Region.dbf", "Store.dbf"}));
  const auto fields = session.Database(folder.Path()).Fields("Region.dbf");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].Name, "Id");
  EXPECT_EQ(fields[1].Name, "Name");
  EXPECT_EQ(fields[1].Kind, ftString);
  // The length comes from VarChar(40) in the model.
  EXPECT_EQ(fields[1].Size, 40);
}

// The last part of a path or address gives the name, without its extension. With no database the
// diagram's name is used, and "schema" when that is empty too. Spaces become underscores, and
// "../../x y" gives "x_y", so leading folders do not carry the script out of its destination.
TEST(ScriptFileNameTest, NamedAfterTheDatabase) {
  EXPECT_EQ(ScriptFileName("/data/shop.sqlite", "Diagram"), "shop");
  EXPECT_EQ(ScriptFileName("postgresql://ann@db.example.org:5432/sales", ""), "sales");
  EXPECT_EQ(ScriptFileName("", "My Diagram"), "My_Diagram");
  EXPECT_EQ(ScriptFileName("", ""), "schema");
  EXPECT_EQ(ScriptFileName("../../x y", ""), "x_y");
}

}  // namespace
}  // namespace tavix::test
