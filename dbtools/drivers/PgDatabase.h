#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

struct pg_conn;

namespace tavix {

// A PostgreSQL database over one connection. The whole catalog is read in two statements
// (tables, then their columns) whatever the number of tables; no name is ever pasted into
// SQL. libpq's own password file (~/.pgpass, PGPASSFILE) is used when the user keeps one.
class TPgDatabase : public IDatabase {
 public:
  TPgDatabase(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  ~TPgDatabase() override;

  bool IsSqlBased() const override { return true; }
  std::vector<std::string> TableNames(bool withSystemTables) override;
  std::vector<TFieldDef> Fields(const std::string& table) override;
  int CatalogQueries() const override { return queries_; }
  // On the one connection; the catalog is read afresh afterwards.
  void ExecuteSql(const std::string& sql) override;

 private:
  struct TTableEntry {
    std::string Oid;
    std::string Name;  // as listed, by the rule of SchemaNames.h
    bool System = false;
  };
  void Connect(const TDatabaseSpec& dbEntry, ILoginPrompt* login);
  void LoadCatalog();

  std::string name_;
  // Freed on every way out, a login cancelled in the constructor included.
  std::unique_ptr<pg_conn, void (*)(pg_conn*)> conn_;
  int queries_ = 0;
  bool loaded_ = false;
  std::vector<TTableEntry> tables_;
  std::map<std::string, std::vector<TFieldDef>> fields_;  // by listed name
};

// Kind and size of a column from its (base) type name and type modifier.
TFieldDef PgField(const std::string& name, const std::string& typeName, int typmod, bool inKey);

}  // namespace tavix
