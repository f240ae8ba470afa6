#pragma once

#include <QDialog>
#include <memory>

namespace tavix {

class TAboutBox;
class TSDIAppForm;

// A dialog whose window comes with a later part of the program: it exists from start-up
// under its form name, so the main window can be wired to it.
class TPlaceholderForm : public QDialog {
  Q_OBJECT

 public:
  TPlaceholderForm(const char* formName, const char* caption, QWidget* parent = nullptr);
};

// The forms of the run, each made once at start-up in this order and kept until exit.
struct TAppForms {
  std::unique_ptr<TSDIAppForm> SDIAppForm;
  std::unique_ptr<QDialog> ObjectEditor;
  std::unique_ptr<TAboutBox> AboutBox;
  std::unique_ptr<QDialog> SetupDlg;
  std::unique_ptr<QDialog> PrintDlg;
  std::unique_ptr<QDialog> ReportDlg;
  std::unique_ptr<QDialog> FilterDlg;
  std::unique_ptr<QDialog> FindDlg;
  std::unique_ptr<QDialog> ValidateDlg;
  std::unique_ptr<QDialog> BuildDlg;
  std::unique_ptr<QDialog> GenDlg;

  TAppForms();
  ~TAppForms();
  TAppForms(const TAppForms&) = delete;
  TAppForms& operator=(const TAppForms&) = delete;

  // Makes the main window (shown at once, maximized) and then the other forms, hidden.
  void Create();
};

// Start-up: the application's title, the forms, the message loop. Returns the exit code.
int RunTavix(int argc, char* argv[]);

}  // namespace tavix
