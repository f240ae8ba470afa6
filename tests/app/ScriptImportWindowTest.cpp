// File menu "Import SQL Script…" in the shown main window, with scripted file and choice
// dialogs, recorded message boxes and real script files.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "ProgressCanceller.h"

namespace tavix::test {
namespace {

class ScriptImportWindow : public AppFixture {
 protected:
  std::string Script(const char* name, const std::string& text) {
    const std::string path = QDir(dir.path()).filePath(name).toStdString();
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
  // Chooses the command from the File menu as a user does.
  void Import(const std::string& path, std::optional<std::size_t> dialect) {
    dialogs.opens.push_back(path);
    dialogs.choices.push_back(dialect);
    QMenu* file = form->menuBar()->findChild<QMenu*>("FileMenu");
    ASSERT_NE(file, nullptr);
    QAction* item = form->Item("ImportSqlItem");
    ASSERT_TRUE(file->actions().contains(item));
    item->trigger();
  }
  // The title as shown, without the place of the modified mark.
  std::string Caption() const { return form->windowTitle().remove("[*]").toStdString(); }

  QTemporaryDir dir;
};

const char* const kShop =
    "-- shop\n"
    "CREATE TABLE customer (id serial PRIMARY KEY, name varchar(40) NOT NULL);\n"
    "CREATE TABLE orders (no int PRIMARY KEY, customer_id int NOT NULL REFERENCES customer);\n"
    "GRANT SELECT ON customer TO PUBLIC;\n"
    "CREATE TABLE line (no int REFERENCES orders, pos int, PRIMARY KEY (no, pos));\n";

TEST_F(ScriptImportWindow, TheMenuCommandOpensTheScriptsModelUntitledAndArranged) {
  const QAction* item = form->Item("ImportSqlItem");
  EXPECT_EQ(item->text().toStdString(), "&Import SQL Script\u2026");
  // A saved diagram was open: the model comes in as a new one.
  PlaceEntity({100, 100});
  dialogs.saves.push_back(QDir(dir.path()).filePath("old.ERD").toStdString());
  form->Item("SaveAsItem")->trigger();
  ASSERT_EQ(Caption(), "Tavix - old.ERD");
  // Changed since the save, so the import asks about it.
  PlaceEntity({300, 100});
  dialogs.calls.clear();
  messages.shown.clear();

  messages.answers = {TMessageAnswer::No};
  Import(Script("shop.sql", kShop), 1);
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[0].kind, "open");
  EXPECT_EQ(dialogs.calls[0].title, "Tavix - Import SQL Script");
  EXPECT_EQ(dialogs.calls[0].filter, "SQL Scripts (*.SQL)|*.SQL|All Files (*.*)|*.*");
  EXPECT_EQ(dialogs.calls[1].kind, "choose");
  EXPECT_EQ(dialogs.calls[1].filter, "SQLite|PostgreSQL");
  EXPECT_EQ(dialogs.calls[1].preset, "The script is written for:|PostgreSQL") << "serial is PostgreSQL's";

  ASSERT_EQ(Surface().Entities.Count(), 3u);
  EXPECT_EQ(Surface().Entities.Text(0), "customer");
  EXPECT_EQ(Surface().Relations.Count(), 2u);
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = a + 1; b < 3; ++b)
      EXPECT_FALSE(Surface()
                       .Entities.Object(static_cast<std::ptrdiff_t>(a))
                       ->BoundsRect()
                       .Intersects(Surface().Entities.Object(static_cast<std::ptrdiff_t>(b))->BoundsRect()))
          << a << " and " << b << " overlap";
  EXPECT_EQ(form->FileName(), "new.ERD");
  EXPECT_EQ(Caption(), "Tavix - new.ERD");
  // The open diagram's question, once the script is read; then the summary.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
  EXPECT_EQ(messages.shown[1].kind, TRecordingMessageService::Kind::Information);
  EXPECT_EQ(messages.shown[1].text,
            "Imported \"shop.sql\".\nTables read: 3.\nRelations made: 2.\n"
            "Not used: 1 GRANT statement (line 4).");
  // The next Save asks for a name instead of writing over old.ERD.
  dialogs.calls.clear();
  form->Item("SaveItem")->trigger();
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "save");
}

TEST_F(ScriptImportWindow, AScriptThatCannotBeReadLeavesTheDiagramAsItWas) {
  PlaceEntity({100, 100});
  Import(Script("bad.sql", "CREATE TABLE a (id INTEGER);\nCREAT TABLE b (id INTEGER);\n"), 0);
  ASSERT_EQ(messages.shown.size(), 1u) << "no question: the diagram is not closed";
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_EQ(messages.shown[0].text, "Cannot import \"bad.sql\": line 2: near \"CREAT\": syntax error");
  EXPECT_EQ(Surface().Entities.Count(), 1u);

  messages.shown.clear();
  Import(Script("shop.sql", kShop), std::nullopt);  // the dialect asked for is cancelled
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Surface().Entities.Count(), 1u);

  Import(QDir(dir.path()).filePath("missing.sql").toStdString(), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot read \"missing.sql\".");
  EXPECT_EQ(Surface().Entities.Count(), 1u);
}

// A script that runs for ever is run on a worker thread: the window keeps answering (the
// timer below fires), the progress offers Cancel, and Cancel gives control back at once
// with the diagram as it was and nothing said.
TEST_F(ScriptImportWindow, CancelStopsAScriptThatRunsForEverAndKeepsTheDiagram) {
  PlaceEntity({100, 100});
  const std::string caption = Caption();
  const bool modified = form->isWindowModified();
  TProgressCanceller canceller;
  canceller.Start();
  Import(Script("forever.sql",
                "CREATE TABLE kept (id INTEGER PRIMARY KEY);\n"
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n;\n"),
         0);
  EXPECT_TRUE(canceller.Cancelled()) << "the progress with its Cancel never showed";
  EXPECT_EQ(canceller.Title(), "Tavix - Import SQL Script");
  EXPECT_TRUE(messages.shown.empty()) << "a cancel says nothing and asks nothing";
  ASSERT_EQ(Surface().Entities.Count(), 1u);
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(form->isWindowModified(), modified);
}

}  // namespace
}  // namespace tavix::test
