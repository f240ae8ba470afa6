#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/ControlGrid.h"
#include "platform/Geometry.h"

namespace tavix {

enum class TMouseButton { Left, Right, Middle };

enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = unsigned;

class TControlHost;
class TGraphicControl;

using TMouseEvent =
    std::function<void(TGraphicControl& sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TGraphicControl& sender, TShiftState shift, int x, int y)>;
using TNotifyEvent = std::function<void(TGraphicControl& sender)>;

// A window-less control drawn on its host: bounds in the host's client pixels, a visible
// flag, a place in the host's stacking order and mouse hooks. The host does not own it.
class TGraphicControl {
 public:
  TGraphicControl() = default;
  virtual ~TGraphicControl();
  TGraphicControl(const TGraphicControl&) = delete;
  TGraphicControl& operator=(const TGraphicControl&) = delete;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  TControlHost* Parent() const { return parent_; }
  // Joins the host at the front of its stacking order (nullptr leaves the host).
  virtual void SetParent(TControlHost* parent);
  void BringToFront();
  void SendToBack();

  // Asks the host to repaint this control's area.
  void Invalidate();

  // Draws in the control's client coordinates (the host has set the canvas origin).
  virtual void Paint(TCanvas& canvas) { (void)canvas; }

  TPoint ClientToParent(TPoint p) const { return {p.X + left_, p.Y + top_}; }

  // Fired by the host's default mouse hooks (TControlHost::ControlMouseDown, ...); a host
  // that handles its controls' mouse itself leaves them unused.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

  // General-purpose value (text labels keep their selection state in it).
  int Tag = 0;
  // Component name.
  std::string Name;

 private:
  friend class TControlHost;
  friend class TControlGrid;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  TControlHost* parent_ = nullptr;
  std::list<TGraphicControl*>::iterator place_;
  // Rises with the place in the host's stacking order (front is highest).
  std::int64_t stack_key_ = 0;
  // Where the host's grid holds this control: (cell key, index in that cell).
  std::vector<std::pair<std::int64_t, std::uint32_t>> grid_slots_;
};

// What a graphic control is drawn on: the surface. Keeps the stacking order (back to front)
// and passes invalidation to whatever shows it.
class TControlHost {
 public:
  TControlHost() = default;
  virtual ~TControlHost();
  TControlHost(const TControlHost&) = delete;
  TControlHost& operator=(const TControlHost&) = delete;

  // Back to front.
  const std::list<TGraphicControl*>& Controls() const { return controls_; }
  std::size_t ControlCount() const { return controls_.size(); }

  // The topmost visible control whose bounds hold the client point, or nullptr.
  TGraphicControl* ControlAt(int x, int y) const;
  // The visible controls with bounds that meet the area, back to front. Found through a
  // grid of the host's area, so a window-sized area costs the same in any diagram.
  std::vector<TGraphicControl*> ControlsIn(const TRect& area) const;

  // Repaint requests; the window that shows the host sets OnInvalidate.
  void InvalidateRect(const TRect& rect) {
    if (OnInvalidate) OnInvalidate(rect);
  }
  void InvalidateAll() { InvalidateRect({0, 0, width_, height_}); }
  std::function<void(const TRect&)> OnInvalidate;

  // Client/screen mapping; identity until a window supplies its own.
  TPoint ClientToScreen(TPoint p) const { return ClientToScreenMap ? ClientToScreenMap(p) : p; }
  TPoint ScreenToClient(TPoint p) const { return ScreenToClientMap ? ScreenToClientMap(p) : p; }
  std::function<TPoint(TPoint)> ClientToScreenMap;
  std::function<TPoint(TPoint)> ScreenToClientMap;

  // A canvas that measures text for self-sizing controls, or nullptr (no display yet).
  virtual TCanvas* MeasureCanvas() { return thread_measure_ ? thread_measure_ : measure_; }
  // Setting one where there was none calls MeasureCanvasSet.
  void SetMeasureCanvas(TCanvas* canvas) {
    const bool first = measure_ == nullptr && canvas != nullptr;
    measure_ = canvas;
    if (first) MeasureCanvasSet();
  }

  // For the calling thread only, every host measures with `canvas` until the scope ends: a
  // measuring canvas has state of its own (the window's keeps the font metrics its paints
  // share), so threads painting parts of one image each use their own.
  class TThreadMeasureScope {
   public:
    explicit TThreadMeasureScope(TCanvas* canvas) : previous_(thread_measure_) { thread_measure_ = canvas; }
    ~TThreadMeasureScope() { thread_measure_ = previous_; }
    TThreadMeasureScope(const TThreadMeasureScope&) = delete;
    TThreadMeasureScope& operator=(const TThreadMeasureScope&) = delete;

   private:
    TCanvas* previous_;
  };

  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetSize(int width, int height);
  // The window that shows the host takes the host's size from here.
  std::function<void(int width, int height)> OnResize;

  // Called when a control leaves the host (re-parented or destroyed), so that whatever
  // holds on to it, such as a window's mouse capture, can let go.
  std::function<void(TGraphicControl&)> OnControlRemoved;

  TColor Color = clWhite;
  // The font of the host's own drawing (not its controls'): taken from the window that
  // shows the host.
  TFont CanvasFont;

  // ---- what the host is told and what the window that shows it asks of it; the
  // defaults do nothing.
  // There is a measuring canvas now, where there was none: self-sizing controls can size.
  virtual void MeasureCanvasSet() {}
  // A paint of `area` (client pixels) runs: PaintUnderControls, PreparePaint, every visible
  // control that meets the area in stacking order, PaintOverControls. The canvas of the
  // two paints is at the client origin and clipped to the area.
  virtual void PaintUnderControls(TCanvas& canvas) { (void)canvas; }
  // Brings the controls in the area up to date before they are collected for painting.
  virtual void PreparePaint(const TRect& area) { (void)area; }
  virtual void PaintOverControls(TCanvas& canvas) { (void)canvas; }
  // A press where no control is, in client coordinates.
  virtual void SurfaceMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    (void)button;
    (void)shift;
    (void)x;
    (void)y;
  }
  // The mouse on one of the host's controls, in that control's client coordinates. The
  // defaults fire the control's own events (OnMouseDown, ...), where it has them.
  virtual void ControlMouseDown(TGraphicControl& control, TMouseButton button, TShiftState shift, int x,
                                int y);
  virtual void ControlMouseMove(TGraphicControl& control, TShiftState shift, int x, int y);
  virtual void ControlMouseUp(TGraphicControl& control, TMouseButton button, TShiftState shift, int x, int y);
  virtual void ControlClick(TGraphicControl& control);
  virtual void ControlDblClick(TGraphicControl& control);

 private:
  friend class TGraphicControl;
  std::list<TGraphicControl*> controls_;
  TControlGrid grid_;
  std::int64_t front_key_ = 0;
  std::int64_t back_key_ = 0;
  TCanvas* measure_ = nullptr;
  static thread_local TCanvas* thread_measure_;
  int width_ = 25;
  int height_ = 25;
};

// The transparent, self-sizing text label: its caption is its text, drawn in its own font.
class TTextLabel : public TGraphicControl {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  // Sizes the label to its caption with the host's measuring canvas, if it has one.
  void AdjustSize();
  void SetParent(TControlHost* parent) override;
  void Paint(TCanvas& canvas) override;

 private:
  std::string caption_;
  TFont font_;
};

}  // namespace tavix
