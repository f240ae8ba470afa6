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
// added and refuses those past what the file can honestly need, and primary relations
// that would form a cycle, join an entity to itself or make a chain too deep to carry.
//
// What a file can need: every copy that migration makes is one entry of the foreign-key
// section, which follows the relations; an entry takes at least kMinBytesPerCopy bytes
// (its entry line, the copy's line and its description count). So the copies made up to
// a relation must fit in the bytes after its record; a file that asks for more leaves out
// copies it makes, and is refused before they are made, not after gigabytes of them.
class TMigrationGuard {
 public:
  static constexpr std::size_t kMaxChainDepth = 1000;
  static constexpr std::size_t kMinBytesPerCopy = 4;
  // Room for small files and for the walk's own steps over relations with no key.
  static constexpr std::size_t kSlack = 10000;

  explicit TMigrationGuard(const TNameList<TRelation>& existing);

  // Throws TFileFormatError when `relation` (Parent and Child set, not yet added) must
  // not be added as a relation of the kind given, `bytesLeft` being what the file holds
  // after its record; otherwise records it.
  void Admit(const TRelation& relation, bool primary, std::size_t bytesLeft);

 private:
  struct TWalk {
    std::size_t paths = 0;  // entities reached, counted once per path
    std::size_t depth = 0;  // longest chain below the start, in relations
    bool reachesTarget = false;
  };
  TWalk Walk(const TEntity* start, const TEntity* target, std::size_t limit) const;
  void Spend(std::size_t cost, std::size_t remaining);

  std::unordered_map<const TEntity*, std::vector<const TEntity*>> children_;
  std::size_t spent_ = 0;
};

}  // namespace tavix
