// Where the help window reads its pages: installed beside the program, or built in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace tavix
