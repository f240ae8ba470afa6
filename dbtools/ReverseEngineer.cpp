#include "dbtools/ReverseEngineer.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "arrange/Arrange.h"
#include "dbtools/ReverseTypes.h"
#include "platform/TextRules.h"

namespace tavix {

// Indexed by the numeric value of TFieldKind, so the entries must stay in that enum's order;
// Integer, Byte and Blob occur twice because two kinds share each of these names.
const std::array<const char*, 17> FieldTypeNames = {
    "Unknown", "VarChar", "SmallInt", "Integer", "Integer", "Boolean", "Float", "Money", "Decimal(20,4)",
    "Date",    "Time",    "DateTime", "Byte",    "Byte",    "Blob",    "Text",  "Blob"};

// A kind past the end of the table gives the ftUnknown entry instead of reading outside the array.
// An ftString of size 30 gives VarChar(30).
std::string FieldTypeName(TFieldKind kind, std::uint16_t size) {
  const auto k = static_cast<std::size_t>(kind);
  if (k >= FieldTypeNames.size()) return FieldTypeNames[ftUnknown];
  std::string name = FieldTypeNames[k];
  if (kind == ftString || kind == ftVarBytes) name += "(" + std::to_string(size) + ")";
  return name;
}

namespace {

std::string EntityNameOf(const std::string& table, bool sqlBased) {
  if (sqlBased) return table;
  return table.substr(0, table.find('.'));
}

const char* KindText(TTableKind kind) {
  switch (kind) {
    case TTableKind::View:
      return "view";
    case TTableKind::MaterializedView:
      return "materialized view";
    case TTableKind::ForeignTable:
      return "foreign table";
    default:
      return "table";
  }
}

// Entity names for the tables of an SQL database. Its table names may differ only in
// letter case ("AbC" and "abc" are two tables on PostgreSQL), which entity names, and the
// check of a table name against them, do not tell apart: every table of such a group gets
// the entity name of its table with "_" and a number, a name no table of the database and
// no entity has, and keeps its own table name. Empty for a table named as its entity.
std::vector<std::string> CaseClashNames(const std::vector<std::string>& tables,
                                        const std::vector<bool>& built, const TDrawingSurface& surface,
                                        TReverseSummary& summary) {
  std::unordered_map<std::string, std::vector<std::size_t>> groups;  // folded name to places
  std::vector<std::string> order;
  std::unordered_set<std::string> taken;  // folded
  for (const auto& e : surface.Entities) taken.insert(UpperAscii(e.Text));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::string folded = UpperAscii(CutText(tables[i]));
    taken.insert(folded);
    if (!built[i]) continue;
    auto& group = groups[folded];
    if (group.empty()) order.push_back(folded);
    group.push_back(i);
  }
  std::vector<std::string> names(tables.size());
  for (const auto& folded : order) {
    const auto& group = groups[folded];
    if (group.size() < 2) continue;
    std::string listed, given;
    int next = 1;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const std::string& table = tables[group[k]];
      std::string name;
      do {
        const std::string suffix = "_" + std::to_string(next++);
        name = CutText(table, kMaxText - suffix.size()) + suffix;
      } while (!taken.insert(UpperAscii(name)).second);
      names[group[k]] = name;
      const char* separator = k == 0 ? "" : k + 1 == group.size() ? " and " : ", ";
      listed += separator + ("\"" + table + "\"");
      given += separator + ("\"" + name + "\"");
    }
    summary.Notes.push_back("Tables " + listed +
                            " differ only in letter case, which entity names do not tell apart: their "
                            "entities are " +
                            given + ", each with its table's own name.");
  }
  return names;
}

// What one run keeps between its steps.
struct TRun {
  TDrawingSurface& surface;
  TReverseSummary& summary;
  std::string driver;  // empty: the driver gives kinds and sizes only
  // Stays null when the database is not SQL based; the relations and notes at the end of the run
  // are made only when it is set.
  const TCatalog* catalog = nullptr;
  // The pointers reach into the catalog, so its Types must stay unchanged while the run lasts.
  std::unordered_map<std::string, const TUserTypeDef*> types;
  std::unordered_set<std::string> domains;  // user types made into domains
};

// The field positions in the order the attributes are made: the key in its own order, then
// the other fields in field order.
std::vector<std::size_t> FieldOrder(const TDbTable& table) {
  // Fields A, B (key position 2) and C (key position 1) give 2, 1, 0, that is C, B, A. The stable
  // sort keeps field order between keys with equal positions.
  std::vector<std::size_t> keys;
  std::vector<std::size_t> others;
  for (std::size_t f = 0; f < table.FieldCount(); ++f) (table.Field(f).InKey ? keys : others).push_back(f);
  std::stable_sort(keys.begin(), keys.end(), [&](std::size_t a, std::size_t b) {
    return table.Field(a).KeyPosition < table.Field(b).KeyPosition;
  });
  keys.insert(keys.end(), others.begin(), others.end());
  return keys;
}

void ReadFields(TDbTable& table, TEntity& entity, TRun& run) {
  const bool exact = !run.driver.empty();
  const std::vector<std::size_t> order = FieldOrder(table);
  std::ptrdiff_t keys = 0;
  std::ptrdiff_t others = 0;
  for (std::size_t f : order) {
    const TFieldDef& field = table.Field(f);
    const bool isKey = field.InKey;
    const std::ptrdiff_t position = isKey ? keys++ : others++;
    TAttribute* a = isKey ? entity.InsertKeyAttribute(position, field.Name)
                          : entity.InsertNonKeyAttribute(position, field.Name);
    const std::string type =
        exact ? ModelColumnType(run.driver, field) : FieldTypeName(field.Kind, field.Size);
    entity.ChangeColumnType(isKey, position, type);
    a->AllowNulls = !isKey && field.Nullable;
    a->NullableKey = isKey && exact && field.Nullable;
    // A name that is no identifier is built quoted from the attribute's name.
    if (exact && a->ColumnName() != field.Name) a->ClearColumnName();
  }
  bool reordered = false;
  for (std::size_t i = 0; i < order.size(); ++i) reordered = reordered || order[i] != i;
  if (exact && reordered)
    run.summary.Notes.push_back("Table \"" + table.TableName() +
                                "\": its key columns come first in the model, so the table is built with its "
                                "columns in another order.");
}

// Makes the domain of a user type (and of the type it rests on) once.
void AddDomainFor(const std::string& name, TRun& run, int depth = 0) {
  if (name.empty() || run.domains.count(name) || depth > 16) return;
  const auto it = run.types.find(name);
  if (it == run.types.end()) return;
  const TUserTypeDef& t = *it->second;
  // Entered before the recursion, so a type that leads back to itself is found here and the
  // recursion stops.
  run.domains.insert(name);
  // The base type's domain is added to the surface before the domain that names it as its data
  // type.
  if (!t.BaseUserType.empty()) AddDomainFor(t.BaseUserType, run, depth + 1);
  auto domain = std::make_unique<TDomain>();
  domain->SetName(name);
  if (t.Kind == TUserTypeKind::Enum) {
    const std::string text = EnumTypeText(t.Labels);
    // Length in bytes of the longest label, at least 1, so that the fallback type cannot become
    // VarChar(0).
    std::size_t longest = 1;
    for (const auto& l : t.Labels) longest = std::max(longest, l.size());
    if (text.size() <= kMaxText) {
      domain->SetDataType(text);
    } else {
      domain->SetDataType("VarChar(" + std::to_string(longest) + ")");
      run.summary.Notes.push_back("Enum \"" + name +
                                  "\": its labels are longer than a type text holds; kept as "
                                  "a VarChar(" +
                                  std::to_string(longest) + ") domain.");
    }
  } else {
    // A type that rests on another user type names that type; otherwise its base type is put into
    // the model's spelling for the driver.
    domain->SetDataType(!t.BaseUserType.empty() ? t.BaseUserType : ModelTypeName(run.driver, t.BaseType));
    // The checks x > 0 and x < 9 become the one rule x > 0 AND x < 9. A rule longer than kMaxText
    // is dropped whole, since a condition cut short would mean something else.
    std::string rule;
    for (const auto& c : t.Checks) rule += (rule.empty() ? "" : " AND ") + c;
    if (rule.size() <= kMaxText)
      domain->SetValidationRule(rule);
    else
      run.summary.Notes.push_back("Domain \"" + name +
                                  "\": its check is longer than a validation rule holds; "
                                  "left out.");
    if (t.NotNull)
      run.summary.Notes.push_back("Domain \"" + name +
                                  "\" is NOT NULL in the database; a model domain holds no "
                                  "nullability.");
  }
  run.surface.AddDomain(std::move(domain));
}

// Only types used by a column of a table that was read, and the types beneath them, become
// domains.
void AddDomains(const TTableDef& def, TRun& run) {
  for (const auto& f : def.Fields) AddDomainFor(f.UserType, run);
}

// The unique keys other than the primary key (and than an index over its columns), which the
// model holds only as the Zero or One cardinality of a relation on their columns.
void NoteUniqueKeys(const std::vector<std::pair<const TTableDef*, TEntity*>>& built,
                    TReverseSummary& summary) {
  for (const auto& [def, entity] : built) {
    std::set<std::string> primary;
    for (const auto& f : def->Fields)
      if (f.InKey) primary.insert(f.Name);
    for (const auto& key : def->UniqueKeys) {
      // Compared as sets, so a unique key on (b, a) counts as the primary key (a, b) and gets no
      // note.
      if (std::set<std::string>(key.Columns.begin(), key.Columns.end()) == primary) continue;
      std::string columns;
      for (const auto& c : key.Columns) columns += (columns.empty() ? "" : ", ") + c;
      summary.Notes.push_back("Table \"" + def->Name + "\": its unique key (" + columns +
                              ") is not built again; the model holds a unique key only as the Zero or One "
                              "cardinality of a relation.");
    }
  }
}

// The fixed grid: 100 px across, 160 px down from (20, 20), a new row before the
// right edge. Wider than the 16-bit coordinates, so a long run cannot wrap to negative.
class TGridPlacement {
 public:
  explicit TGridPlacement(const TDrawingSurface& surface) : surface_(surface) {}
  // The page width at which `count` entities fit in rows within the height a diagram file
  // holds: the page's own while they fit, else just wide enough.
  static int WidthFor(std::size_t count, int pageWidth) {
    const std::size_t rows = (kMaxFileCoordinate - 100) / 160;
    const std::size_t columns = (count + rows - 1) / rows;
    return std::max(pageWidth, static_cast<int>(std::min<std::size_t>(100 * columns + 100, kMaxFileCoordinate)));
  }
  void Place(TEntity& entity) {
    entity.SetBounds(left_, top_, entity.Width(), entity.Height());
    left_ += 100;
    if (left_ >= surface_.Width() - 80) {
      top_ += 160;
      left_ = 20;
    }
  }
  int NextTop() const { return top_; }

 private:
  const TDrawingSurface& surface_;
  int top_ = 20;
  int left_ = 20;
};

// Arranges what the run built when it ends, also when a database error ends it, on the
// page as it was before: the grid's rows would have made it as tall as they are.
class TArrangeAtEnd {
 public:
  TArrangeAtEnd(TDrawingSurface& surface, bool active)
      : surface_(surface), active_(active), width_(surface.Width()), height_(surface.Height()) {}
  ~TArrangeAtEnd() {
    if (!active_) return;
    surface_.SetSize(width_, height_);
    ArrangeDiagram(surface_);
  }
  // A copy would arrange the diagram a second time when it is destroyed.
  TArrangeAtEnd(const TArrangeAtEnd&) = delete;
  TArrangeAtEnd& operator=(const TArrangeAtEnd&) = delete;

 private:
  TDrawingSurface& surface_;
  bool active_;
  int width_;
  int height_;
};

}  // namespace

// Asked both for the listed tables and in the later pass over the catalog, so the two agree on
// what is skipped. A partition is not among these kinds and gets a note instead.
bool HoldsNoRows(TTableKind kind) {
  return kind == TTableKind::View || kind == TTableKind::MaterializedView || kind == TTableKind::ForeignTable;
}

void RefuseMoreTablesThanADiagramHolds(const std::string& database, std::size_t tables) {
  if (tables > kMaxReverseTables)
    throw EDatabaseError("\"" + database + "\" has " + std::to_string(tables) + " tables; a diagram holds at most " +
                         std::to_string(kMaxReverseTables) + " entities, so none was read.");
}

std::vector<std::string> TReverseSummary::Lines() const {
  std::vector<std::string> out;
  out.push_back("Tables read: " + std::to_string(TablesRead) + ".");
  out.push_back("Relations made: " + std::to_string(RelationsMade) + ".");
  if (!ForeignKeysLeftOut.empty())
    out.push_back("Foreign keys left out: " + std::to_string(ForeignKeysLeftOut.size()) + ".");
  out.insert(out.end(), ForeignKeysLeftOut.begin(), ForeignKeysLeftOut.end());
  if (!Skipped.empty()) out.push_back("Skipped: " + std::to_string(Skipped.size()) + ".");
  out.insert(out.end(), Skipped.begin(), Skipped.end());
  out.insert(out.end(), Notes.begin(), Notes.end());
  if (!Extensions.empty()) out.push_back(ExtensionsLine());
  return out;
}

std::string TReverseSummary::ExtensionsLine() const {
  if (Extensions.empty()) return {};
  std::string names;
  for (std::size_t i = 0; i < Extensions.size(); ++i)
    names += (i == 0 ? "" : i + 1 == Extensions.size() ? " and " : ", ") + ("\"" + Extensions[i] + "\"");
  return std::string(Extensions.size() == 1 ? "Extension " : "Extensions ") + names + " left out with what " +
         (Extensions.size() == 1 ? "it owns" : "they own") +
         ": a database built from the model needs CREATE EXTENSION first.";
}

TReverseSummary ReverseEngineer(const std::string& database, TDbSession& session, TDbTable& table,
                                TDrawingSurface& surface, const TReverseProgress& progress,
                                TReversePlacement placement, const TCancelFlag* cancel) {
  TReverseSummary summary;
  // One notice for the run; the arrangement at its end is part of it.
  const TChangeNotices::TBatch batch(surface.Notices);
  const TArrangeAtEnd arrange(surface, placement == TReversePlacement::Arranged);
  // Set before the connect and the first statement, so a server that keeps either waiting
  // is cancelled too.
  const TSessionCancelScope connecting(session, cancel);
  const TCancelScope cancelScope(session.Database(database), cancel);
  const auto tables = session.ListTableNames(database, "*.*", true, false);
  // Told before anything is read, so that a caller can refuse a run by its size at once.
  if (progress && !tables.empty()) progress(0, tables.size(), tables.front());
  if (placement == TReversePlacement::Grid)
    surface.SetSize(TGridPlacement::WidthFor(tables.size(), surface.Width()), surface.Height());
  table.Close();
  table.SetDatabaseName(database);
  const bool sqlBased = session.IsSqlBased(database);
  TRun run{surface, summary, {}, nullptr, {}, {}};
  std::unordered_map<std::string, const TTableDef*> defs;
  if (sqlBased) {
    IDatabase& db = session.Database(database);
    run.driver = db.Driver();
    run.catalog = &db.Catalog();
    if (run.driver.empty()) run.driver = "sql";
    for (const auto& t : run.catalog->Tables) defs.emplace(t.Name, &t);
    for (const auto& t : run.catalog->Types) run.types.emplace(t.Name, &t);
  }
  TGridPlacement grid(surface);
  std::vector<std::pair<const TTableDef*, TEntity*>> built;
  std::unordered_set<std::string> listed;
  const auto defOf = [&](const std::string& name) -> const TTableDef* {
    const auto found = defs.find(name);
    return found == defs.end() ? nullptr : found->second;
  };
  std::vector<std::string> clashNames;
  if (sqlBased) {
    std::vector<bool> entities;
    for (const auto& t : tables) entities.push_back(!(defOf(t) && HoldsNoRows(defOf(t)->Kind)));
    clashNames = CaseClashNames(tables, entities, surface, summary);
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
    if (progress && i > 0) progress(i, tables.size(), tables[i]);
    listed.insert(tables[i]);
    const TTableDef* def = defOf(tables[i]);
    if (def && HoldsNoRows(def->Kind)) {
      summary.Skipped.push_back(std::string("\"") + tables[i] + "\" skipped: a " + KindText(def->Kind) +
                                " is not a table.");
      continue;
    }
    table.SetTableName(tables[i]);
    auto created = std::make_unique<TEntity>(&surface);
    grid.Place(*created);
    TEntity* entity = surface.AddEntity(std::move(created));
    const bool clash = sqlBased && !clashNames[i].empty();
    const std::string name = clash ? clashNames[i] : EntityNameOf(tables[i], sqlBased);
    // The new entity is the last entry; on the empty diagram of a run that is position i.
    const auto position = static_cast<std::ptrdiff_t>(surface.Entities.Count()) - 1;
    surface.RenameEntity(position, name);
    if (surface.Entities.IndexOf(name) != position)
      entity->SetTableName(name);  // refused again, with the model's message
    else if (clash)
      entity->SetTableName(tables[i]);
    else if (sqlBased)
      entity->SetDefaultNames(entity->EntityName());  // the table's real name, blanks included
    table.Open();
    ReadFields(table, *entity, run);
    table.Close();
    ++summary.TablesRead;
    if (def) {
      AddDomains(*def, run);
      built.emplace_back(def, entity);
    }
  }
  if (progress) progress(tables.size(), tables.size(), {});
  if (run.catalog) {
    for (const auto& t : run.catalog->Tables) {
      if (t.Kind == TTableKind::Partition && listed.count(t.PartitionOf))
        summary.Notes.push_back("Partition \"" + t.Name + "\" is read as part of its table \"" +
                                t.PartitionOf + "\", which is built as one table.");
      else if (HoldsNoRows(t.Kind) && !t.System && !listed.count(t.Name))
        summary.Skipped.push_back("\"" + t.Name + "\" skipped: a " + KindText(t.Kind) + " is not a table.");
    }
    AddForeignKeyRelations(surface, built, summary);
    NoteUniqueKeys(built, summary);
    summary.Extensions = run.catalog->Extensions;
  }
  if (placement == TReversePlacement::Grid && grid.NextTop() + 80 > surface.Height())
    surface.SetSize(surface.Width(), grid.NextTop() + 80);
  return summary;
}

TResultOf<TReverseSummary> ReverseEngineerDatabase(const std::string& database, TDbSession& session,
                                                   TDbTable& table, TDrawingSurface& surface,
                                                   const TReverseProgress& progress,
                                                   TReversePlacement placement, const TCancelFlag* cancel) {
  // A diagram file counts its entities in 16 bits: a run that would make more is refused
  // when the list of tables is known, before any of them is read.
  const TReverseProgress checked = [&](std::size_t done, std::size_t total, const std::string& next) {
    RefuseMoreTablesThanADiagramHolds(database, total);
    if (progress) progress(done, total, next);
  };
  try {
    return TResultOf<TReverseSummary>::Success(
        ReverseEngineer(database, session, table, surface, checked, placement, cancel));
  } catch (const EDatabaseError& e) {
    table.Close();
    return TResultOf<TReverseSummary>::Failure({}, e.what());
  }
}

}  // namespace tavix
