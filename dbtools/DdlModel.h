#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavix {

class TAttribute;
class TDiagram;
class TEntity;

// Names kept unique within one table, letters compared without regard to ASCII case. A
// name already taken gets the first free suffix "_2", "_3", ...; one counter per name
// remembers where the last search ended (names are only ever added, so every suffix below
// it is still taken), and a table of many equal names costs no rescan per suffix.
class TUniqueNames {
 public:
  // `name` cut to `maxLength` bytes when that is free, otherwise the name cut to leave
  // room for the first free suffix, followed by it. The result counts as taken.
  std::string Take(const std::string& name, std::size_t maxLength = std::string::npos);

 private:
  std::unordered_set<std::string> taken_;            // upper-cased
  std::unordered_map<std::string, int> nextSuffix_;  // upper-cased name -> next suffix to try
};

// One column to build: the attribute's column name (its name when it has none), made
// unique within the table.
struct TColumnPlan {
  std::string Name;
  const TAttribute* Attribute = nullptr;
  bool Key = false;
  bool NotNull = false;  // for key columns, unless the key was read taking nulls
};

struct TTablePlan {
  std::string Name;
  const TEntity* Entity = nullptr;
  std::vector<TColumnPlan> Columns;  // key columns first, in key order, then the others

  std::vector<const TColumnPlan*> KeyColumns() const;
  // The column built for `attribute`, or nullptr.
  const TColumnPlan* ColumnOf(const TAttribute* attribute) const;
  void AddColumn(TColumnPlan column);

 private:
  // Positions in Columns by attribute: a foreign key looks up each of its copies.
  std::unordered_map<const TAttribute*, std::size_t> columnIndex_;
};

// A foreign key that a relation's copies make, between two planned tables.
struct TForeignKeyPlan {
  const TTablePlan* Child = nullptr;
  const TTablePlan* Parent = nullptr;
  std::vector<std::string> Columns;     // in the child
  std::vector<std::string> References;  // the parent's key columns, same order
};

struct TBuildPlan {
  std::vector<TTablePlan> Tables;  // in the order of the diagram's Entities list
  std::vector<TForeignKeyPlan> ForeignKeys;
  // What the build had to change or leave out, for the progress text.
  std::vector<std::string> Notes;

  const TTablePlan* TableOf(const TEntity* entity) const;

 private:
  friend TBuildPlan PlanBuild(const TDiagram&, const std::vector<std::string>&, bool);
  std::unordered_map<const TEntity*, std::size_t> tableIndex_;  // filled by PlanBuild
};

// The tables of the entities named in `selection` (ASCII case folded) and the foreign keys
// of the relations between them. Tables keep their addresses: ForeignKeys point into Tables.
// A second table of a name already planned is left out with a note; names are the same when
// they differ only in letter case, unless `exactTableNames` (a target that keeps the case of
// a quoted name, as PostgreSQL does, holds "AbC" and "abc" as two tables).
TBuildPlan PlanBuild(const TDiagram& diagram, const std::vector<std::string>& selection,
                     bool exactTableNames = false);

// A column type with domain names followed to the data type they stand for (a chain that
// loops or runs too deep ends at the last name reached).
std::string ResolveDomains(const TDiagram& diagram, const std::string& type);

}  // namespace tavix
