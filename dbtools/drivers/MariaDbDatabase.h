#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbtools/DbAccess.h"

struct st_mysql;
struct st_mysql_res;

namespace tavix {

// A MariaDB or MySQL database over one connection of the MariaDB client library. The
// catalog of the chosen database is read from information_schema in three statements
// (tables, columns, key columns) whatever the number of tables; the system schemas are
// read the same way, apart, when they are asked for. The one outside value a catalog
// statement holds, the database name, is written with the client library's own escaping.
// The user's ~/.my.cnf ([client] group) is read when the user keeps one, so a stored
// password serves as it does for the server's own tools.
class TMariaDbDatabase : public IDatabase {
 public:
  TMariaDbDatabase(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  ~TMariaDbDatabase() override;

  bool IsSqlBased() const override { return true; }
  std::vector<std::string> TableNames(bool withSystemTables) override;
  std::vector<TFieldDef> Fields(const std::string& table) override;
  int CatalogQueries() const override { return queries_; }
  std::string Driver() const override { return "mysql"; }
  // The chosen database's tables and views (and the system schemas' when they were asked
  // for): columns with nullability and the server's own type text, primary, unique and
  // foreign keys. MySQL has no domains; an enum is a column type (DeclaredType "enum('a','b')").
  const TCatalog& Catalog() override;
  // On the one connection, one statement at a time; the catalog is read afresh afterwards.
  void ExecuteSql(const std::string& sql) override;
  bool Lost() const override { return conn_ == nullptr; }

  // `text` as an SQL string literal, quotes included, escaped for this connection.
  std::string Literal(const std::string& text) const;

 private:
  void Connect(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  // Reads the tables, columns and keys of the chosen database (or, `system`, of the
  // server's own schemas) and adds them to the catalog.
  void LoadCatalog(bool system);
  void ForgetCatalog();
  // The client library's calls, run through its non-blocking interface so that a server
  // that stops answering is waited for only as long as the statement time limit, and the
  // cancel flag is read while waiting. Giving up closes the connection and raises
  // EDatabaseError, the time limit's message after `failure`.
  int RealQuery(const std::string& sql, const std::string& failure);
  st_mysql_res* StoreResult(const std::string& failure);
  int NextResult(const std::string& failure);
  int Await(int status, const std::function<int(int)>& resume, const std::string& failure);

  std::string name_;
  std::string schema_;  // the chosen database, empty for every database the user sees
  st_mysql* conn_ = nullptr;
  int queries_ = 0;
  int statementSeconds_ = TDatabaseSpec::kDefaultStatementSeconds;
  bool mariaDb_ = false;  // a MariaDB server, not a MySQL one
  bool userLoaded_ = false;
  bool systemLoaded_ = false;
  TCatalog catalog_;  // the chosen database's entries first, then the system schemas'
  std::unordered_map<std::string, std::size_t> index_;  // by listed name: the place in catalog_.Tables
};

// Kind and size of a column from information_schema's DATA_TYPE, COLUMN_TYPE and
// CHARACTER_MAXIMUM_LENGTH.
TFieldDef MariaDbField(const std::string& name, const std::string& dataType, const std::string& columnType,
                       long long maxLength, bool inKey);

}  // namespace tavix
