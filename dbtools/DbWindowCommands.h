#pragma once

#include <memory>
#include <optional>

#include "dbtools/ReverseRead.h"

class QWidget;

namespace tavix {

class TBuildDlg;
class TDrawingSurface;

// The build dialog of a main window, made on first use as its child together with the
// access layer's session (configured databases, logins asked through the window).
TBuildDlg& BuildDialogOf(QWidget& window);

// The Build menu's "&ReEngineer": the build dialog in its reverse-engineering mode,
// prepared with the surface and shown modally; its OK reads the database's tables on a
// worker thread, with progress and Cancel. What was read and the placement asked for, for
// the window to build its new diagram from; nothing when the dialog or the reading was
// cancelled or the reading failed (which a message has said). The diagram is not touched.
struct TReEngineerRead {
  std::unique_ptr<TReverseRead> Read;
  TReversePlacement Placement = TReversePlacement::Arranged;
};
std::optional<TReEngineerRead> ReEngineerCommand(QWidget& window, TDrawingSurface& surface);

}  // namespace tavix
