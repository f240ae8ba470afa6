#include "platform/qt/QtCanvas.h"

#include <QColor>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <algorithm>

#include "platform/Rounding.h"

namespace tavix {

namespace {

// Remembered texts per font before the table starts afresh; bounds the memory a long
// session with many renamed objects can take.
constexpr std::size_t kMaxCachedTexts = 65536;
// A count limit beside the byte limit, since very small shapes could pile up by the thousand
// before their bytes mattered.
constexpr std::size_t kMaxShapes = 1024;

QColor ToQColor(TColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The line break keeps a name that ends in digits apart from the size: "A1" at 2 and "A" at 12 get
// different keys. The colour is left out, so fonts that differ only in colour share their widths
// and layouts.
std::string FontKey(const TFont& f) {
  return f.Name + '\n' + std::to_string(f.Size) + (f.Bold ? "b" : "") + (f.Italic ? "i" : "") +
         (f.Underline ? "u" : "") + (f.StrikeOut ? "s" : "");
}

// The order of the tests matters: "DejaVu Sans Mono" has to meet "mono" before "sans", and "MS
// Sans Serif" is kept out of the serif branch by its "sans".
QFont::StyleHint HintFor(const std::string& family) {
  QString f = QString::fromUtf8(family).toLower();
  if (f.contains("courier") || f.contains("mono") || f == "fixedsys" || f == "terminal")
    return QFont::TypeWriter;
  if (f.contains("times") || (f.contains("serif") && !f.contains("sans")) || f == "roman")
    return QFont::Serif;
  if (f.contains("sans") || f.contains("arial") || f.contains("helv") || f.contains("tahoma") ||
      f.contains("verdana") || f == "system")
    return QFont::SansSerif;
  return QFont::AnyStyle;
}

}  // namespace

// The PDF engine claims raster operations but cannot combine with what is below; only
// pixel engines really can.
bool HasRealRasterOps(const QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  if (!engine || !engine->hasFeature(QPaintEngine::RasterOpModes)) return false;
  return engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::OpenGL2;
}

int ScreenLogicalDpi() {
  // The cast fails when there is no application object or only a QCoreApplication, and in both
  // cases there is no screen to ask.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      return std::max(1, qRound(screen->logicalDotsPerInchY()));
  }
  return 96;
}

QFont ToQFont(const TFont& font, int dpi) {
  QFont q;
  const QString family = QString::fromUtf8(font.Name);
  q.setFamilies({family});
  q.setStyleHint(HintFor(font.Name));
  // 10 points at 96 dpi are 960 / 72 = 13.33, so 13 pixels. The lower bound of 1 matters because
  // Qt accepts only pixel sizes above 0.
  q.setPixelSize(std::max(1, MulDiv(font.Size, dpi, 72)));
  q.setBold(font.Bold);
  q.setItalic(font.Italic);
  q.setUnderline(font.Underline);
  q.setStrikeOut(font.StrikeOut);
  return q;
}

// ---- TQtPaintCache ------------------------------------------------------------------------

TQtPaintCache::~TQtPaintCache() = default;

// Makes the entry on first use. Entries are not removed while the cache lives, which lets
// TQtTextMetrics keep a plain pointer to its current one.
TQtPaintCache::FontEntry& TQtPaintCache::For(const TFont& font) {
  auto& slot = fonts_[FontKey(font)];
  if (!slot) {
    slot = std::make_unique<FontEntry>();
    slot->qfont = ToQFont(font, dpi_);
    slot->metrics = std::make_unique<QFontMetrics>(slot->qfont);
    slot->height = slot->metrics->height();
    slot->ascent = slot->metrics->ascent();
  }
  return *slot;
}

TQtPaintCache::Text& TQtPaintCache::TextOf(FontEntry& entry, const std::string& text) {
  auto& texts = entry.texts;
  if (auto it = texts.find(text); it != texts.end()) return it->second;
  // Emptying the table ends the references handed out for this font before, so a caller must
  // finish with one text before it looks up the next.
  if (texts.size() >= kMaxCachedTexts) texts.clear();
  Text& t = texts[text];
  t.width = entry.metrics->horizontalAdvance(QString::fromUtf8(text));
  return t;
}

std::size_t TQtPaintCache::ShapeHash::operator()(const ShapeKey& k) const {
  std::size_t h = static_cast<std::size_t>(k.shape);
  for (long long v :
       {static_cast<long long>(k.width), static_cast<long long>(k.height),
        static_cast<long long>(k.ellipseWidth), static_cast<long long>(k.ellipseHeight),
        static_cast<long long>(k.pen), static_cast<long long>(k.brush), static_cast<long long>(k.scale)})
    h = h * 1000003u ^ std::hash<long long>()(v);
  return h;
}

namespace {

// The pen of a one-pixel line: one device pixel at the ratio 1, as the classic canvas draws;
// above it one surface pixel, which the ratio widens, so lines keep their weight against
// text and fills.
QPen OnePixelPen(const QColor& color, bool fine) {
  QPen pen{color};
  pen.setCapStyle(Qt::FlatCap);  // the end point of a line is not set
  if (fine) {
    pen.setWidthF(1.0);
    pen.setJoinStyle(Qt::MiterJoin);
  } else {
    // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the painter's transform.
    pen.setWidth(0);
  }
  return pen;
}

std::size_t BytesOf(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }

}  // namespace

// Returns the picture of a shape at its own top-left corner, drawing it on the first request. The
// reference lasts until a later call empties the table, so it is to be drawn at once and not kept.
const QImage& TQtPaintCache::ShapePicture(const ShapeKey& k) {
  if (auto it = shapes_.find(k); it != shapes_.end()) return it->second;
  const int scale = std::max(1, k.scale);
  // Four bytes per device pixel: a 100 x 40 shape at scale 2 takes 100 * 40 * 2 * 2 * 4 = 64000
  // bytes.
  const std::size_t bytes = static_cast<std::size_t>(k.width) * k.height * scale * scale * 4;
  // The limits are checked before the new entry goes in; clearing afterwards would destroy the
  // image about to be returned.
  if (shapes_.size() >= kMaxShapes || shape_picture_bytes_ + bytes > kMaxPictureBytes) {
    shapes_.clear();
    shape_picture_bytes_ = 0;
  }
  QImage& image = shapes_[k];
  image = QImage(k.width * scale, k.height * scale, QImage::Format_ARGB32_Premultiplied);
  // From here the painter's coordinates are surface pixels, and drawImage later shows the picture
  // at its surface size rather than enlarged by the scale.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  shape_picture_bytes_ += BytesOf(image);
  QPainter p(&image);
  const bool fine = scale > 1;
  p.setPen(OnePixelPen(QColor(k.pen), fine));
  if (k.brush < 0)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(QColor(static_cast<QRgb>(k.brush)));
  const QRect box(0, 0, k.width - 1, k.height - 1);
  // Half a pixel in, a pen of width 1 covers exactly the edge pixels: the left edge runs from 0 to
  // 1, which is two device pixels at scale 2.
  const QRectF fineBox(0.5, 0.5, k.width - 1, k.height - 1);
  switch (k.shape) {
    case Shape::RoundRect:
      if (fine)
        p.drawRoundedRect(fineBox, k.ellipseWidth / 2.0, k.ellipseHeight / 2.0, Qt::AbsoluteSize);
      else
        p.drawRoundedRect(box, k.ellipseWidth / 2.0, k.ellipseHeight / 2.0, Qt::AbsoluteSize);
      break;
    case Shape::Ellipse:
      if (fine)
        p.drawEllipse(fineBox);
      else
        p.drawEllipse(box);
      break;
    case Shape::Rectangle:
      if (fine)
        p.drawRect(fineBox);
      else
        p.drawRect(box);
      break;
  }
  return image;
}

// Counts a picture before it is made. Picture holds a reference to its Text across this call, so
// the entries themselves must survive; a dropped picture is null, which makes Picture draw it
// again on the next request.
void TQtPaintCache::ReserveTextPicture(std::size_t bytes) {
  if (text_picture_bytes_ + bytes <= kMaxPictureBytes) {
    text_picture_bytes_ += bytes;
    return;
  }
  // The texts stay (their widths and layouts are cheap to keep); only the pictures go.
  for (auto& [key, entry] : fonts_)
    for (auto& [text, t] : entry->texts) t.picture = QImage();
  // The older pictures are gone, so the count starts again with the one about to be made.
  text_picture_bytes_ = bytes;
}

void TQtPaintCache::DropPictures() {
  for (auto& [key, entry] : fonts_)
    for (auto& [text, t] : entry->texts) {
      t.picture = QImage();
      t.pictureScale = 0;
    }
  text_picture_bytes_ = 0;
  shapes_.clear();
  shape_picture_bytes_ = 0;
}

// ---- TQtTextMetrics -----------------------------------------------------------------------

void TQtTextMetrics::SetFont(const TFont& font) {
  // The test of current_ matters for the call in the constructor: the font asked for there equals
  // the default font_, yet no entry has been chosen.
  if (current_ && font == font_) return;
  font_ = font;
  current_ = &cache_.For(font);
}

// The layout is made once per text and font. It holds no colour; that comes from the painter's pen
// when the text is drawn.
const QStaticText& TQtTextMetrics::LaidOut(const std::string& text) {
  TQtPaintCache::Text& t = cache_.TextOf(*current_, text);
  if (!t.laidOut) {
    t.laidOut = std::make_unique<QStaticText>(QString::fromUtf8(text));
    // Without this Qt guesses the format, and a text that looks like markup would lose its tags.
    t.laidOut->setTextFormat(Qt::PlainText);
    t.laidOut->setPerformanceHint(QStaticText::AggressiveCaching);
    t.laidOut->prepare(QTransform(), current_->qfont);
  }
  return *t.laidOut;
}

const QImage& TQtTextMetrics::Picture(const std::string& text, QRgb color, int scale, QPoint* offset) {
  TQtPaintCache::Text& t = cache_.TextOf(*current_, text);
  // A text keeps one picture, so asking for another colour or scale replaces it.
  if (t.picture.isNull() || t.pictureColor != color || t.pictureScale != scale) {
    const QString s = QString::fromUtf8(text);
    // Room for what the glyphs draw outside the advance (italic overhang, bearings).
    const QRect ink = current_->metrics->boundingRect(s);
    const QRect cell(0, -current_->ascent, t.width, current_->height);
    // With ascent 11, height 14, width 30 and ink inside the cell, the area starts at (-1, -12)
    // and measures 32 x 16, the extra pixel on each side included.
    const QRect area = ink.united(cell).adjusted(-1, -1, 1, 1);
    const QSize size = area.size() * scale;
    cache_.ReserveTextPicture(static_cast<std::size_t>(size.width()) * size.height() * 4);
    // At a ratio above 1 the glyphs are drawn at the device's resolution, not enlarged.
    t.picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    t.picture.setDevicePixelRatio(scale);
    t.picture.fill(Qt::transparent);
    QPainter p(&t.picture);
    p.setFont(current_->qfont);
    p.setPen(QColor(color));
    // drawText takes the baseline point, which is (0, 0) in the area's coordinates and so (1, 12)
    // in the picture of that example.
    p.drawText(QPoint(-area.left(), -area.top()), s);
    p.end();
    t.pictureColor = color;
    t.pictureScale = scale;
    // Turns the offset from the baseline into one from the top of the text: -12 + 11 = -1, so the
    // example's picture goes one pixel left of and above the text's point.
    t.pictureOffset = QPoint(area.left(), area.top() + current_->ascent);
  }
  *offset = t.pictureOffset;
  return t.picture;
}

// ---- TQtCanvas ---------------------------------------------------------------------------

namespace {

qreal RatioOf(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  const qreal ratio = device ? device->devicePixelRatio() : 1.0;
  return ratio > 0 ? ratio : 1.0;
}

// The pictures' ratio: the device's when it is a whole number, else 0 (no pictures).
int PictureScale(qreal ratio) {
  const int whole = qRound(ratio);
  // A ratio of 2.0 gives 2; 1.5 rounds to 2, does not equal it, and gives 0.
  return whole >= 1 && qFuzzyCompare(ratio, static_cast<qreal>(whole)) ? whole : 0;
}

}  // namespace

// The painter must be open and already carry its page transform, because the choice between
// pictures and direct drawing is made here once. Text pictures need a raster engine, a transform
// that at most shifts, and a whole pixel ratio.
TQtCanvas::TQtCanvas(QPainter& painter, int dpi, TQtPaintCache* shared)
    : painter_(painter),
      raster_ops_(HasRealRasterOps(painter)),
      dpr_(RatioOf(painter)),
      fine_(dpr_ > 1.0),
      text_pictures_(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                     painter.worldTransform().type() <= QTransform::TxTranslate && PictureScale(dpr_) > 0),
      picture_scale_(std::max(1, PictureScale(dpr_))) {
  if (dpi <= 0) dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  // Widths and pixel sizes hold for one resolution only, so a shared cache at another dpi is
  // passed over for a private one.
  if (!shared || shared->Dpi() != dpi) {
    own_cache_ = std::make_unique<TQtPaintCache>(dpi);
    shared = own_cache_.get();
  }
  metrics_ = std::make_unique<TQtTextMetrics>(*shared);
  // Paired with the restore in the destructor, which gives the caller back its pen, brush, font,
  // clip and hints.
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setFont(metrics_->QtFont());
}

// A paint that ran out of memory unwinds through here, and restoring the painter's state
// may allocate again: that failure must not end the program before the first one is told.
TQtCanvas::~TQtCanvas() noexcept {
  try {
    painter_.restore();
  } catch (...) {
  }
}

void TQtCanvas::SetFont(const TFont& font) {
  if (font == metrics_->Font()) return;
  metrics_->SetFont(font);
  painter_.setFont(metrics_->QtFont());
}

// Replaces the clip set before rather than narrowing it, and leaves origin_ out of the sum.
void TQtCanvas::SetClipRect(const TRect& rect) {
  painter_.setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

// applied_ mirrors what the painter was last given. Its starting values match no real setting, so
// the first use sets the painter. Code that changes the painter's composition, pen or brush
// directly must update applied_ too, or the next call skips a needed change.
void TQtCanvas::ApplyComposition(QPainter::CompositionMode mode) {
  if (applied_.composition == mode) return;
  painter_.setCompositionMode(mode);
  applied_.composition = mode;
}

// Brings the painter in line with the stored pen and brush. Lines pass false for fill and so get
// no brush.
void TQtCanvas::ApplyPen(bool fill) {
  const bool notXor = pen_mode_ == TPenMode::NotXor;
  ApplyComposition(notXor && raster_ops_ ? QPainter::RasterOp_NotSourceXorDestination
                                         : QPainter::CompositionMode_SourceOver);
  // Without raster operations the not-xor pen draws on white, where it gives black.
  const QRgb color = notXor && !raster_ops_ ? qRgb(0, 0, 0) : ToQColor(pen_color_).rgb();
  const int width = std::max(1, pen_width_);
  if (applied_.pen != color || applied_.penWidth != width) {
    QPen pen{QColor(color)};
    if (width == 1) {
      pen = OnePixelPen(QColor(color), fine_);
    } else {
      pen.setWidth(width);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    painter_.setPen(pen);
    applied_.pen = color;
    applied_.penWidth = width;
  }
  // Masking to 24 bits keeps a colour from being negative, which leaves -1 free to mean no brush.
  const int brush = fill && !brush_clear_ ? static_cast<int>(brush_color_ & 0xFFFFFF) : -1;
  if (applied_.brush != brush) {
    if (brush < 0)
      painter_.setBrush(Qt::NoBrush);
    else
      painter_.setBrush(ToQColor(brush_color_));
    applied_.brush = brush;
  }
}

void TQtCanvas::TextOut(int x, int y, const std::string& text) {
  if (text.empty()) return;
  ApplyComposition(QPainter::CompositionMode_SourceOver);
  const QRgb color = ToQColor(metrics_->Font().Color).rgb();
  if (text_pictures_) {
    QPoint offset;
    const QImage& picture = metrics_->Picture(text, color, picture_scale_, &offset);
    painter_.drawImage(At(x, y) + offset, picture);
    return;
  }
  // ApplyPen asks for a width of at least 1, so the 0 stored here makes the next stroke set its
  // own pen even in the same colour.
  if (applied_.pen != color || applied_.penWidth != 0) {
    painter_.setPen(QColor(color));
    applied_.pen = color;
    applied_.penWidth = 0;  // the text pen, never a line pen
  }
  painter_.drawStaticText(At(x, y), metrics_->LaidOut(text));
}

// From (2, 5) to (6, 5) this covers x 2 to 5; drawn the other way it starts at 3 and covers 3 to
// 6, leaving out the end point 2. Equal points give an empty rectangle.
QRect TQtCanvas::AxisLine(TPoint a, TPoint b) const {
  if (a.Y == b.Y)
    return QRect(At(std::min(a.X, b.X) + (a.X > b.X ? 1 : 0), a.Y), QSize(std::abs(b.X - a.X), 1));
  return QRect(At(a.X, std::min(a.Y, b.Y) + (a.Y > b.Y ? 1 : 0)), QSize(1, std::abs(b.Y - a.Y)));
}

void TQtCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  if (fine_ && pen_width_ <= 1) {
    FinePolyline(points);
    return;
  }
  // The rules of a box and the pieces of a relation line: a plain one-pixel line along an
  // axis is a one-pixel-wide rectangle (the end point excluded), which pixel devices fill
  // far faster than they stroke.
  if (points.size() == 2 && text_pictures_ && pen_mode_ == TPenMode::Copy && pen_width_ <= 1) {
    // Only the copy pen comes here, so filling with pen_color_ gives what the stroke would.
    // Slanted lines fall through to the painter.
    const TPoint a = points[0];
    const TPoint b = points[1];
    if (a.Y == b.Y || a.X == b.X) {
      const QRect r = AxisLine(a, b);
      if (!r.isEmpty()) {
        ApplyComposition(QPainter::CompositionMode_SourceOver);
        painter_.fillRect(r, ToQColor(pen_color_));
      }
      return;
    }
  }
  ApplyPen(false);
  QVarLengthArray<QPoint, 8> q;
  for (const TPoint& p : points) q.append(At(p.X, p.Y));
  painter_.drawPolyline(q.constData(), static_cast<int>(q.size()));
}

// One surface pixel wide on a finer device, piece by piece so that each piece leaves its end
// point to the next, as the classic canvas sets every joint once (the not-xor pen relies on
// it). A piece along an axis covers exactly the device pixels of its surface pixels; a
// slanted one is stroked through the middle of its pixels.
void TQtCanvas::FinePolyline(const std::vector<TPoint>& points) {
  ApplyPen(false);
  // Read back from the painter after ApplyPen, so the black that stands in for the not-xor pen is
  // used for the fills as well.
  const QColor color = painter_.pen().color();
  // In a path with a corner, the first piece stops short of the corner pixel and the second starts
  // on it, so it is set once. Set twice with the not-xor pen, it would return to what was there
  // before.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TPoint a = points[i];
    const TPoint b = points[i + 1];
    if (a.X == b.X && a.Y == b.Y) continue;
    if (a.Y == b.Y || a.X == b.X) {
      painter_.fillRect(AxisLine(a, b), color);
    } else {
      const QPointF half(0.5, 0.5);
      painter_.drawLine(QPointF(At(a.X, a.Y)) + half, QPointF(At(b.X, b.Y)) + half);
    }
  }
}

bool TQtCanvas::DrawShapePicture(TQtPaintCache::Shape shape, int x1, int y1, int x2, int y2, int ew, int eh) {
  const int w = x2 - x1;
  const int h = y2 - y1;
  const int side = std::max(w, h);
  if (!text_pictures_ || pen_mode_ != TPenMode::Copy || pen_width_ > 1 ||
      side > TQtPaintCache::kMaxShapeSide || side * picture_scale_ > TQtPaintCache::kMaxShapeDeviceSide)
    return false;
  ApplyComposition(QPainter::CompositionMode_SourceOver);
  const int brush = brush_clear_ ? -1 : static_cast<int>(ToQColor(brush_color_).rgb() & 0xFFFFFF);
  const TQtPaintCache::ShapeKey key{
      shape, w, h, ew, eh, ToQColor(pen_color_).rgb(), brush < 0 ? -1 : brush, picture_scale_};
  painter_.drawImage(At(x1, y1), metrics_->Cache().ShapePicture(key));
  return true;
}

// Empty or reversed bounds draw nothing. The ellipse sizes are full widths and heights while Qt
// takes radii, so 12 becomes a radius of 6.
void TQtCanvas::RoundRect(int x1, int y1, int x2, int y2, int ew, int eh) {
  if (x2 <= x1 || y2 <= y1) return;
  if (DrawShapePicture(TQtPaintCache::Shape::RoundRect, x1, y1, x2, y2, ew, eh)) return;
  ApplyPen(true);
  if (fine_ && pen_width_ <= 1)
    painter_.drawRoundedRect(FineBox(x1, y1, x2, y2), ew / 2.0, eh / 2.0, Qt::AbsoluteSize);
  else
    painter_.drawRoundedRect(Box(x1, y1, x2, y2), ew / 2.0, eh / 2.0, Qt::AbsoluteSize);
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  // An ellipse has no corner sizes; the zeros keep its key the same for the same size and colours.
  if (DrawShapePicture(TQtPaintCache::Shape::Ellipse, x1, y1, x2, y2, 0, 0)) return;
  ApplyPen(true);
  if (fine_ && pen_width_ <= 1)
    painter_.drawEllipse(FineBox(x1, y1, x2, y2));
  else
    painter_.drawEllipse(Box(x1, y1, x2, y2));
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  // For (10, 10) to (20, 16) Box is 9 x 5, and Qt's outline then covers x 10 to 19 and y 10 to 15,
  // leaving out the right and bottom edges.
  ApplyPen(true);
  if (fine_ && pen_width_ <= 1)
    painter_.drawRect(FineBox(x1, y1, x2, y2));
  else
    painter_.drawRect(Box(x1, y1, x2, y2));
}

}  // namespace tavix
