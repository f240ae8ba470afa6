#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

class TCanvas;
class TDrawingSurface;

// `pixels` / `dpi` with exactly two decimals and a "." point, e.g. '10.42'.
std::string InchText(int pixels, int dpi);

// Reads a size field: optional leading blanks, optional sign, digits with at most one "."
// (at least one digit), optional exponent. Nothing may follow, not even a blank.
std::optional<double> ParseSetupNumber(std::string_view text);

// The pixel size for a size field's text, or nothing when the text is not a number or
// exceeds 32767 pixels. There is no lower bound here; results below -32768 are held at it.
std::optional<std::int16_t> PixelsFromInchText(std::string_view text, int dpi);

// The smallest surface that still holds its name box with its 10-pixel margins, measured
// on `canvas` (the surface's own canvas font).
struct TSurfaceSize {
  int Width = 0;
  int Height = 0;
};
TSurfaceSize MinimumSurfaceSize(const TDrawingSurface& surface, TCanvas& canvas);

// Gives the surface the setup values; a size below the minimum (zero or negative inches
// included) becomes the minimum. Without a canvas the sizes are only held at 1.
void ApplySurfaceSetup(TDrawingSurface& surface, int widthPixels, int heightPixels,
                       std::uint8_t displayLocation, const std::string& diagramName, TCanvas* canvas);

}  // namespace tavix
