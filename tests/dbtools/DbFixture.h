/*
 * Stands in for real databases and files so the database tests run without a server. A test fills
 * a TFakeDatabase by hand, directly or through TFakeOpener, and the opener then gives it away when
 * the code under test asks for that name. Fields and Catalog both answer from the same Tables
 * list, so the two views agree, while the extra maps only enrich the catalog. TTempDir ties a
 * scratch folder to the lifetime of a test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

namespace tavix::test {

// An in-memory database: tables in a given order, and a table that fails to open.
class TFakeDatabase : public IDatabase {
 public:
  bool Sql = false;
  std::vector<std::pair<std::string, std::vector<TFieldDef>>> Tables;
  std::string FailingTable;
  // What an SQL catalog adds, by table name.
  std::map<std::string, std::vector<TForeignKeyDef>> ForeignKeys;
  std::map<std::string, std::vector<TUniqueKeyDef>> UniqueKeys;
  std::map<std::string, TTableKind> Kinds;
  std::vector<TUserTypeDef> Types;
  std::string DriverName;

  std::string Driver() const override { return DriverName; }
  // Rebuilt from the public members on each call, so a test may change them in between. The
  // returned reference points at the one stored catalog, which the next call overwrites.
  const TCatalog& Catalog() override {
    catalog_ = {};
    for (const auto& [name, fields] : Tables) {
      TTableDef t;
      t.Name = name;
      t.Fields = fields;
      if (Kinds.count(name)) t.Kind = Kinds[name];
      if (ForeignKeys.count(name)) t.ForeignKeys = ForeignKeys[name];
      if (UniqueKeys.count(name)) t.UniqueKeys = UniqueKeys[name];
      catalog_.Tables.push_back(std::move(t));
    }
    catalog_.Types = Types;
    return catalog_;
  }

  bool IsSqlBased() const override { return Sql; }
  std::vector<std::string> TableNames(bool) override {
    std::vector<std::string> names;
    for (const auto& t : Tables) names.push_back(t.first);
    return names;
  }
  std::vector<TFieldDef> Fields(const std::string& table) override {
    // Checked before the search, so a table can be listed by TableNames and still fail to open.
    if (table == FailingTable) throw EDatabaseError("Cannot open table \"" + table + "\": damaged.");
    for (const auto& t : Tables)
      if (t.first == table) return t.second;
    throw EDatabaseError("Cannot open table \"" + table + "\": not found.");
  }

 private:
  TCatalog catalog_;
};

// Hands out prepared fake databases by name and counts the opens.
class TFakeOpener : public IDatabaseOpener {
 public:
  std::map<std::string, std::unique_ptr<TFakeDatabase>> Prepared;
  int Opens = 0;

  TFakeDatabase& Add(const std::string& name) {
    return *(Prepared[name] = std::make_unique<TFakeDatabase>());
  }
  std::unique_ptr<IDatabase> Open(const TDatabaseSpec& dbEntry, ILoginPrompt*) override {
    ++Opens;
    auto it = Prepared.find(dbEntry.Name);
    if (it == Prepared.end() || !it->second)
      throw EDatabaseError("No fake database \"" + dbEntry.Name + "\".");
    // Ownership leaves the map but the entry stays with a null pointer, so a second Open of the
    // same name throws, and still counts in Opens.
    return std::move(it->second);
  }
};

inline TDatabaseSpec Configured(const std::string& name) {
  TDatabaseSpec s;
  s.Name = name;
  s.Driver = "fake";
  return s;
}

// A fresh folder under the system temp folder, removed at the end.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-dbtest-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TTempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline TFieldDef Fld(const std::string& name, TFieldKind kind, int size = 0, bool key = false) {
  TFieldDef f;
  f.Name = name;
  f.Kind = kind;
  f.Size = static_cast<std::uint16_t>(size);
  f.InKey = key;
  return f;
}

}  // namespace tavix::test
