// The diagram: its add, rename, delete and clear operations, its font, and the index from
// each entity to its relations.
#include "model/Diagram.h"

#include <algorithm>
#include <iterator>

#include "platform/Rounding.h"
#include "platform/TextRules.h"

namespace tavix {

TDiagram::~TDiagram() { FreeObjects(); }

void TDiagram::FreeObjects() {
  Labels.Clear();
  ForgetRelations();
  Entities.Clear();
  Domains.Clear();
}

namespace {
std::int16_t Next(std::int16_t counter) { return WrapInt16(counter + 1); }

TChangeNotice About(TChangeKind kind, TDomain* d) { return {.Kind = kind, .Domain = d}; }
TChangeNotice About(TChangeKind kind, TEntity* e) { return {.Kind = kind, .Entity = e}; }
TChangeNotice About(TChangeKind kind, TRelation* r) { return {.Kind = kind, .Relation = r}; }
TChangeNotice About(TChangeKind kind, TTextLabel* l) { return {.Kind = kind, .Label = l}; }
}  // namespace

// ---- adding ---------------------------------------------------------------------------

TDomain* TDiagram::AddDomain(std::unique_ptr<TDomain> domain) {
  TDomain* d = domain.get();
  if (d->Name().empty()) d->SetName("Domain" + std::to_string(DomainCounter));
  Domains.Add(d->Name(), std::move(domain));
  DomainCounter = Next(DomainCounter);
  Notices.Notify(About(TChangeKind::Added, d));
  return d;
}

TEntity* TDiagram::AddEntity(std::unique_ptr<TEntity> entity) {
  TEntity* e = entity.get();
  if (view_) view_->AdoptEntity(*e);
  if (e->EntityName().empty()) e->SetDefaultNames("Entity" + std::to_string(EntityCounter));
  Entities.Add(e->EntityName(), std::move(entity));
  EntityCounter = Next(EntityCounter);
  Notices.Notify(About(TChangeKind::Added, e));
  return e;
}

TRelation* TDiagram::AddRelation(std::unique_ptr<TRelation> relation) {
  TRelation* r = relation.get();
  if (view_) view_->AdoptRelation(*r);
  if (r->RelationName().empty()) r->SetRelationName("Relation" + std::to_string(RelationCounter));
  LinkRelation(std::move(relation));
  RelationCounter = Next(RelationCounter);
  r->MigrateParentKeys();  // lays the child out again
  Notices.Notify(About(TChangeKind::Added, r));
  return r;
}

TTextLabel* TDiagram::AddLabel(std::unique_ptr<TTextLabel> label) {
  TTextLabel* l = label.get();
  if (view_) view_->AdoptLabel(*l);
  l->Name = "Label" + std::to_string(LabelCounter);
  if (l->Caption().empty()) l->SetCaption(l->Name);
  Labels.Add(l->Name, std::move(label));
  LabelCounter = Next(LabelCounter);
  Notices.Notify(About(TChangeKind::Added, l));
  return l;
}

// ---- renaming -------------------------------------------------------------------------

void TDiagram::RenameDomain(std::ptrdiff_t position, const std::string& name) {
  TDomain* d = Domains.Object(position);
  d->SetName(name);
  Domains.SetText(position, d->Name());
  Notices.Notify(About(TChangeKind::Changed, d));
}

void TDiagram::RenameEntity(std::ptrdiff_t position, const std::string& name) {
  TEntity* e = Entities.Object(position);
  e->SetEntityName(name);
  Entities.SetText(position, e->EntityName());
  Notices.Notify(About(TChangeKind::Changed, e));
}

void TDiagram::RenameRelation(std::ptrdiff_t position, const std::string& name) {
  TRelation* r = Relations.Object(position);
  r->SetRelationName(name);
  Relations.SetText(position, r->RelationName());
  Notices.Notify(About(TChangeKind::Changed, r));
}

void TDiagram::RenameLabel(std::ptrdiff_t position, const std::string& text) {
  Labels.SetText(position, CutText(text));
  Notices.Notify(About(TChangeKind::Changed, Labels.Object(position)));
}

// ---- deleting -------------------------------------------------------------------------

void TDiagram::DeleteDomain(std::ptrdiff_t position) {
  Notices.Notify(About(TChangeKind::Removing, Domains.Object(position)));
  Domains.Delete(position);
}

void TDiagram::DeleteEntity(std::ptrdiff_t position) {
  TEntity* e = Entities.Object(position);
  // Its relations from the last in Relations to the first, found without a walk through
  // every relation (Clear deletes every entity). They go first: dropping the copies they
  // made in the box changes it, which is told before the box is said to go. The box, its
  // relations and the copies they made in children are one step.
  const std::vector<TRelation*> relations = RelationsTouching(*e);
  const TChangeNotices::TBatch batch(StepNotices(this, !relations.empty()));
  for (auto it = relations.rbegin(); it != relations.rend(); ++it) DeleteRelation(RelationPosition(**it));
  Notices.Notify(About(TChangeKind::Removing, e));
  Entities.Delete(position);
}

void TDiagram::DeleteRelation(std::ptrdiff_t position) {
  TRelation* r = Relations.Object(position);
  Notices.Notify(About(TChangeKind::Removing, r));
  r->RemoveForeignKeys();
  UnlinkRelation(position);  // freed as the result goes
}

void TDiagram::DeleteLabel(std::ptrdiff_t position) {
  Notices.Notify(About(TChangeKind::Removing, Labels.Object(position)));
  Labels.Delete(position);
}

// Everything goes, so nothing is carried: each object is told, the relations before the
// boxes they join (last to first, as deleting them one by one would), and then all are
// freed at once. Deleting the boxes one by one took each relation out of the front of a
// long list.
void TDiagram::Clear() {
  const TChangeNotices::TBatch batch(Notices);
  const auto tellAll = [this](const auto& list) {
    for (auto i = static_cast<std::ptrdiff_t>(list.Count()) - 1; i >= 0; --i)
      Notices.Notify(About(TChangeKind::Removing, list.Object(i)));
  };
  tellAll(Relations);
  tellAll(Entities);
  tellAll(Domains);
  tellAll(Labels);
  FreeObjects();
  DomainCounter = EntityCounter = RelationCounter = LabelCounter = 1;
}

// ---- font -----------------------------------------------------------------------------

void TDiagram::SetDiagramFont(const TFont& font) {
  const bool changed = !(font == font_);
  font_ = font;
  if (view_) view_->DiagramFontChanged();
  if (changed) Notices.Notify(ChangeOfDiagram());
}

// ---- extent ---------------------------------------------------------------------------

void TDiagram::StateExtent(TPoint extent) {
  stated_extent_ = extent;
  if (view_) view_->ShowExtent(extent);
}

// ---- the relation index ---------------------------------------------------------------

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
  list.erase(std::next(at).base());
  if (list.empty()) index.erase(it);
  return true;
}

}  // namespace

std::vector<TRelation*> TDiagram::RelationsFrom(const TEntity& entity) const {
  if (IndexValid()) {
    auto it = from_.find(&entity);
    return it == from_.end() ? std::vector<TRelation*>{} : it->second;
  }
  std::vector<TRelation*> out;
  for (const auto& entry : Relations)
    if (entry.Object->Parent == &entity) out.push_back(entry.Object);
  return out;
}

std::vector<TRelation*> TDiagram::RelationsTouching(const TEntity& entity) const {
  std::vector<TRelation*> out;
  if (!IndexValid()) {
    for (const auto& entry : Relations)
      if (entry.Object->Parent == &entity || entry.Object->Child == &entity) out.push_back(entry.Object);
    return out;
  }
  static const std::vector<TRelation*> none;
  auto f = from_.find(&entity);
  auto t = to_.find(&entity);
  const auto& a = f == from_.end() ? none : f->second;
  const auto& b = t == to_.end() ? none : t->second;
  // Both are in list order; merge them, a relation from the entity to itself once.
  auto order = [](const TRelation* x, const TRelation* y) { return x->order_ < y->order_; };
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), order);
  return out;
}

std::ptrdiff_t TDiagram::RelationPosition(const TRelation& relation) const {
  if (IndexValid()) {
    auto it =
        std::lower_bound(Relations.begin(), Relations.end(), relation.order_,
                         [](const auto& entry, std::uint64_t order) { return entry.Object->order_ < order; });
    if (it != Relations.end() && it->Object == &relation) return it - Relations.begin();
  }
  return Relations.IndexOfObject(&relation);
}

TRelation* TDiagram::LinkRelation(std::unique_ptr<TRelation> relation) {
  TRelation* r = relation.get();
  r->order_ = ++next_order_;
  Relations.Add(r->RelationName(), std::move(relation));
  from_[r->Parent].push_back(r);
  to_[r->Child].push_back(r);
  ++linked_;
  return r;
}

std::unique_ptr<TRelation> TDiagram::UnlinkRelation(std::ptrdiff_t position) {
  const TRelation* r = Relations.Object(position);
  const bool linked = DropFromIndex(from_, r->Parent, r);
  DropFromIndex(to_, r->Child, r);
  if (linked) --linked_;
  return Relations.Take(position);
}

void TDiagram::ForgetRelations() {
  Relations.Clear();
  from_.clear();
  to_.clear();
  linked_ = 0;
}

}  // namespace tavix
