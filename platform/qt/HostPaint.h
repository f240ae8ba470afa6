#pragma once

#include <QRect>

class QPainter;

namespace tavix {

class TControlHost;

// Paints `clientArea` of the host as its window shows it: white, the host's paint under
// the controls (left out when `underControls` is false), every visible control that meets
// the area in stacking order, each cut off at its bounds, and the host's paint over them.
// `clientArea` is in host client pixels; the painter's transform maps them to the device
// (a printer or a scaled page may scale them).
void PaintHost(TControlHost& host, QPainter& painter, const QRect& clientArea, bool underControls = true);

}  // namespace tavix
