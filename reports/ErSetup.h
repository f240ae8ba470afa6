#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace tavix {

class TCanvas;
class TDrawingSurface;

// The diagram setup dialog: the surface size in inches, the diagram's name and the corner
// its name box sits in. Sizes are kept in pixels and shown in inches at `Resolution`.
class TSetupDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TSetupDlg(QWidget* parent = nullptr);

  std::int16_t WidthPixels = 0;
  std::int16_t HeightPixels = 0;
  std::uint8_t DisplayLocation = 3;
  // Screen pixels per inch; the screen's logical resolution unless set.
  int Resolution = 96;

  QLineEdit* DiagramName = nullptr;
  QLineEdit* DiagramWidth = nullptr;
  QLineEdit* DiagramHeight = nullptr;
  QGroupBox* DisplayLocationRadioGroup = nullptr;
  std::array<QRadioButton*, 4> DisplayLocationButtons{};

  void FormShow();
  void DiagramWidthChange();
  void DiagramHeightChange();
  void DisplayLocationRadioGroupClick(int position);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SizeChange(QLineEdit& field, std::int16_t& pixels);

  QButtonGroup* locations_ = nullptr;
  QWidget* ok_ = nullptr;
};

// The Options menu's Diagram Setup: loads the dialog from the surface, shows it, and on OK
// gives the surface the new size, name corner and name. A size below what the name box
// needs (zero or negative inches included) becomes that size; `canvas` measures the box.
// Returns whether the surface changed.
bool DiagramSetupItemClick(TSetupDlg& dialog, TDrawingSurface& surface, TCanvas* canvas);

}  // namespace tavix
