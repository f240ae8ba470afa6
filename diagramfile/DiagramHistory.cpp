/*
 * Records a diagram's changes by comparing its written text before and after each step, and takes
 * them back or does them again on the surface. Begin notes positions, Commit stores the difference
 * between state_ and the new text, and Undo and Redo pass a stored step to Go, which moves state_
 * and the surface together. Go either sets positions or reads the whole text again. going_ keeps
 * calls made during that work from recording or starting steps, and noticed_ tells Begin whether
 * something changed outside a step.
 */
#include "diagramfile/DiagramHistory.h"

#include "diagramfile/ErFile.h"
#include "diagramfile/TextFile.h"
#include "platform/MessageService.h"
#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// The save time written into the state: any fixed one, so that time makes no difference.
constexpr double kStateTime = 0.0;

// A box needs one point; the other two stay zero so that boxes and routes share one type and
// compare alike.
std::array<TSmallPoint, 3> BoxPlace(const TGraphicControl& c) {
  return {TSmallPoint{ClampInt16(c.Left()), ClampInt16(c.Top())}, TSmallPoint{}, TSmallPoint{}};
}

std::array<TSmallPoint, 3> RoutePlace(const TRelation& r) { return {r.RoutePoint1, r.RoutePoint2, r.RoutePoint3}; }

template <typename List, typename Place>
std::vector<std::array<TSmallPoint, 3>> PlacesOf(const List& list, Place place) {
  std::vector<std::array<TSmallPoint, 3>> out;
  out.reserve(list.Count());
  for (const auto& entry : list) out.push_back(place(*entry.Object));
  return out;
}

// Appends the index of each entry whose place differs. Only the counts of the lists are compared,
// not which objects they hold; Commit's line test decides whether the moves are the whole step.
template <typename List, typename Place>
bool Compare(const List& list, const std::vector<std::array<TSmallPoint, 3>>& before, Place place,
             std::vector<std::uint32_t>& moved) {
  if (list.Count() != before.size()) return false;
  std::uint32_t i = 0;
  for (const auto& entry : list) {
    if (place(*entry.Object) != before[i]) moved.push_back(i);
    ++i;
  }
  return true;
}

}  // namespace

std::size_t TDiagramHistory::TMoves::Bytes() const {
  return (Entities.capacity() + Relations.capacity() + Labels.capacity()) * sizeof(TPlace);
}

// A name of up to 15 characters is taken to lie inside the string object, already counted by
// sizeof; a capacity of 30 adds 31 bytes with the terminator.
std::size_t TDiagramHistory::TStep::Bytes() const {
  return sizeof(TStep) + (Name.capacity() > 15 ? Name.capacity() + 1 : 0) + Delta.Bytes() + Moves.Bytes();
}

TDiagramHistory::TDiagramHistory(TDrawingSurface& surface) : surface_(surface) {
  notices_ = surface_.Notices.Subscribe([this](const TChangeNotice&) { noticed_ = true; });
  Reset();
}

std::string TDiagramHistory::StateText() const {
  std::string text = WriteDiagram(surface_, kStateTime);
  text += std::to_string(surface_.DisplayLocation);
  text += "\r\n";
  return text;
}

// Cuts off the last line, the one StateText adds. There are no lines when Reset could not write
// the diagram.
std::string TDiagramHistory::FileText() const {
  const std::size_t lines = state_.LineCount();
  return lines == 0 ? std::string() : state_.Text().substr(0, state_.Start(lines - 1));
}

void TDiagramHistory::Reset() {
  steps_.clear();
  first_ = position_ = saved_ = bytes_ = 0;
  snapshot_ = {};
  noticed_ = false;
  try {
    state_.Assign(StateText());
  } catch (const TFileRangeError&) {
    state_.Assign({});
  }
  Changed();
}

void TDiagramHistory::Rebase() {
  if (going_) return;
  noticed_ = false;
  try {
    const std::string before = FileText();
    state_.Assign(StateText());
    // Only the file part is compared, so a change of DisplayLocation alone keeps the saved mark.
    if (FileText() != before) saved_ = kNoSavedState;
  } catch (const TFileRangeError&) {
    // Kept as it was: the next step that can be written takes the difference.
    saved_ = kNoSavedState;
  }
}

TDiagramHistory::TSnapshot TDiagramHistory::Positions() const {
  TSnapshot s;
  s.Taken = true;
  s.Entities = PlacesOf(surface_.Entities, [](const TEntity& e) { return BoxPlace(e); });
  s.Relations = PlacesOf(surface_.Relations, RoutePlace);
  s.Labels = PlacesOf(surface_.Labels, [](const TTextLabel& l) { return BoxPlace(l); });
  return s;
}

void TDiagramHistory::Begin(const std::string& leftover) {
  if (going_) return;
  // Runs before the new positions are noted, because Commit uses up snapshot_ and the leftover
  // change must not count as part of the coming step.
  if (noticed_) Commit(leftover);
  snapshot_ = surface_.Zoom == 1.0 ? Positions() : TSnapshot{};
}

// What moved since `before`; empty when the lists themselves changed.
TDiagramHistory::TMoves TDiagramHistory::MovesSince(const TSnapshot& before) const {
  TMoves moves;
  // Places are compared only at 100% on both sides, as zoomed positions differ from those in the
  // text. No moves means the step is undone through its text.
  if (!before.Taken || surface_.Zoom != 1.0) return moves;
  std::vector<std::uint32_t> e, r, l;
  if (!Compare(surface_.Entities, before.Entities, [](const TEntity& x) { return BoxPlace(x); }, e) ||
      !Compare(surface_.Relations, before.Relations, RoutePlace, r) ||
      !Compare(surface_.Labels, before.Labels, [](const TTextLabel& x) { return BoxPlace(x); }, l))
    return moves;
  auto fill = [](const auto& list, const auto& was, const std::vector<std::uint32_t>& moved, auto place,
                 std::vector<TPlace>& out) {
    out.reserve(moved.size());
    for (const std::uint32_t i : moved)
      out.push_back({i, was[i], place(*list.Object(static_cast<std::ptrdiff_t>(i)))});
  };
  fill(surface_.Entities, before.Entities, e, [](const TEntity& x) { return BoxPlace(x); }, moves.Entities);
  fill(surface_.Relations, before.Relations, r, RoutePlace, moves.Relations);
  fill(surface_.Labels, before.Labels, l, [](const TTextLabel& x) { return BoxPlace(x); }, moves.Labels);
  return moves;
}

bool TDiagramHistory::Commit(const std::string& name) {
  if (going_) return false;
  noticed_ = false;
  TLineText after;
  try {
    after.Assign(StateText());
  } catch (const TFileRangeError&) {
    return false;
  }
  TStep step;
  step.Delta = TLineDelta::Between(state_, after);
  // Taken out even when nothing changed, so an old snapshot can't be measured against a later
  // step.
  TSnapshot snapshot = std::move(snapshot_);
  snapshot_ = {};
  if (step.Delta.Empty()) return false;
  step.Name = name;
  // Each moved box, label or route writes exactly one line of its own; when the lines that
  // changed are just those, nothing else changed and setting the positions is the step.
  TMoves moves = MovesSince(snapshot);
  // A changed line counts twice, as old and as new: three moved boxes give 6. Were one also
  // renamed on another line, the count would be 8 and the step would keep only its text.
  if (moves.Count() > 0 && step.Delta.KeepsLineCount() && step.Delta.ChangedLines() == 2 * moves.Count())
    step.Moves = std::move(moves);
  // Leaves just the steps already applied. With first_ 2, position_ 5 and six steps, three stay
  // and three redo steps go.
  while (steps_.size() > position_ - first_) {
    bytes_ -= steps_.back().Bytes();
    steps_.pop_back();
  }
  // The saved state was among the dropped redo steps. Saved at 5 and undone to 3, two new steps
  // would otherwise reach 5 again and pass for saved.
  if (saved_ > position_) saved_ = std::numeric_limits<std::size_t>::max();
  bytes_ += step.Bytes();
  steps_.push_back(std::move(step));
  ++position_;
  state_ = std::move(after);
  Trim();
  Changed();
  return true;
}

// Drops the oldest steps but keeps the last one, even when it alone is over the limit. Positions
// count from the first step ever made, so raising first_ is enough and saved_ stays right.
void TDiagramHistory::Trim() {
  while (bytes_ > MemoryLimit && steps_.size() > 1 && position_ > first_) {
    bytes_ -= steps_.front().Bytes();
    steps_.pop_front();
    ++first_;
  }
}

std::string TDiagramHistory::UndoName() const { return CanUndo() ? steps_[position_ - 1 - first_].Name : ""; }

std::string TDiagramHistory::RedoName() const { return CanRedo() ? steps_[position_ - first_].Name : ""; }

bool TDiagramHistory::Undo() {
  if (!CanUndo() || going_) return false;
  // Lowered first, so that the index is that of the step taken back; Redo reads its step before
  // raising position_. With first_ 2 and position_ 5, Undo uses steps_[2], and Redo from 4 uses it
  // again.
  --position_;
  Go(steps_[position_ - first_], true);
  Changed();
  return true;
}

bool TDiagramHistory::Redo() {
  if (!CanRedo() || going_) return false;
  Go(steps_[position_ - first_], false);
  ++position_;
  Changed();
  return true;
}

// state_ follows the step in both branches, so the next Commit compares with what the surface
// shows. The snapshot describes a state now left, and notices raised by the rebuilding are no
// change of the user's, so both are cleared.
void TDiagramHistory::Go(const TStep& step, bool back) {
  snapshot_ = {};
  TGoing going(going_);
  state_.Assign(back ? step.Delta.Backward(state_) : step.Delta.Forward(state_));
  if (step.Moves.Count() > 0 && surface_.Zoom == 1.0)
    SetPositions(step.Moves, back);
  else
    ReadState();
  noticed_ = false;
}

// Relations are gathered while things move and handled only when all are in place, since a
// relation may join two moved boxes. Such a relation is in the list twice.
void TDiagramHistory::SetPositions(const TMoves& moves, bool back) {
  auto to = [back](const TPlace& p) { return back ? p.Before : p.After; };
  std::vector<TRelation*> reroute;
  for (const TPlace& p : moves.Entities) {
    TEntity& e = *surface_.Entities.Object(p.Index);
    e.SetBounds(to(p)[0].X, to(p)[0].Y, e.Width(), e.Height());
    for (TRelation* r : surface_.RelationsTouching(e)) reroute.push_back(r);
  }
  for (const TPlace& p : moves.Relations) {
    TRelation& r = *surface_.Relations.Object(p.Index);
    r.RoutePoint1 = to(p)[0];
    r.RoutePoint2 = to(p)[1];
    r.RoutePoint3 = to(p)[2];
    reroute.push_back(&r);
  }
  for (const TPlace& p : moves.Labels) {
    TTextLabel& l = *surface_.Labels.Object(p.Index);
    l.SetBounds(to(p)[0].X, to(p)[0].Y, l.Width(), l.Height());
  }
  for (TRelation* r : reroute) r->SetDetached(false);
}

// Clearing and reading would lose the zoom and the name counters, so they are noted first and put
// back afterwards. The text holds the diagram at 100%: with a zoomed font size of 12 and a font
// size of 8, ZoomBy(12, 8) restores the view.
void TDiagramHistory::ReadState() {
  const int zoomed = surface_.ZoomedFontSize();
  const auto counters = std::array{surface_.DomainCounter, surface_.EntityCounter, surface_.RelationCounter,
                                   surface_.LabelCounter};
  surface_.Clear();
  const std::size_t lines = state_.LineCount();
  const std::string_view text(state_.Text());
  // The history reads only what it wrote itself; should that ever fail, the user hears it
  // as from Open.
  if (const TReadResult read = ReadDiagram(text.substr(0, lines ? state_.Start(lines - 1) : 0), surface_);
      read.Failed())
    Messages().Error(read.Message());
  // The number is followed by a line end in the text, where atoi stops.
  if (lines) surface_.DisplayLocation = static_cast<std::uint8_t>(std::atoi(state_.Line(lines - 1).data()));
  surface_.DomainCounter = counters[0];
  surface_.EntityCounter = counters[1];
  surface_.RelationCounter = counters[2];
  surface_.LabelCounter = counters[3];
  const int size = surface_.Font().Size;
  if (zoomed != size && size > 0) surface_.ZoomBy(zoomed, size);
  surface_.InvalidateAll();
}

// Sets the flag for its lifetime and clears it even when reading throws. It does not nest: Undo
// and Redo test going_ before Go creates one.
TDiagramHistory::TGoing::TGoing(bool& flag) : flag_(flag) { flag_ = true; }

TDiagramHistory::TGoing::~TGoing() { flag_ = false; }

// Undo and Redo call this after Go has returned and going_ is false again, so a handler sees the
// finished state.
void TDiagramHistory::Changed() {
  if (OnChange) OnChange();
}

}  // namespace tavix
