#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace tavix {

// A canvas with fixed metrics that records what is drawn, for tests and headless layout.
// Every line is 13 pixels high; a text is 6 pixels wide per character (UTF-8 characters,
// not bytes) unless a width was set for that exact text. The font size does not change the
// metrics, so sizes can be checked against worked numbers at any zoom.
class TRecordingCanvas : public TCanvas {
 public:
  static constexpr int kLineHeight = 13;
  static constexpr int kCharWidth = 6;

  struct Op {
    std::string kind;  // "text", "polyline", "roundrect", "ellipse", "rectangle"
    std::vector<TPoint> points;  // in base (untranslated) coordinates
    std::vector<int> extra;      // roundrect: ellipse width and height
    std::string text;
    TColor pen = clBlack;
    int penWidth = 1;
    TPenMode penMode = TPenMode::Copy;
    TColor brush = clWhite;
    TFont font;
  };

  void SetTextWidth(const std::string& text, int width) { widths_[text] = width; }

  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void SetFont(const TFont& font) override { font_ = font; }
  const TFont& Font() const override { return font_; }
  void SetPenColor(TColor color) override { pen_ = color; }
  void SetPenWidth(int width) override { pen_width_ = width; }
  void SetPenMode(TPenMode mode) override { pen_mode_ = mode; }
  void SetBrushColor(TColor color) override { brush_ = color; }
  void SetBrushClear(bool clear) override { brush_clear_ = clear; }
  void SetOrigin(int x, int y) override { origin_ = {x, y}; }
  TPoint Origin() const override { return origin_; }

  // Ops of one kind, in drawing order.
  std::vector<Op> OpsOf(const std::string& kind) const;
  void ClearOps() { ops.clear(); }

  std::vector<Op> ops;

 private:
  Op Make(const std::string& kind, std::vector<TPoint> points) const;

  std::map<std::string, int> widths_;
  TFont font_;
  TColor pen_ = clBlack;
  int pen_width_ = 1;
  TPenMode pen_mode_ = TPenMode::Copy;
  TColor brush_ = clWhite;
  bool brush_clear_ = false;
  TPoint origin_;
};

}  // namespace tavix
