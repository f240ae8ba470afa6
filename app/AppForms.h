#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavix {

class TAboutBox;
class TSDIAppForm;

// What the command line asks of a run: `tavix [FILE.ERD]`, --help or --version.
struct TCommandLine {
  // The diagram to open, as an absolute path; empty for a new diagram.
  QString file;
  // Set: print `text` (on standard output for 0, on standard error otherwise) and end the
  // run with this status before any window is made.
  std::optional<int> exitCode;
  QString text;
  // With a usage error: the fault is an option Tavix does not know, which may be one of the
  // window system's own (-platform, -style, ...); those are known once QApplication is made.
  bool unknownOption = false;
};
// `arguments` begins with the program's name, as QCoreApplication::arguments() does.
TCommandLine ReadCommandLine(const QStringList& arguments);

// The forms of the run, each made once at start-up in this order and kept until exit.
// The main window owns the others (they are its child windows); the pointers here only
// name them.
struct TAppForms {
  std::unique_ptr<TSDIAppForm> SDIAppForm;
  QWidget* ObjectEditor = nullptr;
  std::unique_ptr<TAboutBox> AboutBox;
  QDialog* SetupDlg = nullptr;
  QDialog* PrintDlg = nullptr;
  QDialog* ReportDlg = nullptr;
  QDialog* FilterDlg = nullptr;
  QDialog* FindDlg = nullptr;
  QDialog* ValidateDlg = nullptr;
  QDialog* BuildDlg = nullptr;
  QDialog* GenDlg = nullptr;

  TAppForms();
  ~TAppForms();
  TAppForms(const TAppForms&) = delete;
  TAppForms& operator=(const TAppForms&) = delete;

  // Makes the main window (shown at once, maximized) and then the other forms, hidden.
  void Create();
  // Opens the diagram the command line names, if it names one.
  void Open(const TCommandLine& line);
};

// Start-up: the command line, the application's title, the forms, the diagram named on
// the command line, the message loop. Returns the exit code.
int RunTavix(int argc, char* argv[]);

}  // namespace tavix
