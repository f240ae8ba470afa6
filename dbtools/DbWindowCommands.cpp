/*
 * Gives each window one build dialog with its own session, opener and login prompt, and runs it
 * modally for reverse engineering. Later calls find the dialog again by its object name, so
 * databases opened earlier stay open.
 */
#include "dbtools/DbWindowCommands.h"

#include <QWidget>

#include "dbtools/Erbuild.h"
#include "dbtools/LoginDialog.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix {

namespace {

// The session of a window's build dialog. A child of the dialog, so it outlives the
// dialog's own members.
class TDbSessionHost : public QObject {
 public:
  explicit TDbSessionHost(QWidget& window) : Login(&window), Session(LoadDatabaseConfig(), Opener, &Login) {}
  TStandardOpener Opener;
  TQtLoginPrompt Login;
  // Declared last, so it is destroyed before the opener and prompt it refers to.
  TDbSession Session;
};

}  // namespace

TBuildDlg& BuildDialogOf(QWidget& window) {
  if (auto* found = window.findChild<TBuildDlg*>("BuildDlg", Qt::FindDirectChildrenOnly)) return *found;
  auto* host = new TDbSessionHost(window);
  auto* dlg = new TBuildDlg(host->Session, &window);
  host->setParent(dlg);
  dlg->setObjectName("BuildDlg");
  return *dlg;
}

std::optional<TReEngineerRead> ReEngineerCommand(QWidget& window, TDrawingSurface& surface) {
  TBuildDlg& dlg = BuildDialogOf(window);
  dlg.ReEngineer = true;
  // Drops an earlier run's result, which would otherwise pass for this one's.
  dlg.Read.reset();
  dlg.PrepareBuildDlg(surface);
  if (dlg.exec() != QDialog::Accepted || !dlg.Read) return std::nullopt;
  return TReEngineerRead{std::move(dlg.Read), dlg.Placement()};
}

}  // namespace tavix
