// The host widget: size, painting of what was invalidated, and delivery of the mouse to
// the control under it in that control's client coordinates, with capture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <memory>

#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/SurfaceWidget.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

// The letters end up in log strings that the tests compare literally. The "?" after the switch
// covers a value outside the three cases, so it shows up as a failed comparison.
const char* ButtonName(TMouseButton b) {
  switch (b) {
    case TMouseButton::Left:
      return "L";
    case TMouseButton::Right:
      return "R";
    case TMouseButton::Middle:
      return "M";
  }
  return "?";
}

// A control that writes down what reaches it.
class Probe : public TGraphicControl {
 public:
  // The handlers capture `this`, so a probe has to stay at its address once built; the tests hold
  // it as a local or through a unique_ptr. Each handler logs the coordinates exactly as delivered.
  Probe(TControlHost& host, int l, int t, int w, int h) {
    SetBounds(l, t, w, h);
    SetParent(&host);
    OnMouseDown = [this](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
      Log(std::string("down ") + ButtonName(b), x, y);
      last_shift = s;
      down_shifts.push_back(s);
    };
    // One held button is enough to log "move"; keyboard bits alone still give "hover", which
    // Pressed() later drops.
    OnMouseMove = [this](TGraphicControl&, TShiftState s, int x, int y) {
      // The platform also moves the mouse over a control before pressing elsewhere.
      Log((s & (ssLeft | ssRight | ssMiddle)) ? "move" : "hover", x, y);
      last_shift = s;
    };
    OnMouseUp = [this](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
      Log(std::string("up ") + ButtonName(b), x, y);
      last_shift = s;
    };
    OnClick = [this](TGraphicControl&) { log.push_back("click"); };
    OnDblClick = [this](TGraphicControl&) { log.push_back("dblclick"); };
  }
  void Paint(TCanvas&) override { ++paints; }

  std::vector<std::string> log;
  TShiftState last_shift = 0;
  // Keeps the state of each press, because last_shift is overwritten by the next move or release
  // and could not show ssDouble after a double click.
  std::vector<TShiftState> down_shifts;
  int paints = 0;

 private:
  void Log(const std::string& what, int x, int y) {
    log.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

class SurfaceWidget : public ::testing::Test {
 protected:
  // The window handle is read after show(), since a widget has no native window before that. The
  // wait is checked with EXPECT because gtest's ASSERT macros return from the function and cannot
  // be used in a constructor.
  SurfaceWidget() : scope_(messages) {
    surface.SetMeasureCanvas(&measure);
    surface.SetSize(400, 300);
    widget = std::make_unique<TSurfaceWidget>(surface);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    window = widget->windowHandle();
  }
  // Destroys the widget while every other member is alive. Left to member order, scope_, declared
  // after it, would go first and the widget would be torn down without the message service in
  // place.
  ~SurfaceWidget() override { widget.reset(); }

  // Mouse actions go through the window, as the platform delivers them (a double click
  // arrives as press, release, press, double click, release).
  void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    QTest::mousePress(window, b, m, p);
  }
  void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    QTest::mouseRelease(window, b, m, p);
  }
  // Names no button: QTest remembers what was pressed, so a move between Press and Release arrives
  // as a drag and one after the release as a hover.
  void Move(QPoint p) { QTest::mouseMove(window, p); }

  TRecordingMessageService messages;
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  std::unique_ptr<TSurfaceWidget> widget;
  QWindow* window = nullptr;

 private:
  // Declared after `messages`, which it is built from, so it is also destroyed before it.
  TScopedMessageService scope_;
};

using Log = std::vector<std::string>;

// The log without the moves made with no button held.
Log Pressed(const Log& log) {
  // Searching backwards from position 0 can match only at the start of the entry, so this is a
  // prefix test. {"hover 5,5", "down L 5,5", "click"} gives {"down L 5,5", "click"}.
  Log out;
  for (const auto& entry : log)
    if (entry.rfind("hover", 0) != 0) out.push_back(entry);
  return out;
}

TEST_F(SurfaceWidget, FollowsTheSurfaceSizeAndTakesItsFontAndScreenMapping) {
  EXPECT_EQ(widget->size(), QSize(400, 300));
  surface.SetSize(500, 350);
  EXPECT_EQ(widget->size(), QSize(500, 350));
  EXPECT_EQ(surface.CanvasFont.Name, widget->font().family().toStdString());
  // The window system chooses where the window lands, so the expected screen point is taken from
  // the widget instead of being a constant.
  const QPoint g = widget->mapToGlobal(QPoint(10, 20));
  EXPECT_EQ(surface.ClientToScreen({10, 20}), (TPoint{g.x(), g.y()}));
  EXPECT_EQ(surface.ScreenToClient({g.x(), g.y()}), (TPoint{10, 20}));
}

// The screen mapping keeps the widget's place for a turn of the event loop: a scroll that
// moves the widget is followed at once, a move of its window by the next turn.
TEST(SurfaceWidgetMapping, FollowsScrollsAndMovesOfTheWindow) {
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&measure);
  surface.SetSize(2000, 2000);
  QScrollArea scroll;
  scroll.resize(400, 300);
  scroll.setWidget(new TSurfaceWidget(surface));
  scroll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
  const auto expectMapped = [&] {
    const QPoint g = scroll.widget()->mapToGlobal(QPoint(10, 20));
    EXPECT_EQ(surface.ClientToScreen({10, 20}), (TPoint{g.x(), g.y()}));
    EXPECT_EQ(surface.ScreenToClient({g.x(), g.y()}), (TPoint{10, 20}));
  };
  expectMapped();
  scroll.verticalScrollBar()->setValue(500);
  scroll.horizontalScrollBar()->setValue(300);
  expectMapped();  // in the same turn
  scroll.move(scroll.pos() + QPoint(37, 11));
  QTest::qWait(20);
  expectMapped();
}

TEST_F(SurfaceWidget, DeliversInClientCoordinatesAndClicksOnReleaseOverTheControl) {
  Probe probe(surface, 100, 50, 80, 40);
  Press({110, 60});
  Move({130, 70});
  Release({130, 70});
  // Window points less the probe's corner (100, 50): (110, 60) gives 10,10 and (130, 70) gives
  // 30,20. The release is still inside 80 by 40, so a click follows, after the up.
  EXPECT_EQ(Pressed(probe.log), (Log{"down L 10,10", "move 30,20", "up L 30,20", "click"}));
}

TEST_F(SurfaceWidget, CapturesUntilTheButtonIsUpAndNoClickOutside) {
  Probe probe(surface, 100, 50, 80, 40);
  Probe other(surface, 250, 150, 50, 50);
  Press({110, 60});
  Move({260, 160});     // over the other control: still the pressed one's
  Release({260, 160});  // released elsewhere: no click
  // 260 - 100 = 160 and 160 - 50 = 110: captured coordinates run past the probe's 80 by 40 and are
  // not clamped.
  EXPECT_EQ(Pressed(probe.log), (Log{"down L 10,10", "move 160,110", "up L 160,110"}));
  EXPECT_TRUE(other.log.empty());
  EXPECT_EQ(widget->CapturedControl(), nullptr);
  Move({265, 165});  // no button: the move goes to what is under the mouse
  // Compared without Pressed(), so this also proves that no earlier hover reached the other
  // control.
  EXPECT_EQ(other.log, (Log{"hover 15,15"}));
}

TEST_F(SurfaceWidget, SecondButtonGoesToTheCapturingControl) {
  Probe probe(surface, 100, 50, 80, 40);
  Press({110, 60});
  Press({300, 250}, Qt::RightButton);    // empty space, but the left button holds the capture
  Release({300, 250}, Qt::RightButton);  // left still down: capture stays
  EXPECT_EQ(widget->CapturedControl(), &probe);
  Release({300, 250});
  // No Move was called, yet a move is expected: pressing at a new position makes the platform move
  // the mouse there first. 300 - 100 and 250 - 50 both give 200, outside the probe, so no click
  // follows either release.
  EXPECT_EQ(Pressed(probe.log),
            (Log{"down L 10,10", "move 200,200", "down R 200,200", "up R 200,200", "up L 200,200"}));
  EXPECT_EQ(widget->CapturedControl(), nullptr);
}

TEST_F(SurfaceWidget, DoubleClickMakesOneClickThenADoubleClick) {
  Probe probe(surface, 100, 50, 80, 40);
  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(120, 70));
  // The double click is reported before the second down, and the second release adds an up but no
  // second click.
  EXPECT_EQ(Pressed(probe.log),
            (Log{"down L 20,20", "up L 20,20", "click", "dblclick", "down L 20,20", "up L 20,20"}));
  ASSERT_EQ(probe.down_shifts.size(), 2u);
  EXPECT_EQ(probe.down_shifts[0] & ssDouble, 0u);
  EXPECT_NE(probe.down_shifts[1] & ssDouble, 0u);  // the second press of a double click
}

TEST_F(SurfaceWidget, TopmostVisibleControlGetsThePress) {
  // The probes overlap: this one spans x 100 to 180 and y 50 to 90, the next starts at (150, 70).
  // The point (160, 80) lies in both, so only stacking order and visibility decide who gets it.
  Probe back(surface, 100, 50, 80, 40);
  Probe front(surface, 150, 70, 80, 40);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(160, 80));
  // Down, up and click. The probe added later is on top until the order is changed.
  EXPECT_EQ(Pressed(front.log).size(), 3u);
  EXPECT_TRUE(Pressed(back.log).empty());
  back.BringToFront();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(160, 80));
  EXPECT_EQ(Pressed(back.log), (Log{"down L 60,30", "up L 60,30", "click"}));
  back.Hide();
  // The first click's three entries are still in this log and would spoil the exact comparison
  // below.
  front.log.clear();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(160, 80));
  EXPECT_EQ(Pressed(front.log), (Log{"down L 10,10", "up L 10,10", "click"}));
}

TEST_F(SurfaceWidget, ShiftCtrlAltAndButtonsBecomeTheShiftState) {
  Probe probe(surface, 100, 50, 80, 40);
  struct Case {
    Qt::KeyboardModifiers modifiers;
    TShiftState state;
  } cases[] = {
      {Qt::NoModifier, ssLeft},
      {Qt::ShiftModifier, ssShift | ssLeft},
      {Qt::ControlModifier | Qt::AltModifier, ssCtrl | ssAlt | ssLeft},
  };
  for (const Case& c : cases) {
    Press({110, 60}, Qt::LeftButton, c.modifiers);
    // An exact comparison: the state of a press already includes the button being pressed, and no
    // stray bits are allowed.
    EXPECT_EQ(probe.last_shift, c.state);
    Release({110, 60}, Qt::LeftButton, c.modifiers);
    EXPECT_EQ(probe.last_shift & (ssShift | ssCtrl | ssAlt), c.state & (ssShift | ssCtrl | ssAlt));
    EXPECT_EQ(probe.last_shift & ssLeft, 0u);  // the button is up by then
  }
}

TEST_F(SurfaceWidget, PressesOnEmptySpaceGoToTheSurface) {
  int rightClicks = 0;
  surface.OnDrawingSurfaceRMBClick = [&](TDrawingSurface&) { ++rightClicks; };
  Press({30, 40}, Qt::RightButton);
  Release({30, 40}, Qt::RightButton);
  EXPECT_EQ(rightClicks, 1);
  const QPoint g = widget->mapToGlobal(QPoint(30, 40));
  // The surface keeps the mouse position in screen coordinates, although the press was made at
  // (30, 40) in the window.
  EXPECT_EQ(surface.MousePositionX, g.x());
  EXPECT_EQ(surface.MousePositionY, g.y());

  // With this tool one click on empty space places an entity whose top left corner is the clicked
  // point, and the tool then falls back to the pointer.
  surface.SetDrawingTool(dtEntity);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(200, 120));
  // Has to stop the test on failure, as Object(0) is read next.
  ASSERT_EQ(surface.Entities.Count(), 1u);
  EXPECT_EQ(surface.Entities.Object(0)->Left(), 200);
  EXPECT_EQ(surface.Entities.Object(0)->Top(), 120);
  EXPECT_EQ(surface.ActiveDrawingTool(), dtPointer);
}

TEST_F(SurfaceWidget, ControlRemovedWhilePressedIsLetGo) {
  // Held by pointer so that it can be destroyed in the middle of a press.
  auto probe = std::make_unique<Probe>(surface, 100, 50, 80, 40);
  Press({110, 60});
  EXPECT_EQ(widget->CapturedControl(), probe.get());
  // Destroying the control must clear the capture at once; otherwise the move and release below
  // would be delivered through a dangling pointer.
  probe.reset();
  EXPECT_EQ(widget->CapturedControl(), nullptr);
  Move({120, 70});
  Release({120, 70});  // nothing left to deliver to, and no crash
  EXPECT_EQ(widget->CapturedControl(), nullptr);
}

TEST_F(SurfaceWidget, RepaintsOnlyTheControlsThatMeetTheInvalidatedArea) {
  Probe near(surface, 10, 10, 50, 50);
  Probe far(surface, 300, 200, 50, 50);
  widget->repaint();
  EXPECT_GE(near.paints, 1);
  EXPECT_GE(far.paints, 1);
  // Drops the counts of the full repaint, so that what follows comes from near.Invalidate() alone.
  near.paints = far.paints = 0;
  near.Invalidate();
  // Lets a queued repaint run before the counts are read.
  QApplication::processEvents();
  EXPECT_GE(near.paints, 1);
  EXPECT_EQ(far.paints, 0);
  // Hidden controls are not painted.
  far.Hide();
  near.paints = 0;
  // This covers the far control's area too, so a zero count there can only come from its being
  // hidden.
  widget->repaint();
  EXPECT_GE(near.paints, 1);
  EXPECT_EQ(far.paints, 0);
}

// Many requests in one turn (a step over a large diagram asks for one or two a control)
// repaint every control asked for and nothing outside them; after that paint, a single
// request repaints its own area again, not what the earlier ones covered.
TEST_F(SurfaceWidget, ManyInvalidationsRepaintWhatTheyAskForAndNoMore) {
  std::vector<std::unique_ptr<Probe>> probes;
  for (int i = 0; i < 20; ++i)
    probes.push_back(std::make_unique<Probe>(surface, 10 + (i % 5) * 40, 10 + (i / 5) * 35, 20, 20));
  Probe far(surface, 320, 230, 40, 40);
  widget->repaint();
  auto reset = [&] {
    for (auto& p : probes) p->paints = 0;
    far.paints = 0;
  };
  reset();
  for (auto& p : probes) p->Invalidate();
  QApplication::processEvents();
  for (std::size_t i = 0; i < probes.size(); ++i) EXPECT_GE(probes[i]->paints, 1) << i;
  EXPECT_EQ(far.paints, 0);
  reset();
  probes.back()->Invalidate();
  QApplication::processEvents();
  EXPECT_GE(probes.back()->paints, 1);
  EXPECT_EQ(probes.front()->paints, 0);
  EXPECT_EQ(far.paints, 0);
}

TEST_F(SurfaceWidget, DraggingABoxThroughTheWidgetMovesIt) {
  auto e = std::make_unique<TEntity>(&surface);
  e->SetEntityName("Customer");
  e->SetBounds(50, 40, e->Width(), e->Height());
  // The surface takes ownership; the raw pointer is good for as long as the entity stays on it.
  TEntity* box = surface.AddEntity(std::move(e));
  surface.LayoutEntity(*box);
  Press({55, 45});
  EXPECT_TRUE(box->Selected());
  Move({80, 60});
  EXPECT_TRUE(box->Dragging);
  Move({105, 75});
  Release({105, 75});
  EXPECT_FALSE(box->Dragging);
  // The press and the last move are (50, 30) apart, so the box goes from (50, 40) to (100, 70).
  // The grab point (5, 5) inside the box does not enter into it.
  EXPECT_EQ(box->Left(), 100);
  EXPECT_EQ(box->Top(), 70);
}

TEST_F(SurfaceWidget, RepaintsDuringADragShowTheOutlineOnceAtTheCurrentOffset) {
  auto e = std::make_unique<TEntity>(&surface);
  e->SetEntityName("Customer");
  e->SetBounds(50, 40, e->Width(), e->Height());
  TEntity* box = surface.AddEntity(std::move(e));
  surface.LayoutEntity(*box);
  Press({55, 45});
  Move({75, 65});
  Move({85, 75});                // offset (30, 30)
  for (int i = 0; i < 3; ++i) {  // covered and uncovered again and again
    // Each round paints twice, on screen and again into the grabbed image, and the result must be
    // the same in every round.
    widget->repaint();
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A point on the left edge of the outline, 5 below its corner. The box keeps its own position
    // during the drag, so the offset is added to Left() and Top().
    EXPECT_EQ(shown.pixel(box->Left() + 30, box->Top() + 30 + 5), qRgb(0, 0, 0)) << i;
    EXPECT_EQ(shown.pixel(box->Left() + 10, box->Top()), qRgb(255, 255, 255)) << i;  // the box is not drawn
    // The first move put the outline at (20, 20), and this point is on the top edge it had there.
    // Black here would mean that the old outline was left behind.
    EXPECT_EQ(shown.pixel(box->Left() + 25, box->Top() + 20), qRgb(255, 255, 255)) << i;  // none at (20, 20)
  }
  Release({85, 75});
}

TEST_F(SurfaceWidget, DoubleClickOnABoxFiresTheSurfaceEvent) {
  auto e = std::make_unique<TEntity>(&surface);
  e->SetBounds(50, 40, e->Width(), e->Height());
  TEntity* box = surface.AddEntity(std::move(e));
  surface.LayoutEntity(*box);
  TEntity* opened = nullptr;
  surface.OnEntityDblClick = [&](TEntity& sender) { opened = &sender; };
  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(55, 45));
  EXPECT_EQ(opened, box);
}

// Any control host can be shown: the widget paints and presses through the host's hooks,
// in the order the paint promises, and knows nothing of what the host draws.
class RecordingHost : public TControlHost {
 public:
  void PaintUnderControls(TCanvas&) override { log.push_back("under"); }
  // Logs edges, not sizes: a full paint of a 300 by 200 host gives "prepare 0,0,300,200".
  void PreparePaint(const TRect& a) override {
    log.push_back("prepare " + std::to_string(a.Left) + "," + std::to_string(a.Top) + "," +
                  std::to_string(a.Right) + "," + std::to_string(a.Bottom));
  }
  void PaintOverControls(TCanvas&) override { log.push_back("over"); }
  void SurfaceMouseDown(TMouseButton b, TShiftState, int x, int y) override {
    log.push_back(std::string("press ") + ButtonName(b) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> log;
};

class LoggedControl : public TGraphicControl {
 public:
  // Paint writes to the host's own log, so the control's turn shows up in sequence with the host's
  // hooks. The host must outlive the control, which keeps a reference to it.
  explicit LoggedControl(RecordingHost& host) : host_(host) {
    SetBounds(100, 50, 80, 40);
    SetParent(&host);
  }
  void Paint(TCanvas&) override { host_.log.push_back("control"); }

 private:
  RecordingHost& host_;
};

TEST(SurfaceWidgetHost, PaintsUnderPreparesControlsOverAndPassesEmptyPresses) {
  RecordingHost host;
  TQtMeasureCanvas measure;
  host.SetMeasureCanvas(&measure);
  host.SetSize(300, 200);
  LoggedControl control(host);
  int controlPresses = 0;
  control.OnMouseDown = [&](TGraphicControl&, TMouseButton, TShiftState, int, int) { ++controlPresses; };
  TSurfaceWidget widget(host);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  // Drops what was logged when the window was first shown.
  host.log.clear();
  widget.repaint();
  EXPECT_EQ(host.log, (Log{"under", "prepare 0,0,300,200", "control", "over"}));

  host.log.clear();
  widget.repaint(QRect(0, 0, 50, 40));  // away from the control
  // The area ends at x 50 and y 40, before the control's corner (100, 50). The host's three hooks
  // still run, with the smaller area.
  EXPECT_EQ(host.log, (Log{"under", "prepare 0,0,50,40", "over"}));

  host.log.clear();
  QTest::mouseClick(widget.windowHandle(), Qt::RightButton, {}, QPoint(20, 30));
  QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, QPoint(110, 60));
  // The press at (110, 60) hits the control and is counted there, so the host hears only of the
  // one on empty space.
  EXPECT_EQ(host.log, (Log{"press R 20,30"}));
  EXPECT_EQ(controlPresses, 1);
}

}  // namespace
}  // namespace tavix
