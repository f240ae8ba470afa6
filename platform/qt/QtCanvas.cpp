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

// Remembered widths per font before the table starts afresh; bounds the memory a long
// session with many renamed objects can take.
constexpr std::size_t kMaxCachedWidths = 65536;

QColor ToQColor(TColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

std::string FontKey(const TFont& f) {
  return f.Name + '\n' + std::to_string(f.Size) + (f.Bold ? "b" : "") + (f.Italic ? "i" : "") +
         (f.Underline ? "u" : "") + (f.StrikeOut ? "s" : "");
}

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

// The PDF engine claims raster operations but cannot combine with what is below; only
// pixel engines really can.
bool HasRealRasterOps(const QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  if (!engine || !engine->hasFeature(QPaintEngine::RasterOpModes)) return false;
  return engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::OpenGL2;
}

}  // namespace

int ScreenLogicalDpi() {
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
  q.setPixelSize(std::max(1, MulDiv(font.Size, dpi, 72)));
  q.setBold(font.Bold);
  q.setItalic(font.Italic);
  q.setUnderline(font.Underline);
  q.setStrikeOut(font.StrikeOut);
  return q;
}

// ---- TQtTextMetrics ---------------------------------------------------------------------

TQtTextMetrics::TQtTextMetrics(int dpi) : dpi_(dpi > 0 ? dpi : 96) { SetFont(TFont{}); }

TQtTextMetrics::FontCache& TQtTextMetrics::CacheFor(const TFont& font) {
  auto& slot = caches_[FontKey(font)];
  if (!slot) {
    slot = std::make_unique<FontCache>();
    slot->qfont = ToQFont(font, dpi_);
    slot->metrics = std::make_unique<QFontMetrics>(slot->qfont);
    slot->height = slot->metrics->height();
    slot->ascent = slot->metrics->ascent();
  }
  return *slot;
}

void TQtTextMetrics::SetFont(const TFont& font) {
  if (current_ && font == font_) return;
  font_ = font;
  current_ = &CacheFor(font);
  qfont_ = current_->qfont;
  height_ = current_->height;
  ascent_ = current_->ascent;
}

int TQtTextMetrics::TextWidth(const std::string& text) {
  auto& widths = current_->widths;
  if (auto it = widths.find(text); it != widths.end()) return it->second;
  if (widths.size() >= kMaxCachedWidths) widths.clear();
  const int w = current_->metrics->horizontalAdvance(QString::fromUtf8(text));
  widths.emplace(text, w);
  return w;
}

// ---- TQtCanvas ---------------------------------------------------------------------------

TQtCanvas::TQtCanvas(QPainter& painter, int dpi)
    : painter_(painter),
      base_(painter.worldTransform()),
      metrics_(dpi > 0 ? dpi : (painter.device() ? painter.device()->logicalDpiY() : 96)),
      raster_ops_(HasRealRasterOps(painter)) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setFont(metrics_.QtFont());
}

TQtCanvas::~TQtCanvas() { painter_.restore(); }

void TQtCanvas::SetFont(const TFont& font) {
  metrics_.SetFont(font);
  painter_.setFont(metrics_.QtFont());
}

void TQtCanvas::SetOrigin(int x, int y) {
  origin_ = {x, y};
  QTransform t = base_;
  t.translate(x, y);
  painter_.setWorldTransform(t);
}

void TQtCanvas::SetClipRect(const TRect& rect) {
  painter_.setWorldTransform(base_);
  painter_.setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
  SetOrigin(origin_.X, origin_.Y);
}

void TQtCanvas::ApplyPen(bool fill) {
  const bool notXor = pen_mode_ == TPenMode::NotXor;
  if (notXor && raster_ops_)
    painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  else
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Without raster operations the not-xor pen draws on white, where it gives black.
  const QColor color = notXor && !raster_ops_ ? QColor(Qt::black) : ToQColor(pen_color_);
  QPen pen(color);
  if (pen_width_ <= 1) {
    pen.setWidth(0);               // one device pixel whatever the scale
    pen.setCapStyle(Qt::FlatCap);  // the end point of a line is not set
  } else {
    pen.setWidth(pen_width_);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  painter_.setPen(pen);
  if (fill && !brush_clear_)
    painter_.setBrush(ToQColor(brush_color_));
  else
    painter_.setBrush(Qt::NoBrush);
}

void TQtCanvas::TextOut(int x, int y, const std::string& text) {
  if (text.empty()) return;
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setPen(ToQColor(metrics_.Font().Color));
  painter_.drawText(QPoint(x, y + metrics_.Ascent()), QString::fromUtf8(text));
}

void TQtCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  ApplyPen(false);
  QVarLengthArray<QPoint, 8> q;
  for (const TPoint& p : points) q.append(QPoint(p.X, p.Y));
  painter_.drawPolyline(q.constData(), static_cast<int>(q.size()));
}

// The classic canvas draws the outline inside the right and bottom edges; Qt's outline of a
// w x h rectangle covers w + 1 pixels, hence the - 1.
void TQtCanvas::RoundRect(int x1, int y1, int x2, int y2, int ew, int eh) {
  if (x2 <= x1 || y2 <= y1) return;
  ApplyPen(true);
  painter_.drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), ew / 2.0, eh / 2.0, Qt::AbsoluteSize);
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  ApplyPen(true);
  painter_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  ApplyPen(true);
  painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

}  // namespace tavix
