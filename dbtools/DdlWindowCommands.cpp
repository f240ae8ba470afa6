/*
 * Finds or makes the build dialogs as children of a main window and runs them modally. The lookup
 * goes by object name among direct children, so a dialog without that name would be made anew on
 * each call.
 */
#include "dbtools/DdlWindowCommands.h"

#include <QWidget>

#include "dbtools/DbWindowCommands.h"
#include "dbtools/DdlBuildPages.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Erbuild.h"
#include "dbtools/Ergen.h"

namespace tavix {

TFilterDlg& FilterDialogOf(QWidget& window) {
  if (auto* found = window.findChild<TFilterDlg*>("FilterDlg", Qt::FindDirectChildrenOnly)) return *found;
  return *new TFilterDlg(&window);
}

TGenDlg& GenDialogOf(QWidget& window) {
  if (auto* found = window.findChild<TGenDlg*>("GenDlg", Qt::FindDirectChildrenOnly)) return *found;
  return *new TGenDlg(FilterDialogOf(window), &window);
}

void DatabaseBuildCommand(QWidget& window, TDrawingSurface& surface) {
  TBuildDlg& dlg = BuildDialogOf(window);
  // The dialog outlives the command, so pages are made only while it has none.
  if (dlg.BuildPages == nullptr) new TBuildDatabasePages(dlg, FilterDialogOf(window));
  // Set on every run, as the dialog may still hold the value of an earlier use.
  dlg.ReEngineer = false;
  dlg.PrepareBuildDlg(surface);
  dlg.exec();
}

void FormsBuildCommand(QWidget& window, TDrawingSurface& surface) {
  TGenDlg& dlg = GenDialogOf(window);
  dlg.PrepareGenDlg(surface);
  dlg.exec();
}

}  // namespace tavix
