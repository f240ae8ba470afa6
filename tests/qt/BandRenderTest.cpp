// The whole-image paint in bands on worker threads must give exactly the pixels of the
// one-thread paint, whatever crosses a band's edge.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "surface/qt/SurfaceRender.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

class BandDiagram : public ::testing::Test {
 protected:
  BandDiagram() : scope_(messages_) {
    surface.SetMeasureCanvas(&measure);
    surface.SetSize(900, 1400);
    surface.DiagramName = "Bands";
    std::vector<TEntity*> boxes;
    for (int i = 0; i < 60; ++i) {
      auto e = std::make_unique<TEntity>(&surface);
      e->SetEntityName("Entity " + std::to_string(i));
      // Rows 110 pixels apart put boxes, lines and labels across every band edge.
      e->SetBounds(20 + (i % 6) * 145, 20 + (i / 6) * 110, 60, 20);
      TEntity* box = surface.AddEntity(std::move(e));
      box->InsertKeyAttribute(0, "Id" + std::to_string(i));
      box->InsertNonKeyAttribute(0, "A rather long attribute name that runs past the box");
      boxes.push_back(box);
    }
    for (std::size_t i = 0; i + 6 < boxes.size(); ++i) {
      auto r = std::make_unique<TRelation>(&surface);
      r->Parent = boxes[i];
      r->Child = boxes[i % 6 == 5 ? i + 6 : i + 1];
      r->Cardinality = i % 2 ? TCardinality::ZeroOrOne : TCardinality::ZeroOrMore;
      r->RoutePoint1 = {static_cast<std::int16_t>(r->Parent->Left() + 30),
                        static_cast<std::int16_t>(r->Parent->Top() + 10)};
      r->RoutePoint3 = {static_cast<std::int16_t>(r->Child->Left() + 30),
                        static_cast<std::int16_t>(r->Child->Top() + 10)};
      r->RoutePoint2 = {static_cast<std::int16_t>((r->RoutePoint1.X + r->RoutePoint3.X) / 2),
                        static_cast<std::int16_t>((r->RoutePoint1.Y + r->RoutePoint3.Y) / 2)};
      surface.AddRelation(std::move(r))->SetDetached(false);
    }
    boxes[7]->SetSelected(true);
    auto label = std::make_unique<TTextLabel>();
    label->SetCaption("A label\nof two lines");
    label->SetBounds(400, 250, 0, 0);
    surface.AddLabel(std::move(label));
  }

  // At a device pixel ratio of `scale`; the images compare by their pixels.
  QImage OneThread(int scale = 1) {
    QImage image(surface.Width() * scale, surface.Height() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    {
      QPainter painter(&image);
      RenderSurface(surface, painter, QRect(0, 0, surface.Width(), surface.Height()));
    }
    image.setDevicePixelRatio(1);
    return image;
  }

  QImage Bands(int scale = 1, const QRect& area = QRect()) {
    const QSize size = area.isNull() ? QSize(surface.Width(), surface.Height()) : area.size();
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);  // every pixel must be painted
    RenderSurfaceImage(surface, image, area);
    image.setDevicePixelRatio(1);
    return image;
  }

  TQtMeasureCanvas measure;
  TDrawingSurface surface;

 private:
  TRecordingMessageService messages_;
  TScopedMessageService scope_;
};

TEST_F(BandDiagram, BandsGiveTheOneThreadPixels) {
  const QImage expected = OneThread();
  // Again and again, so that a race between the bands has room to show.
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Bands(), expected);
  }
}

TEST_F(BandDiagram, DragFiguresAndModesToo) {
  for (TEntityDisplayMode mode : {emName, emSchema}) {
    surface.SetEntityDisplayMode(mode);
    EXPECT_EQ(Bands(), OneThread()) << static_cast<int>(mode);
  }
  // A drag in progress: the dragged box is not drawn, its outline and bands are.
  TEntity* e = surface.Entities.Object(8);
  e->SetSelected(true);
  e->Dragging = true;
  for (const auto& entry : surface.Relations)
    if (entry.Object->Parent == e || entry.Object->Child == e) entry.Object->SetDetached(true);
  surface.DragStart = {0, 0};
  surface.DragCurrent = {37, 121};
  EXPECT_EQ(Bands(), OneThread());
}

// A 2x or 3x image is painted in bands of whole device rows as well, each band at the ratio.
TEST_F(BandDiagram, BandsAtARatioGiveTheOneThreadPixels) {
  for (int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    const QImage expected = OneThread(scale);
    for (int run = 0; run < 3; ++run) ASSERT_EQ(Bands(scale), expected);
  }
}

// A part of the surface, its corner at the image's corner: the pixels of that part.
TEST_F(BandDiagram, BandsOfAPartGiveThatPartOfTheOneThreadPixels) {
  const QRect part(130, 170, 600, 900);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QImage whole = OneThread(scale);
    EXPECT_EQ(Bands(scale, part), whole.copy(QRect(part.topLeft() * scale, part.size() * scale)));
  }
}

}  // namespace
}  // namespace tavix
