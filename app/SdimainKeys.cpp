// The main window's standard keys and mouse habits: Delete, Ctrl+A, F1, Ctrl+Q, Escape,
// the arrow keys that nudge the selected boxes, Ctrl+wheel zoom and middle-button panning;
// and the shortcuts it shares with the objects editor.
#include <QAction>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/Sdimain.h"
#include "platform/qt/SurfaceWidget.h"

namespace tavix {

namespace {

// A nudge's steps in pixels of the surface: one pixel, or a bigger step with Shift.
constexpr int kNudge = 1;
constexpr int kBigNudge = 10;
// One notch of a mouse wheel, in eighths of a degree.
constexpr int kWheelNotch = 120;

}  // namespace

void TSDIAppForm::AttachKeys() {
  Item("DeleteCurrentItem")->setShortcut(QKeySequence::Delete);
  Item("SelectAllItem")->setShortcut(QKeySequence::SelectAll);
  Item("ContentItem")->setShortcut(QKeySequence::HelpContents);
  Item("ExitItem")->setShortcuts({QKeySequence("Alt+X"), QKeySequence(Qt::CTRL | Qt::Key_Q)});
  // Keys without a menu item: actions of the window itself.
  auto hidden = [this](const char* name, const QKeySequence& key, std::function<void()> handler) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, std::move(handler));
    addAction(action);
    items_[name] = action;
  };
  hidden("CancelItem", QKeySequence(Qt::Key_Escape), [this] { EscapeClick(); });
  const struct {
    const char* name;
    Qt::Key key;
    int dx, dy;
  } arrows[] = {{"NudgeLeft", Qt::Key_Left, -1, 0},
                {"NudgeRight", Qt::Key_Right, 1, 0},
                {"NudgeUp", Qt::Key_Up, 0, -1},
                {"NudgeDown", Qt::Key_Down, 0, 1}};
  for (const auto& a : arrows) {
    hidden(a.name, QKeySequence(a.key), [this, a] { Nudge(a.dx * kNudge, a.dy * kNudge); });
    const std::string big = std::string(a.name) + "Big";
    hidden(big.c_str(), QKeySequence(Qt::SHIFT | a.key),
           [this, a] { Nudge(a.dx * kBigNudge, a.dy * kBigNudge); });
  }
  surface_widget_->installEventFilter(this);
  view_port_ = ScrollBox1->viewport();
  view_port_->installEventFilter(this);
}

// The editor's text fields keep the keys they edit with (Delete, the arrows, Ctrl+A, ...):
// only the commands that no field uses are shared.
void TSDIAppForm::ShareShortcutsWith(QWidget& window) {
  for (const char* name : {"Newitem", "OpenItem", "MergeItem", "SaveItem", "PrintItem", "ExitItem",
                           "ContentItem", "UndoItem", "RedoItem"})
    if (QAction* action = Item(name)) window.addAction(action);
}

// Escape ends a drag under way with nothing moved; otherwise it returns to the pointer.
void TSDIAppForm::EscapeClick() {
  if (surface_->DragInProgress()) {
    surface_->CancelDrag();
    surface_widget_->update();
    return;
  }
  SetTool(dtPointer);
}

// The arrows move the selected boxes; with none selected they scroll, as the scroll box
// would have.
void TSDIAppForm::Nudge(int dx, int dy) {
  bool any = false;
  for (const auto& entry : surface_->Entities) any = any || entry.Object->Selected();
  if (!any) {
    QScrollBar* bar = dx != 0 ? ScrollBox1->horizontalScrollBar() : ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() + (dx + dy > 0 ? 1 : -1) * bar->singleStep());
    return;
  }
  std::size_t moved = 0;
  for (const auto& entry : surface_->Entities) moved += entry.Object->Selected() ? 1 : 0;
  const std::string name = moved == 1 ? "Move Entity" : "Move " + std::to_string(moved) + " Entities";
  Step(name, [this, dx, dy] {
    if (surface_->NudgeSelected(dx, dy)) surface_widget_->update();
  });
}

bool TSDIAppForm::ViewEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
      // The zoom steps of the Zoom In and Zoom Out commands, one a notch; a fine wheel adds
      // up to a notch first.
      wheel_ += wheel->angleDelta().y();
      while (wheel_ >= kWheelNotch) {
        wheel_ -= kWheelNotch;
        ZoomInItemClick();
      }
      while (wheel_ <= -kWheelNotch) {
        wheel_ += kWheelNotch;
        ZoomOutItemClick();
      }
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::MiddleButton) return false;
      pan_.Active = true;
      pan_.From = mouse->globalPosition().toPoint();
      pan_.Scroll = {ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value()};
      return true;
    }
    case QEvent::MouseMove: {
      if (!pan_.Active) return false;
      // The page follows the hand: dragging down shows what lies above.
      const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pan_.From;
      ScrollBox1->horizontalScrollBar()->setValue(pan_.Scroll.x() - moved.x());
      ScrollBox1->verticalScrollBar()->setValue(pan_.Scroll.y() - moved.y());
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!pan_.Active || static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton) return false;
      pan_.Active = false;
      return true;
    default:
      return false;
  }
}

}  // namespace tavix
