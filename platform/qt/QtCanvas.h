#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Canvas.h"

namespace tavix {

// The logical resolution text is measured at: the primary screen's (96 offscreen), or 96
// when there is no screen at all.
int ScreenLogicalDpi();

// Whether the painter's device combines the not-xor pen with what is below (pixel devices
// do; SVG, PDF and printers do not).
bool HasRealRasterOps(const QPainter& painter);

// The Qt face of a diagram font at a resolution. Point sizes become whole pixel sizes
// (points x dpi / 72, rounded), so a canvas that measures and one that draws at the same
// resolution agree to the pixel. A family that is not installed falls back through Qt's
// font matching, guided by a style hint for the classic Windows faces.
QFont ToQFont(const TFont& font, int dpi);

// What is known of texts per font at one resolution, and pictures of small shapes: the Qt font, its metrics,
// and for each text met so far its width and its laid-out form for drawing. Layout measures every line of
// every box on every paint, and a window draws the same texts again and again; keeping one of these for the
// life of the window makes both cheap.
class TQtPaintCache {
 public:
  explicit TQtPaintCache(int dpi) : dpi_(dpi > 0 ? dpi : 96) {}
  TQtPaintCache(const TQtPaintCache&) = delete;
  TQtPaintCache& operator=(const TQtPaintCache&) = delete;
  ~TQtPaintCache();

  struct Text {
    int width = 0;
    std::unique_ptr<QStaticText> laidOut;  // made on first drawing
    // The text already drawn, for pixel devices: a transparent picture in one colour at one
    // device pixel ratio, and where its top-left lies from the text's own top-left point.
    QImage picture;
    QRgb pictureColor = 0;
    int pictureScale = 0;
    QPoint pictureOffset;
  };
  struct FontEntry {
    QFont qfont;
    int height = 0;
    int ascent = 0;
    std::unique_ptr<QFontMetrics> metrics;
    std::unordered_map<std::string, Text> texts;
  };

  int Dpi() const { return dpi_; }
  FontEntry& For(const TFont& font);
  Text& TextOf(FontEntry& entry, const std::string& text);

  // Small shapes drawn once as transparent pictures: a box or a mark circle of one size
  // and colours has the same pixels wherever it is drawn. `scale` is the device pixel
  // ratio the picture is drawn at (a whole number); its lines are one scaled pixel wide.
  enum class Shape { RoundRect, Ellipse, Rectangle };
  struct ShapeKey {
    Shape shape;
    int width, height, ellipseWidth, ellipseHeight;
    QRgb pen;
    int brush;  // -1 none, else the RGB
    int scale = 1;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
  };
  // Larger shapes are drawn straight: their pictures would cost more than they save. The
  // first limit is in surface pixels, the second in device pixels.
  static constexpr int kMaxShapeSide = 512;
  static constexpr int kMaxShapeDeviceSide = 1024;
  const QImage& ShapePicture(const ShapeKey& key);

  // The bytes the pictures of texts and shapes take; past kMaxPictureBytes of either kind the
  // pictures of that kind are dropped and drawn again as they are met.
  static constexpr std::size_t kMaxPictureBytes = 256u << 20;
  std::size_t PictureBytes() const { return text_picture_bytes_ + shape_picture_bytes_; }
  // Called before a text picture of `bytes` is made.
  void ReserveTextPicture(std::size_t bytes);
  // Lets every picture go; the texts' widths and layouts stay.
  void DropPictures();

 private:
  struct ShapeHash {
    std::size_t operator()(const ShapeKey& k) const;
  };
  int dpi_;
  std::unordered_map<std::string, std::unique_ptr<FontEntry>> fonts_;
  std::unordered_map<ShapeKey, QImage, ShapeHash> shapes_;
  std::size_t text_picture_bytes_ = 0;
  std::size_t shape_picture_bytes_ = 0;
};

// Measuring in one current font over a cache.
class TQtTextMetrics {
 public:
  explicit TQtTextMetrics(TQtPaintCache& cache) : cache_(cache) { SetFont(TFont{}); }
  void SetFont(const TFont& font);
  const TFont& Font() const { return font_; }
  const QFont& QtFont() const { return current_->qfont; }
  int Dpi() const { return cache_.Dpi(); }
  int TextWidth(const std::string& text) { return cache_.TextOf(*current_, text).width; }
  int TextHeight() const { return current_->height; }
  int Ascent() const { return current_->ascent; }
  // The text laid out for drawing in the current font.
  const QStaticText& LaidOut(const std::string& text);
  // The text drawn in a colour on a transparent picture at a whole device pixel ratio, and
  // where that picture goes.
  const QImage& Picture(const std::string& text, QRgb color, int scale, QPoint* offset);
  TQtPaintCache& Cache() const { return cache_; }

 private:
  TQtPaintCache& cache_;
  TFont font_;
  TQtPaintCache::FontEntry* current_ = nullptr;
};

// A canvas that only measures: what the surface lays its boxes and labels out with when no
// painter is open. Drawing calls do nothing.
class TQtMeasureCanvas : public TCanvas {
 public:
  explicit TQtMeasureCanvas(int dpi = ScreenLogicalDpi()) : cache_(dpi), metrics_(cache_) {}

  // What a drawing canvas at the same resolution can share.
  TQtPaintCache& Cache() { return cache_; }

  int TextWidth(const std::string& text) override { return metrics_.TextWidth(text); }
  int TextHeight(const std::string&) override { return metrics_.TextHeight(); }
  void TextOut(int, int, const std::string&) override {}
  void Polyline(const std::vector<TPoint>&) override {}
  void RoundRect(int, int, int, int, int, int) override {}
  void Ellipse(int, int, int, int) override {}
  void Rectangle(int, int, int, int) override {}
  void SetFont(const TFont& font) override { metrics_.SetFont(font); }
  const TFont& Font() const override { return metrics_.Font(); }
  void SetPenColor(TColor) override {}
  void SetPenWidth(int) override {}
  void SetPenMode(TPenMode) override {}
  void SetBrushColor(TColor) override {}
  void SetBrushClear(bool) override {}
  void SetOrigin(int x, int y) override { origin_ = {x, y}; }
  TPoint Origin() const override { return origin_; }

 private:
  TQtPaintCache cache_;
  TQtTextMetrics metrics_;
  TPoint origin_;
};

// A canvas over an open QPainter on any device (widget, QImage, PDF, SVG, printer).
// Shapes follow the rules of the classic platform canvas: the right and bottom edges of a
// rectangle or ellipse are excluded, the last point of a polyline is not set. The origin
// is added to the coordinates; the painter's own transform (a page scale) stays as it is.
// On a device with a pixel ratio above 1 (a HiDPI screen, an image made for a 2x export)
// everything is drawn at the device's resolution: a one-pixel line covers the device pixels
// of one surface pixel, curves and text are as fine as the device.
class TQtCanvas : public TCanvas {
 public:
  // dpi 0: the device's logical resolution. A cache at that resolution may be shared.
  explicit TQtCanvas(QPainter& painter, int dpi = 0, TQtPaintCache* shared = nullptr);
  ~TQtCanvas() noexcept override;
  TQtCanvas(const TQtCanvas&) = delete;
  TQtCanvas& operator=(const TQtCanvas&) = delete;

  // Whether the device combines the not-xor pen with what is below. Where it cannot
  // (SVG, PDF, printers) the not-xor pen draws plain black, which is what it gives on white.
  bool RasterOpsAvailable() const { return raster_ops_; }
  // The device pixels per surface pixel.
  qreal DevicePixelRatio() const { return dpr_; }

  int TextWidth(const std::string& text) override { return metrics_->TextWidth(text); }
  int TextHeight(const std::string&) override { return metrics_->TextHeight(); }
  void TextOut(int x, int y, const std::string& text) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void SetFont(const TFont& font) override;
  const TFont& Font() const override { return metrics_->Font(); }
  void SetPenColor(TColor color) override { pen_color_ = color; }
  void SetPenWidth(int width) override { pen_width_ = width; }
  void SetPenMode(TPenMode mode) override { pen_mode_ = mode; }
  void SetBrushColor(TColor color) override { brush_color_ = color; }
  void SetBrushClear(bool clear) override { brush_clear_ = clear; }
  void SetOrigin(int x, int y) override { origin_ = {x, y}; }
  TPoint Origin() const override { return origin_; }

  // Limits drawing to a rectangle of the base frame (the frame before SetOrigin), as a
  // control's own bounds cut off what it draws past its edges.
  void SetClipRect(const TRect& rect);

 private:
  struct PainterState {
    int composition = -1;
    QRgb pen = 0;
    int penWidth = -1;
    int brush = -2;  // -1 none, else the RGB
  };
  void ApplyPen(bool fill);
  void ApplyComposition(QPainter::CompositionMode mode);
  // A one-pixel line along an axis from a to b, b excluded, as the pixels it covers.
  QRect AxisLine(TPoint a, TPoint b) const;
  void FinePolyline(const std::vector<TPoint>& points);
  // Draws the shape from the picture cache when the device and pen allow; false otherwise.
  bool DrawShapePicture(TQtPaintCache::Shape shape, int x1, int y1, int x2, int y2, int ew, int eh);
  QPoint At(int x, int y) const { return QPoint(x + origin_.X, y + origin_.Y); }
  // The classic canvas draws an outline inside the right and bottom edges; Qt's outline of
  // a w x h rectangle covers w + 1 pixels.
  QRect Box(int x1, int y1, int x2, int y2) const {
    return QRect(At(x1, y1), QSize(x2 - x1 - 1, y2 - y1 - 1));
  }
  // The same outline for a pen one surface pixel wide: through the middle of the edge pixels.
  QRectF FineBox(int x1, int y1, int x2, int y2) const {
    return QRectF(QPointF(At(x1, y1)) + QPointF(0.5, 0.5), QSizeF(x2 - x1 - 1, y2 - y1 - 1));
  }

  QPainter& painter_;
  std::unique_ptr<TQtPaintCache> own_cache_;
  std::unique_ptr<TQtTextMetrics> metrics_;
  bool raster_ops_;
  qreal dpr_;
  // Above one device pixel a surface pixel: lines are drawn one surface pixel wide rather
  // than one device pixel.
  bool fine_;
  // Pixel devices without scaling draw texts as cached pictures: the same pixels, far faster.
  // The pictures are made at the device's pixel ratio, which must then be a whole number.
  bool text_pictures_;
  int picture_scale_;
  PainterState applied_;
  TColor pen_color_ = clBlack;
  int pen_width_ = 1;
  TPenMode pen_mode_ = TPenMode::Copy;
  TColor brush_color_ = clWhite;
  bool brush_clear_ = false;
  TPoint origin_;
};

}  // namespace tavix
