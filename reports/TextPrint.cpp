#include "reports/TextPrint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace tavix {

bool PrintTextLines(QPrinter& printer, const QStringList& lines, const QFont& font) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Point sizes scale to the printer's resolution; the font's own pixel size would not.
  QFont printFont = font;
  if (font.pixelSize() > 0) printFont.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
  painter.setFont(printFont);
  const QFontMetrics metrics(printFont, &printer);
  const int lineHeight = metrics.lineSpacing();
  const int pageHeight = printer.height();
  int y = 0;
  for (const QString& line : lines) {
    if (y > 0 && y + lineHeight > pageHeight) {
      printer.newPage();
      y = 0;
    }
    painter.drawText(0, y + metrics.ascent(), line);
    y += lineHeight;
  }
  return painter.end();
}

}  // namespace tavix
