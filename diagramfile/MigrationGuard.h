#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "model/ErUnit.h"

namespace tavix {

// Adding a relation copies the parent's key into the child and, down chains of primary
// relations, into the child's own children: a short file can ask for a number of copies
// that grows with the square of its length, or faster across diamonds, and for carrying
// that recurses as deep as the longest chain. The guard prices each relation before it is
// added and refuses those past a budget set by the file's size, and primary relations
// that would form a cycle, join an entity to itself or make a chain too deep to carry.
class TMigrationGuard {
 public:
  static constexpr std::size_t kMaxChainDepth = 1000;

  TMigrationGuard(const TNameList<TRelation>& existing, std::size_t budget);

  // Throws TFileFormatError when `relation` (Parent and Child set, not yet added) must
  // not be added as a relation of the kind given; otherwise records it.
  void Admit(const TRelation& relation, bool primary);

 private:
  struct TWalk {
    std::size_t paths = 0;  // entities reached, counted once per path
    std::size_t depth = 0;  // longest chain below the start, in relations
    bool reachesTarget = false;
  };
  TWalk Walk(const TEntity* start, const TEntity* target, std::size_t limit) const;
  void Spend(std::size_t cost);

  std::unordered_map<const TEntity*, std::vector<const TEntity*>> children_;
  std::size_t remaining_;
};

}  // namespace tavix
