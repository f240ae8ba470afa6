/*
 * Carries changes to a box's key along its relations and keeps the lookups this needs. A change to
 * a key attribute in TEntity asks the owner for the relations that start at the box, and their
 * Carry methods make, rename, retype or remove the copy in the child through the child's own
 * TEntity methods. In a primary relation the copy sits in the child's key, so the same path runs
 * again from there; CanBePrimaryRelation refuses rings, which lets it end. The child owns the
 * copy, while the relation holds unowned pointers to the copy and its source in two lists kept in
 * step.
 */
#include "model/ErUnit.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <unordered_set>

#include "platform/MessageService.h"
#include "platform/TextRules.h"

namespace tavix {

TDescription CutDescription(const TDescription& lines) {
  TDescription out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back(CutText(line));
  return out;
}

// ---- TDomain --------------------------------------------------------------------------

void TDomain::SetName(const std::string& name) { name_ = CutText(name); }
void TDomain::SetDataType(const std::string& text) { data_type_ = CutText(text); }
void TDomain::SetValidationRule(const std::string& text) { validation_rule_ = CutText(text); }

// ---- TAttribute -----------------------------------------------------------------------

void TAttribute::SetName(const std::string& name) { name_ = CutText(name); }

// Text that is no valid identifier is dropped without a word and the former column name stays. The
// check sees the text before it is cut.
void TAttribute::SetColumnName(const std::string& text) {
  if (IsValidIdentifier(text)) column_name_ = CutText(text);
}

// If the name is still no valid identifier after the replacement, the column name stays that of
// the former name.
void TAttribute::DeriveColumnName(const std::string& name) { SetColumnName(BlanksToUnderscores(name)); }

void TAttribute::SetColumnType(const std::string& text) { column_type_ = CutText(text); }

// Only the name, column type and column name are taken over; other fields keep their defaults. The
// mark IsForeignKey is what the Delete methods and ChangeColumnType of TEntity refuse on.
std::unique_ptr<TAttribute> TAttribute::MakeForeignKeyCopy(const TAttribute& source) {
  auto copy = std::make_unique<TAttribute>();
  copy->name_ = source.name_;
  copy->column_type_ = source.column_type_;
  copy->SetColumnName(source.column_name_);
  copy->IsForeignKey = true;
  return copy;
}

// ---- TDiagramOwner --------------------------------------------------------------------

namespace {

// Removes `relation` from the entity's index entry, searching from the back: deletions
// mostly take the latest relations first.
bool DropFromIndex(std::unordered_map<const TEntity*, std::vector<TRelation*>>& index, const TEntity* entity,
                   const TRelation* relation) {
  auto it = index.find(entity);
  if (it == index.end()) return false;
  auto& list = it->second;
  auto at = std::find(list.rbegin(), list.rend(), relation);
  if (at == list.rend()) return false;
  // A reverse iterator's base() is the element after it, hence the step first: in A, B, C with
  // `at` on B, at.base() is C and next(at).base() is B. Erasing keeps the order of the rest, which
  // RelationsTouching relies on.
  list.erase(std::next(at).base());
  // An entry left empty would keep the entity's address as a key after the entity is freed.
  if (list.empty()) index.erase(it);
  return true;
}

}  // namespace

// Returns a copy of the index entry, so the caller can change relations while walking the result.
std::vector<TRelation*> TDiagramOwner::RelationsFrom(const TEntity& entity) const {
  if (IndexValid()) {
    auto it = from_.find(&entity);
    return it == from_.end() ? std::vector<TRelation*>{} : it->second;
  }
  std::vector<TRelation*> out;
  for (const auto& entry : Relations)
    if (entry.Object->Parent == &entity) out.push_back(entry.Object);
  return out;
}

std::vector<TRelation*> TDiagramOwner::RelationsTouching(const TEntity& entity) const {
  std::vector<TRelation*> out;
  if (!IndexValid()) {
    for (const auto& entry : Relations)
      if (entry.Object->Parent == &entity || entry.Object->Child == &entity) out.push_back(entry.Object);
    return out;
  }
  // Stands in for a missing entry, so that `a` and `b` can be references and neither list is
  // copied.
  static const std::vector<TRelation*> none;
  auto f = from_.find(&entity);
  auto t = to_.find(&entity);
  const auto& a = f == from_.end() ? none : f->second;
  const auto& b = t == to_.end() ? none : t->second;
  // Both are in list order; merge them, a relation from the entity to itself once.
  auto order = [](const TRelation* x, const TRelation* y) { return x->order_ < y->order_; };
  // The union needs both lists sorted by order_, which holds because LinkRelation appends with
  // rising numbers. With 2 and 5 in one list and 3 and 5 in the other, where 5 joins the entity to
  // itself, the result is 2, 3, 5.
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), order);
  return out;
}

std::ptrdiff_t TDiagramOwner::RelationPosition(const TRelation& relation) const {
  if (IndexValid()) {
    auto it =
        std::lower_bound(Relations.begin(), Relations.end(), relation.order_,
                         [](const auto& entry, std::uint64_t order) { return entry.Object->order_ < order; });
    // The search gives the first entry whose order_ is not lower, which is another relation if the
    // one sought is not in the list; hence the comparison by address before the position is
    // trusted.
    if (it != Relations.end() && it->Object == &relation) return it - Relations.begin();
  }
  return Relations.IndexOfObject(&relation);
}

// Parent and Child must be set by now, since the index is keyed on them, and must stay as they are
// until UnlinkRelation looks the relation up under the same two.
TRelation* TDiagramOwner::LinkRelation(std::unique_ptr<TRelation> relation) {
  TRelation* r = relation.get();
  r->order_ = ++next_order_;
  Relations.Add(r->RelationName(), std::move(relation));
  from_[r->Parent].push_back(r);
  to_[r->Child].push_back(r);
  ++linked_;
  return r;
}

// The index is cleared first, while the relation is still held by the list. linked_ drops only if
// the relation was found in from_, so one that was never indexed does not upset the count. The
// caller owns the result.
std::unique_ptr<TRelation> TDiagramOwner::UnlinkRelation(std::ptrdiff_t position) {
  const TRelation* r = Relations.Object(position);
  const bool linked = DropFromIndex(from_, r->Parent, r);
  DropFromIndex(to_, r->Child, r);
  if (linked) --linked_;
  return Relations.Take(position);
}

// next_order_ is not set back; relations linked later go on with higher numbers.
void TDiagramOwner::ForgetRelations() {
  Relations.Clear();
  from_.clear();
  to_.clear();
  linked_ = 0;
}

// ---- TEntity --------------------------------------------------------------------------

TEntity::TEntity(TDiagramOwner* owner) : owner_(owner) { SetBounds(0, 0, 60, 20); }

// The non-key attributes go first, then the key, each list from its last entry.
TEntity::~TEntity() {
  attributes_.Clear();
  primary_key_.Clear();
}

// A name already in the owner's list is refused with a message and the old one stays. The text in
// that list is not changed here; the caller sets it, as it knows the position.
void TEntity::SetEntityName(const std::string& name) {
  const std::string n = CutText(name);
  if (SameText(n, entity_name_)) return;
  if (owner_ && owner_->Entities.IndexOf(n) >= 0) {
    Messages().Error("Duplicate Entity Name \"" + n + "\".");
    return;
  }
  // The table name follows the entity name as long as it is still the one derived from it: Entity1
  // with table Entity1 renamed to Customer gets table Customer, but a table named T1 stays T1.
  // This must run before entity_name_ is overwritten.
  if (table_name_ == BlanksToUnderscores(entity_name_)) table_name_ = BlanksToUnderscores(n);
  entity_name_ = n;
  Invalidate();
}

void TEntity::SetTableName(const std::string& name) {
  const std::string n = CutText(name);
  if (n == table_name_) return;
  if (owner_ && owner_->Entities.IndexOf(n) >= 0) {
    Messages().Error("Duplicate Table Name \"" + n + "\".");
    return;
  }
  table_name_ = n;
  Invalidate();
}

// Sets both names without a duplicate check, a message or a repaint.
void TEntity::SetDefaultNames(const std::string& name) {
  entity_name_ = CutText(name);
  table_name_ = entity_name_;
}

void TEntity::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  Invalidate();
}

namespace {

// The relations whose parent is `entity`, in list order. Taken as a snapshot: carrying
// never adds or removes relations, but the snapshot keeps the walk independent of that.
std::vector<TRelation*> RelationsOf(const TEntity& entity) {
  // A box without an owner has no relations to ask for, so its key changes stay its own.
  if (!entity.Owner()) return {};
  return entity.Owner()->RelationsFrom(entity);
}

}  // namespace

// In a primary relation CarryNewKey calls this method again on the child. With A to B and B to C
// both primary, one key added to A gives one copy in B and, made from that, one in C.
TAttribute* TEntity::AddKeyAttribute(const std::string& name, std::unique_ptr<TAttribute> attribute) {
  TAttribute* a = primary_key_.Add(name, std::move(attribute));
  for (TRelation* r : RelationsOf(*this)) r->CarryNewKey(*a);
  return a;
}

TAttribute* TEntity::InsertKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  // The bound is one more than the count because inserting after the last entry is allowed: with 3
  // keys, positions 0 to 3 pass. Copies in children are added at the end, whatever the position
  // here.
  CheckPosition("TEntity::InsertKeyAttribute", position, primary_key_.Count() + 1);
  auto attribute = std::make_unique<TAttribute>();
  attribute->SetName(name);
  attribute->DeriveColumnName(attribute->Name());
  const std::string text = attribute->Name();
  TAttribute* a = primary_key_.Insert(position, text, std::move(attribute));
  for (TRelation* r : RelationsOf(*this)) r->CarryNewKey(*a);
  return a;
}

void TEntity::RenameKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  TAttribute* a = primary_key_.Object(position);
  const std::string n = CutText(name);
  for (TRelation* r : RelationsOf(*this)) r->CarryRename(*a, n);
  a->SetName(n);
  a->DeriveColumnName(n);
  primary_key_.SetText(position, a->Name());
}

std::unique_ptr<TAttribute> TEntity::UnlinkKeyAttribute(std::ptrdiff_t position) {
  TAttribute* a = primary_key_.Object(position);
  // The copies go while the source still exists and the relations still list it; once the caller
  // frees the result, a pointer left in sources_ would dangle.
  for (TRelation* r : RelationsOf(*this)) r->CarryRemoval(*a);
  // The carrying never touches this entity's key unless a relation joins the entity to
  // itself, which is never a primary relation; the position is still that of `a`.
  return primary_key_.Take(primary_key_.IndexOfObject(a));
}

void TEntity::DeleteKeyAttribute(std::ptrdiff_t position) {
  // A copy goes only with its source or its relation, which use UnlinkKeyAttribute and so pass by
  // this test.
  if (primary_key_.Object(position)->IsForeignKey) return;
  UnlinkKeyAttribute(position);  // freed as the result goes
}

TAttribute* TEntity::AddNonKeyAttribute(const std::string& name, std::unique_ptr<TAttribute> attribute) {
  return attributes_.Add(name, std::move(attribute));
}

TAttribute* TEntity::InsertNonKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  CheckPosition("TEntity::InsertNonKeyAttribute", position, attributes_.Count() + 1);
  auto attribute = std::make_unique<TAttribute>();
  attribute->SetName(name);
  attribute->DeriveColumnName(attribute->Name());
  const std::string text = attribute->Name();
  return attributes_.Insert(position, text, std::move(attribute));
}

void TEntity::RenameNonKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  TAttribute* a = attributes_.Object(position);
  a->SetName(name);
  a->DeriveColumnName(a->Name());
  attributes_.SetText(position, a->Name());
}

std::unique_ptr<TAttribute> TEntity::UnlinkNonKeyAttribute(std::ptrdiff_t position) {
  return attributes_.Take(position);
}

void TEntity::DeleteNonKeyAttribute(std::ptrdiff_t position) {
  if (attributes_.Object(position)->IsForeignKey) return;
  attributes_.Delete(position);
}

// Does not refuse foreign keys, because CarryColumnType sets the type of copies through it;
// ChangeColumnType is the one that refuses them. A key's type runs on to the copies made from it.
void TEntity::SetColumnType(bool isKey, std::ptrdiff_t position, const std::string& type) {
  if (!isKey) {
    attributes_.Object(position)->SetColumnType(type);
    return;
  }
  TAttribute* a = primary_key_.Object(position);
  a->SetColumnType(type);
  for (TRelation* r : RelationsOf(*this)) r->CarryColumnType(*a, a->ColumnType());
}

void TEntity::ChangeColumnType(bool isKey, std::ptrdiff_t position, const std::string& type) {
  const TAttributeList& list = isKey ? primary_key_ : attributes_;
  if (list.Object(position)->IsForeignKey) return;
  SetColumnType(isKey, position, type);
}

void TEntity::Paint(TCanvas& canvas) {
  if (owner_) owner_->PaintEntity(*this, canvas);
}

// ---- TRelationSegment -----------------------------------------------------------------

void TRelationSegment::Paint(TCanvas& canvas) {
  if (relation_.Owner()) relation_.Owner()->PaintSegment(*this, canvas);
}

// ---- TRelation ------------------------------------------------------------------------

TRelation::TRelation(TDiagramOwner* owner) : owner_(owner), name_label_(std::make_unique<TTextLabel>()) {
  for (auto& s : segments_) s = std::make_unique<TRelationSegment>(*this);
}

// Copies made in the child belong to the child and outlive the relation; RemoveForeignKeys has to
// run first if they are to go too.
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
  // Routed before the strips are shown, so that they appear where the boxes now stand.
  if (owner_) owner_->RouteRelation(*this, 0, 0);
  for (auto& s : segments_) s->Show();
}

TAttribute* TRelation::ForeignKeySource(std::ptrdiff_t position) const {
  CheckPosition("TRelation::ForeignKeySource", position, sources_.size());
  return sources_[static_cast<std::size_t>(position)];
}

// Compares addresses, not names, and gives -1 for an attribute this relation has no copy of.
std::ptrdiff_t TRelation::ForeignKeyEntryOf(const TAttribute* source) const {
  auto it = std::find(sources_.begin(), sources_.end(), source);
  return it == sources_.end() ? -1 : it - sources_.begin();
}

// Entry i of foreign_keys_ and entry i of sources_ belong together. The entry's text is the
// source's name, kept apart from the copy's own name so that CarryRename can tell whether the
// child has renamed the copy.
void TRelation::AddCopy(TAttribute& source) {
  std::unique_ptr<TAttribute> made = TAttribute::MakeForeignKeyCopy(source);
  TAttribute* copy = made.get();
  foreign_keys_.Add(source.Name(), copy);
  sources_.push_back(&source);
  if (relate_to_primary_key_)
    Child->AddKeyAttribute(copy->Name(), std::move(made));
  else
    Child->AddNonKeyAttribute(copy->Name(), std::move(made));
}

// Changes the text in the list alone; the attribute's name and the copies in children stay.
void TEntity::SetListText(bool isKey, std::ptrdiff_t position, const std::string& text) {
  (isKey ? primary_key_ : attributes_).SetText(position, text);
}

void TEntity::MoveAttribute(bool isKey, std::ptrdiff_t from, std::ptrdiff_t to) {
  TAttributeList& list = isKey ? primary_key_ : attributes_;
  // Both checked first, so a bad target cannot drop the attribute from its list.
  CheckPosition("TEntity::MoveAttribute", from, list.Count());
  CheckPosition("TEntity::MoveAttribute", to, list.Count());
  if (from == to) return;
  std::string text = list.Text(from);
  std::unique_ptr<TAttribute> a = list.Take(from);
  // `to` is the final position, as the insertion follows the removal: moving A in A, B, C, D from
  // 0 to 2 leaves B, C, D and then gives B, C, A, D. Copies in children keep their order.
  list.Insert(to, std::move(text), std::move(a));
}

// Meant to run once per relation: nothing checks for copies already made, so a second run would
// add a second set.
void TRelation::MigrateParentKeys() {
  if (!Parent || !Child) return;
  // A snapshot: with a relation from an entity to itself, the copies land in the same
  // entity's non-key list and never in the key being walked, but keep the walk fixed anyway.
  std::vector<TAttribute*> keys;
  for (const auto& entry : Parent->PrimaryKey()) keys.push_back(entry.Object);
  for (TAttribute* key : keys) AddCopy(*key);
  if (owner_) owner_->LayoutEntity(*Child);
}

void TRelation::CarryNewKey(TAttribute& source) {
  AddCopy(source);
  Child->Invalidate();
}

void TRelation::CarryRename(const TAttribute& source, const std::string& newName) {
  const std::ptrdiff_t e = ForeignKeyEntryOf(&source);
  if (e < 0) return;
  TAttribute* copy = foreign_keys_.Object(e);
  // The copy is renamed only while it still bears the source's name. If No was copied and the
  // child renamed its copy to CustNo, renaming No to Number leaves CustNo alone.
  if (SameText(copy->Name(), foreign_keys_.Text(e))) {
    if (relate_to_primary_key_)
      Child->RenameKeyAttribute(Child->PrimaryKey().IndexOfObject(copy), newName);
    else
      Child->RenameNonKeyAttribute(Child->Attributes().IndexOfObject(copy), newName);
  }
  // Updated even if the copy kept its own name, so the entry keeps following the source.
  foreign_keys_.SetText(e, newName);
}

void TRelation::CarryColumnType(const TAttribute& source, const std::string& type) {
  const std::ptrdiff_t e = ForeignKeyEntryOf(&source);
  if (e < 0) return;
  TAttribute* copy = foreign_keys_.Object(e);
  const TAttributeList& list = relate_to_primary_key_ ? Child->PrimaryKey() : Child->Attributes();
  // Unlike a name, the type is carried whatever the child has done to the copy. ChangeColumnType
  // would not do here, as it refuses foreign keys.
  Child->SetColumnType(relate_to_primary_key_, list.IndexOfObject(copy), type);
}

// relate_to_primary_key_ must match the list the copies are in. From the key, UnlinkKeyAttribute
// also removes the copies further down.
std::unique_ptr<TAttribute> TRelation::UnlinkCopy(TAttribute* copy) {
  if (relate_to_primary_key_) return Child->UnlinkKeyAttribute(Child->PrimaryKey().IndexOfObject(copy));
  return Child->UnlinkNonKeyAttribute(Child->Attributes().IndexOfObject(copy));
}

void TRelation::DropEntry(std::ptrdiff_t position) {
  // Held to the end of the method, so the attribute is freed after both entries that refer to it
  // are gone.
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
  // From the last entry down, so that erasing does not shift those still to come. The index is
  // signed: an empty list starts at -1 and the loop does not run.
  for (auto i = static_cast<std::ptrdiff_t>(foreign_keys_.Count()) - 1; i >= 0; --i) DropEntry(i);
}

// Walks the primary relations breadth first from `child`; reaching `parent` means the new relation
// would close a ring, round which a key would be carried without end. With A to B and B to C
// primary, C to A is refused: from A the walk finds B, then C. A to C is allowed. Other relations
// do not count, since non-key copies are carried no further.
bool TRelation::CanBePrimaryRelation(const TEntity* parent, const TEntity* child,
                                     const TDiagramOwner& surface) {
  if (child == parent) return false;
  std::deque<const TEntity*> queue{child};
  std::unordered_set<const TEntity*> seen{child};
  while (!queue.empty()) {
    const TEntity* e = queue.front();
    queue.pop_front();
    for (const TRelation* r : surface.RelationsFrom(*e)) {
      if (!r->relate_to_primary_key_) continue;
      if (r->Child == parent) return false;
      // `seen` queues a box once even if several paths lead to it.
      if (seen.insert(r->Child).second) queue.push_back(r->Child);
    }
  }
  return true;
}

// Sets the kind before there are copies to move, and reports refusal by its result, without a
// message. Parent and Child must be set before asking for true.
bool TRelation::PresetRelateToPrimaryKey(bool value) {
  if (!foreign_keys_.Empty()) return false;
  if (value && (!owner_ || !CanBePrimaryRelation(Parent, Child, *owner_))) return false;
  relate_to_primary_key_ = value;
  return true;
}

void TRelation::SetRelateToPrimaryKey(bool value) {
  if (value == relate_to_primary_key_) return;
  if (value && !(owner_ && CanBePrimaryRelation(Parent, Child, *owner_))) {
    Messages().Error("This cannot be a Primary Relation.");
    return;
  }
  relate_to_primary_key_ = value;
  std::vector<TAttribute*> copies;
  for (const auto& entry : foreign_keys_) copies.push_back(entry.Object);
  for (TAttribute* copy : copies) {
    if (value) {
      // The same attribute object changes lists, so the pointers in foreign_keys_ stay good. Once
      // in the child's key, it is copied on along the child's own relations.
      auto moved = Child->UnlinkNonKeyAttribute(Child->Attributes().IndexOfObject(copy));
      Child->AddKeyAttribute(copy->Name(), std::move(moved));
    } else {
      // Leaving the key first takes away the copies that the child's own relations made of it.
      auto moved = Child->UnlinkKeyAttribute(Child->PrimaryKey().IndexOfObject(copy));
      Child->AddNonKeyAttribute(copy->Name(), std::move(moved));
    }
  }
  Child->Invalidate();
}

}  // namespace tavix
