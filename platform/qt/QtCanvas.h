#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QTransform>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Canvas.h"

class QPainter;

namespace tavix {

// The logical resolution text is measured at: the primary screen's (96 offscreen), or 96
// when there is no screen at all.
int ScreenLogicalDpi();

// The Qt face of a diagram font at a resolution. Point sizes become whole pixel sizes
// (points x dpi / 72, rounded), so a canvas that measures and one that draws at the same
// resolution agree to the pixel. A family that is not installed falls back through Qt's
// font matching, guided by a style hint for the classic Windows faces.
QFont ToQFont(const TFont& font, int dpi);

// Widths and heights of texts in one font at a time. Widths are remembered per font, since
// layout measures every line of every box on every paint.
class TQtTextMetrics {
 public:
  explicit TQtTextMetrics(int dpi);
  void SetFont(const TFont& font);
  const TFont& Font() const { return font_; }
  const QFont& QtFont() const { return qfont_; }
  int Dpi() const { return dpi_; }
  int TextWidth(const std::string& text);
  int TextHeight() const { return height_; }
  int Ascent() const { return ascent_; }

 private:
  struct FontCache {
    QFont qfont;
    int height = 0;
    int ascent = 0;
    std::unique_ptr<QFontMetrics> metrics;
    std::unordered_map<std::string, int> widths;
  };
  FontCache& CacheFor(const TFont& font);

  int dpi_;
  TFont font_;
  QFont qfont_;
  int height_ = 0;
  int ascent_ = 0;
  FontCache* current_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<FontCache>> caches_;
};

// A canvas that only measures: what the surface lays its boxes and labels out with when no
// painter is open. Drawing calls do nothing.
class TQtMeasureCanvas : public TCanvas {
 public:
  explicit TQtMeasureCanvas(int dpi = ScreenLogicalDpi()) : metrics_(dpi) {}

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
  TQtTextMetrics metrics_;
  TPoint origin_;
};

// A canvas over an open QPainter on any device (widget, QImage, PDF, SVG, printer).
// Shapes follow the rules of the classic platform canvas: the right and bottom edges of a
// rectangle or ellipse are excluded, the last point of a polyline is not set. The origin
// is a translation on top of the painter's transform at construction.
class TQtCanvas : public TCanvas {
 public:
  // dpi 0: the device's logical resolution.
  explicit TQtCanvas(QPainter& painter, int dpi = 0);
  ~TQtCanvas() override;
  TQtCanvas(const TQtCanvas&) = delete;
  TQtCanvas& operator=(const TQtCanvas&) = delete;

  // Whether the device combines the not-xor pen with what is below. Where it cannot
  // (SVG, PDF, printers) the not-xor pen draws plain black, which is what it gives on white.
  bool RasterOpsAvailable() const { return raster_ops_; }

  int TextWidth(const std::string& text) override { return metrics_.TextWidth(text); }
  int TextHeight(const std::string&) override { return metrics_.TextHeight(); }
  void TextOut(int x, int y, const std::string& text) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void SetFont(const TFont& font) override;
  const TFont& Font() const override { return metrics_.Font(); }
  void SetPenColor(TColor color) override { pen_color_ = color; }
  void SetPenWidth(int width) override { pen_width_ = width; }
  void SetPenMode(TPenMode mode) override { pen_mode_ = mode; }
  void SetBrushColor(TColor color) override { brush_color_ = color; }
  void SetBrushClear(bool clear) override { brush_clear_ = clear; }
  void SetOrigin(int x, int y) override;
  TPoint Origin() const override { return origin_; }

  // Limits drawing to a rectangle of the base frame (the frame before SetOrigin), as a
  // control's own bounds cut off what it draws past its edges.
  void SetClipRect(const TRect& rect);

 private:
  void ApplyPen(bool fill);

  QPainter& painter_;
  QTransform base_;
  TQtTextMetrics metrics_;
  bool raster_ops_;
  TColor pen_color_ = clBlack;
  int pen_width_ = 1;
  TPenMode pen_mode_ = TPenMode::Copy;
  TColor brush_color_ = clWhite;
  bool brush_clear_ = false;
  TPoint origin_;
};

}  // namespace tavix
