#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace tavix {

enum class TPenMode { Copy, NotXor };

// What the surface and its controls draw with. Coordinates are in the canvas's current
// frame: SetOrigin shifts it so a control draws in its own client coordinates.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;

  // Lines through the points; the last point itself is not set.
  virtual void Polyline(const std::vector<TPoint>& points) = 0;
  void Line(int x1, int y1, int x2, int y2) { Polyline({{x1, y1}, {x2, y2}}); }
  // Outline with the pen, filled with the brush; right and bottom excluded.
  virtual void RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;

  virtual void SetFont(const TFont& font) = 0;
  virtual const TFont& Font() const = 0;
  virtual void SetPenColor(TColor color) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void SetPenMode(TPenMode mode) = 0;
  virtual void SetBrushColor(TColor color) = 0;
  // Whether the brush fills shapes (false: outlines only).
  virtual void SetBrushClear(bool clear) = 0;

  // Translation of the drawing frame, in device pixels from the canvas's base frame.
  virtual void SetOrigin(int x, int y) = 0;
  virtual TPoint Origin() const = 0;
};

}  // namespace tavix
