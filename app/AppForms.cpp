#include "app/AppForms.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>

#include "app/AboutBox.h"
#include "app/DiagramDocument.h"
#include "app/Glyphs.h"
#include "app/HelpWindow.h"
#include "app/Recovery.h"
#include "app/Sdimain.h"
#include "app/TavixApplication.h"
#include "dbtools/DbWindowCommands.h"
#include "dbtools/DdlWindowCommands.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Erbuild.h"
#include "dbtools/Ergen.h"
#include "editor/ObjEdit.h"
#include "platform/qt/QtMessageService.h"
#include "reports/WindowCommands.h"

namespace tavix {

TAppForms::TAppForms() = default;

TAppForms::~TAppForms() {
  // The about box has the main window as parent; it goes before it, and the main window
  // takes its child dialogs with it.
  AboutBox.reset();
  SDIAppForm.reset();
}

void TAppForms::Create() {
  SDIAppForm = std::make_unique<TSDIAppForm>();
  // Where no window manager maximizes it, the window still covers the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    SDIAppForm->setGeometry(screen->availableGeometry());
  SDIAppForm->showMaximized();
  QWidget* main = SDIAppForm.get();
  // The commands find these same forms later, so each keeps the user's last choices.
  ObjectEditor = &ObjectEditorOf(*main);
  AboutBox = std::make_unique<TAboutBox>(main);
  SDIAppForm->SetAboutBox(AboutBox.get());
  SetupDlg = &ReportFormOf(*main, "SetupDlg");
  PrintDlg = &ReportFormOf(*main, "PrintDlg");
  ReportDlg = &ReportFormOf(*main, "ReportDlg");
  FilterDlg = &FilterDialogOf(*main);
  FindDlg = &ReportFormOf(*main, "FindDlg");
  ValidateDlg = &ReportFormOf(*main, "ValidateDlg");
  BuildDlg = &BuildDialogOf(*main);
  GenDlg = &GenDialogOf(*main);
}

void TAppForms::Open(const TCommandLine& line) {
  if (!line.file.isEmpty()) SDIAppForm->Document().OpenFile(QFile::encodeName(line.file).toStdString());
}

TCommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // "-platform" is one option (the window system's), not the letters p, l, a, ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription("Design relational databases as entity-relationship diagrams.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument("file", "The diagram to open (.ERD).", "[FILE.ERD]");
  const QString program = arguments.isEmpty() ? QString("tavix") : QFileInfo(arguments.first()).fileName();
  TCommandLine line;
  const auto usageError = [&](const QString& fault) {
    line.exitCode = 2;
    line.text = program + ": " + fault + "\nTry \"" + program + " --help\".\n";
    return line;
  };
  if (!parser.parse(arguments)) {
    line.unknownOption = !parser.unknownOptionNames().isEmpty();
    return usageError(parser.errorText());
  }
  if (parser.isSet(help)) {
    line.exitCode = 0;
    // The usage line names the program as it was called (the parser takes the name from
    // the application object, which --help does not wait for).
    line.text = parser.helpText();
    const qsizetype options = line.text.indexOf(" [options]");
    if (options >= 0) line.text = "Usage: " + program + line.text.mid(options);
    return line;
  }
  if (parser.isSet(version)) {
    line.exitCode = 0;
    line.text = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n";
    return line;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return usageError("one diagram at a time, not " + QString::number(files.size()));
  if (!files.isEmpty()) line.file = QFileInfo(files.first()).absoluteFilePath();
  return line;
}

namespace {

int Finish(const TCommandLine& line) {
  std::fputs(line.text.toLocal8Bit().constData(), *line.exitCode == 0 ? stdout : stderr);
  return *line.exitCode;
}

}  // namespace

int RunTavix(int argc, char* argv[]) {
  QApplication::setApplicationName("Tavix");
  QApplication::setApplicationVersion(TAVIX_VERSION);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // --help, --version and most faults are answered before the window system is reached:
  // they need no display.
  TCommandLine line = ReadCommandLine(arguments);
  if (line.exitCode && !line.unknownOption) return Finish(line);
  TTavixApplication app(argc, argv);
  // The window system has taken its own options (-platform, -style, ...) out by now; a
  // fault that remains is the user's.
  if (line.exitCode) line = ReadCommandLine(QCoreApplication::arguments());
  if (line.exitCode) return Finish(line);
  app.setProperty("helpFile", THelpWindow::kHelpFile);
  // Installed, the window wears the theme's icon of the desktop entry it belongs to.
  QApplication::setWindowIcon(QIcon::fromTheme("tavix", ProgramIcon()));
  QGuiApplication::setDesktopFileName("tavix");
  TQtMessageService messages;
  SetMessageService(&messages);
  int code = 0;
  {
    TAppForms forms;
    forms.Create();
    messages.SetParent(forms.SDIAppForm.get());
    // A copy left by a run that did not end is offered before the file named here opens
    // (which asks, as ever, before it replaces a recovered diagram).
    OfferRecovery(forms.SDIAppForm->Document(), forms.SDIAppForm->Recovery());
    forms.Open(line);
    code = QApplication::exec();
    messages.SetParent(nullptr);
  }
  SetMessageService(nullptr);
  return code;
}

}  // namespace tavix
