#pragma once

class QWidget;

namespace tavix {

class TDrawingSurface;
class TFilterDlg;
class TGenDlg;

// The objects filter of a main window, made on first use as its child and shared by the
// two build dialogs.
TFilterDlg& FilterDialogOf(QWidget& window);
// The build application dialog of a main window, made on first use as its child.
TGenDlg& GenDialogOf(QWidget& window);

// The Build menu's "&Database": the build dialog in its build-database mode, prepared with
// the surface and shown modally.
void DatabaseBuildCommand(QWidget& window, TDrawingSurface& surface);
// The Build menu's "&Forms": the build application dialog, prepared and shown modally.
void FormsBuildCommand(QWidget& window, TDrawingSurface& surface);

}  // namespace tavix
