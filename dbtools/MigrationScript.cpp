#include "dbtools/MigrationScript.h"

#include <exception>

#include "dbtools/DdlScript.h"
#include "dbtools/MigrationWriter.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

// Each line of the text as a comment line; a control character in it (a carriage return
// ends a PostgreSQL comment) is written as an escape, so nothing of it reaches the engine.
std::string Commented(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    out += "-- " +
           ShownText(std::string_view(text).substr(
               start, end == std::string::npos ? std::string::npos : end - start)) +
           "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// How a step that fails leaves the database as it was, when the script is run by the
// engine's own client with its default settings, which carries on after an error.
const char* kSqliteBatch =
    "Each statement ends where the next begins, so the sqlite3 shell reads the script as one batch: it "
    "stops at the first statement that fails, and the transaction left open is rolled back when it ends.";
const char* kMySqlFirst =
    "MySQL commits each definition at once; mariadb stops at the first statement that fails, so what the "
    "rows can refuse is tried first, before any definition runs.";
const char* kPostgresStop =
    "psql stops at the first statement that fails (ON_ERROR_STOP), and the transaction left open is "
    "rolled back.";

}  // namespace

std::string TMigrationScript::Text() const {
  const std::string end = TDialect(Target).Terminator();
  std::string out = Commented(std::string("Migration for ") + TargetInfo(Target).Name + " written by Tavix");
  if (!Steps.empty() && Target == TBuildTarget::SQLite) out += Commented(kSqliteBatch);
  if (!Steps.empty() && Target == TBuildTarget::PostgreSQL) out += Commented(kPostgresStop);
  if (!Steps.empty() && Target == TBuildTarget::MySQL) out += Commented(kMySqlFirst);
  for (const auto& n : Notes) out += Commented(n);
  out += "\n";
  if (Steps.empty()) {
    out += Commented(LeftOut.empty() ? "Nothing to change."
                                     : "Nothing is changed: every step is destructive and left out below.");
  } else if (Target == TBuildTarget::SQLite) {
    // The terminator goes before each statement but the first, so that no line ends one
    // until the last: the shell then runs the whole as one batch.
    std::vector<TMigrationStep> all;
    for (const auto& s : Before) all.push_back({s, {}});
    all.push_back({"BEGIN", {}});
    all.insert(all.end(), Steps.begin(), Steps.end());
    all.push_back({"COMMIT", {}});
    for (const auto& s : After) all.push_back({s, {}});
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!all[i].Comment.empty()) out += Commented(all[i].Comment);
      out += (i == 0 ? "" : end + " ") + all[i].Sql + (i + 1 == all.size() ? end : "") + "\n";
      if (i >= Before.size() && i <= Before.size() + Steps.size()) out += "\n";  // after BEGIN and each step
    }
  } else {
    if (Target == TBuildTarget::PostgreSQL) out += "\\set ON_ERROR_STOP on\n";
    for (const auto& s : Before) out += s + end + "\n";
    if (Target != TBuildTarget::MySQL) out += "BEGIN" + end + "\n";
    out += "\n";
    for (const auto& s : Steps) {
      if (!s.Comment.empty()) out += Commented(s.Comment);
      out += s.Sql + end + "\n\n";
    }
    if (Target != TBuildTarget::MySQL) out += "COMMIT" + end + "\n";
    for (const auto& s : After) out += s + end + "\n";
  }
  if (!LeftOut.empty()) {
    out += "\n" + Commented(
                      "Left out: destructive steps are written only when allowed (tavix-cli diff "
                      "--allow-drop, or Write destructive steps in the window).");
    for (const auto& s : LeftOut) {
      if (!s.Comment.empty()) out += Commented(s.Comment);
      out += Commented(s.Sql + end);
    }
  }
  return out;
}

// The result is that of the Steps alone. A failure in Before ends the run at once, with neither
// Steps nor After executed.
TRunResult RunMigration(ISqlExecutor& executor, const TMigrationScript& script,
                        const std::function<void(const std::string&)>& progress) {
  for (const auto& s : script.Before) {
    try {
      executor.ExecuteSql(s);
    } catch (const std::exception& e) {
      const std::string message = "The migration could not begin: " + s + ": " + e.what();
      if (progress) progress(message);
      return TRunResult::Failure(0, message);
    }
  }
  TDdlScript steps;
  steps.Target = script.Target;
  for (const auto& s : script.Steps) steps.Statements.push_back(s.Sql);
  TRunResult result = RunScript(executor, steps, progress);
  for (const auto& s : script.After) {
    try {
      // A failure here is only reported: the steps have already succeeded or failed, and their
      // result must not change. The loop goes on to the next statement.
      executor.ExecuteSql(s);
    } catch (const std::exception& e) {
      if (progress) progress(s + ": " + e.what());
    }
  }
  return result;
}

}  // namespace tavix

namespace tavix {

namespace {

// Finds the element of a copied list that stands at the same place: a pointer to from[2] becomes
// one to to[2], and null stays null. p must point into from, and both lists must have the same
// length and order.
template <typename T>
const T* Moved(const T* p, const std::vector<T>& from, const std::vector<T>& to) {
  return p == nullptr ? nullptr : &to[static_cast<std::size_t>(p - from.data())];
}

// The difference between the schemas as the build names them on the target: the same
// changes, the names those the migration has to address.
TSchemaDiff WithBuiltNames(const TSchemaDiff& diff, TBuildTarget target) {
  TSchemaDiff out;
  // The diff points into its own schemas, so after copying them every pointer has to be moved to
  // the copies. UseBuiltNames changes names in place and reorders nothing, which keeps the places
  // valid. The pointers survive the return because the vectors are built in place or moved; a
  // plain copy would leave them pointing into the source.
  out.Old = diff.Old;
  out.New = diff.New;
  UseBuiltNames(out.Old, target);
  UseBuiltNames(out.New, target);
  out.Target = diff.Target;
  out.Notes = diff.Notes;
  for (const TDomainDiff& d : diff.Domains)
    out.Domains.push_back({d.Kind, Moved(d.Old, diff.Old.Domains, out.Old.Domains),
                           Moved(d.New, diff.New.Domains, out.New.Domains)});
  for (const TTableDiff& d : diff.Tables) {
    TTableDiff m = d;
    // These two come first, because the columns and keys below are found through m.Old and m.New.
    m.Old = Moved(d.Old, diff.Old.Tables, out.Old.Tables);
    m.New = Moved(d.New, diff.New.Tables, out.New.Tables);
    for (TColumnDiff& c : m.Columns) {
      // The null checks also guard the tables: an added table has no old side, so d.Old must not
      // be followed for its columns.
      if (c.Old != nullptr) c.Old = Moved(c.Old, d.Old->Columns, m.Old->Columns);
      if (c.New != nullptr) c.New = Moved(c.New, d.New->Columns, m.New->Columns);
    }
    for (auto& fk : m.ForeignKeysDropped) fk = Moved(fk, d.Old->ForeignKeys, m.Old->ForeignKeys);
    for (auto& fk : m.ForeignKeysAdded) fk = Moved(fk, d.New->ForeignKeys, m.New->ForeignKeys);
    out.Tables.push_back(std::move(m));
  }
  return out;
}

}  // namespace

TMigrationScript WriteMigration(const TSchemaDiff& diff, TBuildTarget target,
                                const TMigrationOptions& options) {
  // Tables and columns are addressed as the build names them, which differs from the model
  // only for names too long for the target.
  const TSchemaDiff built = WithBuiltNames(diff, target);
  // The writer keeps only a reference to built, which lives until Write has returned the script by
  // value.
  return TMigrationWriter(built, target, options).Write();
}

}  // namespace tavix
