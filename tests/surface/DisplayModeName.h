#pragma once

#include <ostream>

#include "surface/DrawingSurface.h"

namespace tavix {

inline const char* DisplayModeName(TEntityDisplayMode mode) {
  switch (mode) {
    case emName:
      return "Name";
    case emPrimaryKey:
      return "PrimaryKey";
    case emAttributes:
      return "Attributes";
    case emColumns:
      return "Columns";
    case emSchema:
      return "Schema";
  }
  return "Unknown";
}

// Found by the test printer through the mode's own namespace: a mode, a one-byte number,
// would otherwise print as a character.
inline void PrintTo(TEntityDisplayMode mode, std::ostream* os) { *os << DisplayModeName(mode); }

}  // namespace tavix
