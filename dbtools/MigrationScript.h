#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbtools/DdlDialect.h"
#include "dbtools/DdlRun.h"
#include "dbtools/SchemaDiff.h"

namespace tavix {

// One statement of a migration. A destructive one (it drops a table or a column, narrows a
// type, or rebuilds a table doing either) says so in its comment.
struct TMigrationStep {
  std::string Sql;
  std::string Comment;  // why it is there, for the script text; empty for plain steps
  bool Destructive = false;
};

struct TMigrationScript {
  TBuildTarget Target = TBuildTarget::SQLite;
  std::vector<std::string> Before;      // run before the transaction (SQLite: foreign keys off)
  std::vector<TMigrationStep> Steps;    // run in one transaction, in this order
  std::vector<std::string> After;       // run after it, whether it succeeded or not
  std::vector<TMigrationStep> LeftOut;  // destructive steps not written: no AllowDrop
  std::vector<std::string> Notes;       // what the script cannot do, or does differently

  bool Empty() const { return Steps.empty(); }
  // The script file: comments, statements with the dialect's terminator, the steps left
  // out as comments.
  std::string Text() const;
};

struct TMigrationOptions {
  bool AllowDrop = false;
  bool CreateDomain = true;  // where the target has domains, as the database build does
};

// The statements that bring a database built from the diff's old model to its new one, for
// SQLite, PostgreSQL or MySQL: ALTER TABLE where the target can, and on SQLite the
// table-rebuild procedure (new table, copy, drop, rename, indexes, foreign keys checked)
// where it cannot. Foreign keys go before the tables they leave and after the tables they
// join; data of unchanged columns is kept.
TMigrationScript WriteMigration(const TSchemaDiff& diff, TBuildTarget target,
                                const TMigrationOptions& options);

// Runs Before, then Steps in one transaction as RunScript does, then After.
TRunResult RunMigration(ISqlExecutor& executor, const TMigrationScript& script,
                        const std::function<void(const std::string&)>& progress);

}  // namespace tavix
