#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>

namespace tavix::test {

inline QImage WhiteImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

inline bool IsWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }
inline bool IsBlack(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }
inline bool IsRed(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); }

// Whether every square of factor x factor device pixels has one colour: the mark of a
// picture drawn at 1x and enlarged.
inline bool MadeOfSquares(const QImage& image, int factor) {
  for (int y = 0; y + factor <= image.height(); y += factor)
    for (int x = 0; x + factor <= image.width(); x += factor)
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx)
          if (image.pixel(x + dx, y + dy) != image.pixel(x, y)) return false;
  return true;
}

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

// How sharp the edges of dark ink on white are: the mean length, in device pixels, of the
// runs of grey pixels (neither white paper nor full ink) met along the rows and the columns
// of `area`. Text drawn at a device's resolution crosses from paper to ink in about one
// device pixel; a picture drawn at 1x and enlarged twice takes two or more.
inline double MeanEdgeWidth(const QImage& image, const QRect& area = QRect()) {
  const QRect a = area.isNull() ? image.rect() : area.intersected(image.rect());
  const auto grey = [&](int x, int y) {
    const int g = qGray(image.pixel(x, y));
    return g > 40 && g < 215;
  };
  long runs = 0;
  long pixels = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const int lines = pass == 0 ? a.height() : a.width();
    const int length = pass == 0 ? a.width() : a.height();
    for (int i = 0; i < lines; ++i) {
      bool inRun = false;
      for (int j = 0; j < length; ++j) {
        const bool g = pass == 0 ? grey(a.left() + j, a.top() + i) : grey(a.left() + i, a.top() + j);
        if (g) {
          ++pixels;
          if (!inRun) ++runs;
        }
        inRun = g;
      }
    }
  }
  return runs == 0 ? 0.0 : static_cast<double>(pixels) / static_cast<double>(runs);
}

// `image` enlarged `factor` times, each pixel becoming a square of pixels: what a 1x
// picture shown on a finer device looks like.
inline QImage Enlarged(const QImage& image, int factor) {
  QImage out = image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return out.convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two images of the same size.
inline int WorstDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

}  // namespace tavix::test
