/*
 * Records drawing calls as a list of operations instead of drawing, with fixed text metrics so
 * that results do not depend on installed fonts. Every drawing method goes through Make, which
 * adds the position and drawing state.
 */
#include "platform/RecordingCanvas.h"

namespace tavix {

int TRecordingCanvas::TextWidth(const std::string& text) {
  // A width registered for this exact text wins over the computed one.
  auto it = widths_.find(text);
  if (it != widths_.end()) return it->second;
  int chars = 0;
  // Skips UTF-8 continuation bytes, so a two-byte "é" counts as one character.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars * kCharWidth;
}

int TRecordingCanvas::TextHeight(const std::string&) { return kLineHeight; }

TRecordingCanvas::Op TRecordingCanvas::Make(const std::string& kind, std::vector<TPoint> points) const {
  Op op;
  op.kind = kind;
  // Stored in absolute coordinates: with origin (10, 20), point (3, 4) becomes (13, 24).
  for (auto& p : points) p = {p.X + origin_.X, p.Y + origin_.Y};
  op.points = std::move(points);
  op.pen = pen_;
  op.penWidth = pen_width_;
  op.penMode = pen_mode_;
  op.brush = brush_;
  op.font = font_;
  return op;
}

void TRecordingCanvas::TextOut(int x, int y, const std::string& text) {
  Op op = Make("text", {{x, y}});
  op.text = text;
  ops.push_back(std::move(op));
}

void TRecordingCanvas::Polyline(const std::vector<TPoint>& points) {
  ops.push_back(Make("polyline", points));
}

void TRecordingCanvas::RoundRect(int x1, int y1, int x2, int y2, int ew, int eh) {
  Op op = Make("roundrect", {{x1, y1}, {x2, y2}});
  // The corner sizes are lengths, not positions, so the origin is not added.
  op.extra = {ew, eh};
  ops.push_back(std::move(op));
}

void TRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  ops.push_back(Make("ellipse", {{x1, y1}, {x2, y2}}));
}

void TRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  ops.push_back(Make("rectangle", {{x1, y1}, {x2, y2}}));
}

std::vector<TRecordingCanvas::Op> TRecordingCanvas::OpsOf(const std::string& kind) const {
  std::vector<Op> out;
  for (const auto& op : ops)
    if (op.kind == kind) out.push_back(op);
  return out;
}

}  // namespace tavix
