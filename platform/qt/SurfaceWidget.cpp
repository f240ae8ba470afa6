#include "platform/qt/SurfaceWidget.h"

#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <optional>

#include "platform/qt/HostPaint.h"

namespace tavix {

namespace {

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return TMouseButton::Left;
    case Qt::RightButton:
      return TMouseButton::Right;
    case Qt::MiddleButton:
      return TMouseButton::Middle;
    default:
      return std::nullopt;
  }
}

TFont FontOf(const QFont& f) {
  TFont font;
  font.Name = f.family().toStdString();
  font.Size = f.pointSize() > 0 ? f.pointSize() : qRound(f.pointSizeF());
  if (font.Size <= 0) font.Size = 8;
  font.Bold = f.bold();
  font.Italic = f.italic();
  font.Underline = f.underline();
  font.StrikeOut = f.strikeOut();
  return font;
}

TPoint EventPoint(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TSurfaceWidget::TSurfaceWidget(TControlHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills its whole area itself
  setMouseTracking(true);
  setFixedSize(host_.Width(), host_.Height());
  host_.CanvasFont = FontOf(font());
  host_.OnInvalidate = [this](const TRect& r) { Invalidate(QRect(r.Left, r.Top, r.Width(), r.Height())); };
  host_.OnResize = [this](int w, int h) { setFixedSize(w, h); };
  host_.OnControlRemoved = [this](TGraphicControl& c) {
    if (captured_ == &c) captured_ = nullptr;
    if (click_candidate_ == &c) click_candidate_ = nullptr;
  };
  host_.ClientToScreenMap = [this](TPoint p) {
    const QPoint origin = GlobalOrigin();
    return TPoint{p.X + origin.x(), p.Y + origin.y()};
  };
  host_.ScreenToClientMap = [this](TPoint p) {
    const QPoint origin = GlobalOrigin();
    return TPoint{p.X - origin.x(), p.Y - origin.y()};
  };
}

QPoint TSurfaceWidget::GlobalOrigin() {
  if (!globalOrigin_) {
    globalOrigin_ = mapToGlobal(QPoint(0, 0));
    // An ancestor or the window may move before the next turn is asked for again.
    QTimer::singleShot(0, this, [this] { globalOrigin_.reset(); });
  }
  return *globalOrigin_;
}

void TSurfaceWidget::moveEvent(QMoveEvent* event) {
  globalOrigin_.reset();
  QWidget::moveEvent(event);
}

TSurfaceWidget::~TSurfaceWidget() noexcept {
  host_.OnInvalidate = nullptr;
  host_.OnResize = nullptr;
  host_.OnControlRemoved = nullptr;
  host_.ClientToScreenMap = nullptr;
  host_.ScreenToClientMap = nullptr;
}

void TSurfaceWidget::Invalidate(const QRect& asked) {
  const QRect rect = asked & QRect(0, 0, width(), height());
  if (rect.isEmpty()) return;
  for (const QRect& r : pending_)
    if (r.contains(rect)) return;
  if (pending_.size() < kMaxPendingRects) {
    pending_.push_back(rect);
    update(rect);
    return;
  }
  QRect all = rect;
  for (const QRect& r : pending_) all |= r;
  pending_.assign(1, all);
  update(all);
}

QSize TSurfaceWidget::sizeHint() const { return QSize(host_.Width(), host_.Height()); }

void TSurfaceWidget::paintEvent(QPaintEvent* event) {
  pending_.clear();  // Qt's update region is this paint's
  QPainter painter(this);
  // A drag invalidates the figures at the old and the new offset; painting the pieces
  // apart keeps the boxes between them out of it. Many pieces: their bounding rectangle.
  const QRegion& region = event->region();
  if (region.rectCount() <= 4) {
    for (const QRect& r : region) PaintHost(host_, painter, r);
  } else {
    PaintHost(host_, painter, region.boundingRect());
  }
}

// A press while another button is held goes to the control that has the mouse already,
// as the platform keeps the capture until every button is up.
void TSurfaceWidget::mousePressEvent(QMouseEvent* event) { Press(event, 0); }

void TSurfaceWidget::Press(QMouseEvent* event, TShiftState extra) {
  const auto button = ButtonOf(event->button());
  if (!button) return;
  const TPoint p = EventPoint(event);
  const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons()) | extra;
  if (!capturing_) {
    captured_ = host_.ControlAt(p.X, p.Y);
    capturing_ = true;
    click_candidate_ = nullptr;
    emit MouseStepBegins(captured_);
  }
  if (*button == TMouseButton::Left) click_candidate_ = (extra & ssDouble) ? nullptr : captured_;
  if (!captured_) {
    host_.SurfaceMouseDown(*button, shift, p.X, p.Y);
    return;
  }
  host_.ControlMouseDown(*captured_, *button, shift, p.X - captured_->Left(), p.Y - captured_->Top());
}

// Qt turns the second press of a double click into this event: the control gets the
// double click and then the press itself, and the release that follows makes no click.
void TSurfaceWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const TPoint p = EventPoint(event);
    TGraphicControl* target = capturing_ ? captured_ : host_.ControlAt(p.X, p.Y);
    if (target) host_.ControlDblClick(*target);
  }
  Press(event, ssDouble);
}

void TSurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
  const TPoint p = EventPoint(event);
  const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  TGraphicControl* target = capturing_ ? captured_ : host_.ControlAt(p.X, p.Y);
  if (target) host_.ControlMouseMove(*target, shift, p.X - target->Left(), p.Y - target->Top());
}

void TSurfaceWidget::mouseReleaseEvent(QMouseEvent* event) {
  const auto button = ButtonOf(event->button());
  const TPoint p = EventPoint(event);
  const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  TGraphicControl* target = capturing_ ? captured_ : nullptr;
  const bool allUp = (event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) == 0;
  if (allUp) capturing_ = false;
  if (button && target) {
    // A click is a left press and release over the same control, judged where the control
    // is when the button goes up (the release handler may move it, ending a drag).
    const bool click = *button == TMouseButton::Left && click_candidate_ == target && target->Visible() &&
                       target->BoundsRect().Contains(p.X, p.Y);
    if (*button == TMouseButton::Left) click_candidate_ = nullptr;
    host_.ControlMouseUp(*target, *button, shift, p.X - target->Left(), p.Y - target->Top());
    // The removal hook clears captured_ if the handler took the control away.
    if (click && captured_ == target) host_.ControlClick(*target);
  }
  if (allUp) {
    captured_ = click_candidate_ = nullptr;
    emit MouseStepEnds();
  }
}

}  // namespace tavix
