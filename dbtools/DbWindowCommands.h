#pragma once

class QWidget;

namespace tavix {

class TBuildDlg;
class TDrawingSurface;

// The build dialog of a main window, made on first use as its child together with the
// access layer's session (configured databases, logins asked through the window).
TBuildDlg& BuildDialogOf(QWidget& window);

// The Build menu's "&ReEngineer" once the diagram has been closed: the build dialog in its
// reverse-engineering mode, prepared with the surface and shown modally.
void ReEngineerCommand(QWidget& window, TDrawingSurface& surface);

}  // namespace tavix
