#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbtools/DbSession.h"
#include "dbtools/ReverseRead.h"
#include "surface/DrawingSurface.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tavix {

class TBuildDatabasePages;

// The build dialog: reverse engineering a database into the model (ReEngineer true) or
// building a database from the model (ReEngineer false). Created once and reused.
class TBuildDlg : public QDialog {
  Q_OBJECT

 public:
  enum TPage { pgOptions = 0, pgDestination = 1, pgProgress = 2, pgDatabases = 3 };

  explicit TBuildDlg(TDbSession& session, QWidget* parent = nullptr);

  bool ReEngineer = false;
  // Entity names the database build covers.
  std::vector<std::string> SelectedTables;
  // Run when the build-database mode's OK starts the build; the dialog then shows the
  // Progress page with a Close button.
  std::function<void()> OnBuildDatabase;
  // The build-database mode's Options and Destination controls, once they are made.
  TBuildDatabasePages* BuildPages = nullptr;
  // Reverse engineering: what the OK read of the database (read off the UI thread, the
  // diagram untouched), for the window to build its new diagram from; null when the run
  // was cancelled or failed.
  std::unique_ptr<TReverseRead> Read;
  TReversePlacement Placement() const;

  void PrepareBuildDlg(TDrawingSurface& surface);
  void FormActivate();
  void ListBox1Click(QListWidgetItem* item);
  void OKBtnClick();
  TDrawingSurface* Surface() const { return surface_; }
  TDbSession& Session() const { return session_; }

  QStackedWidget* Notebook1;
  QWidget* OptionsPage;
  QWidget* DestinationPage;
  QPlainTextEdit* ProgressText;
  QProgressBar* ProgressBar;
  QListWidget* ListBox1;
  QLineEdit* Edit2;
  QLabel* ConfigNotes;  // the configuration file's warnings, shown when there are any
  // Reverse engineering only: the fixed grid instead of the automatic layout.
  QCheckBox* GridBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  TDbTable Table1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeProgressPage();
  QWidget* MakeDatabasesPage();
  void FillDatabaseList();
  bool RunReverseEngineer();

  TDbSession& session_;
  TDrawingSurface* surface_ = nullptr;
  bool built_ = false;      // the build has run: OK closes the dialog
  bool cancelled_ = false;  // the last reverse-engineering read was cancelled
};

}  // namespace tavix
