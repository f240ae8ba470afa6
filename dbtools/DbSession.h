#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbAccess.h"
#include "platform/Result.h"

namespace tavix {

// The session of the access layer: knows the configured databases and keeps every database
// it opened open until it ends. Logins it asks for live only as long as their connection.
class TDbSession {
 public:
  TDbSession(TDatabaseConfig config, IDatabaseOpener& opener, ILoginPrompt* login = nullptr);
  ~TDbSession();
  TDbSession(const TDbSession&) = delete;
  TDbSession& operator=(const TDbSession&) = delete;

  // Configured names and the open databases that are not folder paths, sorted without regard
  // to ASCII case, no name twice.
  std::vector<std::string> ListDatabaseNames() const;
  // Table names matching `pattern` ("*" and "?" wildcards; "*.*" matches every name).
  std::vector<std::string> ListTableNames(const std::string& database, const std::string& pattern,
                                          bool withExtensions, bool withSystemTables);
  // False for a file-based database and for one that is not open.
  bool IsSqlBased(const std::string& database) const;

  // The open database of that name, opened now when it is not open yet; raises
  // EDatabaseError when it cannot be opened (the access layer relies on that).
  IDatabase& Database(const std::string& name);
  // The same for the window's and tavix-cli's commands: the database, or the text that says
  // why it cannot be opened (no name, an unknown name, a refused login, a server not there).
  TResultOf<IDatabase*> OpenDatabase(const std::string& name);
  // How a name is reached: its configured entry, or what the name itself says (a folder, an
  // SQLite file, an address); else the text that says why it names no database.
  TResultOf<TDatabaseSpec> EntryOf(const std::string& name) const;
  const TDatabaseConfig& Config() const { return config_; }
  void SetLoginPrompt(ILoginPrompt* login) { login_ = login; }
  // The flag of the run that may open databases now (null: none): a connect that is slow
  // to answer ends with EDatabaseError("Cancelled.") once it is set.
  void SetCancelFlag(const TCancelFlag* cancel) { cancel_ = cancel; }

 private:
  const IDatabase* Find(const std::string& name) const;

  TDatabaseConfig config_;
  IDatabaseOpener& opener_;
  ILoginPrompt* login_;
  const TCancelFlag* cancel_ = nullptr;
  std::map<std::string, std::unique_ptr<IDatabase>> open_;  // key: the name as the user gave it
};

// Sets a session's cancel flag for a scope (one run of work that can be cancelled), and
// clears it at its end.
class TSessionCancelScope {
 public:
  TSessionCancelScope(TDbSession& session, const TCancelFlag* cancel) : session_(session) {
    session_.SetCancelFlag(cancel);
  }
  ~TSessionCancelScope() { session_.SetCancelFlag(nullptr); }
  TSessionCancelScope(const TSessionCancelScope&) = delete;
  TSessionCancelScope& operator=(const TSessionCancelScope&) = delete;

 private:
  TDbSession& session_;
};

// The table reader: database and table settings, changed only while closed; Open reads the
// fields of the table.
class TDbTable {
 public:
  explicit TDbTable(TDbSession& session) : session_(session) {}

  const std::string& DatabaseName() const { return database_; }
  void SetDatabaseName(const std::string& name);
  const std::string& TableName() const { return table_; }
  void SetTableName(const std::string& name);

  void Open();
  void Close();
  bool Active() const { return active_; }

  std::size_t FieldCount() const { return fields_.size(); }
  const TFieldDef& Field(std::size_t i) const { return fields_.at(i); }

 private:
  void RequireClosed(const char* what) const;

  TDbSession& session_;
  std::string database_;
  std::string table_;
  bool active_ = false;
  std::vector<TFieldDef> fields_;
};

// The wildcard match of table patterns, ASCII case ignored.
bool MatchesTablePattern(const std::string& name, const std::string& pattern);

}  // namespace tavix
