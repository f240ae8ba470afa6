/*
 * Paints a control host through a temporary TQtCanvas, from back to front, within the part of the
 * requested area that lies inside the host. The canvas's origin and clip are shared state that
 * PaintControl moves for each control.
 */
#include "platform/qt/HostPaint.h"

#include <QPainter>
#include <algorithm>

#include "platform/GraphicControl.h"
#include "platform/qt/QtCanvas.h"

namespace tavix {

namespace {

// QRect::right() is left + width - 1, while TRect's Right lies one past the last pixel, hence the
// sums.
TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

TRect Intersection(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

void PaintControl(TGraphicControl& control, TQtCanvas& canvas, const TRect& area) {
  canvas.SetOrigin(0, 0);
  canvas.SetClipRect(Intersection(area, control.BoundsRect()));
  canvas.SetOrigin(control.Left(), control.Top());
  control.Paint(canvas);
}

}  // namespace

void PaintHost(TControlHost& host, QPainter& painter, const QRect& clientArea, bool underControls) {
  const TRect area = Intersection(ToTRect(clientArea), {0, 0, host.Width(), host.Height()});
  if (area.IsEmpty()) return;
  painter.save();
  painter.setClipRect(clientArea, Qt::IntersectClip);
  painter.fillRect(QRect(area.Left, area.Top, area.Width(), area.Height()), Qt::white);
  {
    // The host's coordinates are screen pixels: text is measured and drawn at the
    // screen's resolution whatever the device, so controls fit their text on paper too.
    auto* measure = dynamic_cast<TQtMeasureCanvas*>(host.MeasureCanvas());
    // The inner block ends the canvas, whose destructor restores the painter, before the outer
    // restore, so the two saves unwind in order.
    TQtCanvas canvas(painter, ScreenLogicalDpi(), measure ? &measure->Cache() : nullptr);
    canvas.SetClipRect(area);
    if (underControls) host.PaintUnderControls(canvas);
    host.PreparePaint(area);
    for (TGraphicControl* c : host.ControlsIn(area)) PaintControl(*c, canvas, area);
    // The last control left its own origin and clip behind.
    canvas.SetOrigin(0, 0);
    canvas.SetClipRect(area);
    host.PaintOverControls(canvas);
  }
  painter.restore();
}

}  // namespace tavix
