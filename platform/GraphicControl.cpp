/*
 * Keeps controls, their host's stacking list and its cell grid in step while controls move,
 * restack, join or leave. Each change of place updates the list or grid and then asks the host to
 * repaint. Hit tests and area queries take candidates from the grid and order them by stacking
 * key. Text labels build on this by measuring their caption and setting their own bounds.
 */
#include "platform/GraphicControl.h"

#include <algorithm>

#include "platform/TextRules.h"

namespace tavix {

thread_local TCanvas* TControlHost::thread_measure_ = nullptr;

TGraphicControl::~TGraphicControl() { SetParent(nullptr); }

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Invalidates the old area before the fields change and the new one after, so both the vacated
  // and the newly covered pixels are repainted.
  Invalidate();
  const TRect old = BoundsRect();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // The grid needs the old bounds to find which cells to leave.
  if (parent_) parent_->grid_.Move(this, old, BoundsRect());
  Invalidate();
}

void TGraphicControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Goes to the host directly, since Invalidate does nothing for a control that has just been
  // hidden.
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TGraphicControl::SetParent(TControlHost* parent) {
  if (parent == parent_) return;
  if (parent_) {
    Invalidate();
    parent_->grid_.Remove(this, BoundsRect());
    parent_->controls_.erase(place_);
    // By now the control is out of the list and the grid, but its Parent() is still the old host.
    if (parent_->OnControlRemoved) parent_->OnControlRemoved(*this);
  }
  parent_ = parent;
  if (parent_) {
    place_ = parent_->controls_.insert(parent_->controls_.end(), this);
    // Front keys count up and back keys count down from 0, so keys stay unique and sort like the
    // list: three joining controls get 1, 2 and 3, and sending the third to back gives it -1.
    stack_key_ = ++parent_->front_key_;
    parent_->grid_.Insert(this, BoundsRect());
    Invalidate();
  }
}

void TGraphicControl::BringToFront() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.splice(list.end(), list, place_);
  stack_key_ = ++parent_->front_key_;
  Invalidate();
}

void TGraphicControl::SendToBack() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.splice(list.begin(), list, place_);
  stack_key_ = --parent_->back_key_;
  Invalidate();
}

void TGraphicControl::Invalidate() {
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
}

TControlHost::~TControlHost() {
  // Controls may outlive the host; with a null parent their destructors do not touch it.
  for (TGraphicControl* c : controls_) c->parent_ = nullptr;
}

TGraphicControl* TControlHost::ControlAt(int x, int y) const {
  TGraphicControl* top = nullptr;
  // Near returns whatever shares the point's cell, in no stacking order, hence the exact bounds
  // test and the key comparison.
  for (TGraphicControl* c : grid_.Near({x, y, x + 1, y + 1}))
    if (c->Visible() && c->BoundsRect().Contains(x, y) && (!top || c->stack_key_ > top->stack_key_)) top = c;
  return top;
}

std::vector<TGraphicControl*> TControlHost::ControlsIn(const TRect& area) const {
  std::vector<TGraphicControl*> out;
  if (grid_.MostlyCovers(area)) {  // the list is in stacking order already
    // Empty bounds need their own test here because Intersects can accept them; the grid path
    // never meets them, as they are in no cell.
    for (TGraphicControl* c : controls_)
      if (c->Visible() && !c->BoundsRect().IsEmpty() && c->BoundsRect().Intersects(area)) out.push_back(c);
    return out;
  }
  for (TGraphicControl* c : grid_.Near(area))
    if (c->Visible() && c->BoundsRect().Intersects(area)) out.push_back(c);
  std::sort(out.begin(), out.end(),
            [](const TGraphicControl* a, const TGraphicControl* b) { return a->stack_key_ < b->stack_key_; });
  return out;
}

void TControlHost::ControlMouseDown(TGraphicControl& control, TMouseButton button, TShiftState shift, int x,
                                    int y) {
  if (control.OnMouseDown) control.OnMouseDown(control, button, shift, x, y);
}

void TControlHost::ControlMouseMove(TGraphicControl& control, TShiftState shift, int x, int y) {
  if (control.OnMouseMove) control.OnMouseMove(control, shift, x, y);
}

void TControlHost::ControlMouseUp(TGraphicControl& control, TMouseButton button, TShiftState shift, int x,
                                  int y) {
  if (control.OnMouseUp) control.OnMouseUp(control, button, shift, x, y);
}

void TControlHost::ControlClick(TGraphicControl& control) {
  if (control.OnClick) control.OnClick(control);
}

void TControlHost::ControlDblClick(TGraphicControl& control) {
  if (control.OnDblClick) control.OnDblClick(control);
}

void TControlHost::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  if (OnResize) OnResize(width, height);
  InvalidateAll();
}

void TTextLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  AdjustSize();
  // Needed even after AdjustSize, because SetBounds returns early when the new caption measures
  // the same.
  Invalidate();
}

void TTextLabel::SetFont(const TFont& font) {
  font_ = font;
  AdjustSize();
  Invalidate();
}

void TTextLabel::SetParent(TControlHost* parent) {
  // The base call comes first: AdjustSize measures with the new parent's canvas.
  TGraphicControl::SetParent(parent);
  AdjustSize();
}

void TTextLabel::AdjustSize() {
  TCanvas* canvas = Parent() ? Parent()->MeasureCanvas() : nullptr;
  // Without a measuring canvas the label keeps its present size.
  if (!canvas) return;
  // The canvas is shared, so its font is put back after measuring.
  const TFont saved = canvas->Font();
  canvas->SetFont(font_);
  int width = 0;
  int height = 0;
  for (const std::string& line : SplitLines(caption_)) {
    width = std::max(width, canvas->TextWidth(line));
    // An empty line takes the height of "A", so blank lines keep their room; Paint steps down by
    // the same rule.
    height += canvas->TextHeight(line.empty() ? std::string("A") : line);
  }
  canvas->SetFont(saved);
  SetBounds(Left(), Top(), width, height);
}

void TTextLabel::Paint(TCanvas& canvas) {
  canvas.SetFont(font_);
  int y = 0;
  for (const std::string& line : SplitLines(caption_)) {
    canvas.TextOut(0, y, line);
    y += canvas.TextHeight(line.empty() ? std::string("A") : line);
  }
}

}  // namespace tavix
