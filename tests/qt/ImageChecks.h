#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace tavix::test {

inline QImage WhiteImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

inline bool IsWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }
inline bool IsBlack(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }
inline bool IsRed(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); }

// The smallest rectangle that holds every pixel that is not white (null when none is).
inline QRect InkBox(const QImage& image, const QRect& within = QRect()) {
  const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!IsWhite(image, x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

inline int InkCount(const QImage& image, const QRect& area) {
  int n = 0;
  const QRect a = area.intersected(image.rect());
  for (int y = a.top(); y <= a.bottom(); ++y)
    for (int x = a.left(); x <= a.right(); ++x)
      if (!IsWhite(image, x, y)) ++n;
  return n;
}

}  // namespace tavix::test
