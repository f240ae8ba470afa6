#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbtools/DbAccess.h"
#include "dbtools/DbSession.h"
#include "platform/Cancellation.h"
#include "platform/Result.h"
#include "surface/DrawingSurface.h"

namespace tavix {

// Type names by field kind; String and VarBytes add "(size)".
extern const std::array<const char*, 17> FieldTypeNames;
std::string FieldTypeName(TFieldKind kind, std::uint16_t size);

// The most entities and the widest coordinate a diagram file holds (16-bit numbers).
inline constexpr std::size_t kMaxReverseTables = 32767;
inline constexpr std::size_t kMaxFileCoordinate = 32766;

// Raises EDatabaseError when `tables` is more than a diagram file holds, naming `database`.
void RefuseMoreTablesThanADiagramHolds(const std::string& database, std::size_t tables);

// Views, materialized views and foreign tables: listed, but not tables the model holds.
bool HoldsNoRows(TTableKind kind);

// Called before each table is read: tables done so far, their number, the next table.
using TReverseProgress = std::function<void(std::size_t done, std::size_t total, const std::string& table)>;

// Where the entities go: the fixed grid (100 px across, 160 px down, starting at (20, 20),
// whatever the size of the boxes), or arranged by the automatic layout (the program's
// choice; the grid stays for those who rely on it).
enum class TReversePlacement { Grid, Arranged };

// What a run read and what of it the model could not hold, for the end of the progress
// text and the command line's standard error.
struct TReverseSummary {
  std::size_t TablesRead = 0;
  std::size_t RelationsMade = 0;
  std::vector<std::string> ForeignKeysLeftOut;  // each with its reason
  std::vector<std::string> Skipped;             // views and the like, with what they are
  // Kept, but not as the database has it: a self-reference kept as a relation, partitions
  // read as their table, a key column order, a domain's NOT NULL, a case-folded duplicate.
  std::vector<std::string> Notes;
  // Extensions of the database: the tables, domains and types they own are left out.
  std::vector<std::string> Extensions;

  // The summary as lines of text: the counts first, then every entry above.
  std::vector<std::string> Lines() const;
  // The line that names the extensions left out; empty when there are none.
  std::string ExtensionsLine() const;
};

// One entity per table of `database`, in the layer's order, placed as `placement` says;
// with an SQL database also one relation per foreign key the model can carry, domains for
// the domains and enums the columns use, and the columns' nullability and exact types.
// An EDatabaseError ends the run and propagates; the entities built until then stay on
// the surface (arranged, when that is the placement). `cancel` is read between tables and by
// the driver while it waits for its server; a cancelled run raises EDatabaseError("Cancelled.").
TReverseSummary ReverseEngineer(const std::string& database, TDbSession& session, TDbTable& table,
                                TDrawingSurface& surface, const TReverseProgress& progress = {},
                                TReversePlacement placement = TReversePlacement::Grid,
                                const TCancelFlag* cancel = nullptr);

// ReverseEngineer for the window's and tavix-cli's commands, which make a diagram to save: a
// database of more than kMaxReverseTables tables is refused before any table is read. The
// summary, or the text of
// the EDatabaseError that ended the run (as the layer words it: the database that cannot be
// opened, the table that cannot be read) with an empty summary. As with ReverseEngineer, the
// entities built until then stay on the surface; the table is left closed.
TResultOf<TReverseSummary> ReverseEngineerDatabase(const std::string& database, TDbSession& session,
                                                   TDbTable& table, TDrawingSurface& surface,
                                                   const TReverseProgress& progress = {},
                                                   TReversePlacement placement = TReversePlacement::Grid,
                                                   const TCancelFlag* cancel = nullptr);

// The relations of the foreign keys of the tables built (each table with its entity), made
// through the surface's add operation; the copies take the place of the columns they stand
// for. Part of ReverseEngineer.
void AddForeignKeyRelations(TDrawingSurface& surface,
                            const std::vector<std::pair<const TTableDef*, TEntity*>>& built,
                            TReverseSummary& summary);

}  // namespace tavix
