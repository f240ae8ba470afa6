// Drawing on devices finer than the surface's pixels (a 2x screen, an image made for a 2x
// export): text and curves at the device's resolution, never a 1x picture enlarged; lines
// and fills on exactly the device pixels of the surface pixels they cover.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <memory>

#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "surface/qt/SurfaceRender.h"
#include "platform/qt/SurfaceWidget.h"
#include "qt/ImageChecks.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

using test::Enlarged;
using test::InkBox;
using test::MadeOfSquares;
using test::MeanEdgeWidth;
using test::WorstDifference;

// A white image of w x h surface pixels at a device pixel ratio.
QImage WhiteAt(int scale, int w, int h) {
  QImage image = test::WhiteImage(w * scale, h * scale);
  // With the ratio set, QPainter takes surface coordinates: 40 x 40 at ratio 2 is an image of 80 x
  // 80 pixels still drawn on in coordinates 0 to 40.
  image.setDevicePixelRatio(scale);
  return image;
}

// The ratio dropped, so images compare by their pixels alone.
QImage Pixels(QImage image) {
  // The image was passed by value and detaches here, so the caller's keeps its ratio.
  image.setDevicePixelRatio(1);
  return image;
}

// Runs `draw` on a fresh white image through a TQtCanvas and returns the bare device pixels. The
// default 40 x 40 area must hold the whole figure, or its ink is cut off.
template <typename Draw>
QImage DrawnAt(int scale, Draw draw, int w = 40, int h = 40) {
  QImage image = WhiteAt(scale, w, h);
  {
    // The inner scope ends the painting before the image is read; the canvas, declared second,
    // goes before the painter it draws with.
    QPainter painter(&image);
    TQtCanvas canvas(painter, 96);
    draw(canvas);
  }
  return Pixels(image);
}

TEST(HiDpi, TextIsAsSharpAsPlainQPainterTextAtTheSameRatio) {
  struct Case {
    const char* text;
    int size;
    bool italic;
  } cases[] = {{"Customer Id(FK)", 8, false}, {"fjord: Char(10)", 8, true}, {"Relation12", 12, false}};
  for (int scale : {2, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.text << " at " << scale << "x");
      TFont font;
      font.Size = c.size;
      font.Italic = c.italic;
      const auto draw = [&](TCanvas& canvas) {
        canvas.SetFont(font);
        canvas.TextOut(5, 3, c.text);
        canvas.TextOut(5, 23, c.text);  // the second time from the picture cache
      };
      const QImage drawn = DrawnAt(scale, draw, 160, 50);
      QImage plain = WhiteAt(scale, 160, 50);
      {
        QPainter painter(&plain);
        // Uses the same 96 as the canvas in DrawnAt, so both sides draw with a font of the same
        // size.
        const QFont q = ToQFont(font, 96);
        painter.setFont(q);
        painter.setPen(Qt::black);
        // TextOut is given the top of the text but QPainter::drawText its baseline, so the ascent
        // is added to y.
        const int ascent = QFontMetrics(q).ascent();
        painter.drawText(QPoint(5, 3 + ascent), QString::fromUtf8(c.text));
        painter.drawText(QPoint(5, 23 + ascent), QString::fromUtf8(c.text));
      }
      plain = Pixels(plain);
      EXPECT_LE(WorstDifference(drawn, plain), 2);
      const double sharp = MeanEdgeWidth(plain);
      // A blank picture would have no edges to measure and would make the relative limits below
      // meaningless.
      ASSERT_GT(sharp, 0.0);
      EXPECT_LE(MeanEdgeWidth(drawn), sharp * 1.1);
      EXPECT_FALSE(MadeOfSquares(drawn, scale));
      // The measure tells an enlarged 1x drawing apart.
      const QImage enlarged = Enlarged(DrawnAt(1, draw, 160, 50), scale);
      // The two limits leave a gap: if plain text measures 2.0, the canvas may reach 2.2 while the
      // enlarged picture must exceed 3.0.
      EXPECT_GT(MeanEdgeWidth(enlarged), sharp * 1.5);
      EXPECT_TRUE(MadeOfSquares(enlarged, scale));
    }
  }
}

TEST(HiDpi, LinesAndFillsCoverTheDevicePixelsOfTheirSurfacePixels) {
  struct Case {
    const char* what;
    // A plain function pointer, which is enough because the lambdas capture nothing.
    void (*draw)(TCanvas&);
  } cases[] = {
      {"line right", [](TCanvas& c) { c.Line(2, 5, 10, 5); }},
      {"line left", [](TCanvas& c) { c.Line(10, 5, 2, 5); }},
      {"line down", [](TCanvas& c) { c.Line(4, 1, 4, 30); }},
      {"line up", [](TCanvas& c) { c.Line(4, 30, 4, 1); }},
      {"polyline", [](TCanvas& c) { c.Polyline({{2, 5}, {10, 5}, {10, 12}, {30, 12}}); }},
      {"red line", [](TCanvas& c) {
         c.SetPenColor(clRed);
         c.Line(3, 7, 33, 7);
       }},
      {"filled rectangle", [](TCanvas& c) {
         c.SetBrushColor(clRed);
         c.Rectangle(3, 3, 20, 12);
       }},
      {"clear rectangle", [](TCanvas& c) {
         c.SetBrushClear(true);
         c.Rectangle(1, 3, 8, 10);
       }},
      {"origin and clip", [](TCanvas& c) {
         // The cast holds because DrawnAt always passes a TQtCanvas.
         static_cast<TQtCanvas&>(c).SetClipRect({10, 10, 20, 20});
         c.SetOrigin(10, 10);
         c.SetBrushColor(clBlack);
         c.Rectangle(-5, -5, 30, 30);
       }},
      {"not-xor outline", [](TCanvas& c) {
         c.SetPenMode(TPenMode::NotXor);
         c.Polyline({{3, 3}, {3, 20}, {30, 20}, {30, 3}, {3, 3}});
       }},
      {"not-xor over black", [](TCanvas& c) {
         // The figure starts on the black rectangle and runs down to y 30, past its lower edge at
         // 20, so it crosses both black and white.
         c.SetBrushColor(clBlack);
         c.Rectangle(0, 0, 40, 20);
         c.SetPenMode(TPenMode::NotXor);
         c.Polyline({{5, 5}, {20, 5}, {20, 30}});
       }},
      {"not-xor outline twice", [](TCanvas& c) {
         // The check after the loop picks this case by its index, 11, so a case added or moved
         // before it must change that index too. Not-xor undoes itself: the second pass over a
         // pixel brings back what was there before the first, whatever the pen colour.
         c.SetPenMode(TPenMode::NotXor);
         for (int i = 0; i < 2; ++i) c.Polyline({{3, 3}, {3, 20}, {30, 20}, {30, 3}, {3, 3}});
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const QImage once = DrawnAt(1, k.draw);
    for (int scale : {2, 3}) {
      SCOPED_TRACE(scale);
      // Exact equality, with no tolerance: each surface pixel must become a block of scale x scale
      // equal device pixels, so a line one pixel wide is 2 or 3 device pixels wide.
      EXPECT_EQ(DrawnAt(scale, k.draw), Enlarged(once, scale));
    }
  }
  // Drawn twice, the not-xor figure leaves nothing at any ratio.
  EXPECT_TRUE(InkBox(DrawnAt(2, cases[11].draw)).isNull());
}

TEST(HiDpi, CurvesAreDrawnAtTheDeviceRatio) {
  struct Case {
    const char* what;
    void (*draw)(TCanvas&);
    // The row is halfway down the shape, clear of the rounded corners; for the ellipse it is where
    // the curve reaches furthest left.
    int left, midY;  // an edge pixel of the straight part
  } cases[] = {
      {"box", [](TCanvas& c) { c.RoundRect(3, 4, 40, 34, 10, 8); }, 3, 19},
      {"box, drawn straight", [](TCanvas& c) { c.RoundRect(3, 4, 600, 34, 10, 8); }, 3, 19},
      {"mark", [](TCanvas& c) { c.Ellipse(5, 5, 25, 25); }, 5, 15},
      {"rectangle", [](TCanvas& c) { c.Rectangle(5, 5, 25, 25); }, 5, 15},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // 640 wide so that the 600 pixel box fits.
    const QImage once = DrawnAt(1, k.draw, 640, 40);
    const QImage twice = DrawnAt(2, k.draw, 640, 40);
    const QRect ink = InkBox(once);
    EXPECT_EQ(InkBox(twice), QRect(ink.topLeft() * 2, ink.size() * 2));
    // The left edge covers the two device columns of its surface column.
    const int y = k.midY * 2;
    // For the box at left 3, device columns 6 and 7 are black and their neighbours 5 and 8 are
    // white, so the outline is neither shifted nor blurred sideways.
    EXPECT_TRUE(test::IsWhite(twice, k.left * 2 - 1, y));
    EXPECT_TRUE(test::IsBlack(twice, k.left * 2, y));
    EXPECT_TRUE(test::IsBlack(twice, k.left * 2 + 1, y));
    EXPECT_TRUE(test::IsWhite(twice, k.left * 2 + 2, y));
    // A rectangle has straight edges only, so even at full resolution it consists of 2 x 2
    // squares. A curve must show finer steps.
    if (std::string(k.what) != "rectangle") {
      EXPECT_FALSE(MadeOfSquares(twice, 2));
    }
  }
}

// The cached pictures of boxes and marks hold what drawing them straight gives.
TEST(HiDpi, ShapePicturesGiveThePixelsOfDirectDrawingAtTheRatio) {
  for (int scale : {2, 4}) {
    for (bool ellipse : {false, true}) {
      SCOPED_TRACE(testing::Message() << scale << (ellipse ? " mark" : " box"));
      // QRect::right() is left + width - 1, hence the + 2 in the calls below. The box of width 79
      // at 3 has its right at 81 and is passed 83, an end that is not itself drawn: the ink covers
      // columns 3 to 82.
      const QRect box = ellipse ? QRect(5, 6, 6, 6) : QRect(3, 4, 79, 55);
      const auto draw = [&](TCanvas& c) {
        c.SetPenColor(clRed);
        for (int i = 0; i < 2; ++i) {  // the second from the cache
          if (ellipse)
            c.Ellipse(box.left(), box.top(), box.right() + 2, box.bottom() + 2);
          else
            c.RoundRect(box.left(), box.top(), box.right() + 2, box.bottom() + 2, 10, 7);
        }
      };
      const QImage cached = DrawnAt(scale, draw, 100, 70);
      QImage direct = WhiteAt(scale, 100, 70);
      {
        QPainter p(&direct);
        QPen pen(Qt::red);
        pen.setWidthF(1.0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::white);
        // Half a pixel further, the pen of width 1 is centred on pixel centres and covers whole
        // surface pixels. The radii 5 and 3.5 below are half the 10 and 7 given to RoundRect,
        // which takes the full corner width and height.
        const QRectF f = QRectF(box).translated(0.5, 0.5);
        if (ellipse)
          p.drawEllipse(f);
        else
          p.drawRoundedRect(f, 5, 3.5, Qt::AbsoluteSize);
      }
      EXPECT_EQ(cached, Pixels(direct));
    }
  }
}

// Two entities with a relation, a text label and the name box.
class HiDpiDiagram : public ::testing::Test {
 protected:
  HiDpiDiagram() : scope_(messages_) {
    // Set before any entity is made, so the layouts in Box measure with Qt's fonts.
    surface.SetMeasureCanvas(&measure);
    surface.SetSize(300, 260);
    surface.DiagramName = "Sharp";
    TEntity* parent = Box("Customer", 20, 20, "Id", "Name");
    TEntity* child = Box("Order", 20, 150, "OrderNo", "Date");
    // The relation is made as a user makes it: pick the tool, click the parent, then the child.
    // The order of the clicks decides the direction.
    surface.SetDrawingTool(dtRelationOneToMany);
    surface.EntityClick(*parent);
    surface.EntityClick(*child);
    auto label = std::make_unique<TTextLabel>();
    label->SetCaption("A label");
    label->SetBounds(150, 40, 0, 0);
    surface.AddLabel(std::move(label));
  }

  TEntity* Box(const std::string& name, int x, int y, const std::string& key, const std::string& other) {
    auto e = std::make_unique<TEntity>(&surface);
    e->SetEntityName(name);
    e->SetBounds(x, y, e->Width(), e->Height());
    TEntity* box = surface.AddEntity(std::move(e));
    box->InsertKeyAttribute(0, key);
    box->InsertNonKeyAttribute(0, other);
    // Layout comes last, when the name and both attributes are in place.
    surface.LayoutEntity(*box);
    return box;
  }

  QImage RenderedAt(qreal ratio) {
    // The image starts with undefined pixels, so comparing two renderings also relies on
    // RenderSurface painting the whole area.
    QImage image(QSize(surface.Width(), surface.Height()) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    RenderSurface(surface, painter, QRect(0, 0, surface.Width(), surface.Height()));
    // Ends the painting before the pixels are read, as the painter would otherwise stay active
    // until the return.
    painter.end();
    return Pixels(image);
  }

  // Inside the first box, within its outline, in device pixels.
  QRect TitleArea(int scale) {
    const TEntity* e = surface.Entities.Object(0);
    // Two surface pixels in from each side, hence 4 off the size. A box at 20, 20 gives a corner
    // at 44, 44 for scale 2.
    return QRect(QPoint(e->Left() + 2, e->Top() + 2) * scale, QSize(e->Width() - 4, e->Height() - 4) * scale);
  }

  // Declared before the surface, so it outlives the surface that measures with it.
  TQtMeasureCanvas measure;
  TDrawingSurface surface;

 private:
  // Declared before the scope that installs it, so the recorder is still there when the scope
  // ends.
  TRecordingMessageService messages_;
  TScopedMessageService scope_;
};

// The window on a screen of any ratio: run again with QT_SCALE_FACTOR=2 (a test of its own)
// to paint on a 2x screen.
TEST_F(HiDpiDiagram, TheWindowPaintsAtTheScreensPixelRatio) {
  const qreal expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
  TSurfaceWidget widget(surface);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  // Stops here if the screen has another ratio, because the sizes and pixels below are computed
  // from the expected one.
  ASSERT_DOUBLE_EQ(widget.devicePixelRatio(), expected);
  const QPixmap grabbed = widget.grab();
  EXPECT_DOUBLE_EQ(grabbed.devicePixelRatio(), expected);
  // QImage equality also looks at the format, so the grab is brought to the RGB32 that RenderedAt
  // uses.
  const QImage shot = Pixels(grabbed.toImage().convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(shot.size(), QSize(surface.Width(), surface.Height()) * expected);
  EXPECT_EQ(shot, RenderedAt(expected));
  const int scale = qRound(expected);
  // At ratio 1 the enlarged picture is the picture itself, so the sharpness comparison could not
  // hold.
  if (scale >= 2) {
    const QRect title = TitleArea(scale);
    EXPECT_LT(MeanEdgeWidth(shot, title), 0.75 * MeanEdgeWidth(Enlarged(RenderedAt(1), scale), title));
    EXPECT_FALSE(MadeOfSquares(shot, scale));
  }
}

TEST_F(HiDpiDiagram, ImagesAtRatioTwoShowTheDiagramAtTwiceTheResolution) {
  const QImage once = RenderedAt(1);
  const QImage twice = RenderedAt(2);
  EXPECT_EQ(InkBox(twice), QRect(InkBox(once).topLeft() * 2, InkBox(once).size() * 2));
  const QRect title = TitleArea(2);
  // Measured inside the box only, where the text is; the outline has equally hard edges in both
  // pictures and would dilute the difference.
  EXPECT_LT(MeanEdgeWidth(twice, title), 0.75 * MeanEdgeWidth(Enlarged(once, 2), title));
  // Box outlines and relation lines lie on the device pixels of their surface pixels.
  const TEntity* e = surface.Entities.Object(0);
  const int midY = (e->Top() + e->Height() / 2) * 2;
  // With the box at left 20 the outline takes device columns 40 and 41, and 39 and 42 stay white.
  for (int dx : {0, 1}) EXPECT_TRUE(test::IsBlack(twice, e->Left() * 2 + dx, midY)) << dx;
  EXPECT_TRUE(test::IsWhite(twice, e->Left() * 2 - 1, midY));
  EXPECT_TRUE(test::IsWhite(twice, e->Left() * 2 + 2, midY));
}

}  // namespace
}  // namespace tavix
