/*
 * Paints the tool bar pictures and the program's icon with QPainter when an icon is asked for, so
 * no image file is read. GlyphIcon calls Draw once for each pixel ratio; Draw prepares a
 * transparent pixmap and a painter, and its switch hands that painter to one helper. A helper may
 * leave pen, brush or font changed, because the painter serves a single picture. ProgramIcon does
 * the same work by itself on a larger grid.
 */
#include "app/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavix {

namespace {

// The side of a glyph in logical units. The helpers' coordinates are plain numbers laid out for
// 20, so another value here would crop the pictures or leave a margin, not scale them.
constexpr int kSize = 20;

void DrawBox(QPainter& p, const QRectF& r) {
  p.setBrush(Qt::white);
  p.drawRoundedRect(r, 2.5, 2.5);
}

// The toes start 3 units above `to` and 3 to each side, so the foot fits only a line that comes
// down from above: for (15, 13) they start at (12, 10) and (18, 10).
void DrawCrowFoot(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  p.drawLine(QPointF(to.x() - 3, to.y() - 3), QPointF(to.x(), to.y()));
  p.drawLine(QPointF(to.x() + 3, to.y() - 3), QPointF(to.x(), to.y()));
}

void DrawMagnifier(QPainter& p, bool plus) {
  p.setBrush(QColor(230, 240, 255));
  p.drawEllipse(QRectF(3, 3, 10, 10));
  // The thick pen is for the handle alone; the thinner one set after it draws the sign, centred on
  // the lens at (8, 8).
  p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 12), QPointF(17, 17));
  p.setPen(QPen(Qt::black, 1.4));
  p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
  if (plus) p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
}

void DrawOpen(QPainter& p) {
  p.setBrush(QColor(240, 200, 90));
  p.drawPolygon(QPolygonF({{2, 5}, {7, 5}, {9, 7}, {17, 7}, {17, 16}, {2, 16}}));
  p.setBrush(QColor(250, 222, 130));
  p.drawPolygon(QPolygonF({{4, 10}, {19, 10}, {17, 16}, {2, 16}}));
}

void DrawSave(QPainter& p) {
  p.setBrush(QColor(70, 100, 170));
  p.drawRect(QRectF(3, 3, 14, 14));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 3, 8, 5));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(6, 11, 8, 6));
}

void DrawPrint(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 2, 8, 6));
  p.setBrush(QColor(170, 170, 170));
  p.drawRect(QRectF(2, 8, 16, 7));
  // Drawn last, so the lower sheet covers the printer's body from y 12 to 15 and seems to come out
  // of it.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 12, 8, 6));
}

void DrawExit(QPainter& p) {
  p.setBrush(QColor(150, 110, 70));
  p.drawRect(QRectF(4, 2, 9, 16));
  p.setPen(QPen(QColor(180, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 10), QPointF(18, 10));
  p.drawLine(QPointF(15, 7), QPointF(18, 10));
  p.drawLine(QPointF(15, 13), QPointF(18, 10));
}

void DrawPointer(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({{6, 2}, {6, 16}, {9, 13}, {12, 18}, {14, 17}, {11, 12}, {15, 12}}));
}

void DrawEntity(QPainter& p) {
  DrawBox(p, QRectF(3, 4, 14, 12));
  p.drawLine(QPointF(3, 8), QPointF(17, 8));
}

void DrawRelation(QPainter& p, bool many) {
  DrawBox(p, QRectF(1, 1, 8, 6));
  DrawBox(p, QRectF(11, 13, 8, 6));
  // DrawBox left a white brush; black is needed for the filled dot of the one-to-one line.
  p.setBrush(Qt::black);
  const QPointF from(5, 7);
  const QPointF to(15, 13);
  if (many) {
    p.drawLine(from, QPointF(5, 10));
    p.drawLine(QPointF(5, 10), QPointF(15, 10));
    DrawCrowFoot(p, QPointF(15, 10), to);
  } else {
    p.drawLine(from, QPointF(5, 10));
    p.drawLine(QPointF(5, 10), QPointF(15, 10));
    p.drawLine(QPointF(15, 10), to);
    p.drawEllipse(QPointF(15, 12), 1.2, 1.2);
  }
}

void DrawText(QPainter& p) {
  QFont font("Serif");
  // A pixel size is counted in the painter's units, so the letter keeps its proportion to the grid
  // at each ratio and screen resolution.
  font.setPixelSize(15);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, "A");
}

void DrawDelete(QPainter& p) {
  p.setPen(QPen(QColor(190, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 5), QPointF(15, 15));
  p.drawLine(QPointF(15, 5), QPointF(5, 15));
}

// A curved arrow turning back to the left (undo) or, mirrored, on to the right (redo).
void DrawTurn(QPainter& p, bool back) {
  p.save();
  if (!back) {
    // Together these map x to 20 - x, so the arrow's tip at 1.5 lands at 18.5. The translation
    // must come first; the other way round the picture would fall outside the pixmap.
    p.translate(kSize, 0);
    p.scale(-1, 1);
  }
  p.setPen(QPen(QColor(30, 70, 160), 2.2, Qt::SolidLine, Qt::RoundCap));
  QPainterPath path;
  path.moveTo(5, 8);
  path.lineTo(12, 8);
  path.cubicTo(19, 8, 19, 17, 12, 17);
  path.lineTo(8, 17);
  p.drawPath(path);
  // Set only after the curve is drawn: with a brush in place, drawPath would fill the open curve
  // too.
  p.setBrush(QColor(30, 70, 160));
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({{1.5, 8}, {7, 3.5}, {7, 12.5}}));
  p.restore();
}

// Drawn at `ratio` device pixels per pixel, so a screen at that ratio shows it at its own
// resolution instead of an enlarged 1x picture.
QPixmap Draw(TGlyph glyph, int ratio) {
  QPixmap pixmap(kSize * ratio, kSize * ratio);
  // Keeps the painter's grid at 20 units: at ratio 3 the pixmap has 60 device pixels a side, and
  // the same coordinates cover it.
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  // Each value of TGlyph has its case; a new one without a case would give an empty, transparent
  // picture.
  switch (glyph) {
    case TGlyph::Open:
      DrawOpen(p);
      break;
    case TGlyph::Save:
      DrawSave(p);
      break;
    case TGlyph::Print:
      DrawPrint(p);
      break;
    case TGlyph::Exit:
      DrawExit(p);
      break;
    case TGlyph::Pointer:
      DrawPointer(p);
      break;
    case TGlyph::Entity:
      DrawEntity(p);
      break;
    case TGlyph::RelationMany:
      DrawRelation(p, true);
      break;
    case TGlyph::RelationOne:
      DrawRelation(p, false);
      break;
    case TGlyph::Text:
      DrawText(p);
      break;
    case TGlyph::Delete:
      DrawDelete(p);
      break;
    case TGlyph::ZoomOut:
      DrawMagnifier(p, false);
      break;
    case TGlyph::ZoomIn:
      DrawMagnifier(p, true);
      break;
    case TGlyph::Undo:
      DrawTurn(p, true);
      break;
    case TGlyph::Redo:
      DrawTurn(p, false);
      break;
  }
  return pixmap;
}

}  // namespace

QIcon GlyphIcon(TGlyph glyph) {
  QIcon icon;
  for (int ratio : {1, 2, 3, 4}) icon.addPixmap(Draw(glyph, ratio));
  return icon;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int ratio : {1, 2, 3, 4}) {
    QPixmap pixmap(64 * ratio, 64 * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 40, 90), 3));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(4, 4, 28, 20), 5, 5);
    p.drawRoundedRect(QRectF(32, 40, 28, 20), 5, 5);
    p.drawLine(QPointF(18, 24), QPointF(18, 32));
    p.drawLine(QPointF(18, 32), QPointF(46, 32));
    p.drawLine(QPointF(46, 32), QPointF(46, 40));
    p.drawLine(QPointF(40, 34), QPointF(46, 40));
    p.drawLine(QPointF(52, 34), QPointF(46, 40));
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tavix
