#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "platform/GraphicControl.h"

class QMouseEvent;
class QPaintEvent;

namespace tavix {

// The window that shows a control host (the drawing surface): as large as the host (put it
// in a QScrollArea), white, painting the host and its controls (PaintHost), and delivering
// the mouse to the control under the pointer in that control's client coordinates, a press
// on empty space to the host. The host must outlive the widget; the widget hooks the
// host's invalidation, resize and screen mapping and lets go of them when it is destroyed.
class TSurfaceWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TSurfaceWidget(TControlHost& host, QWidget* parent = nullptr);
  ~TSurfaceWidget() noexcept override;

  TControlHost& Host() const { return host_; }
  // The control that receives the mouse until every button is up, or nullptr.
  TGraphicControl* CapturedControl() const { return captured_; }

  QSize sizeHint() const override;

 signals:
  // The first button of a press goes down on `control` (null: the surface itself), before
  // any handler runs; and the last button is up, after every handler ran. What the mouse
  // did in between is one step for the undo history.
  void MouseStepBegins(TGraphicControl* control);
  void MouseStepEnds();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Where the widget's (0, 0) is on the screen. The surface maps every route point to the
  // screen and back (nine maps a relation), and each mapToGlobal walks up the widget tree:
  // the origin is kept for the rest of the event-loop turn, or until the widget moves.
  QPoint GlobalOrigin();
  void Press(QMouseEvent* event, TShiftState extra);
  // The host's repaint requests. Qt merges each into its update region, at a cost that
  // grows with the region's pieces, and a step over a large diagram asks for one or two a
  // control: past a few pieces, Qt is given their union instead, which swallows them.
  void Invalidate(const QRect& rect);

  static constexpr std::size_t kMaxPendingRects = 8;

  TControlHost& host_;
  // Where the pressed buttons go until all are up; null when the press was on empty space.
  TGraphicControl* captured_ = nullptr;
  bool capturing_ = false;
  // A left press on this control that may still become a click.
  TGraphicControl* click_candidate_ = nullptr;
  // What Qt was asked to repaint since the last paint: pieces, each one a request, of which
  // the first may be the union of all asked before it.
  std::vector<QRect> pending_;
  std::optional<QPoint> globalOrigin_;
};

// Mouse state as the surface's handlers take it: Shift, Ctrl, Alt and the buttons held.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

}  // namespace tavix
