/*
 * Prices each relation in key copies before it is added, and throws TFileFormatError for one that
 * costs too much, closes a cycle or tops too deep a chain. The constructor seeds a parent-to-child
 * map from the primary relations already present; Admit walks that map, charges the running total
 * and then records the new link. Relations must be admitted one by one as they are added, since a
 * walk sees only links recorded so far.
 */
#include "diagramfile/MigrationGuard.h"

#include <algorithm>

#include "diagramfile/TextFile.h"

namespace tavix {

TMigrationGuard::TMigrationGuard(const TNameList<TRelation>& existing) {
  for (const auto& entry : existing) {
    const TRelation& r = *entry.Object;
    if (r.RelateToPrimaryKey() && r.Parent && r.Child) children_[r.Parent].push_back(r.Child);
  }
}

void TMigrationGuard::Spend(std::size_t cost, std::size_t remaining) {
  if (cost > remaining) throw TFileFormatError("too many key copies");
  spent_ += cost;
}

// Iterative post-order walk over the primary relations below `start`, each entity
// evaluated once. Stops (paths past `limit`) as soon as the walk costs more than allowed.
TMigrationGuard::TWalk TMigrationGuard::Walk(const TEntity* start, const TEntity* target,
                                             std::size_t limit) const {
  struct TNode {
    std::size_t paths = 1;
    std::size_t depth = 0;
    bool done = false;
  };
  std::unordered_map<const TEntity*, TNode> nodes;
  std::vector<std::pair<const TEntity*, std::size_t>> stack{{start, 0}};
  nodes[start];
  TWalk result;
  while (!stack.empty()) {
    auto& [entity, next] = stack.back();
    if (entity == target) result.reachesTarget = true;
    const auto found = children_.find(entity);
    const std::vector<const TEntity*>* kids = found == children_.end() ? nullptr : &found->second;
    if (kids && next < kids->size()) {
      // next moves on before the push below, which may reallocate the stack and leave both
      // references dangling.
      const TEntity* child = (*kids)[next++];
      auto [it, fresh] = nodes.try_emplace(child);
      if (fresh) {
        if (nodes.size() > limit || stack.size() > kMaxChainDepth) return {limit + 1, stack.size(), true};
        stack.emplace_back(child, 0);
      } else if (!it->second.done) {
        return {limit + 1, stack.size(), true};  // a cycle among existing relations
      }
      continue;
    }
    TNode& node = nodes[entity];
    if (kids)
      for (const TEntity* child : *kids) {
        const TNode& c = nodes[child];
        // An entity counts itself, so a leaf has 1 path, two children sharing that leaf have 2
        // each, and their parent has 5. The cap keeps diamonds from overflowing the count.
        node.paths = std::min(limit + 1, node.paths + c.paths);
        node.depth = std::max(node.depth, c.depth + 1);
      }
    node.done = true;
    stack.pop_back();
  }
  const TNode& root = nodes[start];
  result.paths = root.paths;
  result.depth = root.depth;
  return result;
}

void TMigrationGuard::Admit(const TRelation& relation, bool primary, std::size_t bytesLeft) {
  const std::size_t allowed = bytesLeft / kMinBytesPerCopy + kSlack;
  // With 400 bytes left, 10100 copies are allowed; if 10050 are spent, 50 remain. The allowance
  // can fall below spent_ as bytesLeft shrinks, and the unsigned subtraction would then wrap.
  const std::size_t remaining = allowed > spent_ ? allowed - spent_ : 0;
  const std::size_t keys = relation.Parent->PrimaryKey().Count();
  if (!primary) return Spend(keys, remaining);
  if (relation.Parent == relation.Child) throw TFileFormatError("primary relation to itself");
  // Reaching the parent from the child means the new link would close a loop.
  const TWalk walk = Walk(relation.Child, relation.Parent, remaining);
  if (walk.reachesTarget) throw TFileFormatError("primary relations form a cycle");
  if (walk.depth >= kMaxChainDepth) throw TFileFormatError("chain of primary relations too deep");
  // The walk itself costs one step per entity; with a key every entity reached also gets
  // a copy.
  Spend(std::max<std::size_t>(1, keys) * walk.paths, remaining);
  children_[relation.Parent].push_back(relation.Child);
}

}  // namespace tavix
