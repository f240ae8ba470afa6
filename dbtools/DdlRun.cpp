#include "dbtools/DdlRun.h"

#include <exception>

#include "dbtools/DdlScript.h"

namespace tavix {

namespace {

// The first line of a statement, for messages.
std::string Head(const std::string& statement) {
  const auto end = statement.find('\n');
  return end == std::string::npos ? statement : statement.substr(0, end) + " ...";
}

}  // namespace

TRunResult RunScript(ISqlExecutor& executor, const TDdlScript& script,
                     const std::function<void(const std::string&)>& progress) {
  const auto say = [&](const std::string& line) {
    if (progress) progress(line);
  };
  TRunResult result;
  const bool sqlite = script.Target == TBuildTarget::SQLite;
  try {
    executor.ExecuteSql(sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
  } catch (const std::exception& e) {
    result.Ok = false;
    result.Message = std::string("The transaction could not begin: ") + e.what();
    say(result.Message);
    return result;
  }
  const std::size_t total = script.Statements.size();
  for (const auto& statement : script.Statements) {
    try {
      executor.ExecuteSql(statement);
    } catch (const std::exception& e) {
      result.Ok = false;
      result.Message = "Statement " + std::to_string(result.Done + 1) + " of " + std::to_string(total) +
                       " failed: " + e.what() + "\n" + statement + "\nNothing of the script was applied.";
      say(result.Message);
      try {
        executor.ExecuteSql("ROLLBACK");
      } catch (const std::exception&) {
        // The server has already ended the transaction.
      }
      return result;
    }
    ++result.Done;
    say(Head(statement));
  }
  try {
    executor.ExecuteSql("COMMIT");
  } catch (const std::exception& e) {
    result.Ok = false;
    result.Message = std::string("The script could not be committed: ") + e.what();
    say(result.Message);
    return result;
  }
  say("Script applied: " + std::to_string(total) + " statements.");
  return result;
}

}  // namespace tavix
