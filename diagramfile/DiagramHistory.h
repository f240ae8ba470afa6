#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "diagramfile/LineDelta.h"
#include "platform/Geometry.h"
#include "model/ChangeNotices.h"

namespace tavix {

class TDrawingSurface;

// The undo and redo steps of one diagram. The state is the diagram's file text at 100%
// (what Save would write, with a fixed save time) and one line of what the surface keeps
// beyond the file (the name box's corner); a step holds only the lines that differ between
// the state before and after it, so a step costs what it changed, not the whole diagram.
// Undo and redo rebuild the text from the step and read it back into the surface, keeping
// the views (zoom, display mode, the name counters). A step that only moved boxes, routes
// or labels at 100% also keeps the positions it changed, and goes back by setting them,
// without reading the diagram again.
//
// The window says where a user's step begins and ends; whatever changed in between, by
// how many model operations, is one step.
class TDiagramHistory {
 public:
  explicit TDiagramHistory(TDrawingSurface& surface);

  // The surface as it is is the start: no steps, and the state counts as saved.
  void Reset();
  // Before a user's step: records what changed since the last step and was not recorded
  // yet (as a step named `leftover`), and notes the positions of every box, route and
  // label, so that a step that only moves them undoes quickly. What changed is looked for
  // only when the surface gave a change notice since; a change made without one is not
  // lost, it goes with the next step.
  void Begin(const std::string& leftover = "Edit");
  // After a user's step: records it under `name` when the diagram changed; returns whether
  // it did. Redo steps are dropped by a new one. Begin, Commit, Rebase, Undo and Redo do
  // nothing while an undo or redo is under way.
  bool Commit(const std::string& name);
  // A view changed the file text (a zoom rounds positions, a font is written in the file):
  // the surface as it is becomes the state, with no step. Views are kept through undo and
  // redo, so when the file text changed no state of the history equals the saved file any
  // more.
  void Rebase();

  bool CanUndo() const { return position_ > first_; }
  bool CanRedo() const { return position_ < first_ + steps_.size(); }
  // The name of the step Undo or Redo would take back or do again; empty when none.
  std::string UndoName() const;
  std::string RedoName() const;
  bool Undo();
  bool Redo();

  // The state as it is counts as saved; AtSaved tells whether the state is that again.
  void MarkSaved() { saved_ = position_; }
  // No state of the history is the saved file (a recovery copy, a file read in part).
  void MarkUnsaved() { saved_ = kNoSavedState; }
  bool AtSaved() const { return saved_ == position_; }

  // The recorded diagram text (without the line the file does not hold).
  std::string FileText() const;
  std::size_t StepCount() const { return steps_.size(); }
  // Heap bytes the steps hold, and the most they may hold: past it the oldest go.
  std::size_t StepBytes() const { return bytes_; }
  std::size_t MemoryLimit = std::size_t{256} << 20;

  // Called after every Commit that made a step, Undo, Redo and Reset.
  std::function<void()> OnChange;

 private:
  // A position of a box, a label (Left, Top) or a route (its three points), by its place
  // in its list.
  struct TPlace {
    std::uint32_t Index = 0;
    std::array<TSmallPoint, 3> Before{};
    std::array<TSmallPoint, 3> After{};
  };
  struct TMoves {
    std::vector<TPlace> Entities, Relations, Labels;
    std::size_t Count() const { return Entities.size() + Relations.size() + Labels.size(); }
    std::size_t Bytes() const;
  };
  struct TStep {
    std::string Name;
    TLineDelta Delta;
    TMoves Moves;  // set only for a step that moved things and changed nothing else
    std::size_t Bytes() const;
  };
  struct TSnapshot {
    bool Taken = false;
    std::vector<std::array<TSmallPoint, 3>> Entities, Relations, Labels;
  };

  std::string StateText() const;
  TSnapshot Positions() const;
  TMoves MovesSince(const TSnapshot& before) const;
  void Go(const TStep& step, bool back);
  void SetPositions(const TMoves& moves, bool back);
  void ReadState();
  void Changed();
  void Trim();

  TDrawingSurface& surface_;
  TLineText state_;
  std::deque<TStep> steps_;
  // Positions count steps ever made: steps_[i] is step first_ + i; the state is after
  // step position_ - 1.
  std::size_t first_ = 0;
  std::size_t position_ = 0;
  static constexpr std::size_t kNoSavedState = static_cast<std::size_t>(-1);
  std::size_t saved_ = 0;
  std::size_t bytes_ = 0;
  TSnapshot snapshot_;
  // Set while undo or redo rebuilds the diagram: whoever hears its notices and asks for a
  // step then (the objects editor's fields losing focus) gets none.
  bool going_ = false;
  // A change notice came since the state was last taken from the surface.
  bool noticed_ = false;
  TChangeNotices::TSubscription notices_;
  struct TGoing {
    explicit TGoing(bool& flag);
    ~TGoing();
    bool& flag_;
  };
};

}  // namespace tavix
