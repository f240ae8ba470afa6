#pragma once

#include <QDialog>
#include <memory>

namespace tavix {

class TAboutBox;
class TSDIAppForm;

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
};

// Start-up: the application's title, the forms, the message loop. Returns the exit code.
int RunTavix(int argc, char* argv[]);

}  // namespace tavix
