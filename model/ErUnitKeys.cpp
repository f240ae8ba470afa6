// Relations and key carrying: the foreign-key copies a relation makes in its child and keeps
// in step with the parent's key.
#include "model/ErUnit.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "model/Diagram.h"
#include "platform/MessageService.h"
#include "platform/TextRules.h"

namespace tavix {

// ---- TRelationSegment -----------------------------------------------------------------

void TRelationSegment::Paint(TCanvas& canvas) {
  TDiagram* owner = relation_.Owner();
  if (TDiagramView* view = owner ? owner->View() : nullptr) view->PaintSegment(*this, canvas);
}

// ---- TRelation ------------------------------------------------------------------------

TRelation::TRelation(TDiagram* owner)
    : owner_(owner), name_label_(std::make_unique<TRelationNameLabel>(*this)) {
  // Each strip keeps a reference to this relation, so the relation must stay at one address for as
  // long as its strips live.
  for (auto& s : segments_) s = std::make_unique<TRelationSegment>(*this);
}

// Copies in the child are owned by the child and outlive this object. To take them out,
// RemoveForeignKeys must run first, while the child still exists.
TRelation::~TRelation() = default;

void TRelation::SetRelationName(const std::string& name) {
  relation_name_ = CutText(name);
  name_label_->SetCaption(relation_name_);
}

void TRelation::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  for (auto& s : segments_) {
    if (!selected) s->SendToBack();
    s->Invalidate();
  }
}

void TRelation::SetDetached(bool detached) {
  Detached = detached;
  if (detached) {
    for (auto& s : segments_) s->Hide();
    return;
  }
  // Routing comes before showing, so the strips reappear in their new places.
  if (TDiagramView* view = owner_ ? owner_->View() : nullptr) view->RouteRelation(*this, 0, 0);
  for (auto& s : segments_) s->Show();
}

TAttribute* TRelation::ForeignKeySource(std::ptrdiff_t position) const {
  CheckPosition("TRelation::ForeignKeySource", position, sources_.size());
  return sources_[static_cast<std::size_t>(position)];
}

// The search is by address, so renamed keys and keys with equal names are still told apart.
std::ptrdiff_t TRelation::ForeignKeyEntryOf(const TAttribute* source) const {
  auto it = std::find(sources_.begin(), sources_.end(), source);
  return it == sources_.end() ? -1 : it - sources_.begin();
}

void TRelation::AddCopy(TAttribute& source) {
  std::unique_ptr<TAttribute> made = TAttribute::MakeForeignKeyCopy(source);
  TAttribute* copy = made.get();
  // Both lists grow together so that their positions keep matching. The entry holds a plain
  // pointer, taken before ownership passes to the child.
  foreign_keys_.Add(source.Name(), copy);
  sources_.push_back(&source);
  if (relate_to_primary_key_)
    Child->AddKeyAttribute(copy->Name(), std::move(made));
  else
    Child->AddNonKeyAttribute(copy->Name(), std::move(made));
}

void TRelation::MigrateParentKeys() {
  if (!Parent || !Child) return;
  // A snapshot: with a relation from an entity to itself, the copies land in the same
  // entity's non-key list and never in the key being walked, but keep the walk fixed anyway.
  std::vector<TAttribute*> keys;
  for (const auto& entry : Parent->PrimaryKey()) keys.push_back(entry.Object);
  // The copies (and those carried on from the child) are one step.
  const TChangeNotices::TBatch batch(StepNotices(owner_, !keys.empty()));
  for (TAttribute* key : keys) AddCopy(*key);
}

void TRelation::CarryNewKey(TAttribute& source) {
  AddCopy(source);
  Child->Invalidate();
}

void TRelation::CarryRename(const TAttribute& source, const std::string& newName) {
  const std::ptrdiff_t e = ForeignKeyEntryOf(&source);
  if (e < 0) return;
  TAttribute* copy = foreign_keys_.Object(e);
  // The copy takes the new name only while it still bears the name recorded in the entry. If key
  // "Id" has a copy renamed to "Customer" in the child, renaming the key to "Code" leaves
  // "Customer" and changes only the entry.
  if (SameText(copy->Name(), foreign_keys_.Text(e))) {
    if (relate_to_primary_key_)
      Child->RenameKeyAttribute(Child->PrimaryKey().IndexOfObject(copy), newName);
    else
      Child->RenameNonKeyAttribute(Child->Attributes().IndexOfObject(copy), newName);
  }
  // This comes last because the test above needs the old text.
  foreign_keys_.SetText(e, newName);
}

void TRelation::CarryColumnType(const TAttribute& source, const std::string& type) {
  const std::ptrdiff_t e = ForeignKeyEntryOf(&source);
  if (e < 0) return;
  TAttribute* copy = foreign_keys_.Object(e);
  const TAttributeList& list = relate_to_primary_key_ ? Child->PrimaryKey() : Child->Attributes();
  // Unlike a name, the type is carried even if the copy was changed in the child. If the copy is a
  // key there, the child carries the type further.
  Child->SetColumnType(relate_to_primary_key_, list.IndexOfObject(copy), type);
}

std::unique_ptr<TAttribute> TRelation::UnlinkCopy(TAttribute* copy) {
  // The flag tells which of the child's lists holds the copies, so it must agree with where they
  // really are.
  if (relate_to_primary_key_) return Child->UnlinkKeyAttribute(Child->PrimaryKey().IndexOfObject(copy));
  return Child->UnlinkNonKeyAttribute(Child->Attributes().IndexOfObject(copy));
}

void TRelation::DropEntry(std::ptrdiff_t position) {
  // The copy is held until the end of the method, so it is freed only after both lists have
  // dropped their entries for it.
  const std::unique_ptr<TAttribute> copy = UnlinkCopy(foreign_keys_.Object(position));
  Child->Invalidate();
  foreign_keys_.Delete(position);
  sources_.erase(sources_.begin() + position);
}

void TRelation::CarryRemoval(const TAttribute& source) {
  const std::ptrdiff_t e = ForeignKeyEntryOf(&source);
  if (e >= 0) DropEntry(e);
}

void TRelation::RemoveForeignKeys() {
  const TChangeNotices::TBatch batch(StepNotices(owner_, !foreign_keys_.Empty()));
  // Going backwards keeps the positions still to be visited unchanged. The signed index makes an
  // empty list start at -1, which skips the loop.
  for (auto i = static_cast<std::ptrdiff_t>(foreign_keys_.Count()) - 1; i >= 0; --i) DropEntry(i);
}

bool TRelation::CanBePrimaryRelation(const TEntity* parent, const TEntity* child,
                                     const TDiagram& diagram) {
  if (child == parent) return false;
  // Walks breadth first from the child along primary relations; reaching the parent means the new
  // relation would close a cycle, in which keys would be carried without end. With A to B and B to
  // C primary, C to A is refused because the walk from A meets B and then C, while A to C is
  // allowed.
  std::deque<const TEntity*> queue{child};
  std::unordered_set<const TEntity*> seen{child};
  while (!queue.empty()) {
    const TEntity* e = queue.front();
    queue.pop_front();
    for (const TRelation* r : diagram.RelationsFrom(*e)) {
      // Copies made by other relations land in a non-key list and are carried no further, so they
      // cannot be part of such a cycle.
      if (!r->relate_to_primary_key_) continue;
      if (r->Child == parent) return false;
      // An entity reached by two paths is queued once.
      if (seen.insert(r->Child).second) queue.push_back(r->Child);
    }
  }
  return true;
}

bool TRelation::PresetRelateToPrimaryKey(bool value) {
  // Once copies exist, changing the flag alone would make it name the wrong list;
  // SetRelateToPrimaryKey moves them as well.
  if (!foreign_keys_.Empty()) return false;
  if (value && (!owner_ || !CanBePrimaryRelation(Parent, Child, *owner_))) return false;
  relate_to_primary_key_ = value;
  return true;
}

bool TRelation::SetRelateToPrimaryKey(bool value) {
  if (value == relate_to_primary_key_) return true;
  if (value && !(owner_ && CanBePrimaryRelation(Parent, Child, *owner_))) {
    Messages().Error("This cannot be a Primary Relation.");
    return false;
  }
  relate_to_primary_key_ = value;
  std::vector<TAttribute*> copies;
  // The copies are listed first, so the loop below does not depend on the lists it changes.
  for (const auto& entry : foreign_keys_) copies.push_back(entry.Object);
  const TChangeNotices::TBatch batch(StepNotices(owner_, !copies.empty()));
  for (TAttribute* copy : copies) {
    if (value) {
      // The same object changes lists, so the pointers in foreign_keys_ stay valid. Entering the
      // key also carries the copy to the child's own children.
      auto moved = Child->UnlinkNonKeyAttribute(Child->Attributes().IndexOfObject(copy));
      Child->AddKeyAttribute(copy->Name(), std::move(moved));
    } else {
      // Leaving the key removes the copies that the child's relations had made from this one.
      auto moved = Child->UnlinkKeyAttribute(Child->PrimaryKey().IndexOfObject(copy));
      Child->AddNonKeyAttribute(copy->Name(), std::move(moved));
    }
  }
  Child->Invalidate();
  return true;
}

}  // namespace tavix
