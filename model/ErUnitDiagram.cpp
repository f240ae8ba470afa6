// The diagram's relation list and its index from each entity to its relations.
#include "model/ErUnit.h"

#include <algorithm>
#include <iterator>

namespace tavix {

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
  // A reverse iterator's base() points one element further on, so it is advanced first. For the
  // last of three entries, next(at).base() is position 2, the entry itself.
  list.erase(std::next(at).base());
  // An entity whose last relation goes loses its key too, so the index keeps no empty lists.
  if (list.empty()) index.erase(it);
  return true;
}

}  // namespace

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
  static const std::vector<TRelation*> none;
  auto f = from_.find(&entity);
  auto t = to_.find(&entity);
  const auto& a = f == from_.end() ? none : f->second;
  const auto& b = t == to_.end() ? none : t->second;
  // Both are in list order; merge them, a relation from the entity to itself once.
  auto order = [](const TRelation* x, const TRelation* y) { return x->order_ < y->order_; };
  // The union needs both inputs sorted by order_, which holds because LinkRelation appends with a
  // rising number. Orders 2, 5 from one list and 3, 5 from the other give 2, 3, 5.
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), order);
  return out;
}

std::ptrdiff_t TDiagramOwner::RelationPosition(const TRelation& relation) const {
  if (IndexValid()) {
    auto it =
        std::lower_bound(Relations.begin(), Relations.end(), relation.order_,
                         [](const auto& entry, std::uint64_t order) { return entry.Object->order_ < order; });
    // The lower bound only finds the first order not below the wanted one, so the address must
    // match as well. A relation not found this way is looked up by the plain scan below.
    if (it != Relations.end() && it->Object == &relation) return it - Relations.begin();
  }
  return Relations.IndexOfObject(&relation);
}

TRelation* TDiagramOwner::LinkRelation(std::unique_ptr<TRelation> relation) {
  TRelation* r = relation.get();
  // Parent and Child must be set before this call, since they are the index keys. The number is
  // given before the relation joins any list, which keeps each list sorted by order_.
  r->order_ = ++next_order_;
  Relations.Add(r->RelationName(), std::move(relation));
  from_[r->Parent].push_back(r);
  to_[r->Child].push_back(r);
  ++linked_;
  return r;
}

std::unique_ptr<TRelation> TDiagramOwner::UnlinkRelation(std::ptrdiff_t position) {
  const TRelation* r = Relations.Object(position);
  // The index entries go while the list still owns the relation, because Parent and Child are read
  // from it.
  const bool linked = DropFromIndex(from_, r->Parent, r);
  DropFromIndex(to_, r->Child, r);
  if (linked) --linked_;
  return Relations.Take(position);
}

// next_order_ keeps its value, so relations linked later still get higher numbers.
void TDiagramOwner::ForgetRelations() {
  Relations.Clear();
  from_.clear();
  to_.clear();
  linked_ = 0;
}

}  // namespace tavix
