#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavix {

class TEntity;

// The lines of a memo as the editor counts them: split at CR LF, LF or CR; a break at the
// very end adds no empty line, and an empty text has no lines.
std::vector<std::string> MemoLines(std::string_view text);

// What the editor must put right in the memo after a change was written back: the model
// keeps every foreign-key copy as its relation made it, whatever its line says.
struct TLineRepair {
  // (line index, the copy's name): lines of copies that were edited in place.
  std::vector<std::pair<std::size_t, std::string>> Restore;
  // A copy lost its line while lines were added or removed: show the whole list again.
  bool Reload = false;
};

// Writes the lines of a key (`isKey`) or non-key attribute memo back into the entity after
// one change of the memo's text. Empty lines stand for no attribute.
//
// As many non-empty lines as attributes: the lines were edited in place, and the n-th
// non-empty line renames the n-th attribute where it differs (ignoring case). Otherwise an
// attribute was emptied, or lines were added or removed: attributes without a line go, and
// every non-empty line that names no attribute is inserted at its place among the
// non-empty lines. Emptied lines stay in the memo (the user removes them as in any text),
// so a second Delete takes the empty line, not the first letter of the next attribute.
//
// A foreign-key copy is renamed only by its parent's key (the model carries it) and is never
// deleted here: an edited line of one is to be restored.
TLineRepair ApplyAttributeLines(TEntity& entity, bool isKey, const std::vector<std::string>& lines);

}  // namespace tavix
