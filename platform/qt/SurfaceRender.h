#pragma once

#include <string>

class QImage;
class QPainter;
class QRect;

namespace tavix {

class TDrawingSurface;

// Draws the surface as its window shows it: the white background, the name box, every
// visible control that meets `clientArea` in stacking order, and the figures of a drag in
// progress. `clientArea` is in surface client pixels; the painter's transform maps them to
// the device (a printer or a scaled page may scale them).
void RenderSurface(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea);

// Draws the whole surface onto `image` (an RGB32 image at least the surface's size) as
// RenderSurface does. Boxes are laid out first on this thread; then horizontal bands are
// painted on worker threads, each measuring with a canvas of its own. Falls back to one
// thread when the surface measures with anything but the screen's Qt metrics.
void RenderSurfaceImage(TDrawingSurface& surface, QImage& image);

// Writes the whole surface, at its size in pixels, to a PNG, SVG or PDF file chosen by the
// extension of `path` (case-insensitive). The drawing is made in memory and the file
// written whole (WriteOutputFile). On failure the file is as it was; returns false and,
// when `error` is given, sets it to a text that names the file and the cause.
bool RenderSurfaceToFile(TDrawingSurface& surface, const std::string& path, std::string* error);

}  // namespace tavix
