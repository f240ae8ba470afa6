#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "dbtools/DbAccess.h"
#include "dbtools/DbSession.h"
#include "surface/DrawingSurface.h"

namespace tavix {

// Type names by field kind; String and VarBytes add "(size)".
extern const std::array<const char*, 17> FieldTypeNames;
std::string FieldTypeName(TFieldKind kind, std::uint16_t size);

// Called before each table is read: tables done so far, their number, the next table.
using TReverseProgress = std::function<void(std::size_t done, std::size_t total, const std::string& table)>;

// Where the entities go: the fixed grid (100 px across, 160 px down, starting at (20, 20),
// whatever the size of the boxes), or arranged by the automatic layout (the program's
// choice; the grid stays for those who rely on it).
enum class TReversePlacement { Grid, Arranged };

// One entity per table of `database`, in the layer's order, placed as `placement` says.
// An EDatabaseError ends the run and propagates; the entities built until then stay on
// the surface (arranged, when that is the placement).
void ReverseEngineer(const std::string& database, TDbSession& session, TDbTable& table,
                     TDrawingSurface& surface, const TReverseProgress& progress = {},
                     TReversePlacement placement = TReversePlacement::Grid);

}  // namespace tavix
