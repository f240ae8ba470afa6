#pragma once

class QDialog;
class QPrinter;
class QWidget;

namespace tavix {

class TCanvas;
class TDrawingSurface;
struct TTypeKnowledge;

// The report, delete, setup and print commands of a main window. Each dialog is made once,
// as a child of `window`, on its first use and kept for the run, so it keeps the user's
// last choices. `printer` is the window's current printer; null uses one kept for the
// window.
// Makes the named dialog of this folder ("SetupDlg", "PrintDlg", "ReportDlg", "FindDlg" or
// "ValidateDlg") for `window` if it has none yet, and returns it.
QDialog& ReportFormOf(QWidget& window, const char* formName);

void ConsistencyCheckCommand(QWidget& window, const TDrawingSurface& surface, QPrinter* printer,
                             const TTypeKnowledge* knowledge = nullptr);
void EntityListReportCommand(QWidget& window, const TDrawingSurface& surface);
bool DeleteCommand(QWidget& window, TDrawingSurface& surface);
bool DiagramSetupCommand(QWidget& window, TDrawingSurface& surface, TCanvas* measure);
bool PrintCommand(QWidget& window, TDrawingSurface& surface, QPrinter* printer);

}  // namespace tavix
