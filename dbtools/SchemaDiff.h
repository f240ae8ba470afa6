#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbtools/DdlDialect.h"
#include "dbtools/TypeNarrowing.h"

namespace tavix {

class TDiagram;

// A model's schema as the database build makes it: table and column names as built
// (made unique within a table), the model's types, nullability, keys and foreign keys.
struct TModelColumn {
  std::string Name;
  std::string Attribute;  // the attribute it is built from
  std::string Type;       // the model's type text
  std::string Resolved;   // with domain names followed to their data types
  bool NotNull = false;
  bool Key = false;
  std::string Built;      // the type as the database build writes it for the schema's target
};

struct TModelForeignKey {
  std::string Relation;
  std::string Constraint;  // its name in the database it was read from; empty: as the build names it
  std::string RefTable;
  std::vector<std::string> Columns;     // in the table
  std::vector<std::string> RefColumns;  // in RefTable, same order
};

struct TModelTable {
  std::string Name;
  std::string Entity;
  std::vector<TModelColumn> Columns;
  std::vector<std::string> PrimaryKey;
  std::vector<TModelForeignKey> ForeignKeys;
  // Read from a database: the unique index over the primary key's columns beside the key
  // (the build's XPK index), empty when there is none. From a model: not used.
  std::string KeyIndex;

  // The column of that name, ASCII letters folded.
  const TModelColumn* Column(std::string_view name) const;
};

struct TModelDomain {
  std::string Name;
  std::string Type;
  std::string Rule;
  std::vector<std::string> Built;  // the statements the database build creates it with
};

struct TModelSchema {
  std::vector<TModelTable> Tables;  // in the order of the Entities list
  std::vector<TModelDomain> Domains;
  // Read from a database (constraint and index names are the database's), not a model
  // (they are the names the database build gives).
  bool FromDatabase = false;

  // The table of that name, else of that name letter case aside.
  const TModelTable* Table(std::string_view name) const;
};

// With a target, every column and domain also holds what the database build writes for it
// there (Built), which migration scripts for that target write. Tables whose names differ
// only in letter case are two where the target's build makes two (PostgreSQL), or with
// `exactTableNames` (a model read from a database, whose tables are all there).
TModelSchema SchemaOf(const TDiagram& diagram, std::optional<TBuildTarget> target = std::nullopt,
                      bool exactTableNames = false);

// A model's schema under the names the database build gives its tables and columns on the
// target (those too long for it shortened); a schema read from a database keeps its own.
void UseBuiltNames(TModelSchema& schema, TBuildTarget target);

// Renames the user names: a table (Old=New) or a column of a table (Table.old=new). Names
// are table or entity names and column or attribute names, ASCII letters folded; a column
// rename names its table by its old or its new name.
struct TRenames {
  struct TColumn {
    std::string Table, Old, New;
  };
  std::vector<std::pair<std::string, std::string>> Tables;
  std::vector<TColumn> Columns;

  // Reads one "Old=New" or "Table.old=new"; false when the text is neither.
  bool Add(std::string_view text);
};

struct TCompareOptions {
  // Types compare as this target writes them; without one, as the model writes them
  // (letter case and blanks aside). Domains compare only where the target has them. On an
  // SQL target, tables and columns compare by the names the build gives them there.
  std::optional<TBuildTarget> Target;
  TRenames Renames;
};

struct TColumnDiff {
  enum TKind { cdAdded, cdDropped, cdChanged };
  TKind Kind = cdAdded;
  const TModelColumn* Old = nullptr;
  const TModelColumn* New = nullptr;
  bool Renamed = false;
  bool TypeChanged = false;
  bool NullChanged = false;
  bool Narrowing = false;  // the new type may not hold every value of the old one
};

struct TTableDiff {
  enum TKind { tdAdded, tdDropped, tdChanged };
  TKind Kind = tdAdded;
  const TModelTable* Old = nullptr;
  const TModelTable* New = nullptr;
  bool Renamed = false;
  std::vector<TColumnDiff> Columns;  // dropped in the old order, then changed and added in the new
  bool PrimaryKeyChanged = false;
  std::vector<const TModelForeignKey*> ForeignKeysDropped;  // of Old
  std::vector<const TModelForeignKey*> ForeignKeysAdded;    // of New

  // The old name of a column of New (itself unless renamed), or empty for an added one.
  std::string OldColumnName(const std::string& newName) const;
};

struct TDomainDiff {
  enum TKind { ddAdded, ddDropped, ddChanged };
  TKind Kind = ddAdded;
  const TModelDomain* Old = nullptr;
  const TModelDomain* New = nullptr;
};

// The differences that bring Old to New. Holds both schemas: the diffs point into them.
struct TSchemaDiff {
  TModelSchema Old;
  TModelSchema New;
  std::optional<TBuildTarget> Target;
  std::vector<TTableDiff> Tables;  // dropped in the old order, then added and changed in the new
  std::vector<TDomainDiff> Domains;
  std::vector<std::string> Notes;  // renames that name nothing

  bool Empty() const { return Tables.empty() && Domains.empty(); }
  TSchemaDiff() = default;
  TSchemaDiff(TSchemaDiff&&) = default;
  TSchemaDiff& operator=(TSchemaDiff&&) = default;
};

TSchemaDiff CompareSchemas(TModelSchema oldSchema, TModelSchema newSchema, const TCompareOptions& options);

// The type as compared: the target's type, or the model's in a form of its own.
std::string ComparableType(const std::string& resolvedType, const std::optional<TBuildTarget>& target);

}  // namespace tavix
