#pragma once

#include <QRect>
#include <string>

#include "platform/Result.h"

class QImage;
class QPainter;

namespace tavix {

class TDrawingSurface;

// Draws the surface as its window shows it: the white background, the name box, every
// visible control that meets `clientArea` in stacking order, and the figures of a drag in
// progress. `clientArea` is in surface client pixels; the painter's transform maps them to
// the device (a printer or a scaled page may scale them).
void RenderSurface(TDrawingSurface& surface, QPainter& painter, const QRect& clientArea);

// Draws `area` of the surface (the whole surface when null) onto `image` (an RGB32 image)
// as RenderSurface does, the area's top-left at the image's top-left. An image with a
// device pixel ratio above 1 gets that many device pixels per surface pixel, text and
// shapes drawn at its resolution. Boxes are laid out first on this thread; then horizontal
// bands are painted on worker threads, each measuring with a canvas of its own. Falls back
// to one thread when the surface measures with anything but the screen's Qt metrics.
// `outOfMemory` as TRenderOptions::OutOfMemory.
void RenderSurfaceImage(TDrawingSurface& surface, QImage& image, const QRect& area = QRect(),
                        void (*outOfMemory)() = nullptr);

// How a drawing is written to a file.
struct TRenderOptions {
  // PNG only: device pixels per surface pixel, 1 to kMaxRenderScale. The picture is drawn
  // at that resolution, not enlarged, and says so in its resolution (96 x Scale per inch
  // at 96 surface pixels per inch), so it prints at the size of the 1x picture.
  int Scale = 1;
  // Only the drawn objects with a margin of kCropMargin pixels instead of the whole page.
  // The name box shows when it lies wholly inside; a diagram without objects gives its
  // name box.
  bool Crop = false;
  // Called on a thread that ran out of memory inside Qt's painting, before anything else
  // runs: Qt's own locks may be left held then, so the other bands, and the caller waiting
  // for them, could never end. A program that cannot go on safely ends itself here (the
  // command line says it and exits); without it the failure is thrown to the caller.
  void (*OutOfMemory)() = nullptr;
};
inline constexpr int kMaxRenderScale = 8;
inline constexpr int kCropMargin = 16;

// The part of the surface a drawing with these options shows, in surface pixels. Lays the
// boxes out first (they size themselves to their text).
QRect RenderArea(TDrawingSurface& surface, const TRenderOptions& options);

// Writes the surface to a PNG, SVG or PDF file chosen by the extension of `path`
// (case-insensitive): the whole surface at its size in pixels, or what `options` choose.
// The drawing is made in memory and the file written whole (WriteOutputFile). On failure
// the file is as it was and the result's text names the file and the cause.
TResult RenderSurfaceToFile(TDrawingSurface& surface, const std::string& path,
                            const TRenderOptions& options = {});

}  // namespace tavix
