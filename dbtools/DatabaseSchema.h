#pragma once

#include <optional>
#include <string>

#include "dbtools/ReverseEngineer.h"
#include "dbtools/SchemaDiff.h"
#include "platform/Result.h"

namespace tavix {

class TDbSession;
class TDrawingSurface;

// The schema of a live database as reverse engineering reads it, onto `scratch` (a surface
// of the caller's that is never shown), with the names the database gives its foreign keys
// and the unique indexes beside its primary keys. An EDatabaseError propagates.
TModelSchema SchemaOfDatabase(const std::string& database, TDbSession& session, TDrawingSurface& scratch,
                              TReverseSummary* summary = nullptr);

// A live database's schema and what reverse engineering said while reading it.
struct TDatabaseSchema {
  TModelSchema Schema;
  TReverseSummary Summary;
};

// SchemaOfDatabase for the comparison window and tavix-cli diff: the schema, or the text of
// the EDatabaseError that stopped the read (the database that cannot be opened, the table
// that cannot be read), with an empty schema.
TResultOf<TDatabaseSchema> ReadDatabaseSchema(const std::string& database, TDbSession& session,
                                              TDrawingSurface& scratch);

// Whether a diff operand names a database rather than a diagram file: a configured name, an
// address (scheme://...) or an SQLite database file.
bool NamesDatabase(const std::string& operand, const TDbSession& session);

// The build target of a database's kind (SQLite, PostgreSQL or MySQL), or none for another
// kind or a name that names no database.
std::optional<TBuildTarget> TargetOfDatabase(const std::string& database, const TDbSession& session);

}  // namespace tavix
