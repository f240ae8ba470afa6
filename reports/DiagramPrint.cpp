/*
 * Splits a diagram over a grid of pages and draws the chosen ones on a paged Qt device, either the
 * caller's or a PDF built in memory. Font heights at the device's and the screen's resolution,
 * with the device's page size, give the metrics that the grid and the scale follow from. Pages are
 * zero-based (column, row) pairs. The PDF path checks its request first and writes the file only
 * once the drawing has succeeded.
 */
#include "reports/DiagramPrint.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRect>

#include "diagramfile/OutputFile.h"
#include "platform/qt/QtCanvas.h"
#include "surface/qt/SurfaceRender.h"
#include "surface/DrawingSurface.h"

namespace tavix {

TPageMetrics PrinterPageMetrics(const TDrawingSurface& surface, QPagedPaintDevice& printer) {
  // The fonts come in whole pixels of their resolution, so no device is needed to measure.
  const int onPrinter = QFontMetrics(ToQFont(surface.CanvasFont, printer.logicalDpiY())).height();
  const int onScreen = QFontMetrics(ToQFont(surface.CanvasFont, ScreenLogicalDpi())).height();
  return {onPrinter, onScreen, printer.width(), printer.height()};
}

bool PrintDiagramPages(TDrawingSurface& surface, QPagedPaintDevice& printer,
                       const std::vector<TPage>& pages) {
  // Boxes size themselves from their text; without a window measure at the screen's (the
  // boxes are laid out as it is set).
  TQtMeasureCanvas measure;
  const bool borrowed = surface.MeasureCanvas() == nullptr;
  if (borrowed) surface.SetMeasureCanvas(&measure);

  const TPageMetrics m = PrinterPageMetrics(surface, printer);
  const int across = GetPagesAcross(surface, m);
  const int down = GetPagesDown(surface, m);
  const double k = m.Scale();
  std::vector<TPage> printed;
  // Pages off the grid are dropped silently; order and duplicates are kept. With 2 across and 3
  // down, (1, 2) stays and (2, 0) goes.
  for (const TPage& p : pages)
    if (p.first >= 0 && p.second >= 0 && p.first < across && p.second < down) printed.push_back(p);
  QPainter painter;
  // With nothing left to print the device is never started, and the result is still true.
  bool ok = printed.empty() || painter.begin(&printer);
  bool first = true;
  for (const auto& [col, row] : printed) {
    if (!ok) break;
    // begin() has already opened the first page, so only later ones ask for a new one.
    if (!first) ok = printer.newPage();
    first = false;
    const TRect source = PageSourceRect(col, row, m);
    painter.save();
    painter.setClipRect(QRect(0, 0, m.PageWidth, m.PageHeight));
    painter.scale(k, k);
    // The shift follows the scaling, so it is in surface units: with k = 5 and a page 4000 wide,
    // column 1 moves by -800, and surface x 800 lands on the page's left edge.
    painter.translate(-col * m.PageWidth / k, -row * m.PageHeight / k);
    RenderSurface(surface, painter, QRect(source.Left, source.Top, source.Width(), source.Height()));
    painter.restore();
  }
  // end() comes first in the condition so that it runs even after a failure.
  if (painter.isActive()) ok = painter.end() && ok;
  // The borrowed canvas is local; the surface must let go of it before it is destroyed.
  if (borrowed) surface.SetMeasureCanvas(nullptr);
  return ok;
}

TResultOf<int> PrintDiagramToPdf(TDrawingSurface& surface, const std::string& path,
                                 const std::string& pageSize, const std::vector<TPage>& pages) {
  const auto failed = [](std::string message) { return TResultOf<int>::Failure(0, std::move(message)); };
  // The page as Print's PDF printer lays it out; the pages are drawn into memory and the
  // file is written whole, so a failing disk leaves no partial file in place of the old.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  if (pageSize == "A4") {
    printer.setPageSize(QPageSize(QPageSize::A4));
  } else if (pageSize == "Letter") {
    printer.setPageSize(QPageSize(QPageSize::Letter));
  } else {
    return failed("Unknown page size \"" + pageSize + "\" (use A4 or Letter).");
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setCreator("Tavix");
  pdf.setTitle(QString::fromStdString(surface.DiagramName));
  pdf.setResolution(printer.resolution());
  pdf.setPageLayout(printer.pageLayout());
  // Resolution and layout must be set by now, as the metrics read both from the device.
  const TPageMetrics m = PrinterPageMetrics(surface, pdf);
  const int across = GetPagesAcross(surface, m);
  const int down = GetPagesDown(surface, m);
  for (const auto& [col, row] : pages) {
    if (col < across && row < down) continue;
    return failed("Page " + std::to_string(col + 1) + "," + std::to_string(row + 1) +
                  " is outside the diagram's " + std::to_string(across) + " x " + std::to_string(down) +
                  " pages.");
  }
  // An empty list means the whole diagram here, whereas PrintDiagramPages would draw nothing for
  // it.
  const std::vector<TPage> printed = pages.empty() ? AllPages(across, down) : pages;
  if (!PrintDiagramPages(surface, pdf, printed))
    return failed("Cannot write \"" + path + "\": the pages could not be drawn.");
  buffer.close();
  if (const TResult written =
          WriteOutputFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      written.Failed())
    return failed(written.Message());
  return TResultOf<int>::Success(static_cast<int>(printed.size()));
}

}  // namespace tavix
