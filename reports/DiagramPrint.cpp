#include "reports/DiagramPrint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QRect>

#include "platform/qt/QtCanvas.h"
#include "platform/qt/SurfaceRender.h"
#include "surface/DrawingSurface.h"

namespace tavix {

TPageMetrics PrinterPageMetrics(const TDrawingSurface& surface, QPrinter& printer) {
  // The fonts come in whole pixels of their resolution, so no device is needed to measure.
  const int onPrinter = QFontMetrics(ToQFont(surface.CanvasFont, printer.resolution())).height();
  const int onScreen = QFontMetrics(ToQFont(surface.CanvasFont, ScreenLogicalDpi())).height();
  return {onPrinter, onScreen, printer.width(), printer.height()};
}

bool PrintDiagramPages(TDrawingSurface& surface, QPrinter& printer, const std::vector<TPage>& pages) {
  // Boxes size themselves from their text; without a window measure at the screen's.
  TQtMeasureCanvas measure;
  const bool borrowed = surface.MeasureCanvas() == nullptr;
  if (borrowed) surface.SetMeasureCanvas(&measure);

  const TPageMetrics m = PrinterPageMetrics(surface, printer);
  const int across = GetPagesAcross(surface, m);
  const int down = GetPagesDown(surface, m);
  const double k = m.Scale();
  std::vector<TPage> printed;
  for (const TPage& p : pages)
    if (p.first >= 0 && p.second >= 0 && p.first < across && p.second < down) printed.push_back(p);
  QPainter painter;
  bool ok = printed.empty() || painter.begin(&printer);
  bool first = true;
  for (const auto& [col, row] : printed) {
    if (!ok) break;
    if (!first) ok = printer.newPage();
    first = false;
    const TRect source = PageSourceRect(col, row, m);
    painter.save();
    painter.setClipRect(QRect(0, 0, m.PageWidth, m.PageHeight));
    painter.scale(k, k);
    painter.translate(-col * m.PageWidth / k, -row * m.PageHeight / k);
    RenderSurface(surface, painter, QRect(source.Left, source.Top, source.Width(), source.Height()));
    painter.restore();
  }
  if (painter.isActive()) ok = painter.end() && ok;
  if (borrowed) surface.SetMeasureCanvas(nullptr);
  return ok;
}

TPdfPrintResult PrintDiagramToPdf(TDrawingSurface& surface, const std::string& path,
                                  const std::string& pageSize, const std::vector<TPage>& pages) {
  TPdfPrintResult result;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setCreator("Tavix");
  printer.setDocName(QString::fromStdString(surface.DiagramName));
  if (pageSize == "A4") {
    printer.setPageSize(QPageSize(QPageSize::A4));
  } else if (pageSize == "Letter") {
    printer.setPageSize(QPageSize(QPageSize::Letter));
  } else {
    result.message = "Unknown page size \"" + pageSize + "\" (use A4 or Letter).";
    return result;
  }
  const TPageMetrics m = PrinterPageMetrics(surface, printer);
  const int across = GetPagesAcross(surface, m);
  const int down = GetPagesDown(surface, m);
  for (const auto& [col, row] : pages) {
    if (col < across && row < down) continue;
    result.message = "Page " + std::to_string(col + 1) + "," + std::to_string(row + 1) +
                     " is outside the diagram's " + std::to_string(across) + " x " + std::to_string(down) +
                     " pages.";
    return result;
  }
  const std::vector<TPage> printed = pages.empty() ? AllPages(across, down) : pages;
  if (!PrintDiagramPages(surface, printer, printed)) {
    result.message = "Cannot write \"" + path + "\".";
    return result;
  }
  result.ok = true;
  result.pages = static_cast<int>(printed.size());
  return result;
}

}  // namespace tavix
