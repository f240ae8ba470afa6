/*
 * Runs a main window's report, delete, setup and print commands. Each command finds or makes its
 * dialog among the window's children, then runs it or passes it with the surface to the dialog's
 * own click function. The window is the only store, so a command and ReportFormOf share a dialog
 * only while they use the same object name.
 */
#include "reports/WindowCommands.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <memory>
#include <string>

#include "reports/ErPrint.h"
#include "reports/ErReport.h"
#include "reports/ErSetup.h"
#include "reports/Erfind.h"
#include "reports/Ervalid.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

template <class T>
T& Form(QWidget& window, const char* name) {
  if (T* found = window.findChild<T*>(name, Qt::FindDirectChildrenOnly)) return *found;
  auto* made = new T(&window);
  // The name is what the next call searches for; without it every call would make another child.
  // The window owns the result, so the reference must not outlive it.
  made->setObjectName(name);
  return *made;
}

// A printer for a window that has none of its own, kept with the window.
class TWindowPrinter : public QObject {
 public:
  explicit TWindowPrinter(QObject* parent) : QObject(parent) {}
  QPrinter Printer{QPrinter::HighResolution};
};

// A caller's printer is used but not owned; with null, checking and printing in one window share
// the same printer.
QPrinter& PrinterOf(QWidget& window, QPrinter* printer) {
  return printer ? *printer : Form<TWindowPrinter>(window, "ReportsPrinter").Printer;
}

}  // namespace

QDialog& ReportFormOf(QWidget& window, const char* formName) {
  const std::string name = formName;
  if (name == "SetupDlg") return Form<TSetupDlg>(window, "SetupDlg");
  if (name == "PrintDlg") return Form<TPrintDlg>(window, "PrintDlg");
  if (name == "ReportDlg") return Form<TReportDlg>(window, "ReportDlg");
  if (name == "FindDlg") return Form<TFindDlg>(window, "FindDlg");
  // Any unrecognised name ends here too, so a misspelt one gives the validation dialog, not an
  // error.
  return Form<TValidateDlg>(window, "ValidateDlg");
}

void ConsistencyCheckCommand(QWidget& window, const TDrawingSurface& surface, QPrinter* printer,
                             const TTypeKnowledge* knowledge) {
  auto& dlg = Form<TValidateDlg>(window, "ValidateDlg");
  // Set on every call, because the dialog outlives the call and the printer may differ next time.
  dlg.SetPrinter(&PrinterOf(window, printer));
  dlg.CheckInformationModel(surface, knowledge);
  dlg.exec();
}

void EntityListReportCommand(QWidget& window, const TDrawingSurface& surface) {
  auto& dlg = Form<TReportDlg>(window, "ReportDlg");
  dlg.SetDiagram(&surface);
  dlg.exec();
}

bool DeleteCommand(QWidget& window, TDrawingSurface& surface) {
  return DeleteItemClick(Form<TFindDlg>(window, "FindDlg"), surface);
}

bool DiagramSetupCommand(QWidget& window, TDrawingSurface& surface, TCanvas* measure) {
  return DiagramSetupItemClick(Form<TSetupDlg>(window, "SetupDlg"), surface, measure);
}

bool PrintCommand(QWidget& window, TDrawingSurface& surface, QPrinter* printer) {
  QPrinter& current = PrinterOf(window, printer);
  return PrintItemClick(Form<TPrintDlg>(window, "PrintDlg"), surface, current, [&window](QPrinter& p) {
    QPrintDialog dialog(&p, &window);
    return dialog.exec() == QDialog::Accepted;
  });
}

}  // namespace tavix
