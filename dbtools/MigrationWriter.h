#pragma once

// The writer of a migration script: the statements of a schema diff in the order the target
// can run them.
#include <string>
#include <vector>

#include "dbtools/DdlDialect.h"
#include "dbtools/MigrationScript.h"
#include "dbtools/SchemaDiff.h"

namespace tavix {

class TMigrationWriter {
 public:
  TMigrationWriter(const TSchemaDiff& diff, TBuildTarget target, const TMigrationOptions& options)
      : diff_(diff),
        target_(target),
        dialect_(target),
        options_(options),
        domains_(options.CreateDomain && TargetInfo(target).CreateDomain) {
    script_.Target = target;
  }
  TMigrationScript Write();

 private:
  void Add(std::string sql, std::string comment = {}, bool destructive = false);

  // A table's, domain's or enum's name, on PostgreSQL qualified part by part.
  std::string Table(const std::string& name) const;
  // The table a changed table's statements go to: itself, or the copy they are tried on.
  std::string On(const TModelTable& t) const;
  std::string Name(const std::string& name) const;
  std::string Names(const std::vector<std::string>& names) const;
  // The name within its schema, as RENAME TO and constraint names take it.
  static std::string Bare(const std::string& name);
  const TModelDomain* NewDomain(const std::string& name) const;

  // The target's type for a column of the new model, as the database build writes it.
  std::string Type(const TModelColumn& c);
  std::string TypeOf(const std::string& resolved, const std::string& what);
  std::string ColumnDefinition(const TModelColumn& c);
  std::string References(const TModelForeignKey& fk) const;
  std::string CreateTableSql(const TModelTable& t, const std::string& as);

  // The indexes the database build makes beside a table's keys (SQLite drops them with a
  // rebuilt table).
  void CreateIndexes(const TModelTable& t);
  void CreateKeyIndex(const TModelTable& t);
  // The unique index beside an old table's primary key, as the build or the database named
  // it; empty when it has none.
  std::string OldKeyIndex(const TModelTable& t) const;
  void DropKeyIndex(const TModelTable& old, const std::string& table);
  void AddDomains();
  static bool TypeChanged(const TDomainDiff& d, const std::optional<TBuildTarget>& target);
  static bool IsEnum(const std::string& type);
  // What PostgreSQL calls the domain: an enum is a type of its own.
  static const char* Kind(const TModelDomain& d);

  // The statements that create a domain of the new model, as the database build does.
  void CreateDomain(const TModelDomain& d, const std::string& comment = {}, bool destructive = false);

  // A domain cannot be changed in place: the old one steps aside under a name of its own,
  // the new one is made as the build makes it and takes over every column of the domain, and
  // the old one is dropped.
  void ChangeDomains();

  // Whether a column keeps its domain, whose own change ChangeDomains makes.
  bool KeepsDomain(const TColumnDiff& c) const;
  void DropDomains();

  // A foreign key's constraint name: the database's, or the one a table built by the build
  // has (MySQL: numbered per table by the build; PostgreSQL: named by the server).
  std::string ForeignKeyName(const TModelTable& t, const TModelForeignKey& fk) const;
  void DropForeignKey(const TModelTable& t, const TModelForeignKey& fk);
  void DropForeignKeys();
  void DropTables();
  bool NeedsRebuild(const TTableDiff& d) const;
  void RenameTables();

  // New tables, each after the new tables it refers to.
  void CreateTables();
  void ChangeTable(const TTableDiff& d);
  void AlterSqlite(const TTableDiff& d);

  // SQLite's procedure for changes ALTER TABLE cannot make: the new table under a name of
  // its own, the rows of the columns both tables have copied, the old table dropped, the
  // new one renamed into place and its indexes made again; foreign keys stay off until the
  // end, where they are checked.
  void Rebuild(const TTableDiff& d);

  static constexpr const char* kTrialTable = "tavix_try";
  static constexpr const char* kCheckTable = "tavix_check";

  const TTableDiff* DiffOf(const std::string& newName) const;

  // MySQL commits each definition at once, and mariadb stops at the first statement that
  // fails: whatever the rows can refuse is tried before the first definition runs. Each
  // changed table's statements run on a temporary copy of it with its rows; the rows of each
  // foreign key added to a kept table are checked against its parent; the names of tables
  // made must be free. Temporary tables go with the session and commit nothing.
  void TryFirst();

  // The count of the rows of a kept table, as it is before the script, that a foreign key
  // added to it would refuse; empty when it can refuse none (a column of it is new, so NULL).
  std::string Orphans(const TTableDiff& child, const TModelForeignKey& fk) const;
  void CheckForeignKeys();

  // MySQL's keys are named as the build names them (FK and the place in the table's list),
  // past the names the table's kept keys have; PostgreSQL names its own.
  void AddForeignKeys();

  const TSchemaDiff& diff_;
  TBuildTarget target_;
  TDialect dialect_;
  TMigrationOptions options_;
  bool domains_;
  bool rebuilt_ = false;
  bool droppedForeignKeys_ = false;
  std::vector<TMigrationStep>* trial_ = nullptr;  // where Add puts the statements of a trial
  TMigrationScript script_;
};

}  // namespace tavix
