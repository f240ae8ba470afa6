/*
 * Drives the print dialog with simulated mouse input and reads the printed result back from real
 * PDF files. The first fixture checks the dialog alone: its layout, its painted page grid and the
 * marks a drag leaves. The second builds a diagram of 2 x 2 pages on top of it, prints through the
 * dialog or straight to a file, turns the PDF into images with pdftoppm and counts dark pixels
 * where boxes belong. The dialog runs modally, so the input for it has to be scheduled with
 * WhenShown before PrintItemClick is called.
 */
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "QtFixture.h"
#include "reports/DiagramPrint.h"
#include "reports/ErPrint.h"

namespace tavix {
namespace {

class PrintDlg : public test::QtFixture {
 protected:
  // Presses at the first point, moves through all points and releases at the last, in the grid
  // widget's own coordinates. `points` must hold at least one point, as front() and back() are
  // read.
  void Drag(const std::vector<QPoint>& points) {
    QTest::mousePress(dlg.StringGrid1, Qt::LeftButton, {}, points.front());
    for (const QPoint& p : points) QTest::mouseMove(dlg.StringGrid1, p);
    QTest::mouseRelease(dlg.StringGrid1, Qt::LeftButton, {}, points.back());
  }
  TPrintDlg dlg;
};

TEST_F(PrintDlg, LayoutAndCellSizes) {
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.windowTitle(), "Tavix - Print Diagram");
  EXPECT_EQ(dlg.StringGrid1->pos(), QPoint(136, 16));
  EXPECT_TRUE(dlg.RadioButton2->isChecked());
  EXPECT_FALSE(dlg.AllPages);
  // The outer size is cells * (cell size + 1) + 2. One page gives 1 * (139 + 1) + 2 = 142. Below,
  // 3 across give 3 * (45 + 1) + 2 = 140 and 2 down give 2 * (69 + 1) + 2 = 142.
  EXPECT_EQ(dlg.StringGrid1->size(), QSize(142, 142));
  EXPECT_EQ(dlg.Grid.CellWidth(), 139);
  // The page counts change while the dialog is hidden and are expected to take effect at the next
  // show.
  dlg.hide();
  dlg.PagesAcross = 3;
  dlg.PagesDown = 2;
  dlg.show();
  EXPECT_EQ(dlg.StringGrid1->size(), QSize(140, 142));
  EXPECT_EQ(dlg.Grid.CellWidth(), 45);
  EXPECT_EQ(dlg.Grid.CellHeight(), 69);
  // A marked cell is painted black, the rest white.
  dlg.Grid.Toggle(1, 0);
  const QImage shot = dlg.StringGrid1->grab().toImage();
  // Past the border of 1, cells repeat every 46 pixels across and 70 down: x = 67 is in the second
  // column, x = 21 in the first, and y = 101 in the second row.
  EXPECT_EQ(QColor(shot.pixel(1 + 46 + 20, 1 + 30)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(1 + 20, 1 + 30)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(1 + 20, 1 + 70 + 30)), QColor(Qt::white));
}

TEST_F(PrintDlg, DraggingAcrossFourCellsAndBackInOneDrag) {
  dlg.PagesAcross = 4;
  dlg.PagesDown = 1;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  std::vector<QPoint> path;
  // Steps of 7 pixels are much narrower than a cell, so no cell is jumped over. Going right marks
  // columns 0 to 3; coming back re-enters 2, 1 and 0 and unmarks them, which leaves only column 3.
  for (int x = 5; x <= 138; x += 7) path.emplace_back(x, 60);
  for (int x = 138; x >= 5; x -= 7) path.emplace_back(x, 60);
  Drag(path);
  EXPECT_EQ(dlg.Grid.MarkedPages(), (std::vector<TPage>{{3, 0}}));
  EXPECT_FALSE(dlg.Grid.Dragging);
  // A click without movement changes nothing.
  QTest::mouseClick(dlg.StringGrid1, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(dlg.Grid.MarkedPages(), (std::vector<TPage>{{3, 0}}));
}

TEST_F(PrintDlg, MarksAndChoiceKeptBetweenShowings) {
  dlg.PagesAcross = 2;
  dlg.PagesDown = 2;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // With 2 x 2 cells, (100, 100) is in the last one. The second point, one pixel on, supplies the
  // movement without which nothing is marked.
  Drag({{100, 100}, {101, 101}});
  QTest::mouseClick(dlg.RadioButton1, Qt::LeftButton);
  EXPECT_TRUE(dlg.AllPages);
  dlg.hide();
  dlg.show();
  EXPECT_TRUE(dlg.RadioButton1->isChecked());
  EXPECT_TRUE(dlg.AllPages);
  EXPECT_EQ(dlg.Grid.MarkedPages(), (std::vector<TPage>{{1, 1}}));
  // Choosing all pages overrides the marks without erasing them: four pages are chosen here, and
  // switching back to the other button yields the one marked page again.
  EXPECT_EQ(dlg.ChosenPages().size(), 4u);
  QTest::mouseClick(dlg.RadioButton2, Qt::LeftButton);
  EXPECT_EQ(dlg.ChosenPages(), (std::vector<TPage>{{1, 1}}));
}

// A diagram of 2 x 2 A4 pages with one box in the middle of each page and one across the
// border of the first two.
class PrintToPdf : public PrintDlg {
 protected:
  // An ASSERT that fails here also keeps the test body from running, so the tests can rely on the
  // tool being present and on the 2 x 2 page split.
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftoppm").isEmpty()) << "poppler-utils missing";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    surface.SetSize(1400, 1900);
    surface.DiagramName = "Print test";
    // Taken after page size, margins and surface size are set, because the page split is worked
    // out from them.
    m = PrinterPageMetrics(surface, printer);
    ASSERT_EQ(GetPagesAcross(surface, m), 2);
    ASSERT_EQ(GetPagesDown(surface, m), 2);
    // Boxes are added in the order of AllPages, so object i of surface.Entities sits on page i of
    // that list. The tests look boxes up by this index; the straddling box comes last, at index 4.
    for (const TPage& p : AllPages(2, 2)) {
      const TRect r = PageSourceRect(p.first, p.second, m);
      TEntity* e = Entity("Page" + std::to_string(p.first) + std::to_string(p.second));
      Key(e, "Id");
      e->SetBounds((r.Left + r.Right) / 2 - e->Width() / 2, (r.Top + r.Bottom) / 2 - e->Height() / 2,
                   e->Width(), e->Height());
    }
    const TRect first = PageSourceRect(0, 0, m);
    straddle = Entity("Across the border of two pages");
    // Half the width is taken off the right edge of the first page, which puts the box's middle on
    // the border.
    straddle->SetBounds(first.Right - straddle->Width() / 2, 100, straddle->Width(), straddle->Height());
  }

  // Prints through the dialog, with every page or with the ones `drag` marks, and returns what
  // PrintItemClick reports. The scheduled lambda holds `all` and `drag` by reference; that works
  // because it runs inside PrintItemClick, before this method returns.
  bool Print(bool all, const std::vector<QPoint>& drag) {
    WhenShown(dlg, [&] {
      if (all) {
        QTest::mouseClick(dlg.RadioButton1, Qt::LeftButton);
      } else {
        Drag(drag);
      }
      dlg.accept();
    });
    return PrintItemClick(dlg, surface, printer, [&](QPrinter& p) {
      p.setOutputFileName(pdf);
      return true;
    });
  }

  // Renders the PDF at 72 dpi, one pixel per point, and loads the images sorted by name, so index
  // i is the i-th printed page, whatever its place in the grid.
  std::vector<QImage> Pages() {
    QProcess run;
    run.start("pdftoppm", {"-r", "72", "-png", pdf, Path("page")});
    EXPECT_TRUE(run.waitForFinished(30000));
    std::vector<QImage> pages;
    for (const QString& f : QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name))
      pages.push_back(QImage(dir.filePath(f)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
  }

  // Dark pixels in the part of a page image that shows the surface rectangle `r` of page p.
  int Ink(const QImage& page, const TPage& p, const TRect& r) {
    // PageWidth / Scale is the page width in surface units, so sx and sy are image pixels per
    // surface unit. The loops are clamped to the image: a rectangle that lies wholly on another
    // page leaves an empty range and counts 0.
    const TRect src = PageSourceRect(p.first, p.second, m);
    const double sx = page.width() / (m.PageWidth / m.Scale());
    const double sy = page.height() / (m.PageHeight / m.Scale());
    int dark = 0;
    for (int y = std::max(0, int((r.Top - src.Top) * sy));
         y < std::min(page.height(), int((r.Bottom - src.Top) * sy)); ++y)
      for (int x = std::max(0, int((r.Left - src.Left) * sx));
           x < std::min(page.width(), int((r.Right - src.Left) * sx)); ++x)
        if (qGray(page.pixel(x, y)) < 200) ++dark;
    return dark;
  }

  QPrinter printer{QPrinter::HighResolution};
  TPageMetrics m;
  TEntity* straddle = nullptr;
  // Path needs the scratch folder, which is a base class member and therefore exists before this
  // initializer runs.
  QString pdf = Path("diagram.pdf");
};

TEST_F(PrintToPdf, AllPagesEachShowItsOwnPartAndNothingIsLostBetweenThem) {
  ASSERT_TRUE(Print(true, {}));
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 4u);
  const auto order = AllPages(2, 2);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      const TEntity* e = surface.Entities.Object(static_cast<std::ptrdiff_t>(j));
      // Each box must leave ink on its own page and none on the other three, which catches swapped
      // pages as well as shifted ones.
      const int ink = Ink(pages[i], order[i], e->BoundsRect());
      if (i == j) {
        EXPECT_GT(ink, 20) << "page " << i << " lacks " << e->EntityName();
      } else {
        EXPECT_EQ(ink, 0) << "page " << i << " shows " << e->EntityName();
      }
    }
  }
  // The box across the border: its left half on the first page, its right half on the next.
  const TRect b = straddle->BoundsRect();
  // Both halves stop 2 units short of the middle, so neither rectangle touches the page border
  // itself.
  const TRect left{b.Left, b.Top, (b.Left + b.Right) / 2 - 2, b.Bottom};
  const TRect right{(b.Left + b.Right) / 2 + 2, b.Top, b.Right, b.Bottom};
  EXPECT_GT(Ink(pages[0], {0, 0}, left), 10);
  EXPECT_GT(Ink(pages[1], {1, 0}, right), 10);
  // Its bottom edge reaches each page's border: ink in the last and first columns there.
  const TRect src = PageSourceRect(0, 0, m);
  // These strips are 3 units wide on either side of the border and enclose the bottom edge, so a
  // line cut off early or started late would leave one of them blank.
  const TRect lastColumns{src.Right - 3, b.Bottom - 3, src.Right, b.Bottom + 1};
  const TRect firstColumns{src.Right, b.Bottom - 3, src.Right + 3, b.Bottom + 1};
  EXPECT_GT(Ink(pages[0], {0, 0}, lastColumns), 0)
      << src.Right << " " << b.Bottom << " " << pages[0].width() << " " << m.PageWidth / m.Scale();
  EXPECT_GT(Ink(pages[1], {1, 0}, firstColumns), 0);
}

TEST_F(PrintToPdf, SelectedPagesOnlyInGridOrder) {
  // Mark the second page of the first row and the first of the second row.
  ASSERT_TRUE(Print(false, {{100, 30}, {101, 31}, {30, 100}}));
  EXPECT_EQ(dlg.Grid.MarkedPages(), (std::vector<TPage>{{1, 0}, {0, 1}}));
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 2u);
  // Images are numbered by printed page, boxes by grid page: the first image is page {1, 0}, whose
  // box is object 1, and the second is {0, 1} with object 2.
  EXPECT_GT(Ink(pages[0], {1, 0}, surface.Entities.Object(1)->BoundsRect()), 20);
  EXPECT_GT(Ink(pages[1], {0, 1}, surface.Entities.Object(2)->BoundsRect()), 20);
}

TEST_F(PrintToPdf, StraightToPdfFileWithPageSizeAndPageList) {
  const auto letter = PrintDiagramToPdf(surface, pdf.toStdString(), "Letter", {{1, 1}, {0, 0}});
  ASSERT_TRUE(letter.Ok()) << letter.Message();
  // The value is the number of pages written. Letter is 8.5 x 11 inches, or 612 x 792 points.
  EXPECT_EQ(letter.Value(), 2);
  QProcess info;
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished());
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+2\\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains("612 x 792 pts")) << text.toStdString();
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 2u);

  // Page indexes start at 0 and the message counts from 1, so {2, 0} is reported as page 3,1. The
  // refusal must come before a file is created.
  const auto outside = PrintDiagramToPdf(surface, Path("x.pdf").toStdString(), "A4", {{2, 0}});
  EXPECT_FALSE(outside.Ok());
  EXPECT_EQ(outside.Message(), "Page 3,1 is outside the diagram's 2 x 2 pages.");
  EXPECT_FALSE(QFile::exists(Path("x.pdf")));
  const auto size = PrintDiagramToPdf(surface, Path("x.pdf").toStdString(), "A3", {});
  EXPECT_FALSE(size.Ok());
  EXPECT_EQ(size.Message(), "Unknown page size \"A3\" (use A4 or Letter).");
  const auto unwritable = PrintDiagramToPdf(surface, Path("no/dir/x.pdf").toStdString(), "A4", {});
  EXPECT_FALSE(unwritable.Ok());
  EXPECT_EQ(unwritable.Message(),
            "Cannot write \"" + Path("no/dir/x.pdf").toStdString() + "\": No such file or directory.");
}

TEST_F(PrintToPdf, CancelPrintsNothing) {
  WhenShown(dlg, [&] { dlg.reject(); });
  // The printer callback would agree to print, so the false result can come only from the rejected
  // dialog.
  EXPECT_FALSE(PrintItemClick(dlg, surface, printer, [](QPrinter&) { return true; }));
  EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
}  // namespace tavix
