#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class TEntity;

// The lines of a memo as the editor counts them: split at CR LF, LF or CR; a break at the
// very end adds no empty line, and an empty text has no lines.
std::vector<std::string> MemoLines(std::string_view text);

// Writes the lines of a key (`isKey`) or non-key attribute memo back into the entity after
// one change of the memo's text.
//
// Same count of lines and attributes: the lines were edited in place; an empty line deletes
// its attribute, a changed line renames it. Otherwise lines were added or removed:
// attributes without a line go, and every non-empty line that names no attribute is
// inserted at its place among the non-empty lines.
//
// Returns the indices of the memo lines the editor must remove (emptied lines of an in-place
// edit), highest first. The model may ignore requests (a foreign-key copy is never deleted);
// the memo is not corrected for that here.
std::vector<std::size_t> ApplyAttributeLines(TEntity& entity, bool isKey,
                                             const std::vector<std::string>& lines);

}  // namespace tavix
