/*
 * Turns a diagram and a list of chosen entity names into a build plan: tables, their columns,
 * foreign keys, and notes on what was renamed or left out. Tables are planned first, key columns
 * ahead of the others, and foreign keys follow because they look up finished tables and columns by
 * entity and attribute. Column names pass through one name pool per table, so clashes are settled
 * before anything is built. A separate helper follows domain names down to the type beneath them.
 */
#include "dbtools/DdlModel.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/TextRules.h"
#include "model/Diagram.h"

namespace tavix {

namespace {


// Called first for the key and then for the other attributes with the same `names`, so in a clash
// the key column keeps its name and the later one gets the suffix.
void AddColumns(TTablePlan& table, TUniqueNames& names, const TAttributeList& list, bool key,
                std::vector<std::string>& notes) {
  for (const auto& entry : list) {
    const TAttribute* a = entry.Object;
    std::string name = !a->ColumnName().empty() ? a->ColumnName() : a->Name();
    if (name.empty()) name = "Column" + std::to_string(table.Columns.size() + 1);
    // Two copies of one parent key (a self-relation, two relations to one parent) would
    // otherwise give the table the same column twice.
    std::string unique = names.Take(name);
    if (unique != name)
      notes.push_back("Column \"" + name + "\" of table \"" + table.Name + "\" is built as \"" + unique +
                      "\": the table has a column of that name.");
    table.AddColumn({std::move(unique), a, key, key ? !a->NullableKey : !a->AllowNulls});
  }
}

// A relation whose child table is not planned is passed over without a note; one whose parent is
// missing is noted, since the child is then built without that key.
void PlanForeignKeys(const TDiagram& diagram, TBuildPlan& plan) {
  for (const auto& entry : diagram.Relations) {
    const TRelation& r = *entry.Object;
    if (r.ForeignKeys().Empty() || r.Parent == nullptr || r.Child == nullptr) continue;
    const TTablePlan* child = plan.TableOf(r.Child);
    const TTablePlan* parent = plan.TableOf(r.Parent);
    if (child == nullptr) continue;
    if (parent == nullptr) {
      plan.Notes.push_back("Foreign key of relation \"" + r.RelationName() + "\" left out: table of \"" +
                           r.Parent->EntityName() + "\" is not built.");
      continue;
    }
    // The pairs in the order of the parent's key: the relation's copies keep the order the
    // key had when they were made, and a file read back can have moved the key's columns
    // since. MySQL wants the referenced columns in the order of an index over them.
    std::vector<std::pair<const TColumnPlan*, const TColumnPlan*>> pairs;  // source, copy
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(r.ForeignKeys().Count()); ++i) {
      const TColumnPlan* copy = child->ColumnOf(r.ForeignKeys().Object(i));
      const TColumnPlan* source = parent->ColumnOf(r.ForeignKeySource(i));
      // Stopping here leaves `pairs` short, so the count check below drops the whole foreign key
      // rather than planning part of it.
      if (copy == nullptr || source == nullptr || !source->Key) break;
      pairs.emplace_back(source, copy);
    }
    if (pairs.size() != r.ForeignKeys().Count()) continue;
    // Both pointers compared point into the parent's Columns, so their order is the column order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TForeignKeyPlan fk{child, parent, {}, {}};
    for (const auto& [source, copy] : pairs) {
      fk.Columns.push_back(copy->Name);
      fk.References.push_back(source->Name);
    }
    plan.ForeignKeys.push_back(std::move(fk));
  }
}

}  // namespace

// Uniqueness ignores ASCII letter case, and the suffix counts toward the limit: with 10,
// "CustomerNumber" gives "CustomerNu", and a second time "Customer_2".
std::string TUniqueNames::Take(const std::string& name, std::size_t maxLength) {
  std::string candidate = CutText(name, maxLength);
  if (taken_.insert(UpperAscii(candidate)).second) return candidate;
  int& next = nextSuffix_.try_emplace(UpperAscii(name), 2).first->second;
  for (;; ++next) {
    const std::string suffix = "_" + std::to_string(next);
    candidate = CutText(name, maxLength > suffix.size() ? maxLength - suffix.size() : 0) + suffix;
    if (taken_.insert(UpperAscii(candidate)).second) break;
  }
  // The next clash on this name starts past the suffix just used instead of trying the taken ones
  // again.
  ++next;
  return candidate;
}

std::vector<const TColumnPlan*> TTablePlan::KeyColumns() const {
  std::vector<const TColumnPlan*> out;
  for (const auto& c : Columns)
    if (c.Key) out.push_back(&c);
  return out;
}

const TColumnPlan* TTablePlan::ColumnOf(const TAttribute* attribute) const {
  const auto at = columnIndex_.find(attribute);
  return at == columnIndex_.end() ? nullptr : &Columns[at->second];
}

// The index is set before the push, while the size is still the new column's position. An
// attribute added twice keeps its first position.
void TTablePlan::AddColumn(TColumnPlan column) {
  columnIndex_.try_emplace(column.Attribute, Columns.size());
  Columns.push_back(std::move(column));
}

const TTablePlan* TBuildPlan::TableOf(const TEntity* entity) const {
  // An empty index beside existing tables means they were added without it, so they are searched
  // one by one.
  if (!tableIndex_.empty() || Tables.empty()) {
    const auto at = tableIndex_.find(entity);
    return at == tableIndex_.end() ? nullptr : &Tables[at->second];
  }
  for (const auto& t : Tables)
    if (t.Entity == entity) return &t;
  return nullptr;
}

TBuildPlan PlanBuild(const TDiagram& diagram, const std::vector<std::string>& selection,
                     bool exactTableNames) {
  TBuildPlan plan;
  plan.Tables.reserve(diagram.Entities.Count());
  std::unordered_set<std::string> selected;
  for (const auto& s : selection) selected.insert(UpperAscii(s));
  std::unordered_map<std::string, std::size_t> tables;  // table name (upper-cased unless exact) to place
  for (const auto& entry : diagram.Entities) {
    const TEntity* e = entry.Object;
    // Entities are matched without regard to ASCII case, and the tables follow the diagram's
    // order, not the selection's.
    if (selected.count(UpperAscii(e->EntityName())) == 0) continue;
    TTablePlan table;
    table.Entity = e;
    table.Name = !e->TableName().empty() ? e->TableName() : BlanksToUnderscores(e->EntityName());
    const auto [same, fresh] =
        tables.try_emplace(exactTableNames ? table.Name : UpperAscii(table.Name), plan.Tables.size());
    if (!fresh) {
      plan.Notes.push_back("Table \"" + table.Name + "\" of \"" + e->EntityName() + "\" left out: \"" +
                           plan.Tables[same->second].Entity->EntityName() + "\" has a table of that name.");
      // The skipped entity never enters the index, so relations to it are treated as having no
      // built table.
      continue;
    }
    TUniqueNames names;
    AddColumns(table, names, e->PrimaryKey(), true, plan.Notes);
    AddColumns(table, names, e->Attributes(), false, plan.Notes);
    plan.tableIndex_.try_emplace(e, plan.Tables.size());
    plan.Tables.push_back(std::move(table));
  }
  PlanForeignKeys(diagram, plan);
  return plan;
}

std::string ResolveDomains(const TDiagram& diagram, const std::string& type) {
  std::string current = type;
  // A domain may name another domain; the limit of 16 steps ends the loop when definitions form a
  // circle. Text that names no domain comes back unchanged.
  for (int depth = 0; depth < 16; ++depth) {
    const TDomain* d = diagram.Domains.Find(current);
    if (d == nullptr) break;
    current = d->DataType();
  }
  return current;
}

}  // namespace tavix
