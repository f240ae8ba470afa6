/*
 * Lets the user pick printer pages on a small grid and carries the choice through to the print
 * job. The grid widget holds a reference to the dialog's Grid: mouse events change it and painting
 * reads it back. PrintItemClick puts the page counts into the dialog before exec(), because
 * showing the dialog runs FormShow, which sizes the grid from them.
 */
#include "reports/ErPrint.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/MessageService.h"
#include "platform/Rounding.h"
#include "reports/DiagramPrint.h"

namespace tavix {

TPageGridWidget::TPageGridWidget(TPageSelection& selection, QWidget* parent)
    : QWidget(parent), selection_(selection) {
  setObjectName("StringGrid1");
  setMouseTracking(true);  // moves without a button are ignored by the selection
  FitToGrid();
}

// The size comes from the selection, so this has to run again after SetPageCounts.
void TPageGridWidget::FitToGrid() { setFixedSize(selection_.GridWidth(), selection_.GridHeight()); }

// Cells are one pixel apart, so with cells 10 wide column 2 starts at 1 + 2 * 11 = 23; the gray
// fill stays visible in between.
void TPageGridWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::lightGray);  // border and the lines between cells
  const int cw = selection_.CellWidth();
  const int ch = selection_.CellHeight();
  for (int r = 0; r < selection_.PagesDown(); ++r)
    for (int c = 0; c < selection_.PagesAcross(); ++c)
      p.fillRect(1 + c * (cw + 1), 1 + r * (ch + 1), cw, ch, selection_.Marked(c, r) ? Qt::black : Qt::white);
}

void TPageGridWidget::mousePressEvent(QMouseEvent*) { selection_.MouseDown(); }

// Subtracting 1 turns widget coordinates into coordinates inside the border. This is the handler
// that passes a position on and asks for a repaint; press and release do neither.
void TPageGridWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  selection_.MouseMove(p.x() - 1, p.y() - 1);
  update();
}

void TPageGridWidget::mouseReleaseEvent(QMouseEvent*) { selection_.MouseUp(); }

TPrintDlg::TPrintDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("PrintDlg");
  setWindowTitle("Tavix - Print Diagram");
  setFixedSize(380, 200);
  auto* frame = new QGroupBox(this);
  frame->setGeometry(8, 8, 290, 184);
  RadioButton1 = new QRadioButton("All Pages", frame);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton1->move(16, 40);
  RadioButton2 = new QRadioButton("Selected Pages", frame);
  RadioButton2->setObjectName("RadioButton2");
  RadioButton2->move(16, 72);
  RadioButton2->setChecked(true);
  // The grid's top-left corner sits at 136, 16 of the dialog.
  StringGrid1 = new TPageGridWidget(Grid, this);
  StringGrid1->move(136, 16);
  // The grid is a child of the dialog, not of the frame it overlaps, so it must lie above the
  // frame to be seen and to get the mouse.
  StringGrid1->raise();
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  ok->setGeometry(300, 16, 72, 28);
  ok_ = ok;
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  cancel->setGeometry(300, 52, 72, 28);

  connect(RadioButton1, &QRadioButton::clicked, this, &TPrintDlg::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TPrintDlg::RadioButton2Click);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintDlg::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  ok_->setFocus();
}

// The counts must be set before FitToGrid reads the grid's size. AllPages is taken from the radio
// button because the click handlers do not run for a choice left as it was.
void TPrintDlg::FormShow() {
  // Marks and the radio choice stay from the last showing.
  Grid.SetPageCounts(PagesAcross, PagesDown);
  StringGrid1->FitToGrid();
  Grid.ResetDrag();
  AllPages = RadioButton1->isChecked();
  StringGrid1->update();
}

std::vector<TPage> TPrintDlg::ChosenPages() const {
  // The qualifier is needed: inside the class, the member AllPages hides the function of that
  // name.
  return AllPages ? tavix::AllPages(Grid.PagesAcross(), Grid.PagesDown()) : Grid.MarkedPages();
}

bool PrintItemClick(TPrintDlg& dialog, TDrawingSurface& surface, QPrinter& printer,
                    const std::function<bool(QPrinter&)>& confirmPrinter) {
  const TPageMetrics metrics = PrinterPageMetrics(surface, printer);
  dialog.PagesAcross = WrapInt16(GetPagesAcross(surface, metrics));
  dialog.PagesDown = WrapInt16(GetPagesDown(surface, metrics));
  if (dialog.exec() != QDialog::Accepted) return false;
  // An empty confirmPrinter skips this step and prints on the printer as passed in.
  if (confirmPrinter && !confirmPrinter(printer)) return false;
  // Pages are counted again at printing, so a paper size changed in the print dialog
  // prints what falls on its own pages; marks outside its grid are skipped.
  const std::vector<TPage> pages =
      dialog.AllPages ? AllPages(GetPagesAcross(surface, PrinterPageMetrics(surface, printer)),
                                 GetPagesDown(surface, PrinterPageMetrics(surface, printer)))
                      : dialog.ChosenPages();
  // Selected Pages with nothing marked ends here, with no job and no message.
  if (pages.empty()) return false;
  if (!PrintDiagramPages(surface, printer, pages)) {
    Messages().Error("The diagram could not be printed: the printer did not start the job.");
    return false;
  }
  return true;
}

}  // namespace tavix
