#include "dbtools/ScriptImport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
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
  // Only the first 1,048,576 bytes are searched, which bounds the work on a large dump.
  // Upper-casing them once lets the marks match in any letter case, and a mark counts wherever it
  // stands, so SERIAL is also found inside BIGSERIAL.
  const std::string upper = UpperAscii(script.substr(0, 1 << 20));
  for (const char* m : marks)
    if (upper.find(m) != std::string::npos) return TScriptDialect::PostgreSql;
  return TScriptDialect::Sqlite;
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
  // The match is on the whole kind as SqliteStatementKind spells it. A plain CREATE INDEX is not
  // in the list and is therefore counted as unused, although it is run.
  static const char* const used[] = {
      "CREATE TABLE", "CREATE VIRTUAL TABLE", "CREATE VIEW", "CREATE UNIQUE INDEX",
      "ALTER TABLE",  "DROP TABLE",           "DROP VIEW",   "DROP INDEX"};
  return std::find(std::begin(used), std::end(used), kind) != std::end(used);
}

// Statements that reach beyond the in-memory database are not run.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
  // SQLite asks this while it compiles a statement, so a denied one fails in sqlite3_prepare_v2
  // and ends the import with an EScriptError instead of being skipped.
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

struct TSqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// An import runs a script only to read the tables it makes, so a query that never ends or
// data copied until memory runs out is stopped, by SQLite's own means: the progress handler
// counts the virtual machine's instructions over the whole script and watches SQLite's heap,
// and no value may be longer than the script could spell out. The heap limit SQLite offers
// is one for the process, which would fail other connections (the window's, a reverse run
// beside the import); the handler stops only the import's own statement. What another
// connection allocates meanwhile counts against the import, which can only stop it early.
constexpr int kProgressInstructions = 100;            // instructions between two checks
constexpr long long kBaseInstructions = 250'000'000;  // about two seconds of work
constexpr long long kInstructionsPerByte = 100;       // and more for a longer script
constexpr sqlite3_int64 kBaseHeap = 256ll << 20;      // SQLite's heap an import may grow by
constexpr sqlite3_int64 kHeapPerByte = 4;             // and more for a longer script
constexpr sqlite3_int64 kLongestValue = 16ll << 20;   // beyond the script's own length

struct TScriptBounds {
  const TCancelFlag* Cancel = nullptr;
  long long ChecksLeft = 0;
  sqlite3_int64 HeapStart = 0;
  sqlite3_int64 HeapBudget = 0;
  enum class TStop { None, Cancelled, TooLong, TooBig } Stop = TStop::None;

  TScriptBounds(const TCancelFlag* cancel, std::size_t scriptSize)
      : Cancel(cancel),
        ChecksLeft((kBaseInstructions + kInstructionsPerByte * static_cast<long long>(scriptSize)) /
                   kProgressInstructions),
        HeapStart(sqlite3_memory_used()),
        HeapBudget(kBaseHeap + kHeapPerByte * static_cast<sqlite3_int64>(scriptSize)) {}

  bool Exceeded() {
    if (IsCancelled(Cancel))
      Stop = TStop::Cancelled;
    else if (--ChecksLeft < 0)
      Stop = TStop::TooLong;
    else if (sqlite3_memory_used() - HeapStart > HeapBudget)
      Stop = TStop::TooBig;
    return Stop != TStop::None;
  }
};

int Progress(void* bounds) { return static_cast<TScriptBounds*>(bounds)->Exceeded() ? 1 : 0; }

std::string Megabytes(sqlite3_int64 bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// The error of the statement at `line`, or of its stop by the bounds.
[[noreturn]] void ThrowStatementError(sqlite3* db, int rc, const TScriptBounds& bounds, int line) {
  switch (bounds.Stop) {
    case TScriptBounds::TStop::Cancelled:
      throw EDatabaseError(kCancelledText);
    case TScriptBounds::TStop::TooLong:
      throw EScriptError(line, "the statement was stopped: the script does more work than an import allows");
    case TScriptBounds::TStop::TooBig:
      throw EScriptError(line,
                         "the statement was stopped: the script makes more data than an import holds (" +
                             Megabytes(bounds.HeapBudget) + ")");
    case TScriptBounds::TStop::None:
      break;
  }
  if (rc == SQLITE_TOOBIG && std::strcmp(sqlite3_errmsg(db), "string or blob too big") == 0)
    throw EScriptError(line, std::string(sqlite3_errmsg(db)) + " (an import holds values of up to " +
                                 Megabytes(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1)) + ")");
  throw EScriptError(line, sqlite3_errmsg(db));
}

// A temporary table or view named as a pragma function (pragma_table_info) would hide the
// function from the catalog's statements; temporary objects are not read, so they go. The
// drops run outside the script's transaction and without foreign keys, which they would
// otherwise check.
void DropTemporaryPragmaNames(sqlite3* db, const TScriptBounds& bounds, int line) {
  std::vector<std::string> drops;
  {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT type, name FROM temp.sqlite_schema "
                           "WHERE type IN ('table', 'view') AND name LIKE 'pragma!_%' ESCAPE '!'",
                           -1, &raw, nullptr) != SQLITE_OK)
      ThrowStatementError(db, sqlite3_errcode(db), bounds, line);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
      if (type == nullptr || name == nullptr) continue;
      std::string quoted = "\"";
      for (const char* c = name; *c; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
      drops.push_back(std::string(std::strcmp(type, "view") == 0 ? "DROP VIEW" : "DROP TABLE") + " temp." +
                      quoted + "\"");
    }
  }
  if (drops.empty()) return;
  std::vector<std::string> steps;
  if (!sqlite3_get_autocommit(db)) steps.push_back("COMMIT");
  steps.push_back("PRAGMA foreign_keys = OFF");
  steps.insert(steps.end(), drops.begin(), drops.end());
  for (const auto& step : steps)
    if (sqlite3_exec(db, step.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      ThrowStatementError(db, sqlite3_errcode(db), bounds, line);
}

// Runs `script` statement by statement into a new in-memory database.
std::unique_ptr<sqlite3, TSqliteCloser> RunSqliteScript(const std::string& script, TUnusedStatements& unused,
                                                        const TCancelFlag* cancel) {
  const TLineIndex lines(script);
  // SQLite reads SQL text up to a NUL: what follows one would be left out without a word.
  if (const auto nul = script.find('\0'); nul != std::string::npos)
    throw EScriptError(lines.Line(nul), "the script holds a NUL byte, which SQL text cannot hold");
  TScriptBounds bounds(cancel, script.size());
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, TSqliteCloser> db(raw);
  if (opened != SQLITE_OK) throw EDatabaseError("Cannot make an in-memory SQLite database.");
  sqlite3_set_authorizer(db.get(), &Authorize, nullptr);
  sqlite3_progress_handler(db.get(), kProgressInstructions, &Progress, &bounds);
  const sqlite3_int64 longest = kLongestValue + static_cast<sqlite3_int64>(script.size());
  if (longest < sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, -1))
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, static_cast<int>(longest));
  // Sorts and temporary tables stay in memory, where the heap check sees them, rather than
  // in files of the temporary folder.
  sqlite3_exec(db.get(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  const char* const begin = script.c_str();
  const char* const end = begin + script.size();
  const char* p = begin;
  while (p < end) {
    if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
    const std::size_t offset = static_cast<std::size_t>(p - begin);
    const int line = lines.Line(SkipBlanks(script, offset));
    sqlite3_stmt* raw_stmt = nullptr;
    const char* tail = nullptr;
    // The text ends with the script's NUL: a length would make SQLite copy the rest of the
    // script for every statement.
    if (const int rc = sqlite3_prepare_v2(db.get(), p, -1, &raw_stmt, &tail); rc != SQLITE_OK) {
      const int at = sqlite3_error_offset(db.get());
      ThrowStatementError(db.get(), rc, bounds,
                          at >= 0 ? lines.Line(offset + static_cast<std::size_t>(at)) : line);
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
    if (rc != SQLITE_DONE) ThrowStatementError(db.get(), rc, bounds, line);
    if (!SqliteKindUsed(kind)) unused.Add(kind, line);
  }
  DropTemporaryPragmaNames(db.get(), bounds, lines.Line(script.size()));
  // The bounds end here; the catalog is read without them.
  sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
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
    // Partitions are refused with the same message as unknown tables, in keeping with TableNames,
    // which leaves them out. System tables can be opened here even when they were not asked for in
    // the listing.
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
    // The move below empties db_, so a second Open ends here. The entry serves only for this
    // message, and the login prompt is not used.
    if (!db_) throw EDatabaseError("Database \"" + dbEntry.Name + "\" is already open.");
    return std::move(db_);
  }

 private:
  std::unique_ptr<IDatabase> db_;
};

}  // namespace

// Collects up to six leading words in upper case, passing over comments between them, and stops at
// the first character that starts no word, such as a digit, a quote or a bracket. For CREATE, DROP
// and ALTER the words up to the kind of object are joined; otherwise the first word alone is the
// kind.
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
      // Stopping at the object word keeps names out of the kind: CREATE TRIGGER IF NOT EXISTS t
      // gives "CREATE TRIGGER", while CREATE VIRTUAL TABLE and CREATE UNIQUE INDEX keep their
      // middle word.
      if (words[i] == "TABLE" || words[i] == "INDEX" || words[i] == "VIEW" || words[i] == "TRIGGER") break;
    }
    return kind;
  }
  // In SQLite, REPLACE is another spelling of INSERT OR REPLACE, so both are counted together.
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
    TPgScriptSchema schema = ReadPostgresScript(script, cancel);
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
  // The diagram made is saved: a script of more tables than a file holds is refused before
  // any is laid out.
  const TReverseProgress refuseTooMany = [&](std::size_t, std::size_t total, const std::string&) {
    RefuseMoreTablesThanADiagramHolds(script.Name, total);
  };
  summary.Reverse =
      ReverseEngineer(script.Name, session, table, surface, refuseTooMany, TReversePlacement::Arranged);
  return summary;
}

TScriptImportSummary ImportSqlScript(const std::string& script, TScriptDialect dialect,
                                     TDrawingSurface& surface, const std::string& name,
                                     const TCancelFlag* cancel) {
  TScriptDatabase read = ReadSqlScript(script, dialect, name, cancel);
  if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
  return BuildFromScript(std::move(read), surface);
}

TResultOf<TScriptDatabase> ReadScriptForImport(const std::string& script, TScriptDialect dialect,
                                               const std::string& name, const TCancelFlag* cancel) {
  TScriptDatabase none;
  none.Name = name;
  none.Dialect = dialect;
  try {
    TScriptDatabase read = ReadSqlScript(script, dialect, name, cancel);
    if (!IsCancelled(cancel)) return TResultOf<TScriptDatabase>::Success(std::move(read));
  } catch (const EDatabaseError& e) {
    if (!IsCancelled(cancel))
      return TResultOf<TScriptDatabase>::Failure(std::move(none), CannotImport(name, e));
  }
  // The window that cancelled leaves everything as it was and shows nothing of the failure.
  return TResultOf<TScriptDatabase>::Failure(std::move(none), kCancelledText);
}

TResultOf<TScriptImportSummary> BuildImportFromScript(TScriptDatabase script, TDrawingSurface& surface) {
  // Copied first, because the script is moved from inside the try block and the handler still
  // needs its name.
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
