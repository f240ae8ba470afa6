#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbtools/DbAccess.h"

struct pg_conn;
struct pg_result;

namespace tavix {

// A PostgreSQL database over one connection. The whole catalog is read in four statements
// (tables, their columns, their keys, the domains and enums) whatever the number of tables;
// no name is ever pasted into SQL. libpq's own password file (~/.pgpass, PGPASSFILE) is used when the user
// keeps one.
class TPgDatabase : public IDatabase {
 public:
  TPgDatabase(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  ~TPgDatabase() override;

  bool IsSqlBased() const override { return true; }
  std::vector<std::string> TableNames(bool withSystemTables) override;
  std::vector<TFieldDef> Fields(const std::string& table) override;
  int CatalogQueries() const override { return queries_; }
  std::string Driver() const override { return "postgresql"; }
  const TCatalog& Catalog() override;
  // On the one connection; the catalog is read afresh afterwards.
  void ExecuteSql(const std::string& sql) override;
  bool Lost() const override { return lost_; }

 private:
  using TResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;
  void Connect(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  TResult Query(const char* sql, const char* parameter, const char* what);
  // The answer to the statement sent last: its first failed result, else its last one. A
  // wait past the statement time limit, or cancelled, closes the connection and raises
  // EDatabaseError, the time limit's message after `failure`.
  TResult Answer(const std::string& failure);
  // Sends a statement (one parameter, or none) without waiting for its answer.
  void Send(const char* sql, const char* parameter, const std::string& failure);
  void LoadCatalog();
  void ForgetCatalog();

  std::string name_;
  // Freed on every way out, a login cancelled in the constructor included.
  std::unique_ptr<pg_conn, void (*)(pg_conn*)> conn_;
  int queries_ = 0;
  int statementSeconds_ = TDatabaseSpec::kDefaultStatementSeconds;
  bool lost_ = false;
  bool loaded_ = false;
  // Names as listed, by the rule of SchemaNames.h (types too).
  TCatalog catalog_;
  std::unordered_map<std::string, std::size_t> index_;  // by name: the position in catalog_.Tables
};

// Kind and size of a column from its (base) type name and type modifier.
TFieldDef PgField(const std::string& name, const std::string& typeName, int typmod, bool inKey);

}  // namespace tavix
