#pragma once

#include <optional>
#include <string>

#include "dbtools/DdlDialect.h"

namespace tavix {

// Whether values of `oldType` may not fit `newType` (model types, domains followed), as
// the target stores them (without one, as standard SQL sizes them): a shorter length, fewer
// digits before or after the point, a smaller integer or float, or another kind than one
// that holds every value of the old. Widening is not narrowing: Integer to BigInt, SmallInt
// to Integer, Real to Double Precision, VarChar(n) to Text or to a longer VarChar, an
// integer to a Decimal with room for its digits. On SQLite every integer is 64 bits and
// every float a double; on MySQL a Text holds 65,535 bytes, four to a character of utf8mb4.
bool IsNarrowing(const std::string& oldType, const std::string& newType,
                 const std::optional<TBuildTarget>& target = std::nullopt);

}  // namespace tavix
