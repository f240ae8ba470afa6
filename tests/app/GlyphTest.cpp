// The tool bar's pictures and the program's icon on screens of any pixel ratio.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "app/Glyphs.h"
#include "qt/ImageChecks.h"

namespace tavix {
namespace {

using test::MadeOfSquares;

// Renders six icons at pixel ratios 1, 2 and 3 and checks that the pictures at 2 and 3 are drawn
// with detail of their own, not blown up from the small one. Each icon's picture at ratio 1 is
// also enlarged on purpose, as a counterexample that the check for squares has to recognise.
TEST(Glyphs, AreDrawnAtTheScreensPixelRatio) {
  const struct {
    const char* what;
    QIcon icon;
    int size;
  } cases[] = {{"open", GlyphIcon(TGlyph::Open), 20},       {"entity", GlyphIcon(TGlyph::Entity), 20},
               {"relation", GlyphIcon(TGlyph::RelationMany), 20}, {"text", GlyphIcon(TGlyph::Text), 20},
               {"zoom in", GlyphIcon(TGlyph::ZoomIn), 20},   {"program", ProgramIcon(), 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage once = c.icon.pixmap(QSize(c.size, c.size), 1.0).toImage();
    ASSERT_EQ(once.size(), QSize(c.size, c.size));
    for (int ratio : {2, 3}) {
      SCOPED_TRACE(ratio);
      const QPixmap pixmap = c.icon.pixmap(QSize(c.size, c.size), ratio);
      EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
      const QImage image = pixmap.toImage();
      // A glyph of 20 pixels must hold 60 by 60 device pixels at ratio 3.
      ASSERT_EQ(image.size(), QSize(c.size, c.size) * ratio);
      EXPECT_FALSE(MadeOfSquares(image, ratio));
      // The test tells an enlarged picture apart.
      EXPECT_TRUE(MadeOfSquares(once.scaled(once.size() * ratio), ratio));
    }
  }
}

}  // namespace
}  // namespace tavix
