/*
 * Runs a DDL script statement by statement through an ISqlExecutor inside one transaction, and
 * holds the checks and names needed around such a run. RunScript opens the transaction, sends the
 * statements in order and ends with COMMIT, or with ROLLBACK when a statement fails or the run is
 * cancelled. It knows the database only through the executor, so TDatabaseExecutor is just a thin
 * adapter. The other functions work from the target and the database name: one derives a file
 * name, one creates an absent SQLite file, and one gives the reason a run is impossible.
 */
#include "dbtools/DdlRun.h"

#include <exception>
#include <filesystem>

#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbAccess.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlFiles.h"
#include "dbtools/DdlScript.h"
#include "dbtools/drivers/SqliteDatabase.h"

namespace tavix {

namespace {

// The first line of a statement, for messages.
std::string Head(const std::string& statement) {
  // "CREATE TABLE A (\n  ..." is reported as "CREATE TABLE A ( ..."; a one-line statement is
  // reported whole.
  const auto end = statement.find('\n');
  return end == std::string::npos ? statement : statement.substr(0, end) + " ...";
}

}  // namespace

void TDatabaseExecutor::ExecuteSql(const std::string& sql) { db_.ExecuteSql(sql); }

TRunResult RunScript(ISqlExecutor& executor, const TDdlScript& script,
                     const std::function<void(const std::string&)>& progress, const TCancelFlag* cancel) {
  const auto say = [&](const std::string& line) {
    // An empty std::function throws when called, so a caller without a listener is served by this
    // test.
    if (progress) progress(line);
  };
  const auto stop = [&](std::size_t done, const std::string& message) {
    say(message);
    return TRunResult::Failure(done, message);
  };
  const bool sqlite = script.Target == TBuildTarget::SQLite;
  try {
    // IMMEDIATE takes SQLite's write lock at once, so a database locked by another writer fails
    // here, before any statement has run.
    executor.ExecuteSql(sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
  } catch (const std::exception& e) {
    // No ROLLBACK is sent on either path, since no transaction was opened.
    if (IsCancelled(cancel)) return TRunResult::Failure(0, kCancelledText);
    return stop(0, std::string("The transaction could not begin: ") + e.what());
  }
  const std::size_t total = script.Statements.size();
  std::size_t done = 0;
  for (const auto& statement : script.Statements) {
    // MySQL ends the transaction at every table definition: what ran before stays.
    const std::string kept =
        script.Target != TBuildTarget::MySQL || done == 0 ? "Nothing of the script was applied."
        : done == 1 ? "MySQL commits each definition at once: the statement before it stays applied."
                    : "MySQL commits each definition at once: the " + std::to_string(done) +
                          " statements before it stay applied.";
    const auto cancelled = [&] {
      say(kept);
      // A driver that gave up a statement has closed its connection, which ends the
      // transaction with it.
      try {
        executor.ExecuteSql("ROLLBACK");
      } catch (const std::exception&) {
      }
      return TRunResult::Failure(done, kCancelledText);
    };
    if (IsCancelled(cancel)) return cancelled();
    try {
      executor.ExecuteSql(statement);
    } catch (const std::exception& e) {
      // A driver interrupted by the flag also ends up here, so the flag is read before the
      // exception is reported as a statement failure.
      if (IsCancelled(cancel)) return cancelled();
      // `done` counts finished statements only: with 2 of 5 done, the text names statement 3 and
      // the result carries 2.
      TRunResult failed =
          stop(done, "Statement " + std::to_string(done + 1) + " of " + std::to_string(total) +
                         " failed: " + e.what() + "\n" + statement + "\n" + kept);
      try {
        executor.ExecuteSql("ROLLBACK");
      } catch (const std::exception&) {
        // The server has already ended the transaction.
      }
      return failed;
    }
    ++done;
    say(Head(statement));
  }
  try {
    executor.ExecuteSql("COMMIT");
  } catch (const std::exception& e) {
    return stop(done, std::string("The script could not be committed: ") + e.what());
  }
  say("Script applied: " + std::to_string(total) + " statements.");
  return TRunResult::Success(done);
}

std::string ScriptFileName(const std::string& database, const std::string& diagramName) {
  std::string base = database;
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  // The colon also ends a drive prefix: "C:shop.db" gives "shop.db" here and "shop" after the next
  // cut.
  const auto slash = base.find_last_of("/\\:");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  // The cut is at the first dot, so "shop.v2.db" becomes "shop"; a leading dot is no cut, and
  // ".shop" stays whole.
  const auto dot = base.find('.');
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  if (base.empty()) base = diagramName;
  return base.empty() ? "schema" : SafeFileName(base);
}

TResultOf<std::string> CreateMissingSqliteDatabase(TBuildTarget target, const std::string& database,
                                                   TDbSession& session) {
  namespace fs = std::filesystem;
  using TMade = TResultOf<std::string>;
  if (target != TBuildTarget::SQLite || database.empty() || session.Config().Find(database) != nullptr ||
      database.find("://") != std::string::npos)
    return TMade::Success({});
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and is left alone.
  // A path that cannot be examined is not reported as not_found either, and nothing is created.
  if (fs::symlink_status(database, ec).type() != fs::file_type::not_found) return TMade::Success({});
  const fs::path folder = fs::path(database).parent_path();
  // A bare file name has an empty parent path and means the current directory, so it skips the
  // folder test.
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return TMade::Failure({}, "Cannot create SQLite database \"" + database + "\": the folder \"" +
                                  folder.string() + "\" does not exist.");
  // Setting a header field writes the file's first page, so the file is known as SQLite.
  try {
    ExecuteSqlite(database, "PRAGMA user_version = 0");
  } catch (const EDatabaseError& e) {
    return TMade::Failure({}, e.what());
  }
  return TMade::Success("New SQLite database created: " + database);
}

std::string WhyNotRun(TBuildTarget target, const std::string& database, TDbSession& session) {
  const char* name = TargetInfo(target).Name;
  // The empty string marks a target that no driver here can run.
  const char* driver = target == TBuildTarget::SQLite       ? "sqlite"
                       : target == TBuildTarget::PostgreSQL ? "postgresql"
                       : target == TBuildTarget::MySQL      ? "mysql"
                                                            : "";
  if (*driver == '\0')
    return std::string("Tavix reaches no ") + name + " server; run the script with its own tools.";
  if (database.empty()) return "no database was chosen.";
  const TResultOf<TDatabaseSpec> dbEntry = session.EntryOf(database);
  if (dbEntry.Failed()) return dbEntry.Message();
  if (dbEntry.Value().Driver != driver)
    return "database \"" + database + "\" is not " + (target == TBuildTarget::SQLite ? "an " : "a ") + name +
           " database.";
  return {};
}

}  // namespace tavix
