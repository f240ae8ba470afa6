#include "surface/qt/SurfaceRender.h"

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
#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "diagramfile/OutputFile.h"
#include "platform/qt/HostPaint.h"
#include "platform/qt/QtCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// RenderSurface's drawing. With `setRasterOps`, the surface's raster-op flag is set from the
// device first (the caller restores it); without, the caller has set it. Without `nameBox`
// the name box is left out.
void PaintArea(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea, bool setRasterOps,
               bool nameBox) {
  if (setRasterOps) surface.RasterOpsAvailable = HasRealRasterOps(painter);
  PaintHost(surface, painter, clientArea, nameBox);
}

// Gives the surface its raster-op flag back however the paint ends.
class TRasterOpsKept {
 public:
  explicit TRasterOpsKept(TDrawingSurface& surface) : surface_(surface), saved_(surface.RasterOpsAvailable) {}
  ~TRasterOpsKept() { surface_.RasterOpsAvailable = saved_; }
  TRasterOpsKept(const TRasterOpsKept&) = delete;
  TRasterOpsKept& operator=(const TRasterOpsKept&) = delete;

 private:
  TDrawingSurface& surface_;
  bool saved_;
};

void PaintWithOwnRasterOps(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea,
                           bool nameBox) {
  const TRasterOpsKept kept(surface);
  PaintArea(surface, painter, clientArea, true, nameBox);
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
  void Clear() { canvases_.clear(); }

 private:
  std::vector<std::unique_ptr<TQtMeasureCanvas>> canvases_;
};

QPointer<TBandCanvases>& BandCanvasesKept() {
  static QPointer<TBandCanvases> canvases;
  return canvases;
}

TBandCanvases* BandCanvases() {
  QPointer<TBandCanvases>& canvases = BandCanvasesKept();
  if (!canvases && QCoreApplication::instance()) canvases = new TBandCanvases(QCoreApplication::instance());
  return canvases;
}

// What a file's drawing leaves behind serves no later paint: the bands' canvases with their
// pictures, and pictures at the file's scale in the surface's own cache (a window's, whose
// paints make again the few they show). Given back to the system, not only to the heap.
void ReleaseDrawingMemory(TDrawingSurface& surface, int scale) {
  if (TBandCanvases* bands = BandCanvasesKept()) bands->Clear();
  if (scale != 1)
    if (auto* measure = dynamic_cast<TQtMeasureCanvas*>(surface.MeasureCanvas()))
      measure->Cache().DropPictures();
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

void RenderSurface(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea) {
  PaintWithOwnRasterOps(surface, painter, clientArea, true);
}

namespace {

// Room painting needs beside the image, asked for before it starts: Qt, FreeType and
// fontconfig do not recover from a failed allocation in the middle of a paint (they crash,
// or leave their locks held), so a machine short of memory is told so beforehand. A band
// on a thread of its own also takes that thread's stack and malloc arena.
constexpr std::size_t kPaintHeadroom = 96u << 20;
constexpr std::size_t kBandThreadRoom = 72u << 20;

bool HasRoomToPaint(std::size_t imageBytes, int bandThreads = 0) {
  void* room =
      std::malloc(kPaintHeadroom + imageBytes / 4 + kBandThreadRoom * static_cast<std::size_t>(bandThreads));
  std::free(room);
  return room != nullptr;
}

void RenderImage(TDrawingSurface& surface, QImage& image, QRect area, bool nameBox,
                 void (*outOfMemory)() = nullptr) {
  if (area.isNull()) area = QRect(0, 0, surface.Width(), surface.Height());
  const qreal ratio = image.devicePixelRatio();
  const int scale = qRound(ratio);
  // What the image holds, in surface pixels.
  const QRect whole(area.topLeft(), area.size().boundedTo(image.deviceIndependentSize().toSize()));
  auto* measure = dynamic_cast<TQtMeasureCanvas*>(surface.MeasureCanvas());
  TBandCanvases* bands = BandCanvases();
  const int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  int count = std::min(threads, whole.height() / 128);
  // Fewer bands where memory is short: each thread costs its stack and arena.
  while (count >= 2 && !HasRoomToPaint(static_cast<std::size_t>(image.sizeInBytes()), count)) --count;
  // Bands measure with canvases of their own. That changes nothing only when they measure
  // exactly as the surface's own canvas does; otherwise paint on this thread alone. A band
  // must begin on a whole device row.
  if (count < 2 || !bands || !measure || measure->Cache().Dpi() != ScreenLogicalDpi() ||
      image.format() != QImage::Format_RGB32 || scale < 1 ||
      !qFuzzyCompare(ratio, static_cast<qreal>(scale))) {
    QPainter painter(&image);
    painter.translate(-whole.topLeft());
    PaintWithOwnRasterOps(surface, painter, whole, nameBox);
    return;
  }
  for (int i = 0; i < count; ++i) bands->At(static_cast<std::size_t>(i));
  const TRasterOpsKept kept(surface);
  surface.RasterOpsAvailable = true;  // a raster image
  // A band that fails (out of memory) keeps its exception for this thread, which throws the
  // first once every band has ended: an exception leaving a thread would end the program.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
  auto paintBand = [&surface, &image, &failures, bands, whole, scale, ratio, nameBox, count,
                    outOfMemory](int i) {
    try {
      const int top = whole.top() + whole.height() * i / count;
      const int bottom = whole.top() + whole.height() * (i + 1) / count;
      TControlHost::TThreadMeasureScope scope(&bands->At(static_cast<std::size_t>(i)));
      QImage band(image.scanLine((top - whole.top()) * scale), image.width(), (bottom - top) * scale,
                  image.bytesPerLine(), image.format());
      band.setDevicePixelRatio(ratio);
      QPainter painter(&band);
      painter.translate(-whole.left(), -top);
      PaintArea(surface, painter, QRect(whole.left(), top, whole.width(), bottom - top), false, nameBox);
    } catch (const std::bad_alloc&) {
      if (outOfMemory) outOfMemory();
      failures[static_cast<std::size_t>(i)] = std::current_exception();
    } catch (...) {
      failures[static_cast<std::size_t>(i)] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  std::vector<int> here;  // bands no thread could be started for
  workers.reserve(static_cast<std::size_t>(count));
  here.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    try {
      workers.emplace_back(paintBand, i);
    } catch (const std::system_error&) {
      here.push_back(i);
    } catch (const std::bad_alloc&) {
      // No room even to start it: the threads already started are joined below, and this
      // band's failure is thrown with theirs.
      failures[static_cast<std::size_t>(i)] = std::current_exception();
    }
  }
  for (const int i : here) paintBand(i);
  for (auto& w : workers) w.join();
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

void RenderSurfaceImage(TDrawingSurface& surface, QImage& image, const QRect& area, void (*outOfMemory)()) {
  RenderImage(surface, image, area, true, outOfMemory);
}

QRect RenderArea(TDrawingSurface& surface, const TRenderOptions& options) {
  const QRect page(0, 0, surface.Width(), surface.Height());
  const TRect whole = ToTRect(page);
  if (!options.Crop) return page;
  QRect content;
  for (const TGraphicControl* c : surface.ControlsIn(whole)) {
    const TRect b = c->BoundsRect();
    content |= QRect(b.Left, b.Top, b.Width(), b.Height());
  }
  if (content.isEmpty()) {
    TQtMeasureCanvas own;
    TCanvas* measure = surface.MeasureCanvas() ? surface.MeasureCanvas() : &own;
    const TRect box = surface.NameBoxRect(*measure);
    content = QRect(box.Left, box.Top, box.Width(), box.Height());
  }
  return content.adjusted(-kCropMargin, -kCropMargin, kCropMargin, kCropMargin).intersected(page);
}

namespace {

TResult Failure(const std::string& path, const QString& cause) {
  return TResult::Failure(CannotWriteMessage(path, cause.toStdString()));
}

// A PNG is drawn whole in memory at 4 bytes a pixel; past this many pixels (1 GiB) the
// vector formats serve far better than an allocation that can take the machine down.
constexpr long long kMaxPngPixels = 256LL * 1024 * 1024;

// What one file shows: the area of the surface, the PNG's scale, and whether the name box
// is drawn.
struct TDrawing {
  QRect area;
  int scale = 1;
  bool nameBox = true;
  void (*outOfMemory)() = nullptr;
};

QString NoRoomForImage(long long width, long long height) {
  return QString("there is not enough memory to draw a %1 x %2 pixel image").arg(width).arg(height);
}

// Each format draws into memory; the file is written whole afterwards (WriteOutputFile),
// so a failing disk never leaves a partial drawing, and the cause is the system's own.
TResult DrawPng(TDrawingSurface& surface, const TDrawing& d, QBuffer& out, const std::string& path) {
  const long long width = static_cast<long long>(d.area.width()) * d.scale;
  const long long height = static_cast<long long>(d.area.height()) * d.scale;
  if (width * height > kMaxPngPixels)
    return Failure(path, QString("the diagram is too large for a PNG image (%1 x %2 pixels); "
                                 "write .svg or .pdf instead")
                             .arg(width)
                             .arg(height));
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  // The size is within bounds, so a null image is memory the system would not give.
  if (image.isNull() || !HasRoomToPaint(static_cast<std::size_t>(image.sizeInBytes())))
    return Failure(path, NoRoomForImage(width, height));
  image.setDevicePixelRatio(d.scale);
  const int dpm = qRound(ScreenLogicalDpi() * d.scale / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  RenderImage(surface, image, d.area, d.nameBox, d.outOfMemory);
  QImageWriter writer(&out, "png");
  if (!writer.write(image)) return Failure(path, writer.errorString());
  return TResult::Success();
}

// The drawing's area onto a vector device (SVG, PDF), the area's top-left at the origin.
TResult DrawOn(QPaintDevice& device, TDrawingSurface& surface, const TDrawing& d, const std::string& path) {
  QPainter painter;
  if (!painter.begin(&device)) return Failure(path, "the drawing could not be started");
  painter.translate(-d.area.topLeft());
  PaintWithOwnRasterOps(surface, painter, d.area, d.nameBox);
  painter.end();
  return TResult::Success();
}

TResult DrawSvg(TDrawingSurface& surface, const TDrawing& d, QBuffer& out, const std::string& path) {
  QSvgGenerator svg;
  svg.setOutputDevice(&out);
  svg.setSize(d.area.size());
  svg.setViewBox(QRect(QPoint(0, 0), d.area.size()));
  svg.setResolution(ScreenLogicalDpi());
  svg.setTitle(QString::fromUtf8(surface.DiagramName));
  return DrawOn(svg, surface, d, path);
}

TResult DrawPdf(TDrawingSurface& surface, const TDrawing& d, QBuffer& out, const std::string& path) {
  const int dpi = ScreenLogicalDpi();
  QPdfWriter pdf(&out);
  pdf.setResolution(dpi);
  pdf.setTitle(QString::fromUtf8(surface.DiagramName));
  pdf.setCreator("Tavix");
  const QSizeF points(d.area.width() * 72.0 / dpi, d.area.height() * 72.0 / dpi);
  pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return DrawOn(pdf, surface, d, path);
}

}  // namespace

TResult RenderSurfaceToFile(TDrawingSurface& surface, const std::string& path,
                            const TRenderOptions& options) {
  const QString file = QString::fromUtf8(path);
  const QString ext = QFileInfo(file).suffix().toLower();
  if (ext != "png" && ext != "svg" && ext != "pdf")
    return Failure(path, "unknown file type (use .png, .svg or .pdf)");
  if (surface.Width() <= 0 || surface.Height() <= 0) return Failure(path, "the diagram has no size");
  if (options.Scale < 1 || options.Scale > kMaxRenderScale)
    return Failure(path, QString("the scale must be a whole number from 1 to %1").arg(kMaxRenderScale));
  if (options.Scale != 1 && ext != "png") return Failure(path, "a scale applies to PNG images only");

  // Boxes take their size from their text; with nothing to measure with yet, measure at
  // the screen's resolution for this drawing (the boxes are laid out as it is set).
  TQtMeasureCanvas measure;
  const bool borrowed = surface.MeasureCanvas() == nullptr;
  if (borrowed) surface.SetMeasureCanvas(&measure);

  TDrawing drawing;
  drawing.area = RenderArea(surface, options);
  drawing.scale = options.Scale;
  drawing.outOfMemory = options.OutOfMemory;
  if (options.Crop) {
    // The frame's pen is 4 pixels wide, half of it outside the box.
    const TRect box = surface.NameBoxRect(*surface.MeasureCanvas());
    drawing.nameBox =
        drawing.area.contains(QRect(box.Left, box.Top, box.Width(), box.Height()).adjusted(-2, -2, 2, 2));
  }

  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  TResult drawn = ext == "png"   ? DrawPng(surface, drawing, out, path)
                  : ext == "svg" ? DrawSvg(surface, drawing, out, path)
                                 : DrawPdf(surface, drawing, out, path);
  out.close();
  ReleaseDrawingMemory(surface, drawing.scale);
  if (borrowed) surface.SetMeasureCanvas(nullptr);
  if (drawn.Failed()) return drawn;
  return WriteOutputFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tavix
