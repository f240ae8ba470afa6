#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbtools/DdlDialect.h"
#include "platform/Cancellation.h"
#include "platform/Result.h"

namespace tavix {

class IDatabase;
class TDbSession;
struct TDdlScript;

// Where a script runs: one statement at a time; a failure raises an exception whose
// message is the server's.
class ISqlExecutor {
 public:
  virtual ~ISqlExecutor() = default;
  virtual void ExecuteSql(const std::string& sql) = 0;
};

// A database of the access layer as the place a script runs.
class TDatabaseExecutor : public ISqlExecutor {
 public:
  explicit TDatabaseExecutor(IDatabase& db) : db_(db) {}
  void ExecuteSql(const std::string& sql) override;

 private:
  IDatabase& db_;
};

// The value is the number of statements run before the failing one (all on success);
// a failure's text says why it stopped, naming the statement.
using TRunResult = TResultOf<std::size_t>;

// Runs the script in one transaction: every statement or, at the first that fails, none
// (the transaction is rolled back). MySQL commits every definition as it runs, so there a
// failure keeps what ran before it, and the message says so. `progress` hears one line per
// step. `cancel` is read before each statement (and by the driver while it waits, when it
// is set on the database too): a cancelled run is rolled back and fails with "Cancelled.".
TRunResult RunScript(ISqlExecutor& executor, const TDdlScript& script,
                     const std::function<void(const std::string&)>& progress,
                     const TCancelFlag* cancel = nullptr);

// The file name of the script for a database name: its last path part without extension,
// made safe; "schema" when nothing is left.
std::string ScriptFileName(const std::string& database, const std::string& diagramName);

// For the SQLite target, a database name that is neither configured nor an address and
// names nothing yet, in a folder that exists, is made a new, empty SQLite database for the
// build to fill. The value is the line for the progress text ("New SQLite database ..."),
// or nothing when there was nothing to make; a missing folder or a failed creation is a
// failure with the text that says so.
TResultOf<std::string> CreateMissingSqliteDatabase(TBuildTarget target, const std::string& database,
                                                   TDbSession& session);

// Why a script for `target` is not run on `database`, or empty when it can be run there:
// only SQLite, PostgreSQL and MySQL targets run, each on a database of its own kind.
std::string WhyNotRun(TBuildTarget target, const std::string& database, TDbSession& session);

}  // namespace tavix
