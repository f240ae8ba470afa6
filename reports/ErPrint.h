#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "reports/PageLayout.h"

class QPrinter;
class QRadioButton;

namespace tavix {

class TDrawingSurface;

// The page grid: one cell per printer page, black when marked. Presses, moves and releases
// go to the selection in grid client pixels (inside the one-pixel border).
class TPageGridWidget : public QWidget {
  Q_OBJECT

 public:
  TPageGridWidget(TPageSelection& selection, QWidget* parent);
  void FitToGrid();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TPageSelection& selection_;
};

// The print page selection: all pages, or the pages marked by dragging over the grid.
class TPrintDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TPrintDlg(QWidget* parent = nullptr);

  std::int16_t PagesAcross = 1;
  std::int16_t PagesDown = 1;
  bool AllPages = false;
  TPageSelection Grid;

  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  TPageGridWidget* StringGrid1 = nullptr;

  void FormShow();
  void RadioButton1Click() { AllPages = true; }
  void RadioButton2Click() { AllPages = false; }
  // The pages to print after OK: every page, or the marked ones.
  std::vector<TPage> ChosenPages() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* ok_ = nullptr;
};

// The File menu's Print: counts the pages of the surface on `printer`, lets the user pick
// them, lets the user confirm the printer (Qt's print dialog, which also prints to PDF),
// and prints. Returns whether pages were printed.
bool PrintItemClick(TPrintDlg& dialog, TDrawingSurface& surface, QPrinter& printer,
                    const std::function<bool(QPrinter&)>& confirmPrinter);

}  // namespace tavix
