/*
 * Opens databases by name on demand, keeps them in a map the session owns, and lists their names
 * and tables. Configured entries take precedence over what a name says by itself, such as a path
 * or an address. A reference from Database stays valid until the session ends or a later call
 * finds that connection lost and replaces it. TDbTable reads through the session and holds its own
 * list of fields.
 */
#include "dbtools/DbSession.h"

#include <algorithm>
#include <filesystem>

#include "platform/TextRules.h"

namespace tavix {

namespace {

bool Match(const char* n, const char* p) {
  for (; *p; ++p) {
    if (*p == '*') {
      while (p[1] == '*') ++p;
      if (!p[1]) return true;
      // The rest of the pattern is tried at each remaining position: for "Ord*s" on "Orders", "s"
      // is tried at "ers", "rs" and "s". The empty end needs no try, because the rest starts with
      // a character that must match something.
      for (const char* s = n; *s; ++s)
        if (Match(s, p + 1)) return true;
      return false;
    }
    if (!*n) return false;
    if (*p != '?' && FoldAscii(*p) != FoldAscii(*n)) return false;
    ++n;
  }
  return !*n;
}

std::string WithoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // Only the last extension goes, and a leading dot is no extension: "a.b.db" gives "a.b", ".db"
  // stays.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

bool MatchesTablePattern(const std::string& name, const std::string& pattern) {
  // Matched literally, "*.*" would demand a dot and miss SQL tables such as "Orders".
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  return Match(name.c_str(), pattern.c_str());
}

TDbSession::TDbSession(TDatabaseConfig config, IDatabaseOpener& opener, ILoginPrompt* login)
    : config_(std::move(config)), opener_(opener), login_(login) {}

TDbSession::~TDbSession() = default;

std::vector<std::string> TDbSession::ListDatabaseNames() const {
  std::vector<std::string> names;
  for (const auto& dbEntry : config_.Databases) names.push_back(dbEntry.Name);
  for (const auto& [name, db] : open_) {
    // The error_code form reports a name that is no valid path as no directory instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(name, ec)) names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return UpperAscii(a) < UpperAscii(b); });
  // The configured names were added first and the sort is stable, so of two equal names the
  // configured spelling stays.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return SameText(a, b); }),
              names.end());
  return names;
}

const IDatabase* TDbSession::Find(const std::string& name) const {
  for (const auto& [key, db] : open_)
    if (key == name || (config_.Find(key) && SameText(key, name))) return db.get();
  return nullptr;
}

IDatabase& TDbSession::Database(const std::string& name) {
  if (name.empty()) throw EDatabaseError("No database name given.");
  if (const IDatabase* db = Find(name)) {
    if (!db->Lost()) return const_cast<IDatabase&>(*db);
    // Its connection was closed after a statement was given up: connect again.
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (it->second.get() == db) {
        // This destroys the lost database, and it happens before the new connect, so a failed
        // connect leaves no entry behind.
        open_.erase(it);
        break;
      }
  }
  const TDatabaseSpec* configured = config_.Find(name);
  TDatabaseSpec dbEntry = configured ? *configured : ResolveDatabaseName(name);
  // Set on the local copy, so the configuration never holds a run's flag.
  dbEntry.Cancel = cancel_;
  auto db = opener_.Open(dbEntry, login_);
  IDatabase& ref = *db;
  // Stored under the configured spelling, so another casing finds the same connection. The move
  // passes on ownership only, and ref stays valid.
  open_[configured ? configured->Name : name] = std::move(db);
  return ref;
}

TResultOf<IDatabase*> TDbSession::OpenDatabase(const std::string& name) {
  try {
    return TResultOf<IDatabase*>::Success(&Database(name));
  } catch (const EDatabaseError& e) {
    return TResultOf<IDatabase*>::Failure(nullptr, e.what());
  }
}

TResultOf<TDatabaseSpec> TDbSession::EntryOf(const std::string& name) const {
  if (const TDatabaseSpec* configured = config_.Find(name))
    return TResultOf<TDatabaseSpec>::Success(*configured);
  try {
    return TResultOf<TDatabaseSpec>::Success(ResolveDatabaseName(name));
  } catch (const EDatabaseError& e) {
    return TResultOf<TDatabaseSpec>::Failure({}, e.what());
  }
}

std::vector<std::string> TDbSession::ListTableNames(const std::string& database, const std::string& pattern,
                                                    bool withExtensions, bool withSystemTables) {
  IDatabase& db = Database(database);
  std::vector<std::string> names;
  for (const auto& table : db.TableNames(withSystemTables)) {
    // The pattern sees the full name, so "*.db" works even when extensions are then cut off.
    if (!MatchesTablePattern(table, pattern)) continue;
    names.push_back(withExtensions || db.IsSqlBased() ? table : WithoutExtension(table));
  }
  return names;
}

bool TDbSession::IsSqlBased(const std::string& database) const {
  const IDatabase* db = Find(database);
  return db && db->IsSqlBased();
}

void TDbTable::RequireClosed(const char* what) const {
  if (active_) throw EDatabaseError(std::string("Cannot change the ") + what + " of an open table.");
}

void TDbTable::SetDatabaseName(const std::string& name) {
  RequireClosed("database");
  database_ = name;
}

void TDbTable::SetTableName(const std::string& name) {
  RequireClosed("table name");
  table_ = name;
}

void TDbTable::Open() {
  if (active_) return;
  if (table_.empty()) throw EDatabaseError("No table name given.");
  fields_ = session_.Database(database_).Fields(table_);
  // Set only after the fields were read: if that raises, the table stays closed and can be
  // changed.
  active_ = true;
}

void TDbTable::Close() {
  active_ = false;
  fields_.clear();
}

}  // namespace tavix
