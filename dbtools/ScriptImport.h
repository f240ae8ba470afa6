#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbtools/DbAccess.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/ScriptLines.h"
#include "platform/Cancellation.h"
#include "platform/Result.h"
#include "surface/DrawingSurface.h"

namespace tavix {

// The SQL a script is written in.
enum class TScriptDialect { Sqlite, PostgreSql };

// "sqlite" or "postgresql" (also "postgres"), in any letter case; nothing for any other name.
std::optional<TScriptDialect> ScriptDialectNamed(const std::string& name);

// The dialect a script most likely is, for a choice shown to the user: PostgreSQL when it
// holds something only PostgreSQL writes (dollar quotes, "::" casts, CREATE DOMAIN, CREATE
// TYPE, SERIAL, search_path, pg_catalog, COPY ... FROM stdin), else SQLite.
TScriptDialect GuessScriptDialect(const std::string& script);

// What an import read: the reverse-engineering summary and the statements left unused.
struct TScriptImportSummary {
  TReverseSummary Reverse;
  TUnusedStatements Unused;

  // The summary's lines, then one line per kind of unused statement.
  std::vector<std::string> Lines() const;
};

// A script read and ready to be built from: the database it makes (an in-memory SQLite
// database, or the catalog a PostgreSQL script describes) and its unused statements.
struct TScriptDatabase {
  std::string Name;  // the script's name in messages
  TScriptDialect Dialect = TScriptDialect::Sqlite;
  std::unique_ptr<IDatabase> Database;
  TUnusedStatements Unused;
};

// Reads `script` (UTF-8; other bytes read as Latin-1, a byte order mark passed over): an
// SQLite script runs into an in-memory SQLite database; a PostgreSQL
// script is parsed by PostgreSQL's own parser into the catalog the PostgreSQL driver reads.
// Raises EScriptError for a statement that cannot be parsed or run, and for an SQLite script
// that holds a NUL byte or does more work or makes more data than an import allows (a query
// that never ends, blobs copied until memory runs out); EDatabaseError("Cancelled.") once
// `cancel` is set.
TScriptDatabase ReadSqlScript(const std::string& script, TScriptDialect dialect,
                              const std::string& name = "script", const TCancelFlag* cancel = nullptr);

// Builds the model of a script read on the empty `surface`, arranged, through the
// reverse-engineering path, as reverse engineering builds it from a database.
TScriptImportSummary BuildFromScript(TScriptDatabase script, TDrawingSurface& surface);

// ReadSqlScript, then BuildFromScript: nothing is built when the script cannot be read.
TScriptImportSummary ImportSqlScript(const std::string& script, TScriptDialect dialect,
                                     TDrawingSurface& surface, const std::string& name = "script",
                                     const TCancelFlag* cancel = nullptr);

// The import as the window's Import SQL Script and tavix-cli import do it: the same steps,
// and where one fails, the text the user sees, "Cannot import "NAME": " and the error, which
// for the script's own fault names its line: Cannot import "shop.sql": line 3: syntax error
// at or near "CREAT". A failed read holds no database; a failed build, an empty summary,
// with what was built until then left on the surface. A cancelled read fails with the text
// "Cancelled." alone.
TResultOf<TScriptDatabase> ReadScriptForImport(const std::string& script, TScriptDialect dialect,
                                               const std::string& name = "script",
                                               const TCancelFlag* cancel = nullptr);
TResultOf<TScriptImportSummary> BuildImportFromScript(TScriptDatabase script, TDrawingSurface& surface);
TResultOf<TScriptImportSummary> ImportScript(const std::string& script, TScriptDialect dialect,
                                             TDrawingSurface& surface, const std::string& name = "script",
                                             const TCancelFlag* cancel = nullptr);

// The kind of a statement of an SQLite script from its first words: "CREATE TRIGGER",
// "INSERT", "PRAGMA", ...; comments and blanks before it skipped.
std::string SqliteStatementKind(const std::string& statement);

}  // namespace tavix
