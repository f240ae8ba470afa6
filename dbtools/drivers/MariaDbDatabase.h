#pragma once

#include <map>
#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

struct st_mysql;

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
  // On the one connection, one statement at a time; the catalog is read afresh afterwards.
  void ExecuteSql(const std::string& sql) override;

  // `text` as an SQL string literal, quotes included, escaped for this connection.
  std::string Literal(const std::string& text) const;

 private:
  struct TTableEntry {
    std::string Name;  // as listed: schema-qualified outside the chosen database
    bool System = false;
  };
  struct TPart {
    bool Loaded = false;
    std::vector<TTableEntry> Tables;
  };
  void Connect(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  // Reads the tables, columns and keys of the chosen database (or, `system`, of the
  // server's own schemas).
  void LoadCatalog(bool system);
  void Forget();

  std::string name_;
  std::string schema_;  // the chosen database, empty for every database the user sees
  st_mysql* conn_ = nullptr;
  int queries_ = 0;
  TPart user_;
  TPart system_;
  std::map<std::string, std::vector<TFieldDef>> fields_;  // by listed name
};

// Kind and size of a column from information_schema's DATA_TYPE, COLUMN_TYPE and
// CHARACTER_MAXIMUM_LENGTH.
TFieldDef MariaDbField(const std::string& name, const std::string& dataType, const std::string& columnType,
                       long long maxLength, bool inKey);

}  // namespace tavix
