#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "dbtools/DbSession.h"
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
  void RunReverseEngineer();
  void ShowProgress(std::size_t done, std::size_t total, const std::string& table);

  TDbSession& session_;
  TDrawingSurface* surface_ = nullptr;
  bool built_ = false;  // the build has run: OK closes the dialog
  QElapsedTimer run_clock_;
  qint64 last_update_ = 0;
};

}  // namespace tavix
