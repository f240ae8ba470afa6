#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "dbtools/MigrationScript.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavix {

class TDbSession;
class TDrawingSurface;

// Build | Compare with Database: the differences between a database, read by reverse
// engineering into memory, and the open model; the script that brings the database to the
// model, to copy, save or apply through the database build's executor. Created once per
// window and reused.
class TCompareDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TCompareDlg(TDbSession& session, QWidget* parent = nullptr);

  // The model to compare with; fills the database list.
  void PrepareCompareDlg(TDrawingSurface& surface);
  // Reads the named database and compares; false (said in the progress text and a message)
  // when it cannot be read or is of no kind a migration is written for.
  bool Compare();
  // Asks, then runs the script; its steps and outcome go to the progress text, and the
  // database is compared again. Returns whether the script went through.
  bool Apply();
  void Copy();
  // Writes the script to the path AskSavePath gives; false when none or on failure.
  bool Save();

  // The file the script is saved to, given the file name proposed; none cancels. The
  // window's asks with a file dialog; tests answer themselves.
  std::function<std::optional<std::string>(const std::string& proposed)> AskSavePath;

  QListWidget* DatabaseList;
  QLineEdit* DatabaseEdit;
  QLineEdit* RenamesEdit;
  QCheckBox* AllowDropBox;
  QPushButton* CompareBtn;
  QListWidget* DifferencesList;
  QPlainTextEdit* ScriptText;
  QPlainTextEdit* ProgressText;
  QPushButton* CopyBtn;
  QPushButton* SaveBtn;
  QPushButton* ApplyBtn;
  QPushButton* CloseBtn;

  const std::optional<TMigrationScript>& Script() const { return script_; }

 private:
  void Say(const std::string& line);
  void Fail(const std::string& message);
  void ShowScript();

  TDbSession& session_;
  TDrawingSurface* surface_ = nullptr;
  std::string database_;  // the database the shown script is for
  std::optional<TMigrationScript> script_;
};

// The Build menu's "Compare with Database…": the window's compare dialog (sharing the build
// dialog's session), prepared with the surface and shown modally.
// `askSavePath`, when given, replaces the dialog's own file dialog for Save.
void CompareWithDatabaseCommand(
    QWidget& window, TDrawingSurface& surface,
    std::function<std::optional<std::string>(const std::string& proposed)> askSavePath = {});

}  // namespace tavix
