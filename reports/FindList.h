#pragma once

#include <array>
#include <string>
#include <vector>

namespace tavix {

class TDiagram;

// The object types of the find dialog, by their combo box position.
inline constexpr std::array<const char*, 4> kObjectTypes = {"Domain", "Entity", "Relation", "Text"};

// The entry texts of the diagram list for a combo box position (0 Domains, 1 Entities,
// 2 Relations, 3 Labels), in list order; nothing for any other position.
std::vector<std::string> ObjectListTexts(const TDiagram& diagram, int typePosition);

// Deletes the object at `index` of the list named by `objectType` (compared exactly).
// An index of -1, outside the list, or an unknown type deletes nothing. Returns whether
// something was deleted.
bool DeleteFoundObject(TDiagram& diagram, const std::string& objectType, int index);

}  // namespace tavix
