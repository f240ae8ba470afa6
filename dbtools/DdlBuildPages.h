#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "dbtools/DdlScript.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavix {

class TBuildDlg;
class TDbSession;
class TDirectoryListBox;
class TDriveComboBox;
class TDrawingSurface;
class TFilterDlg;

// The build dialog's build-database mode: its Options and Destination pages, the filter
// button, and the build that OK starts on the Databases page. Owned by the dialog.
class TBuildDatabasePages : public QObject {
  Q_OBJECT
 public:
  TBuildDatabasePages(TBuildDlg& dialog, TFilterDlg& filter);

  void UpdateFilterButton();
  void FilterButtonClick();
  void TargetServerComboBoxChange();
  void DirectoryListBox1Change();

  TBuildOptions Options() const;
  TBuildTarget Target() const;
  // The build for the chosen database, options, target and selection; every step goes to
  // the dialog's ProgressText, and last its outcome ("Build complete: ..." or "Build
  // failed: ..."). Returns whether it went through.
  bool BuildDatabase();

  QCheckBox* CreateTableCheckBox;
  QCheckBox* DropTableCheckBox;
  QCheckBox* PrimaryKeyCheckBox;
  QCheckBox* ForeignKeyCheckBox;
  QCheckBox* CreateDomainCheckBox;
  QCheckBox* CreateTriggerCheckBox;
  QComboBox* TargetServerComboBox;
  QPushButton* FilterButton;
  TDriveComboBox* DriveComboBox1;
  TDirectoryListBox* DirectoryListBox1;
  QLineEdit* Edit1;

 private:
  void FormCreate();
  void MakeOptionsPage();
  void MakeDestinationPage();
  void Say(const std::string& line);
  // Each returns the outcome line.
  std::string BuildScript(const std::string& database);
  std::string BuildFiles();

  TBuildDlg& dialog_;
  TFilterDlg& filter_;
};

}  // namespace tavix
