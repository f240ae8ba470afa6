// Grabs the five report dialogs, filled with a small diagram, into PNG files:
//   reports-screenshots OUTPUT_DIR   (writes OUTPUT_DIR/reports-*.png)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/qt/QtCanvas.h"
#include "reports/ErPrint.h"
#include "reports/ErReport.h"
#include "reports/ErSetup.h"
#include "reports/Erfind.h"
#include "reports/Ervalid.h"
#include "surface/DrawingSurface.h"

namespace {

using namespace tavix;

// Adds one domain and two entities. The surface takes ownership at each Add call, so the returned
// pointers are used afterwards, not the moved ones. Index 0 appears twice per entity because key
// and other attributes are inserted into separate lists.
void FillDiagram(TDrawingSurface& surface) {
  auto domain = std::make_unique<TDomain>();
  domain->SetName("Amount");
  domain->SetDataType("Money");
  surface.AddDomain(std::move(domain));
  auto customer = std::make_unique<TEntity>(&surface);
  customer->SetEntityName("Customer");
  TEntity* c = surface.AddEntity(std::move(customer));
  c->InsertKeyAttribute(0, "Customer Id")->SetColumnType("Integer");
  c->InsertNonKeyAttribute(0, "Name")->SetColumnType("Char (40)");
  auto order = std::make_unique<TEntity>(&surface);
  order->SetEntityName("Order");
  TEntity* o = surface.AddEntity(std::move(order));
  o->InsertKeyAttribute(0, "Order No")->SetColumnType("Serial");
  o->InsertNonKeyAttribute(0, "Total")->SetColumnType("Amount(12)");
}

// Shows the window, lets pending layout and paint events run, then saves its picture and hides it
// again. Returns false if the file cannot be written, for instance because `dir` does not exist;
// the folder is not created here.
bool Save(QWidget& w, const QString& dir, const char* name) {
  w.show();
  QApplication::processEvents();
  const QString path = QDir(dir).filePath(QString("reports-%1.png").arg(name));
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  w.hide();
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Built before the argument count is checked, as Qt removes the options it knows, such as
  // -platform, from argc and argv.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: reports-screenshots OUTPUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Declared before the surface that refers to it, so it is destroyed after it.
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&measure);
  surface.SetSize(1600, 1900);
  FillDiagram(surface);
  bool ok = true;

  TValidateDlg validate;
  validate.CheckInformationModel(surface);
  // &= evaluates Save every time, so one failed picture does not stop the remaining ones; the
  // failure still ends up in the exit code.
  ok &= Save(validate, out, "validate");

  TReportDlg report;
  report.SetDiagram(&surface);
  // With this box off, the picture also shows the boxes under it disabled.
  report.PrimaryKeyCheckBox->setChecked(false);
  report.AttrNullCheckBox->setChecked(true);
  ok &= Save(report, out, "report");

  TFindDlg find;
  find.setWindowTitle("Tavix - Delete Object");
  // The lists are filled from the surface first; only then is there an entry to select.
  find.PrepareForDelete(surface);
  find.ComboBox1->setCurrentIndex(1);
  find.ListBox1->setCurrentRow(1);
  ok &= Save(find, out, "find");

  TSetupDlg setup;
  setup.WidthPixels = static_cast<std::int16_t>(surface.Width());
  setup.HeightPixels = static_cast<std::int16_t>(surface.Height());
  setup.DisplayLocation = surface.DisplayLocation;
  setup.DiagramName->setText("Information Model V1.0");
  ok &= Save(setup, out, "setup");

  TPrintDlg print;
  print.PagesAcross = 3;
  print.PagesDown = 2;
  // The grid gets the same counts as the dialog, and gets them before the cells are marked, so
  // that (2, 1) is a cell of the 3 x 2 grid.
  print.Grid.SetPageCounts(3, 2);
  print.Grid.Toggle(0, 0);
  print.Grid.Toggle(1, 0);
  print.Grid.Toggle(2, 1);
  ok &= Save(print, out, "print");
  return ok ? 0 : 1;
}
