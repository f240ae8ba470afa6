#include "app/AppForms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/AboutBox.h"
#include "app/Glyphs.h"
#include "app/HelpWindow.h"
#include "app/Sdimain.h"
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
