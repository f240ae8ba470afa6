#pragma once

// The catalog a PostgreSQL script makes, built statement by statement from the server's
// parse trees as the server would run them into an empty database.
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbtools/DbAccess.h"
#include "dbtools/PgParseTree.h"
#include "dbtools/PgTypeNames.h"
#include "dbtools/ScriptLines.h"

namespace tavix::pgscript {

struct TForeignKey {
  std::string Name;
  std::string RefSchema;
  std::string RefName;
  std::vector<std::string> Columns;
  std::vector<std::string> RefColumns;  // empty: the parent's primary key
  int Line = 0;
};

struct TTable {
  std::string Schema;
  std::string Name;
  TTableDef Def;
  std::string KeyName;              // the primary key's constraint name
  std::set<std::string> IndexOnly;  // unique keys made by CREATE UNIQUE INDEX, not as constraints
  std::vector<TForeignKey> ForeignKeys;
  std::string ParentSchema;  // a partition's table
  std::string ParentName;
};

struct TType {
  std::string Schema;
  std::string Name;
  TUserTypeDef Def;
  std::string BaseTypname;  // a domain's base type, for the kind of its columns
  int BaseTypmod = -1;
};

inline std::string Key(const std::string& schema, const std::string& name) { return schema + '\x1f' + name; }

class TStatementApplier {
 public:
  TStatementApplier(const TLineIndex& lines, TUnusedStatements& unused) : lines_(lines), unused_(&unused) {}

  // Parses one statement as psql sends it (`text`, found at `begin` in the script) and applies
  // it; its tree is freed before the next is parsed. True for a COPY ... FROM stdin, whose
  // rows follow in the script.
  bool Parse(const std::string& text, std::size_t begin);
  TCatalog Finish();

 private:
  [[noreturn]] void Fail(const std::string& detail) const;

  // The first byte of a statement after the blanks and comments before it.
  std::size_t StatementStart(std::size_t at) const;
  static std::string Listed(const std::string& schema, const std::string& name);
  void NotUsed(const std::string& kind);

  // ---- Lookups ----
  std::string CreationSchema(const std::string& given) const;
  TTable* Find(const std::string& schema, const std::string& name) const;
  TType* FindType(const std::string& schema, const std::string& name) const;

  // The table a RangeVar names; raises the server's error when there is none.
  TTable* Relation(const json& rangeVar, bool missingOk = false) const;

  // A type named by a list of names (CREATE TYPE, DROP TYPE, ALTER DOMAIN).
  TType* TypeByNames(const std::vector<std::string>& names) const;
  static TFieldDef* Field(TTable& t, const std::string& name);
  static std::vector<std::string> KeyColumns(const TTable& t);

  // A constraint name of its own in the schema: name1_name2_label, label numbered on a clash.
  std::string ChooseName(const std::string& schema, const std::string& name1, const std::string& name2,
                         const std::string& label);
  void TakeName(const std::string& schema, const std::string& name);

  // ---- Types ----
  TColumnType ResolveType(const json& typeName) const;

  // ---- Statements ----
  void Statement(const json& stmt);
  void SetVariable(const json& body);

  // A sequence is no table, but ALTER TABLE may name it (OWNER TO and the like).
  void CreateSequence(const json& body);

  // A relation the model leaves out (a sequence, a table made by CREATE TABLE AS, a temporary
  // or typed table) by its Key, or empty.
  std::string OtherRelation(const std::string& schema, const std::string& name) const;
  std::string OtherRelation(const json& rangeVar) const;

  // No table of the model by that name, but one the model leaves out: what refers to it is
  // passed over with it.
  bool PassedOver(const json& rangeVar) const;
  static bool HasColumns(const TTable& t);
  void LeaveOut(const json& rangeVar, const char* kind);
  void CreateSchema(const json& body);
  TTable& NewTable(const json& rangeVar, TTableKind kind);
  bool Exists(const json& rangeVar) const;
  void CreateTable(const json& body, TTableKind kind);

  // A table made from one the model leaves out, or LIKE a view, is left out too: its
  // columns are not known.
  bool MadeFromOther(const json& body) const;
  void InheritColumns(TTable& table, const std::vector<TTable*>& parents);
  void AddColumn(TTable& table, const json& column, std::vector<std::pair<const json*, std::string>>& keys,
                 bool merge = false);

  // Primary and unique keys in their order, then the foreign keys, as the server names them.
  void ApplyConstraints(TTable& table, const std::vector<std::pair<const json*, std::string>>& keys);
  void AddPrimaryKey(TTable& table, const std::vector<std::string>& columns, const std::string& name);
  void AddUniqueKey(TTable& table, const std::vector<std::string>& columns, const std::string& name,
                    const char* label);
  void AddForeignKey(TTable& table, const json& con, const std::string& column);
  void AlterTable(const json& body);
  void AlterTableCommand(TTable& table, const json& cmd);
  TFieldDef* ExistingColumn(TTable& table, const std::string& column) const;
  void DropPrimaryKey(TTable& table);
  void DropColumn(TTable& table, const std::string& column);

  // The columns, the keys that hold them, and the keys of other tables to them.
  void DropColumns(TTable& table, const std::set<std::string>& columns);
  void DropConstraint(TTable& table, const std::string& name, bool missingOk);
  void CreateView(const json& rangeVar, TTableKind kind, bool replace);
  void CreateTableAs(const json& body);
  void CreateIndex(const json& body);
  void CreateDomain(const json& body);
  void DomainConstraint(TType& t, const json& con);

  // "(condition)" of the CHECK (condition) at or after `at`, as the script writes it.
  std::string CheckText(std::size_t at) const;
  std::unique_ptr<TType> NewType(const std::vector<std::string>& names);
  void AddType(std::unique_ptr<TType> t);
  void CreateEnum(const json& body);
  TType& ExistingType(const std::vector<std::string>& names) const;
  void AlterEnum(const json& body);
  void AlterDomain(const json& body);
  void Drop(const json& body);

  // DROP TYPE and DROP DOMAIN. With CASCADE the server drops the domains over the types and
  // the columns of them (and so their keys); without, it refuses while any are there.
  void DropTypes(const std::vector<TType*>& dropped, bool cascade);

  // DROP SCHEMA: with CASCADE everything in it goes, and what depends on that in other
  // schemas (keys to its tables, columns of its types); without, the server refuses a schema
  // that holds anything.
  void DropSchema(const std::string& schema, bool cascade);
  void DropTable(TTable& table);

  // The tables and the keys of other tables to them.
  void DropTables(const std::vector<TTable*>& dropped);
  void Rename(const json& body);
  void RenameTable(const json& body, const std::string& newName);
  void RenameColumn(const json& body, const std::string& newName);
  void RenameConstraint(const json& body, const std::string& newName);

  const TLineIndex& lines_;
  const std::string* text_ = nullptr;  // the statement being read
  int line_ = 1;
  TUnusedStatements* unused_ = nullptr;
  std::vector<std::string> searchPath_{"public"};
  std::string creationSchema_;                   // inside CREATE SCHEMA
  std::vector<std::unique_ptr<TTable>> tables_;  // in creation order; null once dropped
  std::map<std::string, std::size_t> tableIndex_;
  std::vector<std::unique_ptr<TType>> types_;
  std::map<std::string, std::size_t> typeIndex_;
  std::map<std::string, std::set<std::string>> constraintNames_;  // by schema
  std::set<std::string> otherRelations_;                          // left out of the model, by Key
  const char* foreignKeyKind_ = "FOREIGN KEY";  // how a key to a relation left out is counted
};

}  // namespace tavix::pgscript
