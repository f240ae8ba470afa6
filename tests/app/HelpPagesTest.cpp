// Where the help window reads its pages, and what the pages say.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "AppFixture.h"
#include "app/HelpWindow.h"

namespace tavix {
namespace {

TEST(HelpPages, InstalledPagesBesideTheProgramComeFirst) {
  QTemporaryDir prefix;
  ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
  const QString bin = prefix.filePath("bin");
  EXPECT_EQ(THelpWindow::PagesFolder(bin).toStdString(), ":/help/") << "nothing installed";
  // A folder without the contents page is not the help.
  ASSERT_TRUE(QDir(prefix.path()).mkpath("share/tavix/help"));
  EXPECT_EQ(THelpWindow::PagesFolder(bin).toStdString(), ":/help/");
  QFile contents(prefix.filePath("share/tavix/help/contents.html"));
  ASSERT_TRUE(contents.open(QIODevice::WriteOnly));
  contents.close();
  EXPECT_EQ(THelpWindow::PagesFolder(bin).toStdString(), prefix.filePath("share/tavix/help/").toStdString());
  // The built-in copy holds every page the index names.
  EXPECT_TRUE(QFile::exists(":/help/contents.html"));
  EXPECT_TRUE(QFile::exists(":/help/keywords.txt"));
}

QString Read(const QString& name) {
  QFile file(":/help/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll());
}

QStringList Pages() { return QDir(":/help").entryList({"*.html"}, QDir::Files); }

// Whether page#anchor names a built-in page and, when given, an anchor on it.
bool Leads(const QString& target) {
  const QString page = target.section('#', 0, 0);
  const QString anchor = target.section('#', 1);
  if (!QFile::exists(":/help/" + page)) return false;
  return anchor.isEmpty() || Read(page).contains("name=\"" + anchor + "\"");
}

// The keyword index: keyword and target of every line.
std::vector<std::pair<QString, QString>> Keywords() {
  std::vector<std::pair<QString, QString>> out;
  for (const QString& line : Read("keywords.txt").split('\n', Qt::SkipEmptyParts))
    out.emplace_back(line.section('|', 0, 0), line.section('|', 1));
  return out;
}

TEST(HelpPages, EveryKeywordAndEveryLinkLeadsToAPlaceThatExists) {
  ASSERT_GE(Pages().size(), 7);
  for (const auto& [keyword, target] : Keywords()) EXPECT_TRUE(Leads(target)) << keyword.toStdString();
  const QRegularExpression link("href=\"([^\"]+)\"");
  for (const QString& page : Pages())
    for (const auto& m : link.globalMatch(Read(page)))
      EXPECT_TRUE(Leads(m.captured(1))) << page.toStdString() << ": " << m.captured(1).toStdString();
}

// Text for comparing captions with prose: letters and digits only, lower case.
QString Squeezed(QString text) {
  text.remove('&');
  return text.toLower().remove(QRegularExpression("[^a-z0-9]"));
}

QString AllPagesText() {
  QString text;
  for (const QString& page : Pages()) {
    QTextDocument doc;
    doc.setHtml(Read(page));
    text += doc.toPlainText() + "\n";
  }
  return text;
}

TEST(HelpPages, TheKeywordIndexCoversReverseEngineeringTheBuildReportsAndDomains) {
  // Each topic: a keyword the index must hold, and words its page must say.
  const std::vector<std::pair<QString, QString>> topics = {
      {"reverse engineering", "Build | ReEngineer"},
      {"ReEngineer", "Build | ReEngineer"},
      {"build database", "Build | Database"},
      {"build application", "Build | Forms"},
      {"target", "PostgreSQL"},
      {"databases.ini", "databases.ini"},
      {"login", "Tavix - Database Login"},
      {"report", "Report | Entity List"},
      {"entity report", "Report | Entity List"},
      {"consistency check", "Report | Consistency Check"},
      {"domain", "Edit | Add Domain"},
      {"validation rule", "Validation Rule"},
      {"export", "File | Export"},
      {"PNG", "--scale 2 --crop"},
  };
  const auto keywords = Keywords();
  for (const auto& [keyword, says] : topics) {
    SCOPED_TRACE(keyword.toStdString());
    const auto entry = std::find_if(keywords.begin(), keywords.end(), [&](const auto& k) {
      return k.first.compare(keyword, Qt::CaseInsensitive) == 0;
    });
    ASSERT_NE(entry, keywords.end());
    QTextDocument doc;
    doc.setHtml(Read(entry->second.section('#', 0, 0)));
    EXPECT_TRUE(doc.toPlainText().contains(says)) << entry->second.toStdString();
  }
}

class HelpCommandsTest : public test::AppFixture {};

// Every command of the main window's menus and pop-up menus is described, and no page says
// a command is missing.
TEST_F(HelpCommandsTest, EveryMenuCommandIsDescribedAsItIsNow) {
  const QString text = AllPagesText();
  EXPECT_FALSE(text.contains("not available", Qt::CaseInsensitive));
  const QString squeezed = Squeezed(text);
  int commands = 0;
  for (const QMenu* menu : form->findChildren<QMenu*>()) {
    // Its entries are the names of files, not commands.
    if (menu == form->RecentFilesMenu) continue;
    for (const QAction* action : menu->actions()) {
      if (action->isSeparator() || action->text().isEmpty()) continue;
      ++commands;
      const QString caption = Squeezed(action->text().remove("..."));
      EXPECT_TRUE(squeezed.contains(caption))
          << action->text().toStdString() << " of " << menu->title().toStdString()
          << menu->objectName().toStdString();
    }
  }
  EXPECT_GT(commands, 40);
}

}  // namespace
}  // namespace tavix
