#include "surface/DrawingSurface.h"

#include <algorithm>
#include <utility>

namespace tavix {

TDrawingSurface::TDrawingSurface() {
  SetView(this);
  own_notices_ =
      Notices.Subscribe([this](const TChangeNotice& notice) { Noticed(notice); }, TChangeNotices::THearing::Each);
  SetDrawingTool(dtPointer);
}

// The objects go while the surface is still their host.
TDrawingSurface::~TDrawingSurface() {
  FreeObjects();
  SetView(nullptr);
}

// A box added or whose content changed is laid out at once, or at the end of the batch
// under way; painting only reads the sizes.
void TDrawingSurface::Noticed(const TChangeNotice& notice) {
  const bool batching = Notices.Batching();
  if (!batching && (!pending_entities_.empty() || !pending_relations_.empty())) LayOutPending();
  switch (notice.Kind) {
    case TChangeKind::Removing:
      if (notice.Entity) {
        Forget(pending_entities_, notice.Entity);
        if (notice.Entity == PickedParent) PickedParent = nullptr;
      }
      if (notice.Relation) Forget(pending_relations_, notice.Relation);
      return;
    case TChangeKind::Added:
    case TChangeKind::Changed:
      if (notice.Relation && batching && notice.Kind == TChangeKind::Added) pending_relations_.push_back(notice.Relation);
      if (!notice.Entity) return;
      // Only boxes of this surface: one being built may be dropped before it is added,
      // and one not yet added is laid out as it is.
      if (notice.Entity->Parent() != this) return;
      if (!batching)
        LayoutEntity(*notice.Entity);
      else if (pending_entities_.empty() || pending_entities_.back() != notice.Entity)
        pending_entities_.push_back(notice.Entity);
      return;
  }
}

namespace {

template <typename T>
void SortUnique(std::vector<T*>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

template <typename T, typename U>
bool Holds(const std::vector<T*>& sorted, U* p) {
  return std::binary_search(sorted.begin(), sorted.end(), static_cast<T*>(p));
}

}  // namespace

// A removed box or relation leaves the notes, every note of it: one noted once in a row
// may still be noted again further on. A long list is not searched for it each time (a
// batch that adds many and removes many would be quadratic): the list is only said to be
// unsure, and the batch's end then reaches what it notes through the lists alone.
template <typename T>
void TDrawingSurface::Forget(std::vector<T*>& pending, const T* object) {
  if (pending.empty()) return;
  if (pending.size() <= 64)
    std::erase(pending, object);
  else
    pending_unsure_ = true;
}

void TDrawingSurface::LayOutPending() {
  // Taken out first: laying out may be told of changes again.
  std::vector<TEntity*> entities = std::exchange(pending_entities_, std::move(spare_entities_));
  std::vector<TRelation*> relations = std::exchange(pending_relations_, std::move(spare_relations_));
  const bool unsure = std::exchange(pending_unsure_, false);
  SortUnique(entities);
  SortUnique(relations);
  if (unsure || !relations.empty() || entities.size() * 8 > Entities.Count()) {
    // A read, merge or reverse: walk the lists, which also routes in list order.
    std::vector<TEntity*> resized;
    for (const auto& entry : Entities)
      if (Holds(entities, entry.Object) && MeasureEntity(*entry.Object)) resized.push_back(entry.Object);
    std::sort(resized.begin(), resized.end());
    for (const auto& entry : Relations) {
      TRelation& r = *entry.Object;
      if (Holds(relations, &r) || Holds(resized, r.Parent) || Holds(resized, r.Child)) r.SetDetached(false);
    }
  } else {
    // A few boxes (a key carried to its children): no walk through a large diagram. Every
    // pending box is listed: a box is noted only once it is this surface's, and dropped
    // from the notes when it is removed (or the notes are unsure, above).
    std::vector<std::pair<std::ptrdiff_t, TRelation*>> route;
    for (TEntity* entity : entities) {
      if (!MeasureEntity(*entity)) continue;
      for (TRelation* r : RelationsTouching(*entity)) route.emplace_back(RelationPosition(*r), r);
    }
    // Routed in list order, each once.
    std::sort(route.begin(), route.end());
    route.erase(std::unique(route.begin(), route.end()), route.end());
    for (const auto& [position, r] : route) r->SetDetached(false);
  }
  entities.clear();
  relations.clear();
  spare_entities_ = std::move(entities);
  spare_relations_ = std::move(relations);
}

// ---- tools and modes ------------------------------------------------------------------

void TDrawingSurface::FireToolChange() {
  if (OnDrawingToolChange) OnDrawingToolChange(*this);
}

void TDrawingSurface::SetDrawingTool(TDrawingTool tool) {
  active_tool_ = tool;
  PickState = (tool == dtRelationOneToMany || tool == dtRelationOneToOne) ? psPickParent : psIdle;
  FireToolChange();
}

void TDrawingSurface::SetEntityDisplayMode(TEntityDisplayMode mode) {
  display_mode_ = mode;
  LayOutAll();
}

void TDrawingSurface::LayOutAll() {
  for (const auto& entry : Entities) {
    LayoutEntity(*entry.Object);
    entry.Object->Invalidate();
  }
}

void TDrawingSurface::MeasureCanvasSet() { LayOutAll(); }

// ---- adopting what the diagram adds ----------------------------------------------------

// The mouse reaches the new controls through the control hooks (SurfaceMouse.cpp).
void TDrawingSurface::AdoptEntity(TEntity& entity) { entity.SetParent(this); }

void TDrawingSurface::AdoptRelation(TRelation& relation) {
  TTextLabel& label = relation.NameLabel();
  label.SetParent(this);
  for (const auto& seg : relation.Segments()) seg->SetParent(this);
  label.SetFont(ZoomedFont());
}

// A new label goes behind everything else.
void TDrawingSurface::AdoptLabel(TTextLabel& label) {
  label.SetParent(this);
  label.SetFont(ZoomedFont());
  label.SendToBack();
}

// ---- deleting -------------------------------------------------------------------------

void TDrawingSurface::DeleteSelected() {
  for (auto i = static_cast<std::ptrdiff_t>(Entities.Count()) - 1; i >= 0; --i)
    if (Entities.Object(i)->Selected()) DeleteEntity(i);
  for (auto i = static_cast<std::ptrdiff_t>(Relations.Count()) - 1; i >= 0; --i)
    if (Relations.Object(i)->Selected()) DeleteRelation(i);
  for (auto i = static_cast<std::ptrdiff_t>(Labels.Count()) - 1; i >= 0; --i)
    if (LabelState(*Labels.Object(i)) == TLabelState::Selected) DeleteLabel(i);
  SetDrawingTool(dtPointer);
}

}  // namespace tavix
