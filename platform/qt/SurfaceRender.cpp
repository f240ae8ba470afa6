#include "platform/qt/SurfaceRender.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QRect>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "diagramfile/OutputFile.h"
#include "platform/qt/QtCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

TRect Intersection(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

// Boxes size themselves as they paint. Laying out the ones in the area first lets the
// relations they re-route land before the strips are collected for painting.
void LayOutBoxesIn(TDrawingSurface& surface, const TRect& area) {
  for (TGraphicControl* c : surface.ControlsIn(area)) {
    auto* e = dynamic_cast<TEntity*>(c);
    if (e && !e->Dragging && e->Owner() == &surface) surface.LayoutEntity(*e);
  }
}

void PaintControl(TGraphicControl& control, TQtCanvas& canvas, const TRect& area) {
  canvas.SetOrigin(0, 0);
  canvas.SetClipRect(Intersection(area, control.BoundsRect()));
  canvas.SetOrigin(control.Left(), control.Top());
  control.Paint(canvas);
}

}  // namespace

namespace {

// RenderSurface's drawing. With `setRasterOps`, the surface's raster-op flag is set from the
// device first (the caller restores it); without, the caller has set it.
void PaintArea(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea, bool setRasterOps) {
  const TRect area = Intersection(ToTRect(clientArea), {0, 0, surface.Width(), surface.Height()});
  if (area.IsEmpty()) return;
  painter.save();
  painter.setClipRect(clientArea, Qt::IntersectClip);
  painter.fillRect(QRect(area.Left, area.Top, area.Width(), area.Height()), Qt::white);
  {
    // The surface's coordinates are screen pixels: text is measured and drawn at the
    // screen's resolution whatever the device, so boxes fit their text on paper too.
    auto* measure = dynamic_cast<TQtMeasureCanvas*>(surface.MeasureCanvas());
    TQtCanvas canvas(painter, ScreenLogicalDpi(), measure ? &measure->Cache() : nullptr);
    if (setRasterOps) surface.RasterOpsAvailable = canvas.RasterOpsAvailable();
    canvas.SetClipRect(area);
    surface.PaintNameBox(canvas);
    LayOutBoxesIn(surface, area);
    for (TGraphicControl* c : surface.ControlsIn(area)) PaintControl(*c, canvas, area);
    canvas.SetOrigin(0, 0);
    canvas.SetClipRect(area);
    surface.PaintDragFigures(canvas);
  }
  painter.restore();
}

// One measuring canvas (with its cache of laid-out texts) for each band of a parallel
// paint, kept for the run so that later paints find their texts ready.
class TBandCanvases : public QObject {
 public:
  explicit TBandCanvases(QObject* parent) : QObject(parent) {}
  TQtMeasureCanvas& At(std::size_t band) {
    while (canvases_.size() <= band) canvases_.push_back(std::make_unique<TQtMeasureCanvas>());
    return *canvases_[band];
  }

 private:
  std::vector<std::unique_ptr<TQtMeasureCanvas>> canvases_;
};

TBandCanvases* BandCanvases() {
  static QPointer<TBandCanvases> canvases;
  if (!canvases && QCoreApplication::instance()) canvases = new TBandCanvases(QCoreApplication::instance());
  return canvases;
}

}  // namespace

void RenderSurface(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea) {
  const bool saved = surface.RasterOpsAvailable;
  PaintArea(surface, painter, clientArea, true);
  surface.RasterOpsAvailable = saved;
}

void RenderSurfaceImage(TDrawingSurface& surface, QImage& image) {
  const QRect whole = QRect(0, 0, surface.Width(), surface.Height()).intersected(image.rect());
  auto* measure = dynamic_cast<TQtMeasureCanvas*>(surface.MeasureCanvas());
  TBandCanvases* bands = BandCanvases();
  const int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  const int count = std::min(threads, whole.height() / 128);
  // Bands measure with canvases of their own. That changes nothing only when they measure
  // exactly as the surface's own canvas does; otherwise paint on this thread alone.
  if (count < 2 || !bands || !measure || measure->Cache().Dpi() != ScreenLogicalDpi() ||
      image.format() != QImage::Format_RGB32) {
    QPainter painter(&image);
    RenderSurface(surface, painter, whole);
    return;
  }
  // Lay every box out here, so the bands only read the diagram.
  LayOutBoxesIn(surface, ToTRect(whole));
  for (int i = 0; i < count; ++i) bands->At(static_cast<std::size_t>(i));
  const bool saved = surface.RasterOpsAvailable;
  surface.RasterOpsAvailable = true;  // a raster image
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int top = whole.top() + whole.height() * i / count;
    const int bottom = whole.top() + whole.height() * (i + 1) / count;
    TQtMeasureCanvas* own = &bands->At(static_cast<std::size_t>(i));
    workers.emplace_back([&surface, &image, own, top, bottom, width = whole.width()] {
      TControlHost::TThreadMeasureScope scope(own);
      QImage band(image.scanLine(top), image.width(), bottom - top, image.bytesPerLine(), image.format());
      QPainter painter(&band);
      painter.translate(0, -top);
      PaintArea(surface, painter, QRect(0, top, width, bottom - top), false);
    });
  }
  for (auto& w : workers) w.join();
  surface.RasterOpsAvailable = saved;
}

namespace {

std::string Failure(const std::string& path, const QString& cause) {
  return CannotWriteMessage(path, cause.toStdString());
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// A PNG is drawn whole in memory at 4 bytes a pixel; past this many pixels (1 GiB) the
// vector formats serve far better than an allocation that can take the machine down.
constexpr long long kMaxPngPixels = 256LL * 1024 * 1024;

// Each format draws into memory; the file is written whole afterwards (WriteOutputFile),
// so a failing disk never leaves a partial drawing, and the cause is the system's own.
bool DrawPng(TDrawingSurface& surface, QBuffer& out, const std::string& path, std::string* error) {
  if (static_cast<long long>(surface.Width()) * surface.Height() > kMaxPngPixels)
    return Fail(error, Failure(path, QString("the diagram is too large for a PNG image (%1 x %2 pixels); "
                                             "write .svg or .pdf instead")
                                         .arg(surface.Width())
                                         .arg(surface.Height())));
  QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
  if (image.isNull()) return Fail(error, Failure(path, "the image is too large"));
  const int dpm = qRound(ScreenLogicalDpi() / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  RenderSurfaceImage(surface, image);
  QImageWriter writer(&out, "png");
  if (!writer.write(image)) return Fail(error, Failure(path, writer.errorString()));
  return true;
}

bool DrawSvg(TDrawingSurface& surface, QBuffer& out, const std::string& path, std::string* error) {
  QSvgGenerator svg;
  svg.setOutputDevice(&out);
  svg.setSize(QSize(surface.Width(), surface.Height()));
  svg.setViewBox(QRect(0, 0, surface.Width(), surface.Height()));
  svg.setResolution(ScreenLogicalDpi());
  svg.setTitle(QString::fromUtf8(surface.DiagramName));
  QPainter painter;
  if (!painter.begin(&svg)) return Fail(error, Failure(path, "the drawing could not be started"));
  RenderSurface(surface, painter, QRect(0, 0, surface.Width(), surface.Height()));
  painter.end();
  return true;
}

bool DrawPdf(TDrawingSurface& surface, QBuffer& out, const std::string& path, std::string* error) {
  const int dpi = ScreenLogicalDpi();
  QPdfWriter pdf(&out);
  pdf.setResolution(dpi);
  pdf.setTitle(QString::fromUtf8(surface.DiagramName));
  pdf.setCreator("Tavix");
  const QSizeF points(surface.Width() * 72.0 / dpi, surface.Height() * 72.0 / dpi);
  pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&pdf)) return Fail(error, Failure(path, "the drawing could not be started"));
  RenderSurface(surface, painter, QRect(0, 0, surface.Width(), surface.Height()));
  painter.end();
  return true;
}

}  // namespace

bool RenderSurfaceToFile(TDrawingSurface& surface, const std::string& path, std::string* error) {
  const QString file = QString::fromUtf8(path);
  const QString ext = QFileInfo(file).suffix().toLower();
  if (ext != "png" && ext != "svg" && ext != "pdf")
    return Fail(error, Failure(path, "unknown file type (use .png, .svg or .pdf)"));
  if (surface.Width() <= 0 || surface.Height() <= 0)
    return Fail(error, Failure(path, "the diagram has no size"));

  // Boxes take their size from their text; with nothing to measure with yet, measure at
  // the screen's resolution for this drawing.
  TQtMeasureCanvas measure;
  const bool borrowed = surface.MeasureCanvas() == nullptr;
  if (borrowed) surface.SetMeasureCanvas(&measure);
  for (const auto& entry : surface.Entities) surface.LayoutEntity(*entry.Object);

  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  bool ok = ext == "png"   ? DrawPng(surface, out, path, error)
            : ext == "svg" ? DrawSvg(surface, out, path, error)
                           : DrawPdf(surface, out, path, error);
  out.close();
  if (borrowed) surface.SetMeasureCanvas(nullptr);
  if (!ok) return false;
  const std::string cause =
      WriteOutputFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!cause.empty()) return Fail(error, Failure(path, QString::fromStdString(cause)));
  return true;
}

}  // namespace tavix
