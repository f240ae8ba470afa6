#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class TDrawingSurface;

// The 23 data type names the check knows, in their fixed order.
const std::vector<std::string>& BaseDataTypes();

// The text before the first "(", or the whole type; nothing is trimmed, so 'Char (10)'
// gives 'Char ' and '(10)' gives ''.
std::string BaseTypeName(std::string_view dataType);

// The consistency report, one entry per line: domains whose type is not a base type, and
// attributes whose type is neither a base type nor a domain of the surface.
std::vector<std::string> CheckInformationModel(const TDrawingSurface& surface);

}  // namespace tavix
