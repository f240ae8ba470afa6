#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class TDiagram;

// The 23 data type names the check knows, in their fixed order.
const std::vector<std::string>& BaseDataTypes();

// The text before the first "(", or the whole type; nothing is trimmed, so 'Char (10)'
// gives 'Char ' and '(10)' gives ''.
std::string BaseTypeName(std::string_view dataType);

// One finding of the consistency check: a domain, or a key or non-key attribute of an
// entity, whose data type is not known; Line is the report's line for it.
struct TTypeFinding {
  enum TKind { tfDomain, tfPrimaryKey, tfAttribute };
  TKind Kind = tfDomain;
  std::string Entity;  // empty for a domain
  std::string Name;    // the domain's or the attribute's name
  std::string Line;
};

// The findings in report order.
std::vector<TTypeFinding> FindInvalidTypes(const TDiagram& diagram);

// The consistency report, one entry per line: domains whose type is not a base type, and
// attributes whose type is neither a base type nor a domain of the diagram.
std::vector<std::string> CheckInformationModel(const TDiagram& diagram);

}  // namespace tavix
