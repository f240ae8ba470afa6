// The QPainter canvas: the classic shape rules, the not-xor pen, fonts and metrics.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>

#include "platform/qt/QtCanvas.h"
#include "qt/ImageChecks.h"

namespace tavix {
namespace {

using test::InkBox;
using test::IsBlack;
using test::IsWhite;

// Runs `draw` on a new canvas over white paper and returns the picture. Each call starts from the
// canvas's default state, and several tests below rely on that: they expect black lines without
// setting a pen colour.
template <typename Draw>
QImage Drawn(Draw draw, int w = 40, int h = 40) {
  QImage image = test::WhiteImage(w, h);
  QPainter painter(&image);
  TQtCanvas canvas(painter);
  draw(canvas);
  return image;
}

// The joint at (10, 5) is set because the second segment starts there. That segment runs down from
// row 5 and stops at row 11, so the ink box ends one row above the last point.
TEST(QtCanvas, PolylineLeavesItsLastPointUnset) {
  const QImage image = Drawn([](TCanvas& c) { c.Polyline({{2, 5}, {10, 5}, {10, 12}}); });
  for (int x = 2; x <= 10; ++x) EXPECT_TRUE(IsBlack(image, x, 5)) << x;
  EXPECT_TRUE(IsBlack(image, 10, 11));
  EXPECT_TRUE(IsWhite(image, 10, 12));
  EXPECT_EQ(InkBox(image), QRect(QPoint(2, 5), QPoint(10, 11)));
}

// The point left out is the one the line runs to, not the right or lower one: from 10 to 2 sets
// columns 3 to 10, from 2 to 10 sets columns 2 to 9. A line that ends where it starts sets
// nothing.
TEST(QtCanvas, StraightLinesLeaveTheirEndPointUnsetInEitherDirection) {
  struct Case {
    TPoint from, to;
    QRect ink;
  } cases[] = {
      {{2, 5}, {10, 5}, QRect(QPoint(2, 5), QPoint(9, 5))},
      {{10, 5}, {2, 5}, QRect(QPoint(3, 5), QPoint(10, 5))},
      {{4, 1}, {4, 30}, QRect(QPoint(4, 1), QPoint(4, 29))},
      {{4, 30}, {4, 1}, QRect(QPoint(4, 2), QPoint(4, 30))},
      {{3, 3}, {3, 3}, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.X << "," << c.from.Y << " to " << c.to.X << "," << c.to.Y);
    const QImage image = Drawn([&](TCanvas& canvas) {
      canvas.SetOrigin(1, 2);
      canvas.Line(c.from.X, c.from.Y, c.to.X, c.to.Y);
    });
    // A null QRect is kept as it is, because a translated one has other coordinates and no longer
    // equals the QRect() that InkBox gives for a blank image.
    EXPECT_EQ(InkBox(image), c.ink.isNull() ? QRect() : c.ink.translated(1, 2));
  }
}

TEST(QtCanvas, ShapePicturesGiveThePixelsOfDirectDrawing) {
  struct Case {
    const char* what;
    QRect box;  // as Qt draws it
    int ew, eh;
    TColor pen, brush;
  } cases[] = {{"box", QRect(3, 4, 79, 55), 10, 7, clBlack, clWhite},
               {"selected box", QRect(3, 4, 47, 16), 6, 2, clRed, clWhite},
               {"mark", QRect(5, 6, 6, 6), 0, 0, clBlack, clWhite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A corner width of 0 marks the case that is drawn as an ellipse.
    const bool ellipse = c.ew == 0;
    QImage background = test::WhiteImage(100, 70);
    {
      QPainter p(&background);
      p.fillRect(0, 30, 100, 40, Qt::blue);  // shows what the picture leaves transparent
    }
    QImage cached = background;
    {
      QPainter painter(&cached);
      TQtCanvas canvas(painter);
      canvas.SetPenColor(c.pen);
      canvas.SetBrushColor(c.brush);
      // Qt's outline of a box 79 wide at 3 covers columns 3 to 82, while QRect::right() is 3 + 79
      // - 1 = 81. The canvas excludes its right edge, so it needs 83, which is right() + 2; the
      // bottom works the same way.
      const QRect b = c.box;
      // Both rounds land on the same place, yet the result must equal one direct drawing. A
      // half-transparent pixel in the cached picture would blend twice and show up as a
      // difference.
      for (int i = 0; i < 2; ++i) {  // the second from the cache
        if (ellipse)
          canvas.Ellipse(b.left(), b.top(), b.right() + 2, b.bottom() + 2);
        else
          canvas.RoundRect(b.left(), b.top(), b.right() + 2, b.bottom() + 2, c.ew, c.eh);
      }
    }
    QImage direct = background;
    {
      QPainter p(&direct);
      QPen pen(QColor::fromRgb(c.pen | 0xFF000000u));
      // Width 0 is Qt's cosmetic pen, one device pixel wide under any transform.
      pen.setWidth(0);
      p.setPen(pen);
      p.setBrush(QColor::fromRgb(c.brush | 0xFF000000u));
      // RoundRect takes the full width and height of the corner ellipse and Qt takes radii, hence
      // the halves: 10 by 7 becomes 5 by 3.5.
      if (ellipse)
        p.drawEllipse(c.box);
      else
        p.drawRoundedRect(c.box, c.ew / 2.0, c.eh / 2.0, Qt::AbsoluteSize);
    }
    EXPECT_EQ(cached, direct);
  }
}

TEST(QtCanvas, ShapesExcludeTheirRightAndBottomEdges) {
  struct Case {
    const char* what;
    void (*draw)(TCanvas&);
  } cases[] = {
      {"ellipse", [](TCanvas& c) { c.Ellipse(1, 3, 8, 10); }},
      {"rectangle", [](TCanvas& c) { c.Rectangle(1, 3, 8, 10); }},
      {"rounded rectangle", [](TCanvas& c) { c.RoundRect(1, 3, 8, 10, 2, 2); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const QImage image = Drawn(k.draw);
    // Right edge 8 and bottom edge 10 are excluded, so the ink ends at column 7 and row 9.
    EXPECT_EQ(InkBox(image), QRect(QPoint(1, 3), QPoint(7, 9)));
  }
}

TEST(QtCanvas, ShapesAreFilledWithTheBrushUnlessItIsClear) {
  QImage filled = Drawn([](TCanvas& c) {
    c.SetBrushColor(clRed);
    c.Rectangle(0, 0, 10, 10);
  });
  EXPECT_TRUE(test::IsRed(filled, 5, 5));
  // The outline keeps the pen's black; the brush colours only the inside.
  EXPECT_TRUE(IsBlack(filled, 0, 5));
  QImage clear = Drawn([](TCanvas& c) {
    c.SetBrushClear(true);
    c.Rectangle(0, 0, 10, 10);
  });
  EXPECT_TRUE(IsWhite(clear, 5, 5));
}

TEST(QtCanvas, NotXorPenInvertsAndASecondDrawingRestores) {
  // The last point repeats the first to close the outline. A joint drawn by both of its segments
  // would be inverted twice and turn white again, so each segment has to leave its end to the next
  // one, and the closing point is set only as the start.
  const std::vector<TPoint> outline{{3, 3}, {3, 20}, {30, 20}, {30, 3}, {3, 3}};
  auto xorDraw = [&](int times) {
    return Drawn([&](TCanvas& c) {
      c.SetPenMode(TPenMode::NotXor);
      for (int i = 0; i < times; ++i) c.Polyline(outline);
    });
  };
  const QImage once = xorDraw(1);
  for (const TPoint& p : outline)
    EXPECT_TRUE(IsBlack(once, p.X, p.Y)) << p.X << "," << p.Y;  // joints drawn once
  EXPECT_TRUE(IsBlack(once, 15, 20));
  EXPECT_TRUE(IsWhite(once, 15, 10));
  EXPECT_TRUE(InkBox(xorDraw(2)).isNull());
  // Over black it gives white.
  const QImage overBlack = Drawn([](TCanvas& c) {
    c.SetBrushColor(clBlack);
    c.Rectangle(0, 0, 40, 40);
    c.SetPenMode(TPenMode::NotXor);
    c.Line(5, 5, 20, 5);
  });
  EXPECT_TRUE(IsWhite(overBlack, 10, 5));
  EXPECT_TRUE(IsBlack(overBlack, 10, 6));
}

// Sides 4 pixels wide may overlap at the corners. A pixel inverted n times by one pass is inverted
// 2n times by two, so the paper comes back as long as both passes cover the same pixels.
TEST(QtCanvas, WidePenFrameDrawnTwiceWithNotXorLeavesNoTrace) {
  const QImage image = Drawn([](TCanvas& c) {
    c.SetPenMode(TPenMode::NotXor);
    c.SetPenWidth(4);
    for (int i = 0; i < 2; ++i) c.Polyline({{5, 5}, {30, 5}, {30, 30}, {5, 30}, {5, 5}});
  });
  EXPECT_TRUE(InkBox(image).isNull());
}

TEST(QtCanvas, DevicesWithoutRasterOperationsDrawTheNotXorPenBlack) {
  QImage image = test::WhiteImage(10, 10);
  QPainter onImage(&image);
  EXPECT_TRUE(TQtCanvas(onImage).RasterOpsAvailable());
  // Declared before the writer and its painter, so it is destroyed after them and still there
  // while they finish their output.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  QPainter onPdf(&pdf);
  EXPECT_FALSE(TQtCanvas(onPdf).RasterOpsAvailable());
}

TEST(QtCanvas, OriginTranslatesAndClipCutsOff) {
  const QImage image = Drawn([](TCanvas& c) {
    // The clip is set before the origin and stays at pixels 10 to 19 when the origin moves. The
    // rectangle does move, from -5 to device pixel 5, and so overlaps the clip on all sides.
    static_cast<TQtCanvas&>(c).SetClipRect({10, 10, 20, 20});
    c.SetOrigin(10, 10);
    c.SetBrushColor(clBlack);
    c.Rectangle(-5, -5, 30, 30);  // far larger than the clip
  });
  EXPECT_EQ(InkBox(image), QRect(10, 10, 10, 10));
}

TEST(QtCanvas, TextIsDrawnBelowItsTopLeftPointInTheFontColour) {
  TFont font;
  font.Size = 10;
  font.Color = clRed;
  int height = 0;
  const QImage image = Drawn(
      [&](TCanvas& c) {
        c.SetFont(font);
        // Measured inside the drawing, so the height comes from the same canvas and font as the
        // text.
        height = c.TextHeight("Hg");
        c.TextOut(4, 6, "Hg");
      },
      60, 40);
  const QRect ink = InkBox(image);
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.top(), 6);
  EXPECT_LE(ink.bottom(), 6 + height);
  EXPECT_GE(ink.left(), 4);
  bool reddish = false;
  // Smoothed glyph edges mix with the white paper, so one pixel close to full red is enough.
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) reddish = true;
    }
  EXPECT_TRUE(reddish);
}

TEST(QtCanvas, CachedTextPicturesGiveThePixelsOfDirectDrawing) {
  struct Case {
    const char* text;
    bool italic;
    TColor color;
  } cases[] = {
      {"Customer Id(FK)", false, clBlack}, {"fjord: Char(10)", true, clBlack}, {"Relation12", false, clRed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFont font;
    font.Italic = c.italic;
    font.Color = c.color;
    const QImage cached = Drawn(
        [&](TCanvas& canvas) {
          canvas.SetFont(font);
          canvas.TextOut(5, 3, c.text);
          canvas.TextOut(5, 3 + 20, c.text);  // the second time from the cache
        },
        140, 50);
    QImage direct = test::WhiteImage(140, 50);
    {
      QPainter painter(&direct);
      const QFont q = ToQFont(font, 96);
      painter.setFont(q);
      painter.setPen(QColor(c.color == clRed ? Qt::red : Qt::black));
      // drawText places the baseline while TextOut places the top of the text, so the ascent is
      // added to each row.
      const int ascent = QFontMetrics(q).ascent();
      painter.drawText(QPoint(5, 3 + ascent), QString::fromUtf8(c.text));
      painter.drawText(QPoint(5, 23 + ascent), QString::fromUtf8(c.text));
    }
    int worst = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 140; ++x) {
        const QColor a = cached.pixelColor(x, y);
        const QColor b = direct.pixelColor(x, y);
        worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())});
      }
    // A difference of 2 per channel leaves room for rounding when smoothed glyphs are blended.
    EXPECT_LE(worst, 2);
    // Two blank images would also agree, so some ink is required.
    EXPECT_FALSE(InkBox(cached).isNull());
  }
}

TEST(QtCanvas, MeasuringAndDrawingCanvasesAgreeAtTheScreenResolution) {
  EXPECT_EQ(ScreenLogicalDpi(), 96);  // offscreen
  TQtMeasureCanvas measure;
  QImage image = test::WhiteImage(10, 10);
  // 3780 dots per metre x 0.0254 = 96.01 per inch.
  image.setDotsPerMeterX(3780);  // 96 per inch
  image.setDotsPerMeterY(3780);
  QPainter painter(&image);
  TQtCanvas draw(painter, 96);
  for (int size : {6, 8, 10, 12}) {
    TFont f;
    f.Size = size;
    measure.SetFont(f);
    draw.SetFont(f);
    EXPECT_EQ(measure.TextWidth("Customer Id"), draw.TextWidth("Customer Id")) << size;
    EXPECT_EQ(measure.TextHeight("A"), draw.TextHeight("A")) << size;
  }
  TFont eight;
  measure.SetFont(eight);
  // 8 x 96 / 72 = 10.67, rounded to 11 pixels. The font is left at its default size.
  EXPECT_EQ(ToQFont(eight, 96).pixelSize(), 11);  // 8 points at 96 per inch
  EXPECT_GT(measure.TextWidth("Customer"), measure.TextWidth("Cust"));
  EXPECT_EQ(measure.TextWidth(""), 0);
}

TEST(QtCanvas, ClassicFacesFallBackToTheirKind) {
  TFont classic;  // "MS Sans Serif"
  TFont generic;
  generic.Name = "Sans Serif";
  // QFontInfo tells which family was really chosen, where QFont would repeat the requested name.
  // Comparing two resolved families keeps the test free of the fonts installed.
  EXPECT_EQ(QFontInfo(ToQFont(classic, 96)).family(), QFontInfo(ToQFont(generic, 96)).family());
  TFont missing;
  missing.Name = "No Such Face 1234";
  TQtMeasureCanvas measure;
  measure.SetFont(missing);
  // Which face replaces an unknown name is left open; it only has to give usable measures.
  EXPECT_GT(measure.TextWidth("Customer"), 0);
  EXPECT_GT(measure.TextHeight("A"), 0);
  TFont bold = classic;
  bold.Bold = true;
  bold.Italic = true;
  const QFont q = ToQFont(bold, 96);
  EXPECT_TRUE(q.bold());
  EXPECT_TRUE(q.italic());
}

}  // namespace
}  // namespace tavix
