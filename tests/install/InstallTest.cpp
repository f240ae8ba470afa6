// What `cmake --install` put into the scratch prefix (installed by the install_into_prefix
// fixture): every file in its standard place and nothing more, a desktop entry and a file
// type that their validators accept, an icon that draws, man pages for every command, and
// programs that run from there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/HelpWindow.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPrefix = TAVIX_PREFIX;
const fs::path kSource = TAVIX_SOURCE;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ShellRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line; its output is kept apart from the test's own.
ShellRun Shell(const std::string& command) {
  const fs::path dir = fs::temp_directory_path() / ("tavix-install-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string line = command + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int raw = std::system(line.c_str());
  ShellRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
  fs::remove_all(dir);
  return run;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Install, EveryFileIsInItsStandardPlaceAndNothingElse) {
  std::set<std::string> expected = {
      "bin/tavix",
      "bin/tavix-cli",
      "share/applications/tavix.desktop",
      "share/mime/packages/tavix.xml",
      "share/icons/hicolor/scalable/apps/tavix.svg",
      "share/icons/hicolor/scalable/mimetypes/application-x-tavix-diagram.svg",
      "share/man/man1/tavix.1.gz",
      "share/man/man1/tavix-cli.1.gz",
  };
  // Every help page, as it is in the source.
  for (const auto& page : fs::directory_iterator(kSource / "help")) {
    const std::string installed = "share/tavix/help/" + page.path().filename().string();
    expected.insert(installed);
    EXPECT_EQ(Slurp(kPrefix / installed), Slurp(page.path())) << installed;
  }
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(kPrefix)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), kPrefix).string();
    // The file-type database the fixture built, as the system's trigger does.
    if (path.starts_with("share/mime/") && !path.starts_with("share/mime/packages/")) continue;
    found.insert(path);
  }
  EXPECT_EQ(found, expected);
  for (const char* program : {"bin/tavix", "bin/tavix-cli"}) {
    const auto perms = fs::status(kPrefix / program).permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
  }
}

// The window reads the installed pages: its lookup beside the program meets the layout.
TEST(Install, TheWindowFindsTheInstalledHelpPages) {
  const QString folder = THelpWindow::PagesFolder(QString::fromStdString((kPrefix / "bin").string()));
  EXPECT_EQ(folder.toStdString(), (kPrefix / "share/tavix/help/").string());
}

TEST(Install, TheDesktopEntryIsValidAndStartsTavixWithTheFile) {
  const fs::path entry = kPrefix / "share/applications/tavix.desktop";
  const ShellRun check = Shell("desktop-file-validate " + Quoted(entry));
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out + check.err, "") << "desktop-file-validate warns";
  const std::string text = Slurp(entry);
  for (const char* line : {"\nType=Application\n", "\nName=Tavix\n", "\nExec=tavix %f\n", "\nIcon=tavix\n",
                           "\nMimeType=application/x-tavix-diagram;\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(Install, TheFileTypeIsValidAndKnowsDiagramsByNameAndByTheirFirstLine) {
  const ShellRun check = Shell("xmllint --noout " + Quoted(kPrefix / "share/mime/packages/tavix.xml"));
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out + check.err, "");
  // The database built from it, read as the desktop reads it.
  EXPECT_TRUE(fs::exists(kPrefix / "share/mime/application/x-tavix-diagram.xml"));
  QMimeDatabase db;
  const QMimeType type = db.mimeTypeForName("application/x-tavix-diagram");
  ASSERT_TRUE(type.isValid());
  EXPECT_EQ(type.comment().toStdString(), "Tavix diagram");
  EXPECT_TRUE(type.inherits("text/plain"));
  for (const char* name : {"shop.ERD", "shop.erd", "Shop.Erd"})
    EXPECT_EQ(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toStdString(),
              "application/x-tavix-diagram")
        << name;
  // Without an extension the first line tells.
  const struct {
    const char* text;
    bool diagram;
  } contents[] = {
      {"V1.01-KT\r\nInformation Model V1.0\r\n\r\n", true},
      {"V1.00-KT\r\nInformation Model V1.0\r\n\r\n", true},
      {"Shopping list\r\nV1.01-KT\r\n", false},
  };
  for (const auto& c : contents) {
    const QMimeType found = db.mimeTypeForData(QByteArray(c.text));
    EXPECT_EQ(found.name() == "application/x-tavix-diagram", c.diagram)
        << c.text << ": " << found.name().toStdString();
  }
  EXPECT_NE(db.mimeTypeForFile("notes.txt", QMimeDatabase::MatchExtension).name(),
            "application/x-tavix-diagram");
}

// Share of pixels that are not transparent, and the number of distinct opaque colours.
std::pair<double, int> Coverage(const QImage& image) {
  int opaque = 0;
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qAlpha(pixel) >= 128) {
        ++opaque;
        colours.insert(pixel);
      }
    }
  return {static_cast<double>(opaque) / (image.width() * image.height()), static_cast<int>(colours.size())};
}

TEST(Install, TheIconIsASquareScalablePicture) {
  const fs::path icon = kPrefix / "share/icons/hicolor/scalable/apps/tavix.svg";
  QSvgRenderer renderer(QString::fromStdString(icon.string()));
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBoxF().width(), renderer.viewBoxF().height());
  for (int size : {16, 48, 256}) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const auto [share, colours] = Coverage(image);
    // Two boxes and a line on a clear ground: neither empty nor a filled square.
    EXPECT_GT(share, 0.2) << size;
    EXPECT_LT(share, 0.8) << size;
    EXPECT_GE(colours, 3) << size;
  }
  EXPECT_EQ(Slurp(kPrefix / "share/icons/hicolor/scalable/mimetypes/application-x-tavix-diagram.svg"),
            Slurp(icon));
  // Found by its name in the icon theme, as the desktop entry and the window ask for it.
  // The offscreen platform has no theme of its own: the desktop's search paths stand in.
  QIcon::setThemeSearchPaths(QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons",
                                                       QStandardPaths::LocateDirectory));
  QIcon::setThemeName("hicolor");
  const QIcon themed = QIcon::fromTheme("tavix");
  ASSERT_FALSE(themed.isNull());
  EXPECT_FALSE(themed.pixmap(48, 48).isNull());
  EXPECT_TRUE(QIcon::hasThemeIcon("application-x-tavix-diagram"));
}

TEST(Install, TheManPagesFormatCleanlyAndNameEveryCommand) {
  for (const char* page : {"tavix.1.gz", "tavix-cli.1.gz"}) {
    const fs::path path = kPrefix / "share/man/man1" / page;
    const ShellRun format = Shell("gzip -dc " + Quoted(path) + " | groff -man -Tutf8 -ww -z");
    EXPECT_EQ(format.status, 0) << page;
    EXPECT_EQ(format.err, "") << page;
    EXPECT_NE(Shell("gzip -dc " + Quoted(path)).out.find("\"Tavix " TAVIX_VERSION "\""), std::string::npos)
        << page;
  }
  const std::string manual = Shell("gzip -dc " + Quoted(kPrefix / "share/man/man1/tavix-cli.1.gz")).out;
  const ShellRun help = Shell(Quoted(kPrefix / "bin/tavix-cli") + " --help");
  ASSERT_EQ(help.status, 0);
  std::stringstream lines(help.out);
  int commands = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  tavix-cli ")) continue;
    const std::string command = line.substr(12, line.find(' ', 12) - 12);
    ++commands;
    EXPECT_NE(manual.find("\n.BI \"" + command + " "), std::string::npos)
        << "packaging/tavix-cli.1 has no entry for the command " << command;
  }
  EXPECT_GE(commands, 9);
}

TEST(Install, TheInstalledProgramsRunFromThePrefix) {
  const ShellRun cli = Shell(Quoted(kPrefix / "bin/tavix-cli") + " --version");
  EXPECT_EQ(cli.status, 0);
  EXPECT_EQ(cli.out, "tavix-cli " TAVIX_VERSION "\n");
  const ShellRun app = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                             Quoted(kPrefix / "bin/tavix") + " --version");
  EXPECT_EQ(app.status, 0) << app.err;
  EXPECT_EQ(app.out, "Tavix " TAVIX_VERSION "\n");
  const fs::path png = fs::temp_directory_path() / ("tavix-install-" + std::to_string(getpid()) + ".png");
  const ShellRun render = Shell(Quoted(kPrefix / "bin/tavix-cli") + " render " +
                                Quoted(kSource / "fuzz/corpus/sales.ERD") + " " + Quoted(png));
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_TRUE(Slurp(png).starts_with("\x89PNG"));
  fs::remove(png);
}

}  // namespace
}  // namespace tavix::test

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The file-type database sees the installed prefix and the system's, nothing of the user's.
  qputenv("XDG_DATA_DIRS", TAVIX_PREFIX "/share:/usr/share");
  qputenv("XDG_DATA_HOME", TAVIX_PREFIX "/no-user-data");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
