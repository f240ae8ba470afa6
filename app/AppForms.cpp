#include "app/AppForms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/AboutBox.h"
#include "app/Glyphs.h"
#include "app/HelpWindow.h"
#include "app/Sdimain.h"
#include "platform/qt/QtMessageService.h"

namespace tavix {

TPlaceholderForm::TPlaceholderForm(const char* formName, const char* caption, QWidget* parent)
    : QDialog(parent) {
  setObjectName(formName);
  setWindowTitle(QString("Tavix - ") + caption);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString(caption) + " is not available yet."));
}

TAppForms::TAppForms() = default;

TAppForms::~TAppForms() {
  // The dialogs have the main window as parent; they go before it.
  GenDlg.reset();
  BuildDlg.reset();
  ValidateDlg.reset();
  FindDlg.reset();
  FilterDlg.reset();
  ReportDlg.reset();
  PrintDlg.reset();
  SetupDlg.reset();
  AboutBox.reset();
  ObjectEditor.reset();
  SDIAppForm.reset();
}

void TAppForms::Create() {
  SDIAppForm = std::make_unique<TSDIAppForm>();
  // Where no window manager maximizes it, the window still covers the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    SDIAppForm->setGeometry(screen->availableGeometry());
  SDIAppForm->showMaximized();
  QWidget* main = SDIAppForm.get();
  ObjectEditor = std::make_unique<TPlaceholderForm>("ObjectEditor", "Objects Editor", main);
  AboutBox = std::make_unique<TAboutBox>(main);
  SDIAppForm->SetAboutBox(AboutBox.get());
  SetupDlg = std::make_unique<TPlaceholderForm>("SetupDlg", "Diagram Setup", main);
  PrintDlg = std::make_unique<TPlaceholderForm>("PrintDlg", "Print", main);
  ReportDlg = std::make_unique<TPlaceholderForm>("ReportDlg", "Entity Report", main);
  FilterDlg = std::make_unique<TPlaceholderForm>("FilterDlg", "Objects Filter", main);
  FindDlg = std::make_unique<TPlaceholderForm>("FindDlg", "Delete Object", main);
  ValidateDlg = std::make_unique<TPlaceholderForm>("ValidateDlg", "Consistency Check", main);
  BuildDlg = std::make_unique<TPlaceholderForm>("BuildDlg", "Build Database", main);
  GenDlg = std::make_unique<TPlaceholderForm>("GenDlg", "Build Application", main);
}

int RunTavix(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavix");
  app.setProperty("helpFile", THelpWindow::kHelpFile);
  QApplication::setWindowIcon(ProgramIcon());
  TQtMessageService messages;
  SetMessageService(&messages);
  int code = 0;
  {
    TAppForms forms;
    forms.Create();
    messages.SetParent(forms.SDIAppForm.get());
    code = QApplication::exec();
    messages.SetParent(nullptr);
  }
  SetMessageService(nullptr);
  return code;
}

}  // namespace tavix
