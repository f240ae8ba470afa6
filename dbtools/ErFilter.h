#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QToolButton;

namespace tavix {

// The objects filter: entity names moved between "Available Objects" and "Selected
// Objects", both kept in alphabetical order.
class TFilterDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TFilterDlg(QWidget* parent = nullptr);

  void LoadFilter(const std::vector<std::string>& entityNames, const std::vector<std::string>& selection);
  // The "Selected Objects" list, top to bottom.
  std::vector<std::string> SelectedObjects() const;

  void AddAllButtonClick();
  void AddSelectedButtonClick();
  void ClearSelectedButtonClick();
  void ClearAllButtonClick();
  void HelpBtnClick();

  // Opens a help context; the main window provides it.
  std::function<void(int context)> OnHelp;

  QListWidget* AvailableListBox;
  QListWidget* SelectedListBox;
  QToolButton* AddAllButton;
  QToolButton* AddSelectedButton;
  QToolButton* ClearSelectedButton;
  QToolButton* ClearAllButton;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

 private:
  // Moves the items of `from` (only the highlighted ones unless `all`), last first.
  static void Move(QListWidget* from, QListWidget* to, bool all);
};

// Adds `text` to a list at its place in alphabetical order (ASCII case folded first).
void AddSorted(QListWidget* list, const QString& text);

}  // namespace tavix
