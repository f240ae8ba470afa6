#include "dbtools/ScriptImport.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "dbtools/DbSession.h"
#include "dbtools/PgScriptReader.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

std::string CannotImport(const std::string& name, const EDatabaseError& e) {
  return "Cannot import \"" + name + "\": " + e.what();
}

}  // namespace

std::optional<TScriptDialect> ScriptDialectNamed(const std::string& name) {
  const std::string upper = UpperAscii(name);
  if (upper == "SQLITE") return TScriptDialect::Sqlite;
  if (upper == "POSTGRESQL" || upper == "POSTGRES") return TScriptDialect::PostgreSql;
  return std::nullopt;
}

TScriptDialect GuessScriptDialect(const std::string& script) {
  static const char* const marks[] = {"$$",          "::",         "CREATE DOMAIN", "CREATE TYPE", "SERIAL",
                                      "SEARCH_PATH", "PG_CATALOG", "FROM STDIN",    "OWNER TO"};
  const std::string upper = UpperAscii(script.substr(0, 1 << 20));
  for (const char* m : marks)
    if (upper.find(m) != std::string::npos) return TScriptDialect::PostgreSql;
  return TScriptDialect::Sqlite;
}

void TUnusedStatements::Add(const std::string& kind, int line) {
  for (auto& k : kinds_)
    if (k.Name == kind) {
      ++k.Count;
      k.FirstLine = std::min(k.FirstLine, line);
      return;
    }
  kinds_.push_back({kind, 1, line});
}

std::vector<std::string> TUnusedStatements::Lines() const {
  std::vector<TKind> kinds = kinds_;
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const TKind& a, const TKind& b) { return a.FirstLine < b.FirstLine; });
  std::vector<std::string> out;
  for (const auto& k : kinds)
    out.push_back("Not used: " + std::to_string(k.Count) + " " + k.Name +
                  (k.Count == 1 ? " statement (line " : " statements (first at line ") +
                  std::to_string(k.FirstLine) + ").");
  return out;
}

TLineIndex::TLineIndex(const std::string& text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

int TLineIndex::Line(std::size_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<int>(it - starts_.begin());
}

std::vector<std::string> TScriptImportSummary::Lines() const {
  std::vector<std::string> out = Reverse.Lines();
  const auto unused = Unused.Lines();
  out.insert(out.end(), unused.begin(), unused.end());
  return out;
}

namespace {

// Past blanks and SQL comments.
std::size_t SkipBlanks(const std::string& s, std::size_t at) {
  while (at < s.size()) {
    const char c = s[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++at;
    } else if (s.compare(at, 2, "--") == 0) {
      const auto nl = s.find('\n', at);
      at = nl == std::string::npos ? s.size() : nl + 1;
    } else if (s.compare(at, 2, "/*") == 0) {
      const auto close = s.find("*/", at + 2);
      at = close == std::string::npos ? s.size() : close + 2;
    } else {
      break;
    }
  }
  return at;
}

// The statements of SQLite scripts whose effect the reverse path reads.
bool SqliteKindUsed(const std::string& kind) {
  static const char* const used[] = {
      "CREATE TABLE", "CREATE VIRTUAL TABLE", "CREATE VIEW", "CREATE UNIQUE INDEX",
      "ALTER TABLE",  "DROP TABLE",           "DROP VIEW",   "DROP INDEX"};
  return std::find(std::begin(used), std::end(used), kind) != std::end(used);
}

// Statements that reach beyond the in-memory database are not run.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

struct TSqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// SQLite's progress handler: a non-zero answer interrupts the statement running.
int StopWhenCancelled(void* cancel) { return IsCancelled(static_cast<const TCancelFlag*>(cancel)) ? 1 : 0; }

// Runs `script` statement by statement into a new in-memory database.
std::unique_ptr<sqlite3, TSqliteCloser> RunSqliteScript(const std::string& script, TUnusedStatements& unused,
                                                        const TCancelFlag* cancel) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, TSqliteCloser> db(raw);
  if (opened != SQLITE_OK) throw EDatabaseError("Cannot make an in-memory SQLite database.");
  sqlite3_set_authorizer(db.get(), &Authorize, nullptr);
  // A statement that runs for ever (WITH RECURSIVE without an end) is stopped by a cancel.
  if (cancel) sqlite3_progress_handler(db.get(), 1000, &StopWhenCancelled, const_cast<TCancelFlag*>(cancel));
  const TLineIndex lines(script);
  const char* const begin = script.c_str();
  const char* const end = begin + script.size();
  const char* p = begin;
  while (p < end) {
    const std::size_t offset = static_cast<std::size_t>(p - begin);
    const int line = lines.Line(SkipBlanks(script, offset));
    sqlite3_stmt* raw_stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db.get(), p, static_cast<int>(end - p), &raw_stmt, &tail) != SQLITE_OK) {
      const int at = sqlite3_error_offset(db.get());
      throw EScriptError(at >= 0 ? lines.Line(offset + static_cast<std::size_t>(at)) : line,
                         sqlite3_errmsg(db.get()));
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw_stmt, &sqlite3_finalize);
    if (tail == nullptr || tail <= p) tail = end;
    const std::string text(p, tail);
    p = tail;
    if (!stmt) continue;  // blanks and comments only
    const std::string kind = SqliteStatementKind(text);
    if (kind == "VACUUM") {  // VACUUM INTO writes a file
      unused.Add(kind, line);
      continue;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
    if (rc != SQLITE_DONE) throw EScriptError(line, sqlite3_errmsg(db.get()));
    if (!SqliteKindUsed(kind)) unused.Add(kind, line);
  }
  return db;
}

// The catalog a PostgreSQL script builds, served as the PostgreSQL driver serves one.
class TCatalogDatabase : public IDatabase {
 public:
  TCatalogDatabase(TCatalog catalog, std::string name)
      : catalog_(std::move(catalog)), name_(std::move(name)) {}
  bool IsSqlBased() const override { return true; }
  std::vector<std::string> TableNames(bool withSystemTables) override {
    std::vector<std::string> names;
    for (const auto& t : catalog_.Tables)
      if (t.Kind != TTableKind::Partition && (withSystemTables || !t.System)) names.push_back(t.Name);
    return names;
  }
  std::vector<TFieldDef> Fields(const std::string& table) override {
    const TTableDef* t = catalog_.FindTable(table);
    if (!t || t->Kind == TTableKind::Partition)
      throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + name_ + "\".");
    return t->Fields;
  }
  std::string Driver() const override { return "postgresql"; }
  const TCatalog& Catalog() override { return catalog_; }

 private:
  TCatalog catalog_;
  std::string name_;
};

// Hands out the one database it was made with.
class TPreparedOpener : public IDatabaseOpener {
 public:
  explicit TPreparedOpener(std::unique_ptr<IDatabase> db) : db_(std::move(db)) {}
  std::unique_ptr<IDatabase> Open(const TDatabaseSpec& dbEntry, ILoginPrompt*) override {
    if (!db_) throw EDatabaseError("Database \"" + dbEntry.Name + "\" is already open.");
    return std::move(db_);
  }

 private:
  std::unique_ptr<IDatabase> db_;
};

}  // namespace

std::string SqliteStatementKind(const std::string& statement) {
  std::vector<std::string> words;
  std::size_t at = SkipBlanks(statement, 0);
  while (at < statement.size() && words.size() < 6) {
    std::size_t end = at;
    while (end < statement.size() &&
           ((statement[end] >= 'A' && statement[end] <= 'Z') ||
            (statement[end] >= 'a' && statement[end] <= 'z') || statement[end] == '_'))
      ++end;
    if (end == at) break;
    words.push_back(UpperAscii(statement.substr(at, end - at)));
    at = SkipBlanks(statement, end);
  }
  if (words.empty()) return "SQL";
  const std::string& first = words[0];
  if (first == "CREATE" || first == "DROP" || first == "ALTER") {
    std::string kind = first;
    for (std::size_t i = 1; i < words.size(); ++i) {
      kind += " " + words[i];
      if (words[i] == "TABLE" || words[i] == "INDEX" || words[i] == "VIEW" || words[i] == "TRIGGER") break;
    }
    return kind;
  }
  if (first == "REPLACE") return "INSERT";
  return first;
}

TScriptDatabase ReadSqlScript(const std::string& text, TScriptDialect dialect, const std::string& name,
                              const TCancelFlag* cancel) {
  // Text is read as UTF-8, bytes that are not as Latin-1, as catalogs are; a byte order mark
  // is passed over. Every line stays where it was.
  std::string script = ValidUtf8(text);
  if (script.rfind("\xEF\xBB\xBF", 0) == 0) script.replace(0, 3, "   ");
  TScriptDatabase out;
  out.Name = name;
  out.Dialect = dialect;
  if (dialect == TScriptDialect::Sqlite) {
    auto connection = RunSqliteScript(script, out.Unused, cancel);
    out.Database = std::make_unique<TSqliteDatabase>(connection.release(), name);
  } else {
    TPgScriptSchema schema = ReadPostgresScript(script);
    if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
    out.Unused = std::move(schema.Unused);
    out.Database = std::make_unique<TCatalogDatabase>(std::move(schema.Catalog), name);
  }
  return out;
}

TScriptImportSummary BuildFromScript(TScriptDatabase script, TDrawingSurface& surface) {
  TScriptImportSummary summary;
  summary.Unused = std::move(script.Unused);
  TPreparedOpener opener(std::move(script.Database));
  TDatabaseConfig config;
  TDatabaseSpec dbEntry;
  dbEntry.Name = script.Name;
  dbEntry.Driver = script.Dialect == TScriptDialect::Sqlite ? "sqlite" : "postgresql";
  config.Databases.push_back(dbEntry);
  TDbSession session(config, opener);
  TDbTable table(session);
  summary.Reverse = ReverseEngineer(script.Name, session, table, surface, {}, TReversePlacement::Arranged);
  return summary;
}

TScriptImportSummary ImportSqlScript(const std::string& script, TScriptDialect dialect,
                                     TDrawingSurface& surface, const std::string& name,
                                     const TCancelFlag* cancel) {
  return BuildFromScript(ReadSqlScript(script, dialect, name, cancel), surface);
}

TResultOf<TScriptDatabase> ReadScriptForImport(const std::string& script, TScriptDialect dialect,
                                               const std::string& name, const TCancelFlag* cancel) {
  try {
    return TResultOf<TScriptDatabase>::Success(ReadSqlScript(script, dialect, name, cancel));
  } catch (const EDatabaseError& e) {
    TScriptDatabase none;
    none.Name = name;
    none.Dialect = dialect;
    if (IsCancelled(cancel)) return TResultOf<TScriptDatabase>::Failure(std::move(none), kCancelledText);
    return TResultOf<TScriptDatabase>::Failure(std::move(none), CannotImport(name, e));
  }
}

TResultOf<TScriptImportSummary> BuildImportFromScript(TScriptDatabase script, TDrawingSurface& surface) {
  const std::string name = script.Name;
  try {
    return TResultOf<TScriptImportSummary>::Success(BuildFromScript(std::move(script), surface));
  } catch (const EDatabaseError& e) {
    return TResultOf<TScriptImportSummary>::Failure({}, CannotImport(name, e));
  }
}

TResultOf<TScriptImportSummary> ImportScript(const std::string& script, TScriptDialect dialect,
                                             TDrawingSurface& surface, const std::string& name,
                                             const TCancelFlag* cancel) {
  TResultOf<TScriptDatabase> read = ReadScriptForImport(script, dialect, name, cancel);
  if (read.Failed()) return TResultOf<TScriptImportSummary>::Failure({}, read.Message());
  return BuildImportFromScript(std::move(read.Value()), surface);
}

}  // namespace tavix
