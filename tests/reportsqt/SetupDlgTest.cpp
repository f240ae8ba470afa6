/*
 * Checks the diagram setup dialog, which shows sizes in inches with two decimals but keeps them in
 * pixels. Setting the text of a size field updates the pixel value at once, and text that is
 * refused is replaced by the last good value. DiagramSetupItemClick wraps the dialog: it loads the
 * fields from the surface, runs the dialog and copies them back only when it is accepted.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "QtFixture.h"
#include "reports/ErSetup.h"

namespace tavix {
namespace {

class SetupDlg : public test::QtFixture {
 protected:
  // A fixed resolution makes the expected numbers independent of the screen the tests run on.
  SetupDlg() { dlg.Resolution = 96; }
  TSetupDlg dlg;
};

TEST_F(SetupDlg, ShowsInchesAndOkWithoutChangeKeepsThePixels) {
  dlg.WidthPixels = 1000;
  dlg.HeightPixels = 960;
  dlg.DisplayLocation = 3;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.windowTitle(), "Tavix - Diagram Setup");
  // 1000 / 96 is 10.4167, shown as 10.42, and 10.42 * 96 = 1000.32 rounds back to 1000. Two
  // decimals are off by at most 0.48 pixel at 96 dpi, so loading changes no value.
  EXPECT_EQ(dlg.DiagramWidth->text(), "10.42");
  EXPECT_EQ(dlg.DiagramHeight->text(), "10.00");
  EXPECT_TRUE(dlg.DisplayLocationButtons[3]->isChecked());
  EXPECT_EQ(dlg.DisplayLocationButtons[3]->text(), "BottomRight");
  EXPECT_EQ(dlg.WidthPixels, 1000);
  EXPECT_EQ(dlg.HeightPixels, 960);
}

TEST_F(SetupDlg, LimitAndRefusedTextGoesBack) {
  dlg.WidthPixels = 768;
  dlg.FormShow();
  // Sizes are limited to 16 bits: 341.32 * 96 = 32766.72 rounds to 32767 and fits, while 341.33 *
  // 96 = 32767.68 would round to 32768.
  dlg.DiagramWidth->setText("341.32");
  EXPECT_EQ(dlg.WidthPixels, 32767);
  dlg.DiagramWidth->setText("12.5");
  EXPECT_EQ(dlg.WidthPixels, 1200);
  dlg.DiagramWidth->setText("341.33");
  EXPECT_EQ(dlg.DiagramWidth->text(), "12.50");
  EXPECT_EQ(dlg.WidthPixels, 1200);
  dlg.DiagramWidth->setText("1 ");
  EXPECT_EQ(dlg.DiagramWidth->text(), "12.50");
  dlg.DiagramHeight->setText(".5");
  EXPECT_EQ(dlg.HeightPixels, 48);
}

TEST_F(SetupDlg, TypingALetterOrEmptyingTheFieldPutsTheValueBack) {
  dlg.WidthPixels = 1200;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.DiagramWidth->setFocus();
  dlg.DiagramWidth->end(false);
  QTest::keyClicks(dlg.DiagramWidth, "x");
  EXPECT_EQ(dlg.DiagramWidth->text(), "12.50");
  dlg.DiagramWidth->selectAll();
  QTest::keyClick(dlg.DiagramWidth, Qt::Key_Backspace);
  EXPECT_EQ(dlg.DiagramWidth->text(), "12.50");
  dlg.DiagramWidth->selectAll();
  // The first key replaces the selected text in one step, so the field is never empty in between.
  // "9." stays as typed and counts as 9 * 96 = 864.
  QTest::keyClicks(dlg.DiagramWidth, "9.");
  EXPECT_EQ(dlg.DiagramWidth->text(), "9.");
  EXPECT_EQ(dlg.WidthPixels, 864);
}

TEST_F(SetupDlg, At120DpiSomeValuesMoveEachShowing) {
  dlg.Resolution = 120;
  int moved = 0;
  // A hundredth of an inch is 1.2 pixels here, so some values have no exact text. 105 / 120 is
  // 0.875; 0.87 gives 104 and 0.88 gives 106, either of them one pixel off.
  for (int p = 100; p < 200; ++p) {
    dlg.WidthPixels = static_cast<std::int16_t>(p);
    dlg.FormShow();
    if (dlg.WidthPixels != p) ++moved;
    EXPECT_LE(std::abs(dlg.WidthPixels - p), 1);
  }
  EXPECT_GT(moved, 0);
}

TEST_F(SetupDlg, ItemClickLoadsFromAndAppliesToTheSurface) {
  surface.SetSize(768, 960);
  surface.DiagramName = "Information Model V1.0";
  WhenShown(dlg, [&] {
    EXPECT_EQ(dlg.DiagramWidth->text(), "8.00");
    EXPECT_EQ(dlg.DiagramName->text(), "Information Model V1.0");
    EXPECT_TRUE(dlg.DisplayLocationButtons[3]->isChecked());
    dlg.DisplayLocationButtons[0]->click();
    dlg.DiagramWidth->setText("12.5");
    dlg.DiagramName->setText("Orders");
    dlg.accept();
  });
  EXPECT_TRUE(DiagramSetupItemClick(dlg, surface, &measure));
  EXPECT_EQ(surface.Width(), 1200);
  EXPECT_EQ(surface.Height(), 960);
  EXPECT_EQ(surface.DisplayLocation, 0);
  EXPECT_EQ(surface.DiagramName, "Orders");

  WhenShown(dlg, [&] {
    // 20 inches would be 1920 pixels; rejecting must leave the 1200 from the first round.
    dlg.DiagramWidth->setText("20");
    dlg.reject();
  });
  EXPECT_FALSE(DiagramSetupItemClick(dlg, surface, &measure));
  EXPECT_EQ(surface.Width(), 1200);
}

TEST_F(SetupDlg, ZeroOrNegativeSizeGivesTheNameBoxRoom) {
  surface.SetSize(768, 960);
  surface.DiagramName = "Information Model V1.0";
  WhenShown(dlg, [&] {
    dlg.DiagramWidth->setText("0");
    dlg.DiagramHeight->setText("-3");
    dlg.accept();
  });
  EXPECT_TRUE(DiagramSetupItemClick(dlg, surface, &measure));
  const TRect box = surface.NameBoxRect(measure);
  // A size of zero or less becomes the size of the name box plus a margin of 10 on every side.
  EXPECT_EQ(surface.Width(), box.Width() + 20);
  EXPECT_EQ(surface.Height(), box.Height() + 20);
  EXPECT_EQ(box.Left, 10);
  EXPECT_EQ(box.Top, 10);
}

}  // namespace
}  // namespace tavix
