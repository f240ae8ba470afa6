#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QListWidget;
class QPushButton;

namespace tavix {

class TDrawingSurface;

// Picks one object of the diagram by its type and its position in that type's list.
class TFindDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDlg(QWidget* parent = nullptr);

  // Resets the dialog for `surface`: "Domain" with its names, no pick, OK disabled.
  void PrepareForDelete(TDrawingSurface& surface);

  QString ObjectType;
  std::int16_t ObjectIndex = -1;

  QComboBox* ComboBox1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void ComboBox1Change();
  void ListBox1Click();
  void OKBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDrawingSurface* surface_ = nullptr;
};

// The Edit menu's Delete: pick an object in the dialog and delete it from the surface.
// Returns whether something was deleted.
bool DeleteItemClick(TFindDlg& dialog, TDrawingSurface& surface);

}  // namespace tavix
