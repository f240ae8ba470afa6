#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ChangeNotices.h"
#include "model/Diagram.h"
#include "model/ErUnit.h"

namespace tavix {

enum TDrawingTool : std::uint8_t { dtPointer, dtEntity, dtRelationOneToMany, dtRelationOneToOne, dtLabel };
enum TEntityDisplayMode : std::uint8_t { emName, emPrimaryKey, emAttributes, emColumns, emSchema };
enum TPickState : std::uint8_t { psIdle, psDragging, psPickParent, psPickChild };

// Where a relation's parent box lies against its child's, which fixes the line's shape.
enum class TRouteKind : std::uint8_t {
  ParentAbove = 1,
  ParentBelow = 2,
  ParentLeft = 3,
  ParentRight = 4,
  Overlap = 5
};

// A text label's selection state, kept in its Tag; nothing draws a selected label differently.
enum class TLabelState : int { None = 0, Pressed = 1, Selected = 2 };
inline TLabelState LabelState(const TTextLabel& label) { return static_cast<TLabelState>(label.Tag); }
inline void SetLabelState(TTextLabel& label, TLabelState state) { label.Tag = static_cast<int>(state); }

// Notify events: the handler receives the sender (the surface, an entity, a relation or a
// text label, as each event says).
using TSurfaceEvent = std::function<void(class TDrawingSurface& sender)>;
using TEntityEvent = std::function<void(TEntity& sender)>;
using TRelationEvent = std::function<void(TRelation& sender)>;
using TLabelEvent = std::function<void(TTextLabel& sender)>;

// The one control that shows an open diagram. It is the diagram (the model part: objects,
// names, notices) and its own view: the host of the boxes, strips and labels, with the
// tool, display mode, zoom and mouse state, laying out, routing and painting them.
class TDrawingSurface : public TControlHost, public TDiagram, public TDiagramView {
 public:
  TDrawingSurface();
  ~TDrawingSurface() override;

  // Deletes the selected entities, relations and text labels, then takes the pointer tool.
  void DeleteSelected();

  // ---- tools and modes
  TDrawingTool ActiveDrawingTool() const { return active_tool_; }
  void SetDrawingTool(TDrawingTool tool);
  TEntityDisplayMode EntityDisplayMode() const { return display_mode_; }
  void SetEntityDisplayMode(TEntityDisplayMode mode);
  TPickState PickState = psIdle;
  TEntity* PickedParent = nullptr;

  // ---- events (unassigned ones are skipped)
  TSurfaceEvent OnDrawingToolChange;
  TSurfaceEvent OnDrawingSurfaceRMBClick;
  TEntityEvent OnEntityRMBClick;
  TEntityEvent OnEntityDblClick;
  TRelationEvent OnRelationRMBClick;
  TRelationEvent OnRelationDblClick;
  TLabelEvent OnLabelDblClick;

  // ---- mouse state
  TSmallPoint DragStart;
  TSmallPoint DragCurrent;
  std::int16_t MousePositionX = 0;
  std::int16_t MousePositionY = 0;

  // ---- font and zoom (the diagram font is the model's: Font, SetDiagramFont)
  // CanvasFont (the host's) draws the name box; it follows neither the diagram font nor
  // the zoom.
  double Zoom = 1.0;
  void ZoomBy(int multiplier, int divisor);
  // The font size shown at the current zoom.
  int ZoomedFontSize() const;
  // A copy of the diagram font at the zoomed size (text and name labels use it).
  TFont ZoomedFont() const;

  // ---- the view of the diagram
  void AdoptEntity(TEntity& entity) override;
  void AdoptRelation(TRelation& relation) override;
  void AdoptLabel(TTextLabel& label) override;
  void DiagramFontChanged() override;
  double ShownZoom() const override { return Zoom; }
  TPoint ShownExtent() const override { return {Width(), Height()}; }
  // Reading a file: ZoomBy to 100%; SetSize to the stated extent; every relation drawn
  // as unselected and the whole surface repainted.
  void ShowAtFullSize() override;
  void ShowExtent(TPoint extent) override { SetSize(extent.X, extent.Y); }
  void ShowReadDiagram() override;

  // ---- layout, routing and painting
  // Sizes the box to its text and routes its relations again when its size changed.
  void LayoutEntity(TEntity& entity) override;
  void DrawEntity(TEntity& entity, TCanvas& canvas, int x, int y, double scale);
  void PaintEntity(TEntity& entity, TCanvas& canvas) override;
  void PaintSegment(TRelationSegment& segment, TCanvas& canvas) override;
  void RouteRelation(TRelation& relation, int dx, int dy) override;
  struct TRoute {
    TRouteKind Kind = TRouteKind::Overlap;
    TPoint PA, PB, PC, PD;  // screen coordinates; the line runs PA-PB-PC-PD
  };
  TRoute ComputeRoute(const TRelation& relation, int dx, int dy) const;
  static TRoute RouteBetween(TPoint a1, TPoint m, TPoint a3, const TRect& parent, const TRect& child);
  // The route points routing gives a relation whose boxes are at `parent` and `child` and
  // whose route points are `points` (client coordinates, nothing dragged); changes nothing.
  std::array<TSmallPoint, 3> RoutedPoints(const TRect& parent, const TRect& child,
                                          std::array<TSmallPoint, 3> points) const override;
  // The zoom step of a route: scale the route points by n/d, refresh the name label's
  // font, route again.
  void ScaleRoute(TRelation& relation, int multiplier, int divisor);
  void DrawSegment(TRelationSegment& segment, TCanvas& canvas, int x, int y, double scale);
  // The surface's own paint: name box, then drag outlines and bands at the drag offset.
  void Paint(TCanvas& canvas);
  // The two halves of Paint. A window paints the name box under the controls and the drag
  // figures over them, so a repaint shows what the not-xor drawing of a move showed.
  void PaintNameBox(TCanvas& canvas);
  void PaintDragFigures(TCanvas& canvas);
  // The window's paint: the name box under the controls, the drag figures over them, and
  // the boxes in the area laid out before they are painted.
  void PaintUnderControls(TCanvas& canvas) override { PaintNameBox(canvas); }
  void PaintOverControls(TCanvas& canvas) override { PaintDragFigures(canvas); }
  // Whether the canvas can combine with what is below (false on PDF, SVG, printers: the
  // drag figures are drawn in plain black there).
  bool RasterOpsAvailable = true;

  // Outlines of dragged boxes and bands of detached relations at a drag offset, in
  // client coordinates, each an open polyline.
  std::vector<std::vector<TPoint>> DragFigures(int ox, int oy) const;
  // Asks for a repaint wherever the figures at this offset lie.
  void InvalidateDragFigures(int ox, int oy);

  // The rectangle of the name box in client coordinates, measured on `canvas`.
  TRect NameBoxRect(TCanvas& canvas) const;

  // ---- mouse hooks: the handlers of the mouse interaction
  void SurfaceMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // The window's mouse on a control, handed to the handler of its kind below (an entity
  // box, a relation strip, a relation's name label, a text label).
  void ControlMouseDown(TGraphicControl& control, TMouseButton button, TShiftState shift, int x,
                        int y) override;
  void ControlMouseMove(TGraphicControl& control, TShiftState shift, int x, int y) override;
  void ControlMouseUp(TGraphicControl& control, TMouseButton button, TShiftState shift, int x,
                      int y) override;
  void ControlClick(TGraphicControl& control) override;
  void ControlDblClick(TGraphicControl& control) override;
  void EntityMouseDown(TEntity& entity, TMouseButton button, TShiftState shift, int x, int y);
  void EntityMouseMove(TEntity& entity, TShiftState shift, int x, int y);
  void EntityMouseUp(TEntity& entity, TMouseButton button, TShiftState shift, int x, int y);
  void EntityClick(TEntity& entity);
  void EntityDblClick(TEntity& entity);
  void SegmentMouseDown(TRelationSegment& segment, TMouseButton button, TShiftState shift, int x, int y);
  void SegmentMouseMove(TRelationSegment& segment, TShiftState shift, int x, int y);
  void SegmentMouseUp(TRelationSegment& segment, TMouseButton button, TShiftState shift, int x, int y);
  void RelationDblClick(TRelation& relation);
  void NameLabelMouseDown(TRelation& relation, TMouseButton button, TShiftState shift, int x, int y);
  void LabelMouseDown(TTextLabel& label, TMouseButton button, TShiftState shift, int x, int y);
  void LabelMouseMove(TTextLabel& label, TShiftState shift, int x, int y);
  void LabelMouseUp(TTextLabel& label, TMouseButton button, TShiftState shift, int x, int y);
  void LabelDblClick(TTextLabel& label);

  // Deselects every entity and relation and every text label.
  void ClearSelection();
  // Whether a box drag, a strip slide or a text label move is under way.
  bool DragInProgress() const;
  // Ends the drag under way with nothing moved: the boxes and strips are shown where they
  // were, a text label goes back to where it was pressed (and stays selected).
  void CancelDrag();
  // Moves the selected boxes by (dx, dy), limited so that all stay on the surface, with
  // the relations that hang on them, as a drag by that offset would; true when they moved.
  bool NudgeSelected(int dx, int dy);

 private:
  void FireToolChange();
  void RecordRightPress(const TGraphicControl* control, int x, int y);
  // Limits a drag offset so that every dragged box stays on the surface.
  TPoint ClampDragOffset(int ox, int oy) const;

  void Noticed(const TChangeNotice& notice);
  // Lays every box out (the display mode, the zoom or the measuring canvas changed).
  void LayOutAll();
  void MeasureCanvasSet() override;
  // Sizes the box to its text; true when its bounds changed.
  bool MeasureEntity(TEntity& entity);
  // At a batch's end: the boxes added or changed in it are measured, then each relation
  // added in it, or hanging on a box that changed size, is routed once.
  void LayOutPending();
  template <typename T>
  void Forget(std::vector<T*>& pending, const T* object);

  TDrawingTool active_tool_ = dtPointer;
  TEntityDisplayMode display_mode_ = emAttributes;
  // Hears every notice as it happens, batched or not.
  TChangeNotices::TSubscription own_notices_;
  // Noted in a batch, in the order heard, a box once in a row (sorted and made unique at
  // the batch's end); the spares keep their room from one batch to the next, so a small
  // batch allocates nothing.
  std::vector<TEntity*> pending_entities_, spare_entities_;
  std::vector<TRelation*> pending_relations_, spare_relations_;
  // Whether the notes may still hold something removed since (see Forget).
  bool pending_unsure_ = false;
};

}  // namespace tavix
