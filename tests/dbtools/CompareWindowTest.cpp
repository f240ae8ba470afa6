#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "app/AppFixture.h"
#include "app/ProgressCanceller.h"
#include "dbtools/CompareDialog.h"
#include "dbtools/DatabaseSchema.h"
#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/DbWindowCommands.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/Erbuild.h"
#include "dbtools/PgServer.h"
#include "dbtools/StallingProxy.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "platform/RecordingCanvas.h"

namespace tavix::test {
namespace {

QStringList Items(const QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
  return out;
}

// Build | Compare with Database on the real main window, against an SQLite database built
// from the model before it changed.
class CompareWindowTest : public AppFixture {
 protected:
  CompareWindowTest() {
    setenv("XDG_CONFIG_HOME", (dir / "conf").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    TEntity* customer = Add("Customer");
    Key(customer, "CustomerId", "Integer");
    Column(customer, "Name", "VarChar(40)");
    Column(customer, "Fax", "VarChar(20)");
    ExecuteSqlite(db, "PRAGMA user_version = 1");
    TStandardOpener opener;
    TDbSession session{TDatabaseConfig{}, opener};
    TDatabaseExecutor executor(session.Database(db));
    const TRunResult built =
        RunScript(executor, GenerateScript(Surface(), TBuildTarget::SQLite, {}, ListTexts(Surface().Entities)), {});
    EXPECT_TRUE(built.Ok()) << built.Message();
    executor.ExecuteSql("INSERT INTO Customer (CustomerId, Name, Fax) VALUES (1, 'Ann', '555')");
  }
  ~CompareWindowTest() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    messages.answers = {TMessageAnswer::No};
  }

  TEntity* Add(const std::string& name) {
    auto e = std::make_unique<TEntity>(&Surface());
    e->SetEntityName(name);
    e->SetBounds(40 + 200 * static_cast<int>(Surface().Entities.Count()), 40, 0, 0);
    return Surface().AddEntity(std::move(e));
  }
  static void Key(TEntity* e, const std::string& name, const std::string& type) {
    const auto at = static_cast<std::ptrdiff_t>(e->PrimaryKey().Count());
    e->InsertKeyAttribute(at, name)->AllowNulls = false;
    e->ChangeColumnType(true, at, type);
  }
  static void Column(TEntity* e, const std::string& name, const std::string& type) {
    const auto at = static_cast<std::ptrdiff_t>(e->Attributes().Count());
    e->InsertNonKeyAttribute(at, name);
    e->ChangeColumnType(false, at, type);
  }
  int Count(const std::string& query) const {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(handle, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return n;
  }

  // Opens the dialog from the Build menu and works it while it is up; then it is closed.
  void WhenTheDialogShows(std::function<void(TCompareDlg&)> work) {
    shown = false;
    QTimer::singleShot(0, [this, work] {
      auto* dlg = qobject_cast<TCompareDlg*>(QApplication::activeModalWidget());
      shown = dlg != nullptr;
      if (!dlg) return;
      work(*dlg);
      QTest::mouseClick(dlg->CloseBtn, Qt::LeftButton);
    });
    form->Item("CompareItem")->trigger();
    EXPECT_TRUE(shown);
  }

  static void CompareWith(TCompareDlg& dlg, const std::string& database) {
    dlg.DatabaseEdit->clear();
    QTest::keyClicks(dlg.DatabaseEdit, QString::fromStdString(database));
    QTest::mouseClick(dlg.CompareBtn, Qt::LeftButton);
  }

  TTempDir dir;
  const std::string db = dir / "shop.sqlite";
  bool shown = false;
};

TEST_F(CompareWindowTest, TheScriptIsShownCopiedSavedAndAppliedKeepingTheRows) {
  Column(Surface().Entities.Find("Customer"), "Email", "VarChar(80)");
  Key(Add("Invoice"), "InvoiceNo", "Integer");
  const std::string saved = dir / "migrate.sql";
  dialogs.saves = {saved};
  messages.answers = {TMessageAnswer::Yes};
  WhenTheDialogShows([&](TCompareDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Tavix - Compare with Database");
    EXPECT_FALSE(dlg.ApplyBtn->isEnabled());
    CompareWith(dlg, db);
    EXPECT_EQ(Items(*dlg.DifferencesList),
              QStringList({"Column added: Customer.Email VarChar(80) null", "Table added: Invoice"}));
    EXPECT_TRUE(dlg.ScriptText->isReadOnly());
    const QString script = dlg.ScriptText->toPlainText();
    EXPECT_TRUE(script.contains("; ALTER TABLE Customer ADD COLUMN Email VARCHAR(80)\n")) << script.toStdString();
    EXPECT_TRUE(script.contains("CREATE TABLE Invoice (")) << script.toStdString();

    QTest::mouseClick(dlg.CopyBtn, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), script);

    QTest::mouseClick(dlg.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "save");
    EXPECT_EQ(dialogs.calls[0].preset, "shop-migration.sql");
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              script.toStdString());

    ASSERT_TRUE(dlg.ApplyBtn->isEnabled());
    QTest::mouseClick(dlg.ApplyBtn, Qt::LeftButton);
    const QString progress = dlg.ProgressText->toPlainText();
    EXPECT_TRUE(progress.contains("ALTER TABLE Customer ADD COLUMN Email VARCHAR(80)")) << progress.toStdString();
    EXPECT_TRUE(progress.contains("Script applied: 3 statements.")) << progress.toStdString();
    EXPECT_TRUE(progress.endsWith("The database now matches the model.")) << progress.toStdString();
    EXPECT_EQ(Items(*dlg.DifferencesList), QStringList({"No differences."}));
    EXPECT_FALSE(dlg.ApplyBtn->isEnabled());
  });
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Apply the migration script to " + db + "?"});
  EXPECT_EQ(Count("SELECT count(*) FROM Customer WHERE CustomerId = 1 AND Name = 'Ann' AND Fax = '555' AND Email IS NULL"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE name = 'Invoice'"), 1);
}

// A destructive step is written only when the box is checked; answered No, Apply runs nothing.
TEST_F(CompareWindowTest, DestructiveStepsWaitForTheBoxAndApplyAsks) {
  TEntity* customer = Surface().Entities.Find("Customer");
  customer->DeleteNonKeyAttribute(customer->Attributes().IndexOf("Fax"));
  messages.answers = {TMessageAnswer::No, TMessageAnswer::Yes};
  WhenTheDialogShows([&](TCompareDlg& dlg) {
    CompareWith(dlg, db);
    EXPECT_EQ(Items(*dlg.DifferencesList), QStringList({"Column dropped: Customer.Fax"}));
    ASSERT_TRUE(dlg.Script().has_value());
    EXPECT_TRUE(dlg.Script()->Empty());
    EXPECT_FALSE(dlg.ApplyBtn->isEnabled());
    EXPECT_TRUE(dlg.ProgressText->toPlainText().contains("destructive statements are left out"));
    EXPECT_TRUE(dlg.ScriptText->toPlainText().contains("-- Left out: destructive steps"));

    QTest::mouseClick(dlg.AllowDropBox, Qt::LeftButton);
    ASSERT_TRUE(dlg.AllowDropBox->isChecked());
    EXPECT_TRUE(dlg.ScriptText->toPlainText().contains("-- Destructive: rebuilds table \"Customer\" (drops column \"Fax\")"))
        << dlg.ScriptText->toPlainText().toStdString();
    ASSERT_TRUE(dlg.ApplyBtn->isEnabled());
    QTest::mouseClick(dlg.ApplyBtn, Qt::LeftButton);  // answered No
    EXPECT_EQ(Count("SELECT count(*) FROM pragma_table_info('Customer') WHERE name = 'Fax'"), 1);
    QTest::mouseClick(dlg.ApplyBtn, Qt::LeftButton);  // answered Yes
    EXPECT_EQ(Items(*dlg.DifferencesList), QStringList({"No differences."}));
  });
  EXPECT_EQ(Count("SELECT count(*) FROM pragma_table_info('Customer') WHERE name = 'Fax'"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM Customer WHERE CustomerId = 1 AND Name = 'Ann'"), 1);
}

TEST_F(CompareWindowTest, ADatabaseThatCannotBeReadIsSaid) {
  WhenTheDialogShows([&](TCompareDlg& dlg) {
    CompareWith(dlg, dir / "missing.sqlite");
    EXPECT_EQ(dlg.DifferencesList->count(), 0);
    EXPECT_FALSE(dlg.Script().has_value());
    EXPECT_FALSE(dlg.SaveBtn->isEnabled());
    CompareWith(dlg, "");
  });
  const std::vector<std::string> texts = messages.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("missing.sqlite"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "No database was chosen.");
}

// An SQLite file by its header whose tables cannot be read: the layer's text goes to the
// progress and to a message, and there is no script.
TEST_F(CompareWindowTest, ADatabaseOfAKnownKindThatCannotBeReadIsSaid) {
  const std::string damaged = dir / "damaged.sqlite";
  std::ofstream(damaged, std::ios::binary)
      << std::string("SQLite format 3\0", 16) << std::string(4080, '\x7f');
  std::string why;
  try {
    TStandardOpener opener;
    TDbSession session{TDatabaseConfig{}, opener};
    TRecordingCanvas canvas;
    TDrawingSurface scratch;
    scratch.SetMeasureCanvas(&canvas);
    SchemaOfDatabase(damaged, session, scratch);
    ADD_FAILURE() << "read without an error";
  } catch (const EDatabaseError& e) {
    why = e.what();
  }
  ASSERT_FALSE(why.empty());
  WhenTheDialogShows([&](TCompareDlg& dlg) {
    CompareWith(dlg, damaged);
    EXPECT_EQ(dlg.DifferencesList->count(), 0);
    EXPECT_FALSE(dlg.Script().has_value());
    EXPECT_EQ(dlg.ProgressText->toPlainText().toStdString(), why);
  });
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{why});
}

// The database is read on a worker thread: with a server that stopped answering after the
// login, the window keeps answering and Cancel ends the reading at once, with no script and
// nothing said but a line of progress.
TEST_F(CompareWindowTest, CancelEndsTheReadingOfAServerThatStoppedAnswering) {
  TAVIX_REQUIRE_PG();
  TStallingProxy proxy(std::stoi(TPgServer::Port()));
  const std::string address = proxy.PostgresAddress();
  ASSERT_TRUE(BuildDialogOf(*form).Session().OpenDatabase(address).Ok());
  proxy.Stall();
  // Before the reading left the UI thread, it waited for the server for ever.
  const TDropAfter watchdog(proxy, 20);
  TProgressCanceller canceller;
  WhenTheDialogShows([&](TCompareDlg& dlg) {
    canceller.Start();
    CompareWith(dlg, address);
    EXPECT_TRUE(canceller.Cancelled()) << "the progress with its Cancel never showed";
    EXPECT_FALSE(dlg.Script().has_value());
    EXPECT_EQ(dlg.ProgressText->toPlainText().toStdString(), "The comparison was cancelled.");
  });
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace tavix::test
