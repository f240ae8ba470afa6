// Mouse interaction on the surface and its controls. A drag moves nothing until the
// button is released: the dragged boxes vanish and the surface paints their outlines and
// the bands of the attached relations at the current offset.
#include "platform/MessageService.h"
#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// Turns mouse presses, moves, releases and clicks into selection, drags, relation picks and
// nudges. The Control… handlers choose by the control's dynamic type and pass the event to the
// handler for that kind. A press records where a drag begins, moves update DragCurrent, and the
// release applies the offset and sends at most one notice; CancelDrag drops it instead. PickState
// is shared by box drags and the two-click relation pick, while strips and labels keep their own
// pressed state. DragStart and DragCurrent serve all three kinds of drag, but a label drag holds
// other coordinates in them.
TSmallPoint Small(int x, int y) { return {ClampInt16(x), ClampInt16(y)}; }

}  // namespace

// Resets every label to None, even one that is Pressed, so a handler must set the state of the
// control under the pointer after this call, not before it.
void TDrawingSurface::ClearSelection() {
  for (const auto& entry : Entities) entry.Object->SetSelected(false);
  for (const auto& entry : Relations) entry.Object->SetSelected(false);
  for (const auto& entry : Labels) SetLabelState(*entry.Object, TLabelState::None);
}

// With a null control, x and y are already surface coordinates; otherwise they are relative to the
// control and are converted to its parent first. The result is kept in screen coordinates and is
// recorded before the right-click handlers run, so they can read it.
void TDrawingSurface::RecordRightPress(const TGraphicControl* control, int x, int y) {
  const TPoint client = control ? control->ClientToParent({x, y}) : TPoint{x, y};
  const TPoint screen = ClientToScreen(client);
  MousePositionX = ClampInt16(screen.X);
  MousePositionY = ClampInt16(screen.Y);
}

void TDrawingSurface::SurfaceMouseDown(TMouseButton button, TShiftState, int x, int y) {
  if (button == TMouseButton::Right) {
    RecordRightPress(nullptr, x, y);
    if (OnDrawingSurfaceRMBClick) OnDrawingSurfaceRMBClick(*this);
    return;
  }
  if (button != TMouseButton::Left) return;
  for (const auto& entry : Entities) entry.Object->SetSelected(false);
  for (const auto& entry : Relations) entry.Object->SetSelected(false);
  switch (active_tool_) {
    case dtEntity: {
      auto entity = std::make_unique<TEntity>(this);
      entity->SetBounds(x, y, entity->Width(), entity->Height());
      TEntity* e = AddEntity(std::move(entity));  // laid out as it is added
      e->Invalidate();
      // One press places one entity: the tool is back at the pointer before the handler is called,
      // so whatever the handler does starts from that state.
      SetDrawingTool(dtPointer);
      if (OnEntityDblClick) OnEntityDblClick(*e);
      break;
    }
    case dtLabel: {
      auto label = std::make_unique<TTextLabel>();
      label->SetBounds(x, y, 0, 0);
      TTextLabel* l = AddLabel(std::move(label));
      SetDrawingTool(dtPointer);
      if (OnLabelDblClick) OnLabelDblClick(*l);
      break;
    }
    case dtRelationOneToMany:
    case dtRelationOneToOne:
      // A press on the bare surface does not advance the pick. PickState stays as it is, and the
      // message names the box still expected.
      Messages().Information(PickState == psPickParent ? "Please Pick Parent Entity."
                                                       : "Please Pick Child Entity.");
      break;
    case dtPointer:
      break;
  }
}

// ---- controls -------------------------------------------------------------------------
// Every control the surface holds is an entity box, a relation strip, a relation's name
// label or a text label; each kind has its handlers below, and what a kind leaves out
// does nothing. A control of any other kind keeps its own events.

void TDrawingSurface::ControlMouseDown(TGraphicControl& c, TMouseButton button, TShiftState shift, int x,
                                       int y) {
  if (auto* e = dynamic_cast<TEntity*>(&c)) return EntityMouseDown(*e, button, shift, x, y);
  if (auto* s = dynamic_cast<TRelationSegment*>(&c)) return SegmentMouseDown(*s, button, shift, x, y);
  if (auto* n = dynamic_cast<TRelationNameLabel*>(&c))
    return NameLabelMouseDown(n->Relation(), button, shift, x, y);
  if (auto* l = dynamic_cast<TTextLabel*>(&c)) return LabelMouseDown(*l, button, shift, x, y);
  TControlHost::ControlMouseDown(c, button, shift, x, y);
}

void TDrawingSurface::ControlMouseMove(TGraphicControl& c, TShiftState shift, int x, int y) {
  if (auto* e = dynamic_cast<TEntity*>(&c)) return EntityMouseMove(*e, shift, x, y);
  if (auto* s = dynamic_cast<TRelationSegment*>(&c)) return SegmentMouseMove(*s, shift, x, y);
  if (dynamic_cast<TRelationNameLabel*>(&c)) return;
  if (auto* l = dynamic_cast<TTextLabel*>(&c)) return LabelMouseMove(*l, shift, x, y);
  TControlHost::ControlMouseMove(c, shift, x, y);
}

void TDrawingSurface::ControlMouseUp(TGraphicControl& c, TMouseButton button, TShiftState shift, int x,
                                     int y) {
  if (auto* e = dynamic_cast<TEntity*>(&c)) return EntityMouseUp(*e, button, shift, x, y);
  if (auto* s = dynamic_cast<TRelationSegment*>(&c)) return SegmentMouseUp(*s, button, shift, x, y);
  if (dynamic_cast<TRelationNameLabel*>(&c)) return;
  if (auto* l = dynamic_cast<TTextLabel*>(&c)) return LabelMouseUp(*l, button, shift, x, y);
  TControlHost::ControlMouseUp(c, button, shift, x, y);
}

// Only a box reacts to a click: it is how the relation tools pick parent and child.
void TDrawingSurface::ControlClick(TGraphicControl& c) {
  if (auto* e = dynamic_cast<TEntity*>(&c)) return EntityClick(*e);
  if (dynamic_cast<TRelationSegment*>(&c) || dynamic_cast<TTextLabel*>(&c)) return;
  TControlHost::ControlClick(c);
}

void TDrawingSurface::ControlDblClick(TGraphicControl& c) {
  if (auto* e = dynamic_cast<TEntity*>(&c)) return EntityDblClick(*e);
  if (auto* s = dynamic_cast<TRelationSegment*>(&c)) return RelationDblClick(s->Relation());
  if (auto* n = dynamic_cast<TRelationNameLabel*>(&c)) return RelationDblClick(n->Relation());
  if (auto* l = dynamic_cast<TTextLabel*>(&c)) return LabelDblClick(*l);
  TControlHost::ControlDblClick(c);
}

// ---- entity boxes ---------------------------------------------------------------------

void TDrawingSurface::EntityMouseDown(TEntity& e, TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::Right) {
    RecordRightPress(&e, x, y);
    if (OnEntityRMBClick) OnEntityRMBClick(e);
    return;
  }
  if (button != TMouseButton::Left) return;
  // Relative to the box. Since the box keeps its bounds until the release, x - DragStart.X is the
  // whole offset of the drag at any move.
  DragStart = Small(x, y);
  const bool shiftHeld = (shift & ssShift) != 0;
  // Pressing a box that is already selected keeps the others selected, so a group can be dragged
  // by any member. Shift adds to the selection.
  if (!e.Selected() && !shiftHeld) ClearSelection();
  e.SetSelected(true);
  e.BringToFront();
  // Under a relation tool PickState holds the progress of the pick, which psDragging would
  // overwrite, so only the pointer tool starts a drag.
  if (active_tool_ == dtPointer && !shiftHeld) PickState = psDragging;
}

// Tightens the offset box by box until every box marked Dragging stays within the surface, so a
// group stops when its first member reaches an edge. On a surface 500 wide, a box at Left 20 with
// Width 100 limits ox to -20..380; a second one at Left 5 raises the lower limit to -5. The marks
// must be set beforehand: with none set, the offset comes back unchanged.
TPoint TDrawingSurface::ClampDragOffset(int ox, int oy) const {
  for (const auto& entry : Entities) {
    const TEntity& d = *entry.Object;
    if (!d.Dragging) continue;
    const int l = d.Left();
    const int t = d.Top();
    const int r = d.Left() + d.Width();
    const int b = d.Top() + d.Height();
    if (ox < -l) ox = -l;
    if (oy < -t) oy = -t;
    if (ox > Width() - r) ox = Width() - r;
    if (oy > Height() - b) oy = Height() - b;
  }
  return {ox, oy};
}

void TDrawingSurface::EntityMouseMove(TEntity& e, TShiftState shift, int x, int y) {
  if (!e.Selected() || PickState != psDragging || (shift & ssShift)) return;
  // The first move after the press starts the visible drag, so a plain click never hides a box.
  // All the marks are set before the relations are looked at, because that loop reads Dragging on
  // both ends.
  if (!e.Dragging) {
    for (const auto& entry : Entities) {
      TEntity& d = *entry.Object;
      if (d.Selected()) {
        d.Dragging = true;
        d.Invalidate();
      }
    }
    for (const auto& entry : Relations) {
      TRelation& r = *entry.Object;
      if (r.Parent->Dragging || r.Child->Dragging) r.SetDetached(true);
    }
  } else {
    // Uses the offset of the previous move, so this must run before DragCurrent changes or the old
    // outlines would stay on screen. On the first move there are none yet.
    InvalidateDragFigures(DragCurrent.X - DragStart.X, DragCurrent.Y - DragStart.Y);
  }
  const TPoint o = ClampDragOffset(x - DragStart.X, y - DragStart.Y);
  // Stores the clamped position, not the pointer's, so that DragCurrent - DragStart is the offset
  // painted. With DragStart.X 10, x -40 and a box at Left 20, the raw offset -50 becomes -20 and
  // DragCurrent.X becomes -10.
  DragCurrent = Small(DragStart.X + o.X, DragStart.Y + o.Y);
  InvalidateDragFigures(o.X, o.Y);
}

void TDrawingSurface::EntityMouseUp(TEntity& e, TMouseButton, TShiftState, int x, int y) {
  if (PickState != psDragging) return;
  PickState = psIdle;
  InvalidateDragFigures(DragCurrent.X - DragStart.X, DragCurrent.Y - DragStart.Y);
  const TPoint o = ClampDragOffset(x - DragStart.X, y - DragStart.Y);
  DragCurrent = Small(DragStart.X + o.X, DragStart.Y + o.Y);
  auto add = [](TSmallPoint& p, TPoint o) { p = Small(p.X + o.X, p.Y + o.Y); };
  // Must run while the Dragging marks are still set. RoutePoint1 follows the parent and
  // RoutePoint3 the child; RoutePoint2 shifts only when both move, so a line between two dragged
  // boxes keeps its shape. If only the parent moves by 30, RoutePoint1.X goes from 100 to 130 and
  // the other two points stay.
  for (const auto& entry : Relations) {
    TRelation& r = *entry.Object;
    if (r.Parent->Dragging && r.Child->Dragging) add(r.RoutePoint2, o);
    if (r.Parent->Dragging) add(r.RoutePoint1, o);
    if (r.Child->Dragging) add(r.RoutePoint3, o);
    if (r.Detached)
      for (const auto& s : r.Segments()) s->Show();
  }
  // The last figures lie where the boxes now are; repaint there too, in case a route
  // differs from its band.
  InvalidateDragFigures(o.X, o.Y);
  int moved = 0;
  for (const auto& entry : Entities) {
    TEntity& d = *entry.Object;
    if (d.Selected()) {
      d.SetBounds(d.Left() + o.X, d.Top() + o.Y, d.Width(), d.Height());
      ++moved;
    }
    if (d.Dragging) {
      d.Dragging = false;
      d.Invalidate();
    }
  }
  // Comes after every box has its new bounds and the route points have shifted, so a relation
  // leaves the detached state with both ends final.
  for (const auto& entry : Relations) entry.Object->SetDetached(false);
  // A click without movement also passes through here; its offset is zero, so no notice goes out.
  // A single moved box is reported by itself, and several are reported once as a change of the
  // diagram.
  if (moved > 0 && (o.X != 0 || o.Y != 0)) Notices.Notify(moved == 1 ? ChangeOf(&e) : ChangeOfDiagram());
}

// The first click remembers the parent and the second builds the relation. Outside a pick the
// click has no effect. Nothing requires two different boxes, so clicking one box twice relates it
// to itself.
void TDrawingSurface::EntityClick(TEntity& e) {
  if (PickState == psPickParent) {
    PickedParent = &e;
    PickState = psPickChild;
    return;
  }
  if (PickState != psPickChild || !PickedParent) return;
  auto relation = std::make_unique<TRelation>(this);
  relation->Parent = PickedParent;
  relation->Child = &e;
  relation->Cardinality =
      active_tool_ == dtRelationOneToOne ? TCardinality::ZeroOrOne : TCardinality::ZeroOrMore;
  auto centre = [](const TEntity& b) {
    return TSmallPoint{ClampInt16(b.Left() + b.Width() / 2), ClampInt16(b.Top() + b.Height() / 2)};
  };
  relation->RoutePoint1 = centre(*PickedParent);
  relation->RoutePoint3 = centre(e);
  // The middle point starts halfway between the centres, with integer division dropping a half:
  // 100 and 301 give 200. The mean of two 16-bit values fits in 16 bits, so the wrap changes
  // nothing.
  relation->RoutePoint2 = {WrapInt16((relation->RoutePoint1.X + relation->RoutePoint3.X) / 2),
                           WrapInt16((relation->RoutePoint1.Y + relation->RoutePoint3.Y) / 2)};
  TRelation* r = AddRelation(std::move(relation));
  r->SetDetached(false);
  // Left until last because the cardinality above is chosen from active_tool_.
  SetDrawingTool(dtPointer);
}

void TDrawingSurface::EntityDblClick(TEntity& e) {
  if (OnEntityDblClick) OnEntityDblClick(e);
}

// ---- relation strips and name labels --------------------------------------------------

void TDrawingSurface::SegmentMouseDown(TRelationSegment& s, TMouseButton button, TShiftState, int x, int y) {
  TRelation& r = s.Relation();
  if (button == TMouseButton::Right) {
    RecordRightPress(&s, x, y);
    if (OnRelationRMBClick) OnRelationRMBClick(r);
    return;
  }
  if (button != TMouseButton::Left) return;
  // Both points are set, so the slide starts at offset zero.
  DragStart = DragCurrent = Small(x, y);
  ClearSelection();
  r.SetSelected(true);
  // Only the strip under the pointer carries the mark. The slide does not touch PickState, which
  // is why DragInProgress has to search the strips.
  s.Dragging = true;
  for (const auto& seg : r.Segments()) seg->BringToFront();
}

void TDrawingSurface::SegmentMouseMove(TRelationSegment& s, TShiftState, int x, int y) {
  if (!s.Dragging) return;
  TRelation& r = s.Relation();
  // Detached on the first move rather than at the press, so a click that only selects leaves the
  // strips as they are.
  if (!r.Detached) r.SetDetached(true);
  InvalidateDragFigures(DragCurrent.X - DragStart.X, DragCurrent.Y - DragStart.Y);
  DragCurrent = Small(x, y);
  InvalidateDragFigures(DragCurrent.X - DragStart.X, DragCurrent.Y - DragStart.Y);
}

void TDrawingSurface::SegmentMouseUp(TRelationSegment& s, TMouseButton button, TShiftState, int x, int y) {
  // Only the release of the left press that began the slide; DragStart is stale otherwise.
  if (button != TMouseButton::Left || !s.Dragging) return;
  TRelation& r = s.Relation();
  // Has to come before SetDetached(false): DragFigures skips relations that are not detached, so
  // the last band would not be repainted.
  InvalidateDragFigures(DragCurrent.X - DragStart.X, DragCurrent.Y - DragStart.Y);
  DragCurrent = Small(x, y);
  for (const auto& seg : r.Segments()) seg->Show();
  const int ox = DragCurrent.X - DragStart.X;
  const int oy = DragCurrent.Y - DragStart.Y;
  RouteRelation(r, ox, oy);
  r.SetDetached(false);
  s.Dragging = false;
  if (ox != 0 || oy != 0) Notices.Notify(ChangeOf(&r));
}

void TDrawingSurface::RelationDblClick(TRelation& r) {
  if (OnRelationDblClick) OnRelationDblClick(r);
}

void TDrawingSurface::NameLabelMouseDown(TRelation& r, TMouseButton button, TShiftState, int x, int y) {
  // A left press on the name neither selects the relation nor starts a slide.
  if (button != TMouseButton::Right) return;
  RecordRightPress(&r.NameLabel(), x, y);
  if (OnRelationRMBClick) OnRelationRMBClick(r);
}

// ---- text labels ----------------------------------------------------------------------

void TDrawingSurface::LabelMouseDown(TTextLabel& l, TMouseButton button, TShiftState, int x, int y) {
  if (button == TMouseButton::Right) {
    RecordRightPress(&l, x, y);
    return;
  }
  if (button != TMouseButton::Left) return;
  // The label moves with the pointer during its drag, so positions relative to it would shift
  // under each move. Screen coordinates stay comparable from one event to the next.
  const TPoint p = ClientToScreen(l.ClientToParent({x, y}));
  DragCurrent = Small(p.X, p.Y);
  // Where the label was, for the release and for a cancel (no box drag uses it meanwhile).
  DragStart = Small(l.Left(), l.Top());
  ClearSelection();
  SetLabelState(l, TLabelState::Pressed);
}

void TDrawingSurface::LabelMouseMove(TTextLabel& l, TShiftState, int x, int y) {
  if (LabelState(l) != TLabelState::Pressed) return;
  const TPoint p = ClientToScreen(l.ClientToParent({x, y}));
  // Moves by the step since the last event, not from the start. With Left 40, DragCurrent.X 500
  // and the pointer now at 507, Left becomes 47 and DragCurrent.X 507. The pointer's position is
  // converted first, while the label is still where the event found it.
  l.SetBounds(l.Left() + p.X - DragCurrent.X, l.Top() + p.Y - DragCurrent.Y, l.Width(), l.Height());
  DragCurrent = Small(p.X, p.Y);
}

void TDrawingSurface::LabelMouseUp(TTextLabel& l, TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::Left || LabelState(l) != TLabelState::Pressed) return;
  SetLabelState(l, TLabelState::Selected);
  const TPoint p = ClientToScreen(l.ClientToParent({x, y}));
  l.SetBounds(l.Left() + p.X - DragCurrent.X, l.Top() + p.Y - DragCurrent.Y, l.Width(), l.Height());
  DragCurrent = Small(p.X, p.Y);
  // Compares with the starting place, so a label carried away and brought back sends no notice.
  if (l.Left() != DragStart.X || l.Top() != DragStart.Y) Notices.Notify(ChangeOf(&l));
}

void TDrawingSurface::LabelDblClick(TTextLabel& l) {
  if (OnLabelDblClick) OnLabelDblClick(l);
}

// ---- keys -----------------------------------------------------------------------------

bool TDrawingSurface::DragInProgress() const {
  // True from the press on a box, even before the first move has marked anything as Dragging.
  if (PickState == psDragging) return true;
  for (const auto& entry : Relations)
    for (const auto& seg : entry.Object->Segments())
      if (seg->Dragging) return true;
  for (const auto& entry : Labels)
    if (LabelState(*entry.Object) == TLabelState::Pressed) return true;
  return false;
}

void TDrawingSurface::CancelDrag() {
  // Must come first: the figures are derived from the Dragging and Detached flags that the loops
  // below clear.
  InvalidateDragFigures(DragCurrent.X - DragStart.X, DragCurrent.Y - DragStart.Y);
  if (PickState == psDragging) PickState = psIdle;
  for (const auto& entry : Entities) {
    TEntity& d = *entry.Object;
    if (d.Dragging) {
      d.Dragging = false;
      d.Invalidate();
    }
  }
  for (const auto& entry : Relations) {
    TRelation& r = *entry.Object;
    bool slid = false;
    for (const auto& seg : r.Segments()) {
      // Catches a strip that was pressed but not yet moved, whose relation is not detached.
      slid = slid || seg->Dragging;
      seg->Dragging = false;
    }
    if (r.Detached || slid) {
      for (const auto& seg : r.Segments()) seg->Show();
      r.SetDetached(false);
    }
  }
  for (const auto& entry : Labels) {
    TTextLabel& l = *entry.Object;
    if (LabelState(l) != TLabelState::Pressed) continue;
    // Boxes and routes change only on release, but a label has been moving all along, so it alone
    // must be put back.
    l.SetBounds(DragStart.X, DragStart.Y, l.Width(), l.Height());
    SetLabelState(l, TLabelState::Selected);
  }
  DragCurrent = DragStart;
}

// Moves the selected boxes at once, without outlines, and returns true only if something moved. It
// is refused during a drag because it uses the same Dragging marks, here only to tell
// ClampDragOffset and the route loop which boxes take part. A box at Left 3 nudged by -10 moves by
// -3; one already at the edge gives zero and false.
bool TDrawingSurface::NudgeSelected(int dx, int dy) {
  if (DragInProgress()) return false;
  bool any = false;
  for (const auto& entry : Entities) {
    TEntity& d = *entry.Object;
    d.Dragging = d.Selected();
    any = any || d.Dragging;
  }
  const TPoint o = any ? ClampDragOffset(dx, dy) : TPoint{0, 0};
  auto add = [](TSmallPoint& p, TPoint o) { p = Small(p.X + o.X, p.Y + o.Y); };
  const bool moves = o.X != 0 || o.Y != 0;
  if (moves) {
    for (const auto& entry : Relations) {
      TRelation& r = *entry.Object;
      if (r.Parent->Dragging && r.Child->Dragging) add(r.RoutePoint2, o);
      if (r.Parent->Dragging) add(r.RoutePoint1, o);
      if (r.Child->Dragging) add(r.RoutePoint3, o);
    }
  }
  int moved = 0;
  TEntity* last = nullptr;
  for (const auto& entry : Entities) {
    TEntity& d = *entry.Object;
    if (!d.Dragging) continue;
    // Cleared before the test of moves, so no mark outlives the call when the edge stops the
    // nudge.
    d.Dragging = false;
    if (!moves) continue;
    d.Invalidate();
    d.SetBounds(d.Left() + o.X, d.Top() + o.Y, d.Width(), d.Height());
    d.Invalidate();
    ++moved;
    last = &d;
  }
  if (!moves) return false;
  for (const auto& entry : Relations) {
    TRelation& r = *entry.Object;
    // The Dragging marks are gone by now, so the affected relations are found by the selection,
    // from which those marks were set.
    if (r.Parent->Selected() || r.Child->Selected()) r.SetDetached(false);
  }
  Notices.Notify(moved == 1 ? ChangeOf(last) : ChangeOfDiagram());
  return true;
}

}  // namespace tavix
