#pragma once

#include <functional>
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

// What the check knows of types beyond the base types, from the database tools (which sit
// above this layer): the types the program itself writes. With a target, only the types
// that target knows count, and each finding names its type and the target.
struct TTypeKnowledge {
  std::function<bool(std::string_view type)> Known;
  std::string Target;  // empty: Known adds to the base types
};

// The findings in report order.
std::vector<TTypeFinding> FindInvalidTypes(const TDiagram& diagram,
                                           const TTypeKnowledge* knowledge = nullptr);

// The consistency report, one entry per line: domains whose type is not a base type, and
// attributes whose type is neither a base type nor a domain of the diagram. With
// `knowledge`, a domain may also rest on another domain of the diagram.
std::vector<std::string> CheckInformationModel(const TDiagram& diagram,
                                               const TTypeKnowledge* knowledge = nullptr);

}  // namespace tavix
