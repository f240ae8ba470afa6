// File > Export driven as a user does: the choices dialog with real clicks, then the
// (scripted) file dialog, and the files it writes compared with what the renderer of
// `tavix-cli render` makes of the same diagram.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "AppFixture.h"
#include "app/ExportDlg.h"
#include "surface/qt/SurfaceRender.h"
#include "qt/ImageChecks.h"

namespace tavix::test {
namespace {

class ExportTest : public AppFixture {
 protected:
  ExportTest() {
    customer = PlaceEntity({60, 60});
    order = PlaceEntity({320, 220});
    DrawRelation(customer, order);
    Click({700, 600});  // nothing selected
  }

  std::string PathOf(const std::string& name) const { return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString(); }
  static bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }
  static QByteArray Read(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Runs File > Export: `choose` acts on the shown dialog, then OK is clicked (or, when
  // `choose` returns false, Cancel). The file dialog answers `file`.
  void Export(const std::function<bool(TExportDlg&)>& choose, std::optional<std::string> file) {
    dialogs.saves.push_back(std::move(file));
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<TExportDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      shown = true;
      EXPECT_EQ(dlg->windowTitle().toStdString(), kExportTitle);
      const bool ok = choose(*dlg);
      QTest::mouseClick(ok ? dlg->OKBtn : dlg->CancelBtn, Qt::LeftButton);
    });
    form->Item("ExportItem")->trigger();
    EXPECT_TRUE(shown);
  }

  // What the renderer writes for the window's diagram with these options.
  std::string Direct(const std::string& name, const TRenderOptions& options) {
    const std::string path = PathOf("direct-" + name);
    const TResult written = RenderSurfaceToFile(Surface(), path, options);
    EXPECT_TRUE(written.Ok()) << written.Message();
    return path;
  }

  static void Pick(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    EXPECT_TRUE(button->isChecked()) << button->objectName().toStdString();
  }

  QTemporaryDir dir;
  TEntity* customer = nullptr;
  TEntity* order = nullptr;
};

// The MediaBox of the first page of a PDF.
QByteArray MediaBox(const QByteArray& pdf) {
  const qsizetype at = pdf.indexOf("/MediaBox");
  return at < 0 ? QByteArray() : pdf.mid(at, pdf.indexOf(']', at) - at);
}

TEST_F(ExportTest, EachChoiceWritesWhatTheRendererWritesWithThoseOptions) {
  struct Case {
    const char* format;  // the radio buttons clicked
    const char* scale;
    const char* area;
    const char* typed;  // the name given in the file dialog
    const char* written;
    TRenderOptions options;
    bool scaleEnabled;
  } cases[] = {
      {"PngBtn", "Scale1Btn", "CropBtn", "one.png", "one.png", {1, true}, true},
      {"PngBtn", "Scale2Btn", "CropBtn", "two", "two.png", {2, true}, true},
      {"PngBtn", "Scale4Btn", "PageBtn", "four.PNG", "four.PNG", {4, false}, true},
      {"SvgBtn", "Scale2Btn", "CropBtn", "drawing.svg", "drawing.svg", {1, true}, false},
      {"SvgBtn", nullptr, "PageBtn", "page.png", "page.png.svg", {1, false}, false},
      {"PdfBtn", nullptr, "CropBtn", "paper", "paper.pdf", {1, true}, false},
      {"PdfBtn", nullptr, "PageBtn", "whole.pdf", "whole.pdf", {1, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Export(
        [&](TExportDlg& d) {
          Pick(d.findChild<QRadioButton*>(c.format));
          EXPECT_EQ(d.ScaleBox->isEnabled(), c.scaleEnabled);
          if (c.scale && c.scaleEnabled) Pick(d.findChild<QRadioButton*>(c.scale));
          Pick(d.findChild<QRadioButton*>(c.area));
          return true;
        },
        PathOf(c.typed));
    const std::string written = PathOf(c.written);
    ASSERT_TRUE(Exists(written));
    EXPECT_TRUE(messages.shown.empty());
    const std::string ext = QFileInfo(QString::fromStdString(written)).suffix().toLower().toStdString();
    const std::string direct = Direct(c.written + std::string(".") + ext, c.options);
    if (ext == "png") {
      const QImage got(QString::fromStdString(written));
      const QImage want(QString::fromStdString(direct));
      ASSERT_FALSE(got.isNull());
      const QRect area = RenderArea(Surface(), c.options);
      EXPECT_EQ(got.size(), area.size() * c.options.Scale);
      EXPECT_EQ(got, want);
    } else if (ext == "svg") {
      EXPECT_EQ(Read(written), Read(direct));
    } else {
      const QByteArray pdf = Read(written);
      EXPECT_TRUE(pdf.startsWith("%PDF"));
      EXPECT_FALSE(MediaBox(pdf).isEmpty());
      EXPECT_EQ(MediaBox(pdf), MediaBox(Read(direct)));
    }
    // The file dialog asked for a file of the format, named after the diagram.
    ASSERT_FALSE(dialogs.calls.empty());
    const auto& call = dialogs.calls.back();
    EXPECT_EQ(call.kind, "save");
    EXPECT_EQ(call.title, kExportFileTitle);
    EXPECT_NE(call.filter.find("*." + ext), std::string::npos) << call.filter;
    EXPECT_EQ(call.preset, "new." + ext);
  }
  // Cropped and whole-page pictures differ, and the crop holds the boxes with a margin.
  const QRect crop = RenderArea(Surface(), {1, true});
  EXPECT_LT(crop.width(), Surface().Width());
  EXPECT_EQ(crop.left(), customer->Left() - kCropMargin);
  EXPECT_EQ(crop.top(), customer->Top() - kCropMargin);
  EXPECT_EQ(crop.right(), order->Left() + order->Width() - 1 + kCropMargin);
}

TEST_F(ExportTest, TheDialogKeepsTheLastChoicesAndCancelWritesNothing) {
  Export(
      [&](TExportDlg& d) {
        // The first time: PNG at 1x of the drawn objects.
        EXPECT_TRUE(d.PngBtn->isChecked());
        EXPECT_TRUE(d.Scale1Btn->isChecked());
        EXPECT_TRUE(d.CropBtn->isChecked());
        Pick(d.Scale4Btn);
        Pick(d.PageBtn);
        return true;
      },
      PathOf("first.png"));
  ASSERT_TRUE(Exists(PathOf("first.png")));
  EXPECT_EQ(QImage(QString::fromStdString(PathOf("first.png"))).size(),
            QSize(Surface().Width(), Surface().Height()) * 4);

  const std::size_t calls = dialogs.calls.size();
  Export(
      [&](TExportDlg& d) {
        EXPECT_TRUE(d.Scale4Btn->isChecked());
        EXPECT_TRUE(d.PageBtn->isChecked());
        Pick(d.PdfBtn);
        return false;  // Cancel
      },
      PathOf("cancelled.pdf"));
  EXPECT_EQ(dialogs.calls.size(), calls);  // no file dialog
  EXPECT_FALSE(Exists(PathOf("cancelled.pdf")));
  dialogs.saves.clear();

  // Cancelled in the file dialog.
  Export([&](TExportDlg&) { return true; }, std::nullopt);
  EXPECT_EQ(dialogs.calls.size(), calls + 1);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"first.png"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsShownAndLeftAsItWas) {
  // A folder that does not exist.
  const std::string missing = PathOf("no-such-folder/out.png");
  Export([&](TExportDlg& d) { Pick(d.PngBtn); return true; }, missing);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("out.png"), std::string::npos) << messages.shown[0].text;
  EXPECT_FALSE(Exists(missing));

  // A folder where the file would go: nothing replaces it.
  const std::string folder = PathOf("taken.svg");
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder + "/inside")));
  Export([&](TExportDlg& d) { Pick(d.SvgBtn); return true; }, folder);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[1].text.find("taken.svg"), std::string::npos) << messages.shown[1].text;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "/inside")).isDir());
}

TEST_F(ExportTest, TheSelectionIsNotDrawnAndStaysSelected) {
  Click(Centre(*customer));
  ASSERT_TRUE(customer->Selected());
  Export([&](TExportDlg& d) { Pick(d.PngBtn); Pick(d.Scale1Btn); Pick(d.PageBtn); return true; },
         PathOf("selected.png"));
  const QImage png = QImage(QString::fromStdString(PathOf("selected.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(png.isNull());
  EXPECT_TRUE(customer->Selected());
  int red = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) red += IsRed(png, x, y) ? 1 : 0;
  EXPECT_EQ(red, 0);
  // Drawn straight, the selected box is red: the count above could have found it.
  const QImage shown = QImage(QString::fromStdString(Direct("selected.png", {1, false}))).convertToFormat(QImage::Format_RGB32);
  int shownRed = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) shownRed += IsRed(shown, x, y) ? 1 : 0;
  EXPECT_GT(shownRed, 20);
}

TEST(ExportFileName, TakesTheDiagramsNameWithTheFormatsExtension) {
  const struct {
    const char* diagram;
    const char* ext;
    const char* name;
  } cases[] = {{"new.ERD", "png", "new.png"},
               {"/home/u/shop.erd", "svg", "/home/u/shop.svg"},
               {"/home/u.v/shop", "pdf", "/home/u.v/shop.pdf"},
               {"/home/u/.hidden", "png", "/home/u/.hidden.png"},
               {"a.b.ERD", "png", "a.b.png"}};
  for (const auto& c : cases) EXPECT_EQ(ExportFileName(c.diagram, c.ext), c.name) << c.diagram;
}

}  // namespace
}  // namespace tavix::test
