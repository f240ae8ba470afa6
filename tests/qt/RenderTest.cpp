// A small diagram drawn through real QPainter as the window shows it, in every display
// mode, checked as a person would look at it; the pictures are kept in the build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "surface/qt/SurfaceRender.h"
#include "qt/ImageChecks.h"
#include "surface/DisplayModeName.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

using test::Enlarged;
using test::InkBox;
using test::InkCount;
using test::MeanEdgeWidth;
using test::IsBlack;
using test::IsRed;
using test::IsWhite;

const char* ModeName(TEntityDisplayMode m) {
  switch (m) {
    case emName:
      return "name";
    case emPrimaryKey:
      return "primarykey";
    case emAttributes:
      return "attributes";
    case emColumns:
      return "columns";
    case emSchema:
      return "schema";
  }
  return "?";
}

std::string OutPath(const std::string& file) { return std::string(TAVIX_TEST_OUT_DIR) + "/" + file; }

// Writes the drawing; the result's text goes to `error`, empty when the file was written.
bool WriteDrawing(TDrawingSurface& surface, const std::string& path, std::string& error,
                  const TRenderOptions& options = {}) {
  const TResult written = RenderSurfaceToFile(surface, path, options);
  error = written.Message();
  return written.Ok();
}

QRect Q(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Customer above Order (one to many) and beside Account (one to one), a text label and
// the name box; Order is selected.
class SmallDiagram : public ::testing::Test {
 protected:
  SmallDiagram() : scope_(messages) {
    surface.SetMeasureCanvas(&measure);
    surface.SetSize(520, 400);
    surface.DiagramName = "Sales";
    customer = Box("Customer", 40, 40, {"Id"}, {"Name", "City"});
    order = Box("Order", 40, 230, {"OrderNo"}, {"Date"});
    account = Box("Account", 300, 40, {"AccNo"}, {});
    for (TAttribute* a : {customer->PrimaryKey().Object(0), order->PrimaryKey().Object(0)}) {
      a->SetColumnType("Integer");
    }
    oneToMany = Relate(dtRelationOneToMany, customer, order);
    oneToOne = Relate(dtRelationOneToOne, customer, account);
    auto l = std::make_unique<TTextLabel>();
    l->SetBounds(300, 250, 0, 0);
    l->SetCaption("Drawn by Tavix");
    label = surface.AddLabel(std::move(l));
    order->SetSelected(true);
  }

  TEntity* Box(const std::string& name, int x, int y, std::vector<std::string> keys,
               std::vector<std::string> others) {
    auto e = std::make_unique<TEntity>(&surface);
    e->SetEntityName(name);
    e->SetBounds(x, y, e->Width(), e->Height());
    TEntity* box = surface.AddEntity(std::move(e));
    for (const auto& k : keys)
      box->InsertKeyAttribute(static_cast<std::ptrdiff_t>(box->PrimaryKey().Count()), k);
    for (const auto& a : others)
      box->InsertNonKeyAttribute(static_cast<std::ptrdiff_t>(box->Attributes().Count()), a);
    return box;  // laid out by the notices of its changes, before anyone can click it
  }

  // The way the relation tools make a relation: a click on the parent, then on the child.
  TRelation* Relate(TDrawingTool tool, TEntity* parent, TEntity* child) {
    surface.SetDrawingTool(tool);
    surface.EntityClick(*parent);
    surface.EntityClick(*child);
    return surface.Relations.Object(static_cast<std::ptrdiff_t>(surface.Relations.Count()) - 1);
  }

  QImage Render() {
    QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
    image.fill(Qt::gray);  // the render must paint its own background
    QPainter painter(&image);
    RenderSurface(surface, painter, image.rect());
    return image;
  }

  int LineHeight() {
    measure.SetFont(surface.ZoomedFont());
    return measure.TextHeight("A");
  }

  TRecordingMessageService messages;
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  TEntity* customer;
  TEntity* order;
  TEntity* account;
  TRelation* oneToMany;
  TRelation* oneToOne;
  TTextLabel* label;

 private:
  TScopedMessageService scope_;
};

class EachMode : public SmallDiagram, public ::testing::WithParamInterface<TEntityDisplayMode> {};

TEST_P(EachMode, ShowsBoxesLinesMarksLabelAndNameBox) {
  surface.SetEntityDisplayMode(GetParam());
  const QImage image = Render();
  ASSERT_TRUE(
      image.save(QString::fromStdString(OutPath(std::string("diagram-") + ModeName(GetParam()) + ".png"))));
  ASSERT_TRUE(messages.shown.empty());

  // Every box: an outline on its edges and text inside it.
  for (TEntity* e : {customer, order, account}) {
    SCOPED_TRACE(e->EntityName());
    const TRect b = e->BoundsRect();
    const bool red = e == order;
    const int midX = b.Left + b.Width() / 2;
    const int midY = b.Top + b.Height() / 2;
    EXPECT_TRUE(red ? IsRed(image, midX, b.Top) : IsBlack(image, midX, b.Top));
    EXPECT_TRUE(red ? IsRed(image, b.Left, midY) : IsBlack(image, b.Left, midY));
    EXPECT_TRUE(red ? IsRed(image, b.Right - 1, midY) : IsBlack(image, b.Right - 1, midY));
    // The title rule under the first line.
    const int ruleY = b.Top + 1 + LineHeight();
    EXPECT_TRUE(red ? IsRed(image, b.Right - 3, ruleY) : IsBlack(image, b.Right - 3, ruleY));
    EXPECT_GT(InkCount(image, QRect(b.Left + 2, b.Top + 1, b.Width() - 4, LineHeight())), 10);
    // Past the box, nothing of it: white just right of its right edge (no line goes there).
    EXPECT_TRUE(IsWhite(image, b.Right + 1, b.Top + 2));
  }
  // Only the selected box is red.
  int redOutside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsRed(image, x, y) && !order->BoundsRect().Contains(x, y)) ++redOutside;
  EXPECT_EQ(redOutside, 0);

  // One to many, child below: a circle and a fork at the bottom of the child strip,
  // touching the child's top edge.
  {
    const TRelationSegment& s = oneToMany->ChildSegment();
    ASSERT_TRUE(s.Vertical);
    ASSERT_EQ(s.EndMark, TEndMark::BothAtEnd);
    const int x = s.Left();
    const int end = s.Top() + s.Height();
    ASSERT_EQ(end, order->Top());
    EXPECT_TRUE(IsBlack(image, x + 4, end - 15));  // the line above the circle
    EXPECT_TRUE(IsBlack(image, x + 1, end - 7));   // the circle's left side
    EXPECT_TRUE(IsBlack(image, x + 7, end - 7));   // and right side
    EXPECT_TRUE(IsWhite(image, x + 4, end - 7));   // filled white over the line
    EXPECT_TRUE(IsBlack(image, x + 1, end - 1));   // the fork's outer prongs
    EXPECT_TRUE(IsBlack(image, x + 7, end - 1));
    EXPECT_TRUE(IsBlack(image, x + 2, end - 2));
    EXPECT_TRUE(IsBlack(image, x + 6, end - 2));
  }
  // One to one, child to the right: a circle at the right end, no fork.
  {
    const TRelationSegment& s = oneToOne->ChildSegment();
    ASSERT_FALSE(s.Vertical);
    ASSERT_EQ(s.EndMark, TEndMark::CircleAtEnd);
    const int y = s.Top();
    const int end = s.Left() + s.Width();
    ASSERT_EQ(end, account->Left());
    EXPECT_TRUE(IsBlack(image, end - 15, y + 4));
    EXPECT_TRUE(IsBlack(image, end - 10, y + 4));
    EXPECT_TRUE(IsWhite(image, end - 7, y + 4));
    EXPECT_TRUE(IsBlack(image, end - 4, y + 4));
    EXPECT_TRUE(IsBlack(image, end - 2, y + 4));  // the line runs on to the box
    EXPECT_TRUE(IsWhite(image, end - 1, y + 1));  // no prong
  }
  // The parent strips start at the parent's edges.
  EXPECT_TRUE(IsBlack(image, oneToMany->ParentSegment().Left() + 4, customer->Top() + customer->Height()));
  EXPECT_TRUE(IsBlack(image, customer->Left() + customer->Width(), oneToOne->ParentSegment().Top() + 4));

  // The text label and the relation names show.
  EXPECT_GT(InkCount(image, Q(label->BoundsRect())), 20);
  EXPECT_GT(InkCount(image, Q(oneToMany->NameLabel().BoundsRect())), 20);

  // The name box in the bottom-right corner: 4-pixel frame and the name inside.
  TQtMeasureCanvas windowFont;
  const TRect box = surface.NameBoxRect(windowFont);
  EXPECT_EQ(box.Right, 510);
  EXPECT_EQ(box.Bottom, 390);
  for (int dx = -2; dx <= 1; ++dx) EXPECT_TRUE(IsBlack(image, box.Left + dx, (box.Top + box.Bottom) / 2));
  EXPECT_TRUE(IsWhite(image, box.Left + 4, (box.Top + box.Bottom) / 2));
  EXPECT_GT(InkCount(image, QRect(box.Left + 8, box.Top + 4, box.Width() - 16, box.Height() - 8)), 20);
}

INSTANTIATE_TEST_SUITE_P(Modes, EachMode,
                         ::testing::Values(emName, emPrimaryKey, emAttributes, emColumns, emSchema),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

TEST_F(SmallDiagram, BoxesGrowWithTheMode) {
  surface.SetEntityDisplayMode(emName);
  const int nameHeight = customer->Height();
  surface.SetEntityDisplayMode(emAttributes);
  EXPECT_EQ(customer->Height(), nameHeight + 3 * LineHeight());
  EXPECT_EQ(nameHeight, LineHeight() + 4);
}

TEST_F(SmallDiagram, DragShowsOutlineAndBandInsteadOfTheBox) {
  surface.SetEntityDisplayMode(emAttributes);
  customer->Dragging = true;
  for (const auto& entry : surface.Relations) entry.Object->SetDetached(true);
  surface.DragStart = {5, 5};
  surface.DragCurrent = {35, 25};
  const QImage image = Render();
  ASSERT_TRUE(image.save(QString::fromStdString(OutPath("diagram-drag.png"))));
  const TRect b = customer->BoundsRect();
  // The box is not drawn where it stands.
  EXPECT_EQ(InkCount(image, QRect(b.Left, b.Top, 25, 15)), 0);
  // Its outline, one pixel, at the drag offset.
  EXPECT_TRUE(IsBlack(image, b.Left + 30, b.Bottom - 1 + 20));
  EXPECT_TRUE(IsBlack(image, b.Right - 1 + 30, b.Top + 20 + 5));
  EXPECT_TRUE(IsWhite(image, b.Left + 31, b.Top + 21));
  // The strips are hidden; the band runs from the moved parent.
  for (const auto& s : oneToMany->Segments()) EXPECT_FALSE(s->Visible());
  const auto band = surface.DragFigures(30, 20);
  ASSERT_EQ(band.size(), 3u);
  const TPoint pa = band[1][0];
  EXPECT_TRUE(IsBlack(image, pa.X, pa.Y + 3));
}

TEST_F(SmallDiagram, RepaintOfAPartDrawsOnlyThere) {
  QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
  image.fill(Qt::gray);
  {
    QPainter painter(&image);
    RenderSurface(surface, painter, QRect(0, 0, 100, 100));
  }
  EXPECT_EQ(image.pixel(150, 150), QColor(Qt::gray).rgb());  // untouched
  EXPECT_TRUE(IsBlack(image, customer->Left(), customer->Top() + customer->Height() / 2));
}

TEST_F(SmallDiagram, FilesInEveryFormat) {
  std::string error;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram.png"), error)) << error;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram.SVG"), error)) << error;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram.pdf"), error)) << error;

  QImage png(QString::fromStdString(OutPath("diagram.png")));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(520, 400));
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), Render());

  QFile svg(QString::fromStdString(OutPath("diagram.SVG")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray svgText = svg.readAll();
  EXPECT_TRUE(svgText.contains("<svg"));
  EXPECT_TRUE(svgText.contains("Customer"));
  EXPECT_TRUE(svgText.contains("Sales"));

  QFile pdf(QString::fromStdString(OutPath("diagram.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(SmallDiagram, FileErrorsNameTheFileAndTheCause) {
  struct Case {
    std::string path;
    std::string cause;
  } cases[] = {
      {OutPath("diagram.bmp"), "unknown file type"},
      {OutPath("no-such-folder/diagram.png"), ""},
      {OutPath("no-such-folder/diagram.svg"), ""},
      {OutPath("no-such-folder/diagram.pdf"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(WriteDrawing(surface, c.path, error));
    EXPECT_NE(error.find("\"" + c.path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_GT(error.size(), c.path.size() + 20) << error;  // a cause follows the name
    EXPECT_FALSE(QFile::exists(QString::fromStdString(c.path)));
  }
  EXPECT_FALSE(RenderSurfaceToFile(surface, OutPath("x.txt")).Ok());
}

// A surface near the largest size a file may give would need gigabytes as a PNG: refused
// with a message before any allocation, while a vector format still works.
TEST_F(SmallDiagram, HugeSurfacesAreRefusedAsPngOnly) {
  surface.SetSize(32000, 32000);
  std::string error;
  EXPECT_FALSE(WriteDrawing(surface, OutPath("huge.png"), error));
  EXPECT_NE(error.find("too large for a PNG"), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(OutPath("huge.png"))));
  EXPECT_TRUE(WriteDrawing(surface, OutPath("huge.svg"), error)) << error;
}

QImage ReadPng(const std::string& path) {
  QImage image(QString::fromStdString(path));
  return image.convertToFormat(QImage::Format_RGB32);
}

// A PNG at 2x and 4x is drawn at that resolution: the bands of an image at the ratio, not
// the 1x picture enlarged, and it says it holds that many pixels an inch.
TEST_F(SmallDiagram, PngAtAScaleIsDrawnAtThatResolution) {
  const QImage once = Render();
  for (int scale : {2, 4}) {
    SCOPED_TRACE(scale);
    const std::string path = OutPath("diagram-" + std::to_string(scale) + "x.png");
    TRenderOptions options;
    options.Scale = scale;
    std::string error;
    ASSERT_TRUE(WriteDrawing(surface, path, error, options)) << error;
    const QImage png = ReadPng(path);
    ASSERT_EQ(png.size(), QSize(520, 400) * scale);
    EXPECT_EQ(png.dotsPerMeterX(), qRound(96 * scale / 0.0254));
    QImage direct(png.size(), QImage::Format_RGB32);
    direct.setDevicePixelRatio(scale);
    {
      QPainter painter(&direct);
      RenderSurface(surface, painter, QRect(0, 0, 520, 400));
    }
    direct.setDevicePixelRatio(1);
    EXPECT_EQ(png, direct);
    EXPECT_EQ(InkBox(png), QRect(InkBox(once).topLeft() * scale, InkBox(once).size() * scale));
    const TRect b = customer->BoundsRect();
    const QRect inside(QPoint(b.Left + 2, b.Top + 2) * scale, QSize(b.Width() - 4, b.Height() - 4) * scale);
    EXPECT_LT(MeanEdgeWidth(png, inside), 0.75 * MeanEdgeWidth(Enlarged(once, scale), inside));
  }
}

// Cropped: the objects with a margin, the same pixels the whole page has there; the name
// box only when it lies wholly inside.
TEST_F(SmallDiagram, CroppedFilesHoldTheObjectsWithAMargin) {
  const QImage whole = Render();
  TRenderOptions crop;
  crop.Crop = true;
  QRect objects;
  for (const TGraphicControl* c : surface.ControlsIn({0, 0, 520, 400})) objects |= Q(c->BoundsRect());
  const QRect area = RenderArea(surface, crop);
  EXPECT_EQ(area, objects.adjusted(-kCropMargin, -kCropMargin, kCropMargin, kCropMargin));
  EXPECT_EQ(RenderArea(surface, TRenderOptions{}), QRect(0, 0, 520, 400));

  std::string error;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram-cropped.png"), error, crop)) << error;
  const QImage png = ReadPng(OutPath("diagram-cropped.png"));
  EXPECT_EQ(png, whole.copy(area));
  EXPECT_EQ(InkBox(png).topLeft(), QPoint(kCropMargin, kCropMargin));  // the Customer box's corner

  // At 2x the cropped picture is the 2x page's part.
  crop.Scale = 2;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram-cropped-2x.png"), error, crop)) << error;
  EXPECT_EQ(ReadPng(OutPath("diagram-cropped-2x.png")).size(), area.size() * 2);
  crop.Scale = 1;

  // The name box top left: the cropped area takes a part of it, which is left out.
  surface.DisplayLocation = 0;
  TQtMeasureCanvas windowFont;
  const TRect box = surface.NameBoxRect(windowFont);
  ASSERT_TRUE(area.intersects(Q(box)));
  ASSERT_FALSE(area.contains(Q(box)));
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram-cropped-namebox.png"), error, crop)) << error;
  const QImage cut = ReadPng(OutPath("diagram-cropped-namebox.png"));
  const QRect boxInCrop = Q(box).adjusted(-2, -2, 2, 2).translated(-area.topLeft()).intersected(cut.rect());
  EXPECT_GT(InkCount(Render().copy(area), boxInCrop), 0);
  EXPECT_EQ(InkCount(cut, boxInCrop), 0);

  // The vector formats take the cropped size too.
  ASSERT_TRUE(WriteDrawing(surface, OutPath("diagram-cropped.svg"), error, crop)) << error;
  QFile svg(QString::fromStdString(OutPath("diagram-cropped.svg")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray text = svg.readAll();
  EXPECT_TRUE(text.contains(QString("viewBox=\"0 0 %1 %2\"").arg(area.width()).arg(area.height()).toUtf8()))
      << text.left(600).toStdString();
  EXPECT_TRUE(text.contains("Customer"));
  EXPECT_TRUE(text.contains("<title>Sales</title>"));
  EXPECT_FALSE(text.contains(">Sales</text>"));  // the name box is cut, so left out
}

TEST(RenderSurfaceToFile, ACroppedEmptyDiagramShowsItsNameBox) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&measure);
  surface.SetSize(400, 300);
  surface.DiagramName = "Nothing yet";
  TRenderOptions crop;
  crop.Crop = true;
  const QRect box = Q(surface.NameBoxRect(measure));
  const QRect area = RenderArea(surface, crop);
  EXPECT_EQ(area, box.adjusted(-kCropMargin, -kCropMargin, kCropMargin, kCropMargin).intersected(QRect(0, 0, 400, 300)));
  std::string error;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("empty-cropped.png"), error, crop)) << error;
  const QImage png = ReadPng(OutPath("empty-cropped.png"));
  EXPECT_EQ(png.size(), area.size());
  EXPECT_GT(InkCount(png, png.rect()), 50);  // the frame and the name
}

TEST_F(SmallDiagram, ScalesOutsideTheRangeOrForVectorsAreRefused) {
  struct Case {
    const char* file;
    int scale;
    const char* cause;
  } cases[] = {{"scale0.png", 0, "from 1 to 8"},
               {"scale9.png", 9, "from 1 to 8"},
               {"scale2.svg", 2, "PNG images only"},
               {"scale2.pdf", 2, "PNG images only"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TRenderOptions options;
    options.Scale = c.scale;
    std::string error;
    EXPECT_FALSE(WriteDrawing(surface, OutPath(c.file), error, options));
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(OutPath(c.file))));
  }
  // 8200 x 8200 pixels is 64 Mpx, at 2x 269 Mpx: past what a PNG may take.
  surface.SetSize(8200, 8200);
  TRenderOptions twice;
  twice.Scale = 2;
  std::string error;
  EXPECT_FALSE(WriteDrawing(surface, OutPath("large-2x.png"), error, twice));
  EXPECT_NE(error.find("too large for a PNG image (16400 x 16400 pixels)"), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(OutPath("large-2x.png"))));
}

TEST(RenderSurfaceToFile, MeasuresBoxesWhenTheSurfaceHasNoMeasuringCanvas) {
  TDrawingSurface surface;
  surface.SetSize(200, 100);
  auto e = std::make_unique<TEntity>(&surface);
  e->SetEntityName("A rather long entity name");
  e->SetBounds(10, 10, e->Width(), e->Height());
  TEntity* box = surface.AddEntity(std::move(e));
  ASSERT_EQ(box->Width(), 60);
  std::string error;
  ASSERT_TRUE(WriteDrawing(surface, OutPath("unmeasured.png"), error)) << error;
  EXPECT_GT(box->Width(), 100);  // sized to its text
  EXPECT_EQ(surface.MeasureCanvas(), nullptr);
}

}  // namespace
}  // namespace tavix
