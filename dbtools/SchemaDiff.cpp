/*
 * Compares two schemas and lists the tables, columns, keys and domains that were added, dropped or
 * changed. SchemaOf makes a schema from a diagram, and CompareSchemas takes two schemas, puts both
 * under the names the target would build, and runs TComparer on them. TComparer pairs the tables
 * first, since columns and foreign keys of the old side are translated through those pairs and the
 * user's renames before they are compared. The differences hold pointers into the Old and New
 * schemas of the same TSchemaDiff, so those lists must not grow, shrink or be reordered
 * afterwards.
 */
#include "dbtools/SchemaDiff.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "dbtools/DdlModel.h"
#include "dbtools/DdlScript.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/MySqlTypes.h"
#include "model/Diagram.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

// Lets a user name a table by table or entity name, and a column by column or attribute name,
// letter case aside.
bool Matches(const std::string& name, const std::string& other, std::string_view asked) {
  return SameText(name, asked) || SameText(other, asked);
}

// Indexes of a list by upper-cased name.
template <typename T, typename Key>
std::unordered_map<std::string, std::size_t> IndexBy(const std::vector<T>& list, Key key) {
  // try_emplace keeps the first place when two names differ only in letter case; the later one
  // cannot be found through this index.
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < list.size(); ++i) index.try_emplace(UpperAscii(key(list[i])), i);
  return index;
}

// The side that does not exist is nullptr: `was` for an added table, `now` for a dropped one.
TTableDiff Made(TTableDiff::TKind kind, const TModelTable* was, const TModelTable* now) {
  TTableDiff d;
  d.Kind = kind;
  d.Old = was;
  d.New = now;
  return d;
}

// Meant for one Run per object, since Run appends to the diff. It refers to the diff and the
// options without owning them.
class TComparer {
 public:
  TComparer(TSchemaDiff& diff, const TCompareOptions& options) : diff_(diff), options_(options) {}

  void Run() {
    // The indexes and the table pairs must be complete before CompareTable is called, because a
    // foreign key may refer to a table that comes later in the list.
    oldIndex_ = IndexBy(diff_.Old.Tables, [](const TModelTable& t) { return t.Name; });
    for (std::size_t i = 0; i < diff_.Old.Tables.size(); ++i)
      oldExact_.try_emplace(diff_.Old.Tables[i].Name, i);
    MatchTables();
    // Dropped tables come first, in the old order; added and changed ones follow in the new order.
    for (std::size_t i = 0; i < diff_.Old.Tables.size(); ++i)
      if (oldToNew_[i] < 0)
        diff_.Tables.push_back(Made(TTableDiff::tdDropped, &diff_.Old.Tables[i], nullptr));
    for (std::size_t j = 0; j < diff_.New.Tables.size(); ++j) {
      const TModelTable& now = diff_.New.Tables[j];
      if (newToOld_[j] < 0) {
        diff_.Tables.push_back(Made(TTableDiff::tdAdded, nullptr, &now));
        continue;
      }
      // CompareTable returns a tdChanged entry even for equal tables, so the entry is kept only if
      // something in it differs.
      TTableDiff d = CompareTable(diff_.Old.Tables[static_cast<std::size_t>(newToOld_[j])], now);
      if (d.Renamed || d.PrimaryKeyChanged || !d.Columns.empty() || !d.ForeignKeysAdded.empty() ||
          !d.ForeignKeysDropped.empty())
        diff_.Tables.push_back(std::move(d));
    }
    CompareDomains();
  }

 private:
  // Fills oldToNew_ and newToOld_ as mirrors of each other, with at most one partner per table.
  // The user's renames go first, so they win over tables that merely share a name.
  void MatchTables() {
    const auto& olds = diff_.Old.Tables;
    const auto& news = diff_.New.Tables;
    oldToNew_.assign(olds.size(), -1);
    newToOld_.assign(news.size(), -1);
    renamed_.assign(olds.size(), false);
    for (const auto& [from, to] : options_.Renames.Tables) {
      const int o = Find(olds, from), n = Find(news, to);
      // A rename that cannot be applied is noted and skipped, and the comparison goes on. The
      // tests for -1 must stay in front, since the later ones use o and n as indexes.
      if (o < 0 || n < 0 || oldToNew_[o] >= 0 || newToOld_[n] >= 0) {
        diff_.Notes.push_back("Rename \"" + from + "=" + to + "\" left out: " +
                              (o < 0   ? "no table \"" + from + "\" in the old model."
                               : n < 0 ? "no table \"" + to + "\" in the new model."
                                       : std::string("a table is renamed twice.")));
        continue;
      }
      oldToNew_[o] = n;
      newToOld_[n] = o;
      renamed_[o] = true;
    }
    // Names as they are first: where a target keeps letter case, "AbC" and "abc" are two
    // tables, each its own match; then names that differ only in letter case.
    std::unordered_map<std::string, std::size_t> exact;
    for (std::size_t j = 0; j < news.size(); ++j) exact.try_emplace(news[j].Name, j);
    const auto folded = IndexBy(news, [](const TModelTable& t) { return t.Name; });
    // All exact matches are made before the first match by folded name. If the old model has
    // "Orders" and the new one has both "ORDERS" and "Orders", the exact pair is taken and
    // "ORDERS" counts as added; without the new "Orders", the second pass pairs "Orders" with
    // "ORDERS".
    for (const bool fold : {false, true})
      for (std::size_t i = 0; i < olds.size(); ++i) {
        if (oldToNew_[i] >= 0) continue;
        const auto at = fold ? folded.find(UpperAscii(olds[i].Name)) : exact.find(olds[i].Name);
        // A new table that already has a partner is not taken again, and the old table stays at
        // -1, which Run reports as dropped.
        if (at == (fold ? folded.end() : exact.end()) || newToOld_[at->second] >= 0) continue;
        oldToNew_[i] = static_cast<int>(at->second);
        newToOld_[at->second] = static_cast<int>(i);
      }
  }

  // All table names are tried before the entity names, so a table called "Orders" wins over an
  // earlier table whose entity has that name. Returns -1 when neither fits.
  static int Find(const std::vector<TModelTable>& tables, const std::string& name) {
    for (std::size_t i = 0; i < tables.size(); ++i)
      if (SameText(tables[i].Name, name)) return static_cast<int>(i);
    for (std::size_t i = 0; i < tables.size(); ++i)
      if (SameText(tables[i].Entity, name)) return static_cast<int>(i);
    return -1;
  }

  // The old table of that name, else of that name letter case aside, or nullptr.
  const TModelTable* OldTable(const std::string& name) const {
    if (const auto at = oldExact_.find(name); at != oldExact_.end()) return &diff_.Old.Tables[at->second];
    const auto at = oldIndex_.find(UpperAscii(name));
    return at == oldIndex_.end() ? nullptr : &diff_.Old.Tables[at->second];
  }

  // The new table's name for an old table's name, for references; empty when it is gone.
  std::string NewTableName(const std::string& oldName) const {
    const TModelTable* t = OldTable(oldName);
    // A name the old model does not know is passed through unchanged; only a known table without a
    // partner gives the empty string.
    if (t == nullptr) return oldName;
    // The pointer difference is the table's place, which works because OldTable returns pointers
    // into this very vector.
    const int n = oldToNew_[static_cast<std::size_t>(t - diff_.Old.Tables.data())];
    return n < 0 ? std::string() : diff_.New.Tables[static_cast<std::size_t>(n)].Name;
  }

  // The new name of a column of an old table, through the renames the user named.
  std::string NewColumnName(const TModelTable& old, const std::string& column) const {
    // Without column renames the name stands as it is, which spares the lookups below.
    if (options_.Renames.Columns.empty()) return column;
    const std::string newTable = NewTableName(old.Name);
    const TModelColumn* c = old.Column(column);
    for (const auto& r : options_.Renames.Columns) {
      // The rename may name the table by its old name, its entity or its new name, so a column
      // rename works whichever side of a table rename the user wrote.
      if (!Matches(old.Name, old.Entity, r.Table) && !SameText(newTable, r.Table)) continue;
      // For a column the old table does not list, only the given name itself can be compared, as
      // there is no attribute name to try.
      if (c != nullptr ? Matches(c->Name, c->Attribute, r.Old) : SameText(column, r.Old)) {
        // The user may have given the attribute's name, so the new column's own name is returned
        // where one matches. Otherwise the text comes back as given, finds no new column, and
        // CompareTable reports the old one as dropped.
        const TModelTable* now = diff_.New.Table(newTable);
        if (now != nullptr)
          for (const auto& nc : now->Columns)
            if (Matches(nc.Name, nc.Attribute, r.New)) return nc.Name;
        return r.New;
      }
    }
    return column;
  }

  // A foreign key of the old model as the new one would name it. Its pairs of column and
  // referenced column in any order: (a, b) to (x, y) is (b, a) to (y, x).
  std::string ForeignKeyKey(const TModelTable* owner, const TModelForeignKey& fk, bool old) const {
    // Only an old key needs the referenced table, to translate its columns; for a new key the
    // names are used as they are.
    const TModelTable* ref = old ? OldTable(fk.RefTable) : nullptr;
    std::vector<std::string> pairs;
    // Runs to the longer of the two lists and fills the shorter with empty names, so lists of
    // unequal length still give distinct keys.
    for (std::size_t i = 0; i < fk.Columns.size() || i < fk.RefColumns.size(); ++i) {
      const std::string column = i < fk.Columns.size() ? fk.Columns[i] : std::string();
      const std::string refColumn = i < fk.RefColumns.size() ? fk.RefColumns[i] : std::string();
      // The separator keeps the two names apart: without it "ab" with "c" and "a" with "bc" would
      // both read "ABC".
      pairs.push_back(UpperAscii(old ? NewColumnName(*owner, column) : column) + '\x1f' +
                      UpperAscii(old && ref ? NewColumnName(*ref, refColumn) : refColumn));
    }
    std::sort(pairs.begin(), pairs.end());
    // The table as it is named: "AbC" and "abc" may be two.
    std::string key = (old ? NewTableName(fk.RefTable) : fk.RefTable) + "(";
    for (const auto& p : pairs) key += p + '\x1e';
    return key + ")";
  }

  // A column's type as compared: what the build writes for it where that is known and is
  // no domain's name (so an enum a target cannot hold is the text type it is built as),
  // label lists label by label, else ComparableType.
  std::string ColumnType(const TModelColumn& c) const {
    const bool domains = options_.Target && TargetInfo(*options_.Target).CreateDomain;
    // The built type is unusable when the target creates domains and the column uses one, which
    // shows in Type differing from Resolved. Then the resolved type is compared, as with a domain
    // Price standing for Decimal(10,2).
    const std::string& type = !c.Built.empty() && (!domains || c.Type == c.Resolved) ? c.Built : c.Resolved;
    std::string kind;
    std::vector<std::string> labels;
    // Labels keep their letter case and order, so ('a','b') and ('b','a') are different types,
    // while differences in how the list is spaced or quoted are left to the parser.
    if (ParseLabelList(type, kind, labels)) {
      std::string out = kind + ":";
      for (const auto& l : labels) out += l + '\x1f';
      return out;
    }
    // `type` is a reference to one of the two members, so the address tells which was chosen. A
    // built type is already in the target's words and needs only its letter case evened out.
    return &type == &c.Built ? UpperAscii(type) : ComparableType(type, options_.Target);
  }

  // Both tables must be elements of the diff's own lists: the place of `was` is worked out from
  // its address, and the result keeps pointers to columns and keys of both.
  TTableDiff CompareTable(const TModelTable& was, const TModelTable& now) {
    TTableDiff d = Made(TTableDiff::tdChanged, &was, &now);
    // A change of letter case alone counts as a rename too, because the names are compared exactly
    // here.
    d.Renamed = renamed_[static_cast<std::size_t>(&was - diff_.Old.Tables.data())] || was.Name != now.Name;
    const auto index = IndexBy(now.Columns, [](const TModelColumn& c) { return c.Name; });
    std::vector<int> newToOld(now.Columns.size(), -1);
    std::vector<TColumnDiff> changed;
    for (std::size_t i = 0; i < was.Columns.size(); ++i) {
      const TModelColumn& oc = was.Columns[i];
      const auto at = index.find(UpperAscii(NewColumnName(was, oc.Name)));
      // A new column is given to one old column only; a second old column that leads to the same
      // name is reported as dropped.
      if (at == index.end() || newToOld[at->second] >= 0) {
        d.Columns.push_back({TColumnDiff::cdDropped, &oc, nullptr});
        continue;
      }
      newToOld[at->second] = static_cast<int>(i);
    }
    // Dropped columns are already in the list, so added and changed ones follow them in the order
    // of the new table.
    for (std::size_t j = 0; j < now.Columns.size(); ++j) {
      const TModelColumn& nc = now.Columns[j];
      if (newToOld[j] < 0) {
        d.Columns.push_back({TColumnDiff::cdAdded, nullptr, &nc});
        continue;
      }
      const TModelColumn& oc = was.Columns[static_cast<std::size_t>(newToOld[j])];
      TColumnDiff c{TColumnDiff::cdChanged, &oc, &nc};
      c.Renamed = oc.Name != nc.Name;
      c.TypeChanged = ColumnType(oc) != ColumnType(nc);
      // Asked only when the type differs, and about the resolved types, not the built ones that
      // ColumnType may have compared.
      c.Narrowing = c.TypeChanged && IsNarrowing(oc.Resolved, nc.Resolved, options_.Target);
      c.NullChanged = oc.NotNull != nc.NotNull;
      if (c.Renamed || c.TypeChanged || c.NullChanged) d.Columns.push_back(c);
    }
    // Old key columns are translated first, so renaming a key column does not count as a key
    // change. Order does count: (id, line) and (line, id) differ.
    std::vector<std::string> oldKey, newKey;
    for (const auto& k : was.PrimaryKey) oldKey.push_back(UpperAscii(NewColumnName(was, k)));
    for (const auto& k : now.PrimaryKey) newKey.push_back(UpperAscii(k));
    d.PrimaryKeyChanged = oldKey != newKey;
    // Counts how often each old key occurs, so equal keys are matched one for one. With two equal
    // old keys and one new one, the count goes from 2 to 1 and one key is reported as dropped.
    std::unordered_map<std::string, int> seen;
    for (const auto& fk : was.ForeignKeys) ++seen[ForeignKeyKey(&was, fk, true)];
    for (const auto& fk : now.ForeignKeys) {
      auto at = seen.find(ForeignKeyKey(&now, fk, false));
      if (at != seen.end() && at->second > 0)
        --at->second;
      else
        d.ForeignKeysAdded.push_back(&fk);
    }
    // What is left in the counts is taken from the end, so among equal keys the first ones are
    // kept. Inserting at the front restores the order in which the old table lists them.
    for (auto fk = was.ForeignKeys.rbegin(); fk != was.ForeignKeys.rend(); ++fk) {
      auto at = seen.find(ForeignKeyKey(&was, *fk, true));
      // Needs no test for end(): the first loop entered this same key for each old foreign key.
      if (at->second > 0) {
        --at->second;
        d.ForeignKeysDropped.insert(d.ForeignKeysDropped.begin(), &*fk);
      }
    }
    return d;
  }

  // A target without domains builds their types into the columns, where they are compared.
  void CompareDomains() {
    if (options_.Target && !TargetInfo(*options_.Target).CreateDomain) return;
    const auto index = IndexBy(diff_.New.Domains, [](const TModelDomain& d) { return d.Name; });
    std::vector<bool> matched(diff_.New.Domains.size(), false);
    for (const auto& was : diff_.Old.Domains) {
      const auto at = index.find(UpperAscii(was.Name));
      // Domains pair by name alone, letter case aside, and the user's renames do not cover them; a
      // renamed domain shows up as one dropped and one added.
      if (at == index.end() || matched[at->second]) {
        diff_.Domains.push_back({TDomainDiff::ddDropped, &was, nullptr});
        continue;
      }
      matched[at->second] = true;
      const TModelDomain& now = diff_.New.Domains[at->second];
      // A database gives its checks in its own words: rules compare between models only.
      const bool rules = !diff_.Old.FromDatabase && !diff_.New.FromDatabase;
      if (ComparableType(was.Type, options_.Target) != ComparableType(now.Type, options_.Target) ||
          (rules && was.Rule != now.Rule))
        diff_.Domains.push_back({TDomainDiff::ddChanged, &was, &now});
    }
    for (std::size_t j = 0; j < diff_.New.Domains.size(); ++j)
      if (!matched[j]) diff_.Domains.push_back({TDomainDiff::ddAdded, nullptr, &diff_.New.Domains[j]});
  }

  TSchemaDiff& diff_;
  const TCompareOptions& options_;
  // Places in the other side's table list, or -1 for a table without a partner; hence signed
  // numbers.
  std::vector<int> oldToNew_, newToOld_;
  std::vector<bool> renamed_;
  std::unordered_map<std::string, std::size_t> oldIndex_;  // upper-cased name to place
  std::unordered_map<std::string, std::size_t> oldExact_;  // name to place
};

}  // namespace

// Ignores letter case and returns the first match, or nullptr. The pointer is into Columns and
// ends with any change to that list.
const TModelColumn* TModelTable::Column(std::string_view name) const {
  for (const auto& c : Columns)
    if (SameText(c.Name, name)) return &c;
  return nullptr;
}

// An exact name wins over one that differs in letter case, even when the latter comes earlier in
// the list.
const TModelTable* TModelSchema::Table(std::string_view name) const {
  for (const auto& t : Tables)
    if (t.Name == name) return &t;
  for (const auto& t : Tables)
    if (SameText(t.Name, name)) return &t;
  return nullptr;
}

// Columns lists only what differs, so a name not found there belongs to an unchanged column and is
// returned as it is. An added column had no old name and gives the empty string.
std::string TTableDiff::OldColumnName(const std::string& newName) const {
  for (const auto& c : Columns)
    if (c.New != nullptr && c.New->Name == newName) return c.Old != nullptr ? c.Old->Name : std::string();
  return newName;
}

TModelSchema SchemaOf(const TDiagram& diagram, std::optional<TBuildTarget> target, bool exactTableNames) {
  // Built types and domain statements are worked out only for a target that has SQL; otherwise
  // they stay empty and comparison falls back to the resolved types.
  const bool sql = target && TargetInfo(*target).Sql;
  std::unordered_map<std::string, std::string> built;  // model type to built type
  // Remembers the built type of each model type, since many columns share one; `fresh` makes sure
  // it is worked out once per type.
  const auto builtType = [&](const std::string& type) -> std::string {
    if (!sql) return {};
    const auto [at, fresh] = built.try_emplace(type);
    if (fresh) at->second = BuiltColumnType(diagram, *target, type);
    return at->second;
  };
  // Comparing the optional target with PostgreSQL is false when no target is given, so then
  // exactTableNames alone decides.
  const TBuildPlan plan =
      PlanBuild(diagram, ListTexts(diagram.Entities), exactTableNames || target == TBuildTarget::PostgreSQL);
  TModelSchema schema;
  schema.Tables.reserve(plan.Tables.size());
  for (const TTablePlan& tp : plan.Tables) {
    TModelTable t;
    t.Name = tp.Name;
    t.Entity = tp.Entity->EntityName();
    for (const TColumnPlan& cp : tp.Columns) {
      const std::string& type = cp.Attribute->ColumnType();
      // A key taking nulls is SQLite's alone; the other servers make every key column NOT NULL.
      const bool notNull = cp.NotNull || (cp.Key && target && *target != TBuildTarget::SQLite);
      t.Columns.push_back(
          {cp.Name, cp.Attribute->Name(), type, ResolveDomains(diagram, type), notNull, cp.Key, builtType(type)});
      // Follows the order of the planned columns, which CompareTable later treats as the order of
      // the key.
      if (cp.Key) t.PrimaryKey.push_back(cp.Name);
    }
    schema.Tables.push_back(std::move(t));
  }
  // The first relation between each child and parent names their foreign key.
  std::map<std::pair<const TEntity*, const TEntity*>, std::string> relations;
  for (const auto& entry : diagram.Relations)
    relations.try_emplace({entry.Object->Child, entry.Object->Parent}, entry.Object->RelationName());
  for (const TForeignKeyPlan& fk : plan.ForeignKeys) {
    // schema.Tables was filled with one table per plan in the same order, so the child's place in
    // the plan is also its place here. Skipping a table in the loop above would break this.
    TModelTable& child = schema.Tables[static_cast<std::size_t>(fk.Child - plan.Tables.data())];
    const auto named = relations.find({fk.Child->Entity, fk.Parent->Entity});
    // A foreign key without a matching relation gets an empty name.
    child.ForeignKeys.push_back(
        {named != relations.end() ? named->second : std::string(), {}, fk.Parent->Name, fk.Columns, fk.References});
  }
  for (const auto& entry : diagram.Domains)
    schema.Domains.push_back({entry.Object->Name(), entry.Object->DataType(), entry.Object->ValidationRule(),
                              sql ? BuiltDomain(diagram, *target, *entry.Object) : std::vector<std::string>{}});
  return schema;
}

// Works in two passes: the first collects the built name for each model name, the second replaces
// them. No name may change before all are collected, since foreign keys refer to other tables by
// model name. A schema read from a database already has its real names and is left alone.
void UseBuiltNames(TModelSchema& schema, TBuildTarget target) {
  if (schema.FromDatabase) return;
  std::vector<std::string> names;
  for (const auto& t : schema.Tables) names.push_back(t.Name);
  // The names go in as one list, and the results are read back by position, so the order of the
  // tables must not change in between.
  const std::vector<std::string> tables = BuiltNames(target, names, true);
  std::unordered_map<std::string, std::string> tableAs;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> columnAs;  // by model table
  for (std::size_t i = 0; i < schema.Tables.size(); ++i) {
    const TModelTable& t = schema.Tables[i];
    tableAs.try_emplace(t.Name, tables[i]);
    std::vector<std::string> columnNames;
    for (const auto& c : t.Columns) columnNames.push_back(c.Name);
    const std::vector<std::string> columns = BuiltNames(target, columnNames, false);
    auto& as = columnAs[t.Name];
    for (std::size_t j = 0; j < columns.size(); ++j) as.try_emplace(columnNames[j], columns[j]);
  }
  // Replaces a name in place; a table or column that was not collected keeps its name.
  const auto column = [&](const std::string& table, std::string& name) {
    const auto t = columnAs.find(table);
    if (t == columnAs.end()) return;
    if (const auto c = t->second.find(name); c != t->second.end()) name = c->second;
  };
  for (auto& t : schema.Tables) {
    // Copied because t.Name is overwritten at the end of this round, while the lookups go by the
    // model name.
    const std::string model = t.Name;
    for (auto& c : t.Columns) column(model, c.Name);
    for (auto& k : t.PrimaryKey) column(model, k);
    for (auto& fk : t.ForeignKeys) {
      for (auto& c : fk.Columns) column(model, c);
      // Must come before RefTable is replaced, because the columns are looked up under the
      // referenced table's model name.
      for (auto& c : fk.RefColumns) column(fk.RefTable, c);
      if (const auto r = tableAs.find(fk.RefTable); r != tableAs.end()) fk.RefTable = r->second;
    }
    // at() finds an entry here, as the first pass entered the name of each table.
    t.Name = tableAs.at(model);
  }
}

// Reads "Orders=Invoices" as a table rename and "Orders.Total=Amount" as a column rename. Text
// without "=", or with an empty side, returns false and adds nothing.
bool TRenames::Add(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size()) return false;
  const std::string_view left = text.substr(0, eq), right = text.substr(eq + 1);
  // The last dot separates the column, so "sales.Orders.Total=Amount" means column Total of table
  // sales.Orders. Only the left side is split; the right side is taken whole.
  const auto dot = left.rfind('.');
  if (dot == std::string_view::npos) {
    Tables.emplace_back(std::string(left), std::string(right));
    return true;
  }
  if (dot == 0 || dot + 1 == left.size()) return false;
  Columns.push_back(
      {std::string(left.substr(0, dot)), std::string(left.substr(dot + 1)), std::string(right)});
  return true;
}

std::string ComparableType(const std::string& resolvedType, const std::optional<TBuildTarget>& target) {
  const auto parts = ParseTypeSpec(resolvedType);
  // A type that cannot be parsed is still comparable by its text, letter case aside.
  if (!parts) return UpperAscii(resolvedType);
  if (target) {
    // Two model types that the target writes the same way become equal here. Where the target has
    // no text for the type, the parsed form below is used.
    const TMappedType mapped = MapType(*target, *parts);
    if (!mapped.Text.empty()) return mapped.Text;
  }
  // Puts the type together again from its parts, so letter case and spacing drop out: "decimal(10,
  // 2)" becomes "DECIMAL(10,2)", and a type without arguments gets no brackets.
  std::string out = UpperAscii(parts->Base);
  for (std::size_t i = 0; i < parts->Args.size(); ++i)
    out += (i ? "," : "(") + std::to_string(parts->Args[i]);
  return parts->Args.empty() ? out : out + ")";
}

}  // namespace tavix

namespace tavix {

// Takes both schemas by value and moves them into the result, which must own them because its
// differences point into them.
TSchemaDiff CompareSchemas(TModelSchema oldSchema, TModelSchema newSchema, const TCompareOptions& options) {
  TSchemaDiff diff;
  diff.Old = std::move(oldSchema);
  diff.New = std::move(newSchema);
  diff.Target = options.Target;
  // A database built from a model has its tables and columns under the names the build gave
  // them, which differ from the model's where those are too long for the target.
  if (options.Target && TargetInfo(*options.Target).Sql) {
    // Has to be done before TComparer runs, which indexes tables by name and translates foreign
    // keys by those names.
    UseBuiltNames(diff.Old, *options.Target);
    UseBuiltNames(diff.New, *options.Target);
  }
  TComparer(diff, options).Run();
  // Returning the diff leaves the table elements where they are in memory, so the pointers hold; a
  // copy of the diff would still point into the one it was copied from.
  return diff;
}

}  // namespace tavix
