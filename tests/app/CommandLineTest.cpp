// `tavix [FILE.ERD]`, --help and --version: read in process, and answered by the program
// itself without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>

#include "app/AppForms.h"
#include "app/Sdimain.h"
#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

// Follows a command line from its arguments to its effect. ReadCommandLine is checked first on
// plain argument lists, where an unset exitCode means the program goes on to its window and a set
// one comes with the text to answer. The CommandLineOpen tests then pass its result to TAppForms,
// calling Create before Open, with message boxes recorded. Last, the built program is run through
// the shell and its status and output streams are compared.
TEST(CommandLine, ReadsOneDiagramOrAnswersHelpAndVersion) {
  const TCommandLine none = ReadCommandLine({"tavix"});
  EXPECT_FALSE(none.exitCode);
  EXPECT_TRUE(none.file.isEmpty());

  const TCommandLine one = ReadCommandLine({"tavix", "/data/shop.ERD"});
  EXPECT_FALSE(one.exitCode);
  EXPECT_EQ(one.file.toStdString(), "/data/shop.ERD");

  // A relative name is taken from the folder the program started in.
  const TCommandLine relative = ReadCommandLine({"tavix", "models/shop.erd"});
  EXPECT_EQ(relative.file.toStdString(), QDir::current().absoluteFilePath("models/shop.erd").toStdString());

  for (const char* asked : {"--help", "-h"}) {
    const TCommandLine help = ReadCommandLine({"/usr/bin/tavix", asked});
    // exitCode is an optional, and an unset optional never equals 0, so this also proves that a
    // code was set.
    ASSERT_EQ(help.exitCode, 0) << asked;
    EXPECT_TRUE(help.text.startsWith("Usage: tavix [options] [FILE.ERD]")) << help.text.toStdString();
    EXPECT_TRUE(help.text.contains("--version")) << asked;
  }
  // The version is shared by the whole process, so it is kept here and put back at the end; the
  // made-up number shows that the text is built from it.
  const QString before = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion("9.8.7");
  for (const char* asked : {"--version", "-v"}) {
    const TCommandLine version = ReadCommandLine({"tavix", asked});
    EXPECT_EQ(version.exitCode, 0) << asked;
    EXPECT_EQ(version.text.toStdString(), "Tavix 9.8.7\n") << asked;
  }
  QCoreApplication::setApplicationVersion(before);
}

TEST(CommandLine, AFaultIsOneLineAndAPointerToHelp) {
  // In the third case "offscreen" and "a.ERD" would count as two diagrams, yet the fault expected
  // is the unknown option, so options are judged before files are counted. The single dash is also
  // read as one long name, not as separate letters.
  const struct {
    QStringList arguments;
    QString fault;
    bool unknownOption;
  } cases[] = {
      {{"tavix", "a.ERD", "b.ERD"}, "tavix: one diagram at a time, not 2", false},
      {{"tavix", "--frobnicate"}, "tavix: Unknown option 'frobnicate'.", true},
      {{"tavix", "-platform", "offscreen", "a.ERD"}, "tavix: Unknown option 'platform'.", true},
  };
  for (const auto& c : cases) {
    const TCommandLine line = ReadCommandLine(c.arguments);
    ASSERT_EQ(line.exitCode, 2) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(line.text.toStdString(), (c.fault + "\nTry \"tavix --help\".\n").toStdString());
    EXPECT_EQ(line.unknownOption, c.unknownOption) << c.arguments.join(' ').toStdString();
  }
}

class CommandLineOpen : public ::testing::Test {
 protected:
  CommandLineOpen() : scope_(messages) {}

  // A saved diagram of two entities.
  QString Saved(const char* name) {
    // Declared before the surface, so it is destroyed after it and the surface's pointer to it
    // stays valid throughout.
    TRecordingCanvas canvas;
    TDrawingSurface s;
    s.SetMeasureCanvas(&canvas);
    s.SetSize(400, 300);
    for (const char* entity : {"Customer", "Order"}) {
      auto e = std::make_unique<TEntity>(&s);
      e->SetEntityName(entity);
      // The count is read before this entity is added, giving x = 20 for the first box and 220 for
      // the second.
      e->SetBounds(20 + 200 * static_cast<int>(s.Entities.Count()), 40, 0, 0);
      s.AddEntity(std::move(e));
    }
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(SaveDiagramFile(s, QFile::encodeName(path).toStdString(), false).Ok());
    return path;
  }

  TRecordingMessageService messages;
  QTemporaryDir dir_;

 private:
  // Declared after messages, so it is built once messages exists and is destroyed before it.
  TScopedMessageService scope_;
};

TEST_F(CommandLineOpen, TheNamedDiagramIsInTheWindowAtStart) {
  // Lower case extensions are diagrams too.
  for (const char* name : {"shop.ERD", "shop.erd"}) {
    const QString path = Saved(name);
    TAppForms forms;
    forms.Create();
    forms.Open(ReadCommandLine({"tavix", path}));
    TSDIAppForm& form = *forms.SDIAppForm;
    EXPECT_EQ(form.FileName(), QFile::encodeName(path).toStdString());
    ASSERT_EQ(form.Surface().Entities.Count(), 2u) << name;
    EXPECT_EQ(form.Surface().Entities.Text(1), "Order");
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as written whether
    // or not the window is modified, so the state itself is checked separately on the next line.
    EXPECT_EQ(form.windowTitle().toStdString(), std::string("Tavix - ") + name + "[*]");
    EXPECT_FALSE(form.isWindowModified()) << name;
    EXPECT_TRUE(messages.shown.empty()) << name;
  }
}

TEST_F(CommandLineOpen, AMissingFileIsSaidAndTheDiagramIsNew) {
  TAppForms forms;
  forms.Create();
  forms.Open(ReadCommandLine({"tavix", dir_.filePath("gone.ERD")}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("gone.ERD"), std::string::npos);
  EXPECT_EQ(forms.SDIAppForm->FileName(), "new.ERD");
  EXPECT_EQ(forms.SDIAppForm->windowTitle().toStdString(), "Tavix - new.ERD[*]");
  // A second Open on the same forms, now without a file, must leave the count at the one message
  // already recorded.
  forms.Open(ReadCommandLine({"tavix"}));
  EXPECT_EQ(messages.shown.size(), 1u) << "no file named: nothing to open";
}

struct ProgramRun {
  // Stays -1 unless a run ends with a normal exit, so it cannot be mistaken for a real exit code.
  int status = -1;
  std::string out;
  std::string err;
};

// The program itself, with no display and no platform chosen.
ProgramRun Tavix(const std::string& args) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("out").toStdString();
  const std::string err = dir.filePath("err").toStdString();
  // The program and the output paths are quoted, but args is not, so the shell splits "a.ERD
  // b.ERD" into two arguments. env removes the variables for the child only, leaving the test
  // process as it was.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" TAVIX_APP "' " + args +
                              " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  const auto slurp = [](const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  };
  // std::system returns a wait status, not the exit code, so it has to be unpacked: an exit with 2
  // yields 2. Both files are read here, before dir goes out of scope and removes them.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

TEST(CommandLineProgram, AnswersWithoutADisplay) {
  const ProgramRun version = Tavix("--version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "Tavix " TAVIX_VERSION "\n");
  const ProgramRun help = Tavix("--help");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("Usage: tavix [options] [FILE.ERD]")) << help.out;
  const ProgramRun two = Tavix("a.ERD b.ERD");
  EXPECT_EQ(two.status, 2);
  // A fault goes to the error stream alone, while the answers to --version and --help are expected
  // on standard output.
  EXPECT_TRUE(two.out.empty());
  EXPECT_EQ(two.err, "tavix: one diagram at a time, not 2\nTry \"tavix --help\".\n");
}

}  // namespace
}  // namespace tavix
