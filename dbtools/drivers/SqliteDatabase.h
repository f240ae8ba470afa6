#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

struct sqlite3;

namespace tavix {

// An SQLite file, opened read-only. The catalog is read once, in one statement.
class TSqliteDatabase : public IDatabase {
 public:
  explicit TSqliteDatabase(const std::string& path);
  // A database held only by `connection` (an in-memory one), which it now owns and closes;
  // `name` stands for it in messages. It runs no SQL of its own.
  TSqliteDatabase(sqlite3* connection, const std::string& name);
  ~TSqliteDatabase() override;

  bool IsSqlBased() const override { return true; }
  std::vector<std::string> TableNames(bool withSystemTables) override;
  std::vector<TFieldDef> Fields(const std::string& table) override;
  int CatalogQueries() const override { return queries_; }
  std::string Driver() const override { return "sqlite"; }
  // Tables and views with their columns, unique indexes and foreign keys, in three statements.
  const TCatalog& Catalog() override;
  // Writes through a second, writable connection; the catalog is read afresh afterwards.
  void ExecuteSql(const std::string& sql) override;

 private:
  void LoadCatalog();
  void ForgetCatalog();

  std::string path_;
  sqlite3* db_ = nullptr;
  bool inMemory_ = false;
  struct TCloser {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, TCloser> writer_;
  int queries_ = 0;
  bool loaded_ = false;
  TCatalog catalog_;  // tables (internal ones included) in catalog order, then the views
  std::map<std::string, std::size_t> index_;  // by name: the position in catalog_.Tables
};

// Kind and size from a declared column type, by SQLite's type-affinity rules.
TFieldDef SqliteField(const std::string& name, const std::string& declaredType, bool inKey);

// Runs SQL on an SQLite file, creating it; raises EDatabaseError with SQLite's message.
void ExecuteSqlite(const std::string& path, const std::string& sql);

// Writes the sample database (customers, orders, products) to `path`.
void CreateSampleDatabase(const std::string& path);

}  // namespace tavix
