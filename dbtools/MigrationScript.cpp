#include "dbtools/MigrationScript.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "dbtools/DdlScript.h"
#include "dbtools/MySqlTypes.h"
#include "dbtools/SchemaNames.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// PostgreSQL's name for a constraint it names itself: table, the addition and the label
// joined by '_', the longer of the first two cut until the whole fits in 63 bytes.
std::string PgConstraintName(std::string table, std::string addition, const std::string& label) {
  const std::size_t room = 63 - label.size() - (addition.empty() ? 1 : 2);
  while (table.size() + addition.size() > room) {
    std::string& longer = table.size() >= addition.size() ? table : addition;
    longer = CutText(longer, longer.size() - 1);
  }
  return table + "_" + (addition.empty() ? "" : addition + "_") + label;
}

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

  TMigrationScript Write() {
    if (target_ != TBuildTarget::SQLite && target_ != TBuildTarget::PostgreSQL &&
        target_ != TBuildTarget::MySQL) {
      script_.Notes.push_back(
          std::string("Migration scripts are written for SQLite, PostgreSQL and MySQL, not ") +
          TargetInfo(target_).Name + ".");
      return std::move(script_);
    }
    if (target_ == TBuildTarget::MySQL) TryFirst();
    AddDomains();
    if (target_ != TBuildTarget::SQLite) DropForeignKeys();
    DropTables();
    RenameTables();
    CreateTables();
    for (const TTableDiff& d : diff_.Tables)
      if (d.Kind == TTableDiff::tdChanged) ChangeTable(d);
    ChangeDomains();
    if (target_ != TBuildTarget::SQLite) AddForeignKeys();
    DropDomains();
    if (target_ != TBuildTarget::SQLite && !diff_.Old.FromDatabase && droppedForeignKeys_)
      script_.Notes.push_back(
          "Foreign keys and primary keys are dropped by the names a database built from the old "
          "model gives them.");
    if (target_ == TBuildTarget::SQLite && rebuilt_) CheckForeignKeys();
    return std::move(script_);
  }

 private:
  void Add(std::string sql, std::string comment = {}, bool destructive = false) {
    TMigrationStep step{std::move(sql), std::move(comment), destructive};
    if (trial_ != nullptr) {
      if (!destructive || options_.AllowDrop) trial_->push_back({std::move(step.Sql), {}});
      return;
    }
    if (destructive && !options_.AllowDrop)
      script_.LeftOut.push_back(std::move(step));
    else
      script_.Steps.push_back(std::move(step));
  }

  // A table's, domain's or enum's name, on PostgreSQL qualified part by part.
  std::string Table(const std::string& name) const { return dialect_.TableName(name); }
  // The table a changed table's statements go to: itself, or the copy they are tried on.
  std::string On(const TModelTable& t) const { return trial_ != nullptr ? Name(kTrialTable) : Table(t.Name); }
  std::string Name(const std::string& name) const { return dialect_.Name(name); }
  std::string Names(const std::vector<std::string>& names) const {
    std::vector<std::string> quoted;
    for (const auto& n : names) quoted.push_back(Name(n));
    return Joined(quoted, ", ");
  }
  // The name within its schema, as RENAME TO and constraint names take it.
  static std::string Bare(const std::string& name) { return SplitSchemaTableName(name).Table; }

  const TModelDomain* NewDomain(const std::string& name) const {
    for (const auto& d : diff_.New.Domains)
      if (SameText(d.Name, name)) return &d;
    return nullptr;
  }

  // The target's type for a column of the new model, as the database build writes it.
  std::string Type(const TModelColumn& c) {
    if (!c.Built.empty()) return c.Built;
    if (domains_ && NewDomain(c.Type) != nullptr) return Table(NewDomain(c.Type)->Name);
    return TypeOf(c.Resolved, "column " + ShownName(c.Name));
  }
  std::string TypeOf(const std::string& resolved, const std::string& what) {
    const auto parts = ParseTypeSpec(resolved);
    const TMappedType mapped = parts ? MapType(target_, *parts) : TMappedType{"", true};
    if (!mapped.Text.empty()) return mapped.Text;
    if (parts && !mapped.Known) {
      std::string out = UpperAscii(parts->Base);
      for (std::size_t i = 0; i < parts->Args.size(); ++i)
        out += (i ? "," : "(") + std::to_string(parts->Args[i]);
      return parts->Args.empty() ? out : out + ")";
    }
    const std::string fallback = MapType(target_, *ParseTypeSpec("Char(10)")).Text;
    script_.Notes.push_back("Type " + ShownName(resolved) + " of " + what + " cannot be mapped to " +
                            TargetInfo(target_).Name + "; written as " + fallback + ".");
    return fallback;
  }

  std::string ColumnDefinition(const TModelColumn& c) {
    return Name(c.Name) + " " + Type(c) + (c.NotNull ? " NOT NULL" : "");
  }

  std::string References(const TModelForeignKey& fk) const {
    return "FOREIGN KEY (" + Names(fk.Columns) + ") REFERENCES " + Table(fk.RefTable) + " (" +
           Names(fk.RefColumns) + ")";
  }

  std::string CreateTableSql(const TModelTable& t, const std::string& as) {
    std::string s = "CREATE TABLE " + Table(as) + " (";
    const char* sep = "\n  ";
    for (const auto& c : t.Columns) {
      s += sep + ColumnDefinition(c);
      sep = ",\n  ";
    }
    if (!t.PrimaryKey.empty()) s += sep + std::string("PRIMARY KEY (") + Names(t.PrimaryKey) + ")";
    if (target_ == TBuildTarget::SQLite)
      for (const auto& fk : t.ForeignKeys) s += sep + References(fk);
    s += "\n)";
    if (target_ == TBuildTarget::MySQL) s += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
    return s;
  }

  // The indexes the database build makes beside a table's keys (SQLite drops them with a
  // rebuilt table).
  void CreateIndexes(const TModelTable& t) {
    CreateKeyIndex(t);
    int n = 0;
    for (const auto& fk : t.ForeignKeys)
      Add("CREATE INDEX " + Name(MadeUpName(target_, "XIF" + std::to_string(++n) + t.Name)) + " ON " +
          Table(t.Name) + " (" + Names(fk.Columns) + ")");
  }
  void CreateKeyIndex(const TModelTable& t) {
    if (!t.PrimaryKey.empty())
      Add("CREATE UNIQUE INDEX " + Name(MadeUpName(target_, "XPK" + t.Name)) + " ON " + On(t) +
          " (" + Names(t.PrimaryKey) + ")");
  }
  // The unique index beside an old table's primary key, as the build or the database named
  // it; empty when it has none.
  std::string OldKeyIndex(const TModelTable& t) const {
    if (diff_.Old.FromDatabase) return t.KeyIndex;
    return t.PrimaryKey.empty() ? std::string() : MadeUpName(target_, "XPK" + t.Name);
  }
  void DropKeyIndex(const TModelTable& old, const std::string& table) {
    const std::string index = OldKeyIndex(old);
    if (index.empty()) return;
    if (target_ == TBuildTarget::MySQL) {
      Add("DROP INDEX " + Name(index) + " ON " + table);
      return;
    }
    const std::string schema = dialect_.SchemaOf(old.Name);
    Add("DROP INDEX IF EXISTS " + (schema.empty() ? "" : Name(schema) + ".") + Name(index));
  }

  void AddDomains() {
    if (!domains_) return;
    for (const TDomainDiff& d : diff_.Domains) {
      if (d.Kind == TDomainDiff::ddAdded) CreateDomain(*d.New);
    }
  }

  static bool TypeChanged(const TDomainDiff& d, const std::optional<TBuildTarget>& target) {
    return ComparableType(d.Old->Type, target) != ComparableType(d.New->Type, target);
  }

  static bool IsEnum(const std::string& type) {
    std::string kind;
    std::vector<std::string> labels;
    return ParseLabelList(type, kind, labels) && kind == "ENUM";
  }
  // What PostgreSQL calls the domain: an enum is a type of its own.
  static const char* Kind(const TModelDomain& d) { return IsEnum(d.Type) ? "TYPE" : "DOMAIN"; }

  // The statements that create a domain of the new model, as the database build does.
  void CreateDomain(const TModelDomain& d, const std::string& comment = {}, bool destructive = false) {
    if (d.Built.empty()) {
      Add("CREATE DOMAIN " + Table(d.Name) + " AS " + TypeOf(d.Type, "domain " + ShownName(d.Name)), comment,
          destructive);
      return;
    }
    for (std::size_t i = 0; i < d.Built.size(); ++i)
      Add(d.Built[i], i == 0 ? comment : std::string(), destructive);
  }

  // A domain cannot be changed in place: the old one steps aside under a name of its own,
  // the new one is made as the build makes it and takes over every column of the domain, and
  // the old one is dropped.
  void ChangeDomains() {
    if (!domains_) return;
    for (const TDomainDiff& d : diff_.Domains) {
      if (d.Kind != TDomainDiff::ddChanged) continue;
      const bool narrowing = TypeChanged(d, target_) && IsNarrowing(d.Old->Type, d.New->Type, target_);
      const std::string comment =
          std::string(narrowing ? "Destructive: " : "") + "changes domain " + ShownName(d.New->Name) +
          (TypeChanged(d, target_) ? " from " + ShownText(d.Old->Type) + " to " + ShownText(d.New->Type)
                                   : std::string(" (its rule)")) +
          (narrowing ? "; values that do not fit are lost or refused." : ", keeping the values.");
      // RENAME TO takes the name within the schema; the drop names it in that schema.
      const TSchemaTable parts = SplitSchemaTableName(d.Old->Name);
      const std::string aside = CutText("tavix_old_" + parts.Table, 63);
      const std::string old = parts.Schema.empty() ? aside : SchemaTableName(parts.Schema, aside, false);
      Add(std::string("ALTER ") + Kind(*d.Old) + " " + Table(d.Old->Name) + " RENAME TO " + Name(aside),
          comment, narrowing);
      CreateDomain(*d.New, {}, narrowing);
      const bool viaText = IsEnum(d.Old->Type) || IsEnum(d.New->Type);
      for (const TModelTable& t : diff_.New.Tables)
        for (const TModelColumn& c : t.Columns)
          if (SameText(c.Type, d.New->Name))
            Add("ALTER TABLE " + Table(t.Name) + " ALTER COLUMN " + Name(c.Name) + " TYPE " +
                    Table(d.New->Name) + " USING " + Name(c.Name) + (viaText ? "::text::" : "::") +
                    Table(d.New->Name),
                {}, narrowing);
      Add(std::string("DROP ") + Kind(*d.Old) + " " + Table(old), {}, narrowing);
    }
  }

  // Whether a column keeps its domain, whose own change ChangeDomains makes.
  bool KeepsDomain(const TColumnDiff& c) const {
    return domains_ && SameText(c.Old->Type, c.New->Type) && NewDomain(c.New->Type) != nullptr;
  }

  void DropDomains() {
    if (!domains_) return;
    for (const TDomainDiff& d : diff_.Domains)
      if (d.Kind == TDomainDiff::ddDropped)
        Add(std::string("DROP ") + Kind(*d.Old) + " " + Table(d.Old->Name));
  }

  // A foreign key's constraint name: the database's, or the one a table built by the build
  // has (MySQL: numbered per table by the build; PostgreSQL: named by the server).
  std::string ForeignKeyName(const TModelTable& t, const TModelForeignKey& fk) const {
    if (!fk.Constraint.empty()) return fk.Constraint;
    if (target_ == TBuildTarget::MySQL) {
      const auto n = static_cast<std::size_t>(&fk - t.ForeignKeys.data()) + 1;
      return MadeUpName(target_, "FK" + std::to_string(n) + t.Name);
    }
    return PgConstraintName(Bare(t.Name), Joined(fk.Columns, "_"), "fkey");
  }

  void DropForeignKey(const TModelTable& t, const TModelForeignKey& fk) {
    const std::string keyword = target_ == TBuildTarget::MySQL ? " DROP FOREIGN KEY " : " DROP CONSTRAINT ";
    Add("ALTER TABLE " + Table(t.Name) + keyword + Name(ForeignKeyName(t, fk)));
    droppedForeignKeys_ = true;
  }

  void DropForeignKeys() {
    for (const TTableDiff& d : diff_.Tables)
      if (d.Kind == TTableDiff::tdChanged)
        for (const TModelForeignKey* fk : d.ForeignKeysDropped) DropForeignKey(*d.Old, *fk);
  }

  void DropTables() {
    std::vector<const TTableDiff*> dropped;
    for (const TTableDiff& d : diff_.Tables)
      if (d.Kind == TTableDiff::tdDropped) dropped.push_back(&d);
    if (dropped.empty()) return;
    const bool mysql = target_ == TBuildTarget::MySQL;
    // Tables dropped together may refer to each other in any order.
    if (mysql) Add("SET FOREIGN_KEY_CHECKS = 0", {}, !options_.AllowDrop);
    for (const TTableDiff* d : dropped) {
      const std::string comment = "Destructive: drops table " + ShownName(d->Old->Name) + " and its rows.";
      Add("DROP TABLE " + Table(d->Old->Name) + (target_ == TBuildTarget::PostgreSQL ? " CASCADE" : ""),
          comment, true);
      // Foreign keys are off while it goes (when it is written at all).
      if (target_ == TBuildTarget::SQLite && options_.AllowDrop) rebuilt_ = true;
    }
    if (mysql) Add("SET FOREIGN_KEY_CHECKS = 1", {}, !options_.AllowDrop);
  }

  bool NeedsRebuild(const TTableDiff& d) const {
    if (d.PrimaryKeyChanged || !d.ForeignKeysAdded.empty() || !d.ForeignKeysDropped.empty()) return true;
    for (const TColumnDiff& c : d.Columns) {
      if (c.Kind == TColumnDiff::cdDropped || c.TypeChanged || c.NullChanged) return true;
      if (c.Kind == TColumnDiff::cdAdded && (c.New->NotNull || c.New->Key)) return true;
    }
    return false;
  }

  void RenameTables() {
    for (const TTableDiff& d : diff_.Tables) {
      if (d.Kind != TTableDiff::tdChanged || !d.Renamed) continue;
      if (target_ == TBuildTarget::SQLite && NeedsRebuild(d)) continue;  // the rebuild names it
      if (target_ == TBuildTarget::MySQL)
        Add("RENAME TABLE " + Table(d.Old->Name) + " TO " + Table(d.New->Name));
      else
        Add("ALTER TABLE " + Table(d.Old->Name) + " RENAME TO " + Name(Bare(d.New->Name)));
    }
  }

  // New tables, each after the new tables it refers to.
  void CreateTables() {
    std::vector<const TModelTable*> added;
    for (const TTableDiff& d : diff_.Tables)
      if (d.Kind == TTableDiff::tdAdded) added.push_back(d.New);
    std::unordered_map<std::string, const TModelTable*> byName;
    for (const TModelTable* t : added) byName.try_emplace(UpperAscii(t->Name), t);
    std::unordered_set<const TModelTable*> done;
    std::unordered_set<const TModelTable*> visiting;
    std::function<void(const TModelTable*)> visit = [&](const TModelTable* t) {
      if (done.count(t) != 0 || visiting.count(t) != 0) return;
      visiting.insert(t);
      for (const auto& fk : t->ForeignKeys) {
        const auto parent = byName.find(UpperAscii(fk.RefTable));
        if (parent != byName.end()) visit(parent->second);
      }
      done.insert(t);
      Add(CreateTableSql(*t, t->Name));
      CreateIndexes(*t);
    };
    for (const TModelTable* t : added) visit(t);
  }

  void ChangeTable(const TTableDiff& d) {
    if (target_ == TBuildTarget::SQLite) {
      if (NeedsRebuild(d))
        Rebuild(d);
      else
        AlterSqlite(d);
      return;
    }
    const std::string table = On(*d.New);
    const bool mysql = target_ == TBuildTarget::MySQL;
    if (d.PrimaryKeyChanged && !d.Old->PrimaryKey.empty()) {
      Add("ALTER TABLE " + table +
          (mysql ? std::string(" DROP PRIMARY KEY")
                 : " DROP CONSTRAINT " + Name(PgConstraintName(Bare(d.Old->Name), "", "pkey"))));
      droppedForeignKeys_ = true;
      DropKeyIndex(*d.Old, table);
    }
    for (const TColumnDiff& c : d.Columns) {
      if (c.Kind == TColumnDiff::cdDropped)
        Add("ALTER TABLE " + table + " DROP COLUMN " + Name(c.Old->Name),
            "Destructive: drops column " + ShownName(c.Old->Name) + " of table " + ShownName(d.New->Name) +
                " and its values.",
            true);
    }
    for (const TColumnDiff& c : d.Columns) {
      if (c.Kind == TColumnDiff::cdChanged && c.Renamed)
        Add("ALTER TABLE " + table + " RENAME COLUMN " + Name(c.Old->Name) + " TO " + Name(c.New->Name));
    }
    for (const TColumnDiff& c : d.Columns) {
      if (c.Kind == TColumnDiff::cdAdded)
        Add("ALTER TABLE " + table + " ADD COLUMN " + ColumnDefinition(*c.New));
      if (c.Kind != TColumnDiff::cdChanged || (!c.TypeChanged && !c.NullChanged)) continue;
      const std::string comment =
          c.Narrowing ? "Destructive: narrows column " + ShownName(c.New->Name) + " of table " +
                            ShownName(d.New->Name) + " from " + ShownText(c.Old->Resolved) + " to " +
                            ShownText(c.New->Resolved) + "; values that do not fit are lost or refused."
                      : std::string();
      const std::string column = Name(c.New->Name);
      if (mysql) {
        Add("ALTER TABLE " + table + " MODIFY COLUMN " + ColumnDefinition(*c.New), comment, c.Narrowing);
        continue;
      }
      if (c.TypeChanged && !KeepsDomain(c))
        Add("ALTER TABLE " + table + " ALTER COLUMN " + column + " TYPE " + Type(*c.New) + " USING " +
                column + "::" + Type(*c.New),
            comment, c.Narrowing);
      if (c.NullChanged)
        Add("ALTER TABLE " + table + " ALTER COLUMN " + column +
            (c.New->NotNull ? " SET NOT NULL" : " DROP NOT NULL"));
    }
    if (d.PrimaryKeyChanged && !d.New->PrimaryKey.empty()) {
      Add("ALTER TABLE " + table + " ADD PRIMARY KEY (" + Names(d.New->PrimaryKey) + ")");
      CreateKeyIndex(*d.New);
    }
  }

  void AlterSqlite(const TTableDiff& d) {
    const std::string table = Table(d.New->Name);
    for (const TColumnDiff& c : d.Columns) {
      if (c.Kind == TColumnDiff::cdChanged && c.Renamed)
        Add("ALTER TABLE " + table + " RENAME COLUMN " + Name(c.Old->Name) + " TO " + Name(c.New->Name));
      if (c.Kind == TColumnDiff::cdAdded)
        Add("ALTER TABLE " + table + " ADD COLUMN " + ColumnDefinition(*c.New));
    }
  }

  // SQLite's procedure for changes ALTER TABLE cannot make: the new table under a name of
  // its own, the rows of the columns both tables have copied, the old table dropped, the
  // new one renamed into place and its indexes made again; foreign keys stay off until the
  // end, where they are checked.
  void Rebuild(const TTableDiff& d) {
    bool destructive = false;
    bool unfilled = false;
    std::string why;
    const auto because = [&](const std::string& reason) {
      destructive = true;
      why += (why.empty() ? "" : "; ") + reason;
    };
    for (const TColumnDiff& c : d.Columns) {
      if (c.Kind == TColumnDiff::cdDropped)
        because("drops column " + ShownName(c.Old->Name));
      else if (c.Narrowing)
        because("narrows column " + ShownName(c.New->Name) + " to " + ShownText(c.New->Resolved));
      else if (c.Kind == TColumnDiff::cdAdded && c.New->NotNull) {
        // The copy gives the column no value: a table that has rows cannot keep them, and the
        // copy (and with it the script) fails.
        because("adds column " + ShownName(c.New->Name) + " NOT NULL with no default");
        unfilled = true;
      }
    }
    const std::string comment =
        std::string(destructive ? "Destructive: " : "") + "rebuilds table " + ShownName(d.New->Name) +
        (why.empty() ? "" : " (" + why + ")") +
        (unfilled ? ": rows it has cannot be kept, and copying them fails." : ", keeping the rows.");
    if (!destructive || options_.AllowDrop) rebuilt_ = true;
    const std::string temp = CutText("tavix_new_" + Bare(d.New->Name), 200);
    Add(CreateTableSql(*d.New, temp), comment, destructive);
    std::vector<std::string> into, from;
    for (const auto& c : d.New->Columns) {
      const std::string old = d.OldColumnName(c.Name);
      if (old.empty()) continue;
      into.push_back(c.Name);
      from.push_back(old);
    }
    if (!into.empty())
      Add("INSERT INTO " + Table(temp) + " (" + Names(into) + ")\n  SELECT " + Names(from) + " FROM " +
              Table(d.Old->Name),
          {}, destructive);
    Add("DROP TABLE " + Table(d.Old->Name), {}, destructive);
    Add("ALTER TABLE " + Table(temp) + " RENAME TO " + Name(d.New->Name), {}, destructive);
    const std::size_t before = script_.Steps.size();
    CreateIndexes(*d.New);
    if (destructive && !options_.AllowDrop) {
      // The indexes belong to the rebuild that was left out.
      script_.LeftOut.insert(script_.LeftOut.end(),
                             script_.Steps.begin() + static_cast<std::ptrdiff_t>(before),
                             script_.Steps.end());
      script_.Steps.resize(before);
    }
  }

  static constexpr const char* kTrialTable = "tavix_try";
  static constexpr const char* kCheckTable = "tavix_check";

  const TTableDiff* DiffOf(const std::string& newName) const {
    for (const TTableDiff& d : diff_.Tables)
      if (d.New != nullptr && SameText(d.New->Name, newName)) return &d;
    return nullptr;
  }

  // MySQL commits each definition at once, and mariadb stops at the first statement that
  // fails: whatever the rows can refuse is tried before the first definition runs. Each
  // changed table's statements run on a temporary copy of it with its rows; the rows of each
  // foreign key added to a kept table are checked against its parent; the names of tables
  // made must be free. Temporary tables go with the session and commit nothing.
  void TryFirst() {
    std::vector<TMigrationStep> steps;
    for (const TTableDiff& d : diff_.Tables) {
      if (d.Kind != TTableDiff::tdChanged) continue;
      std::vector<TMigrationStep> tried;
      trial_ = &tried;
      ChangeTable(d);
      trial_ = nullptr;
      if (tried.empty()) continue;
      steps.push_back({"CREATE TEMPORARY TABLE " + Name(kTrialTable) + " LIKE " + Table(d.Old->Name), {}});
      steps.push_back({"INSERT INTO " + Name(kTrialTable) + " SELECT * FROM " + Table(d.Old->Name), {}});
      steps.insert(steps.end(), tried.begin(), tried.end());
      steps.push_back({"DROP TEMPORARY TABLE " + Name(kTrialTable), {}});
    }
    std::vector<std::string> counts;
    for (const TTableDiff& d : diff_.Tables) {
      if (d.Kind == TTableDiff::tdAdded || (d.Kind == TTableDiff::tdChanged && d.Renamed))
        counts.push_back("SELECT count(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
                         dialect_.StringLiteral(d.New->Name));
      if (d.Kind == TTableDiff::tdChanged)
        for (const TModelForeignKey* fk : d.ForeignKeysAdded)
          if (const std::string orphans = Orphans(d, *fk); !orphans.empty()) counts.push_back(orphans);
    }
    if (!counts.empty()) {
      steps.push_back({"CREATE TEMPORARY TABLE " + Name(kCheckTable) + " (refused INTEGER CHECK (refused = 0))", {}});
      for (const auto& c : counts) steps.push_back({"INSERT INTO " + Name(kCheckTable) + " " + c, {}});
      steps.push_back({"DROP TEMPORARY TABLE " + Name(kCheckTable), {}});
    }
    if (steps.empty()) return;
    steps.front().Comment =
        "Tried first: each changed table's statements on a temporary copy with its rows, the rows of each "
        "foreign key added against its parent, and the names of the tables made.";
    script_.Steps.insert(script_.Steps.end(), steps.begin(), steps.end());
  }

  // The count of the rows of a kept table, as it is before the script, that a foreign key
  // added to it would refuse; empty when it can refuse none (a column of it is new, so NULL).
  std::string Orphans(const TTableDiff& child, const TModelForeignKey& fk) const {
    std::vector<std::string> columns;
    for (const auto& c : fk.Columns) {
      columns.push_back(child.OldColumnName(c));
      if (columns.back().empty()) return {};
    }
    std::string where;
    for (const auto& c : columns) where += (where.empty() ? "" : " AND ") + std::string("c.") + Name(c) + " IS NOT NULL";
    const TTableDiff* parent = DiffOf(fk.RefTable);
    std::string match;
    if (parent == nullptr || parent->Kind == TTableDiff::tdChanged) {
      for (std::size_t i = 0; i < fk.RefColumns.size() && i < columns.size(); ++i) {
        const std::string ref = parent == nullptr ? fk.RefColumns[i] : parent->OldColumnName(fk.RefColumns[i]);
        if (ref.empty()) {  // a new column of the parent holds no value yet
          match.clear();
          break;
        }
        match += (match.empty() ? "" : " AND ") + std::string("p.") + Name(ref) + " = c." + Name(columns[i]);
      }
    }
    const std::string parentTable = parent == nullptr ? Table(fk.RefTable) : parent->Old ? Table(parent->Old->Name) : "";
    if (!match.empty() && !parentTable.empty())
      where += " AND NOT EXISTS (SELECT 1 FROM " + parentTable + " AS p WHERE " + match + ")";
    return "SELECT count(*) FROM " + Table(child.Old->Name) + " AS c WHERE " + where;
  }

  void CheckForeignKeys() {
    script_.Before.push_back("PRAGMA foreign_keys = OFF");
    Add("CREATE TEMP TABLE tavix_foreign_key_check (foreign_key_violations INTEGER CHECK "
        "(foreign_key_violations = 0))",
        "Foreign keys were off for the rebuild: any row they refuse now fails the check and undoes the "
        "script.");
    Add("INSERT INTO temp.tavix_foreign_key_check SELECT count(*) FROM pragma_foreign_key_check");
    Add("DROP TABLE temp.tavix_foreign_key_check");
    script_.After.push_back("PRAGMA foreign_keys = ON");
  }

  // MySQL's keys are named as the build names them (FK and the place in the table's list),
  // past the names the table's kept keys have; PostgreSQL names its own.
  void AddForeignKeys() {
    for (const TTableDiff& d : diff_.Tables) {
      if (d.Kind == TTableDiff::tdDropped) continue;
      std::unordered_set<std::string> taken;
      std::vector<const TModelForeignKey*> added;
      if (d.Kind == TTableDiff::tdAdded) {
        for (const auto& fk : d.New->ForeignKeys) added.push_back(&fk);
      } else {
        added = d.ForeignKeysAdded;
        for (const auto& fk : d.Old->ForeignKeys)
          if (std::find(d.ForeignKeysDropped.begin(), d.ForeignKeysDropped.end(), &fk) ==
              d.ForeignKeysDropped.end())
            taken.insert(UpperAscii(ForeignKeyName(*d.Old, fk)));
      }
      for (const TModelForeignKey* fk : added) {
        std::string constraint;
        if (target_ == TBuildTarget::MySQL) {
          auto n = static_cast<std::size_t>(fk - d.New->ForeignKeys.data()) + 1;
          do constraint = MadeUpName(target_, "FK" + std::to_string(n++) + d.New->Name);
          while (!taken.insert(UpperAscii(constraint)).second);
          constraint = "CONSTRAINT " + Name(constraint) + " ";
        }
        Add("ALTER TABLE " + Table(d.New->Name) + " ADD " + constraint + References(*fk));
      }
    }
  }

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

// Each line of the text as a comment line; a control character in it (a carriage return
// ends a PostgreSQL comment) is written as an escape, so nothing of it reaches the engine.
std::string Commented(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    out += "-- " +
           ShownText(std::string_view(text).substr(
               start, end == std::string::npos ? std::string::npos : end - start)) +
           "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// How a step that fails leaves the database as it was, when the script is run by the
// engine's own client with its default settings, which carries on after an error.
const char* kSqliteBatch =
    "Each statement ends where the next begins, so the sqlite3 shell reads the script as one batch: it "
    "stops at the first statement that fails, and the transaction left open is rolled back when it ends.";
const char* kMySqlFirst =
    "MySQL commits each definition at once; mariadb stops at the first statement that fails, so what the "
    "rows can refuse is tried first, before any definition runs.";
const char* kPostgresStop =
    "psql stops at the first statement that fails (ON_ERROR_STOP), and the transaction left open is "
    "rolled back.";

}  // namespace

std::string TMigrationScript::Text() const {
  const std::string end = TDialect(Target).Terminator();
  std::string out = Commented(std::string("Migration for ") + TargetInfo(Target).Name + " written by Tavix");
  if (!Steps.empty() && Target == TBuildTarget::SQLite) out += Commented(kSqliteBatch);
  if (!Steps.empty() && Target == TBuildTarget::PostgreSQL) out += Commented(kPostgresStop);
  if (!Steps.empty() && Target == TBuildTarget::MySQL) out += Commented(kMySqlFirst);
  for (const auto& n : Notes) out += Commented(n);
  out += "\n";
  if (Steps.empty()) {
    out += Commented(LeftOut.empty() ? "Nothing to change."
                                     : "Nothing is changed: every step is destructive and left out below.");
  } else if (Target == TBuildTarget::SQLite) {
    // The terminator goes before each statement but the first, so that no line ends one
    // until the last: the shell then runs the whole as one batch.
    std::vector<TMigrationStep> all;
    for (const auto& s : Before) all.push_back({s, {}});
    all.push_back({"BEGIN", {}});
    all.insert(all.end(), Steps.begin(), Steps.end());
    all.push_back({"COMMIT", {}});
    for (const auto& s : After) all.push_back({s, {}});
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!all[i].Comment.empty()) out += Commented(all[i].Comment);
      out += (i == 0 ? "" : end + " ") + all[i].Sql + (i + 1 == all.size() ? end : "") + "\n";
      if (i >= Before.size() && i <= Before.size() + Steps.size()) out += "\n";  // after BEGIN and each step
    }
  } else {
    if (Target == TBuildTarget::PostgreSQL) out += "\\set ON_ERROR_STOP on\n";
    for (const auto& s : Before) out += s + end + "\n";
    if (Target != TBuildTarget::MySQL) out += "BEGIN" + end + "\n";
    out += "\n";
    for (const auto& s : Steps) {
      if (!s.Comment.empty()) out += Commented(s.Comment);
      out += s.Sql + end + "\n\n";
    }
    if (Target != TBuildTarget::MySQL) out += "COMMIT" + end + "\n";
    for (const auto& s : After) out += s + end + "\n";
  }
  if (!LeftOut.empty()) {
    out += "\n" + Commented("Left out: destructive steps are written only when allowed (tavix-cli diff --allow-drop, or Write destructive steps in the window).");
    for (const auto& s : LeftOut) {
      if (!s.Comment.empty()) out += Commented(s.Comment);
      out += Commented(s.Sql + end);
    }
  }
  return out;
}

TRunResult RunMigration(ISqlExecutor& executor, const TMigrationScript& script,
                        const std::function<void(const std::string&)>& progress) {
  for (const auto& s : script.Before) {
    try {
      executor.ExecuteSql(s);
    } catch (const std::exception& e) {
      const std::string message = "The migration could not begin: " + s + ": " + e.what();
      if (progress) progress(message);
      return TRunResult::Failure(0, message);
    }
  }
  TDdlScript steps;
  steps.Target = script.Target;
  for (const auto& s : script.Steps) steps.Statements.push_back(s.Sql);
  TRunResult result = RunScript(executor, steps, progress);
  for (const auto& s : script.After) {
    try {
      executor.ExecuteSql(s);
    } catch (const std::exception& e) {
      if (progress) progress(s + ": " + e.what());
    }
  }
  return result;
}

}  // namespace tavix

namespace tavix {

namespace {

template <typename T>
const T* Moved(const T* p, const std::vector<T>& from, const std::vector<T>& to) {
  return p == nullptr ? nullptr : &to[static_cast<std::size_t>(p - from.data())];
}

// The difference between the schemas as the build names them on the target: the same
// changes, the names those the migration has to address.
TSchemaDiff WithBuiltNames(const TSchemaDiff& diff, TBuildTarget target) {
  TSchemaDiff out;
  out.Old = diff.Old;
  out.New = diff.New;
  UseBuiltNames(out.Old, target);
  UseBuiltNames(out.New, target);
  out.Target = diff.Target;
  out.Notes = diff.Notes;
  for (const TDomainDiff& d : diff.Domains)
    out.Domains.push_back({d.Kind, Moved(d.Old, diff.Old.Domains, out.Old.Domains),
                           Moved(d.New, diff.New.Domains, out.New.Domains)});
  for (const TTableDiff& d : diff.Tables) {
    TTableDiff m = d;
    m.Old = Moved(d.Old, diff.Old.Tables, out.Old.Tables);
    m.New = Moved(d.New, diff.New.Tables, out.New.Tables);
    for (TColumnDiff& c : m.Columns) {
      if (c.Old != nullptr) c.Old = Moved(c.Old, d.Old->Columns, m.Old->Columns);
      if (c.New != nullptr) c.New = Moved(c.New, d.New->Columns, m.New->Columns);
    }
    for (auto& fk : m.ForeignKeysDropped) fk = Moved(fk, d.Old->ForeignKeys, m.Old->ForeignKeys);
    for (auto& fk : m.ForeignKeysAdded) fk = Moved(fk, d.New->ForeignKeys, m.New->ForeignKeys);
    out.Tables.push_back(std::move(m));
  }
  return out;
}

}  // namespace

TMigrationScript WriteMigration(const TSchemaDiff& diff, TBuildTarget target,
                                const TMigrationOptions& options) {
  // Tables and columns are addressed as the build names them, which differs from the model
  // only for names too long for the target.
  const TSchemaDiff built = WithBuiltNames(diff, target);
  return TMigrationWriter(built, target, options).Write();
}

}  // namespace tavix
