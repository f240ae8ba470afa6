/*
 * Turns a schema diff into an ordered list of SQL steps for SQLite, PostgreSQL or MySQL. Write
 * calls the phases in a fixed order: drops and renames before creations, and separate foreign keys
 * after the tables they join. The phases build their text with shared helpers for names and types
 * and pass it to Add, which sends it to the steps, to the left-out list or, while trial_ is set,
 * to a trial. The flags rebuilt_ and droppedForeignKeys_, set along the way, decide what Write
 * adds at the end.
 */
#include "dbtools/MigrationWriter.h"

#include <algorithm>
#include <functional>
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
  // One underscore joins table and label, two when there is an addition: "fkey" with an addition
  // leaves 63 - 4 - 2 = 57 bytes, "pkey" without one leaves 58.
  const std::size_t room = 63 - label.size() - (addition.empty() ? 1 : 2);
  while (table.size() + addition.size() > room) {
    // With room for 57, a table of 40 single-byte characters and an addition of 30 lose 13 between
    // them: the table falls to 29, then the two take turns and end at 28 and 29. On a tie the
    // table is cut.
    std::string& longer = table.size() >= addition.size() ? table : addition;
    longer = CutText(longer, longer.size() - 1);
  }
  return table + "_" + (addition.empty() ? "" : addition + "_") + label;
}

}  // namespace

TMigrationScript TMigrationWriter::Write() {
  if (target_ != TBuildTarget::SQLite && target_ != TBuildTarget::PostgreSQL &&
      target_ != TBuildTarget::MySQL) {
    script_.Notes.push_back(
        std::string("Migration scripts are written for SQLite, PostgreSQL and MySQL, not ") +
        TargetInfo(target_).Name + ".");
    return std::move(script_);
  }
  if (target_ == TBuildTarget::MySQL) TryFirst();
  AddDomains();
  // Keys go while the tables still have their old names, and before the columns and primary keys
  // they depend on are touched. SQLite has no statement to drop a key, so there a rebuild does it.
  if (target_ != TBuildTarget::SQLite) DropForeignKeys();
  DropTables();
  RenameTables();
  CreateTables();
  for (const TTableDiff& d : diff_.Tables)
    if (d.Kind == TTableDiff::tdChanged) ChangeTable(d);
  // Runs after the tables have their new shape because it addresses tables and columns by their
  // new names. A column added above under a changed domain's name still has the old domain, and is
  // converted here with the rest.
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

void TMigrationWriter::Add(std::string sql, std::string comment, bool destructive) {
  TMigrationStep step{std::move(sql), std::move(comment), destructive};
  // A trial takes just the statements the script itself will run, so destructive ones are skipped
  // unless allowed. Comments are dropped; TryFirst puts one on the first step of the whole trial.
  if (trial_ != nullptr) {
    if (!destructive || options_.AllowDrop) trial_->push_back({std::move(step.Sql), {}});
    return;
  }
  if (destructive && !options_.AllowDrop)
    script_.LeftOut.push_back(std::move(step));
  else
    script_.Steps.push_back(std::move(step));
}

std::string TMigrationWriter::Table(const std::string& name) const { return dialect_.TableName(name); }

std::string TMigrationWriter::On(const TModelTable& t) const {
  return trial_ != nullptr ? Name(kTrialTable) : Table(t.Name);
}

std::string TMigrationWriter::Name(const std::string& name) const { return dialect_.Name(name); }

std::string TMigrationWriter::Names(const std::vector<std::string>& names) const {
  std::vector<std::string> quoted;
  for (const auto& n : names) quoted.push_back(Name(n));
  return Joined(quoted, ", ");
}

std::string TMigrationWriter::Bare(const std::string& name) { return SplitSchemaTableName(name).Table; }

const TModelDomain* TMigrationWriter::NewDomain(const std::string& name) const {
  for (const auto& d : diff_.New.Domains)
    if (SameText(d.Name, name)) return &d;
  return nullptr;
}

std::string TMigrationWriter::Type(const TModelColumn& c) {
  if (!c.Built.empty()) return c.Built;
  if (domains_ && NewDomain(c.Type) != nullptr) return Table(NewDomain(c.Type)->Name);
  return TypeOf(c.Resolved, "column " + ShownName(c.Name));
}

std::string TMigrationWriter::TypeOf(const std::string& resolved, const std::string& what) {
  const auto parts = ParseTypeSpec(resolved);
  // A type that cannot be parsed is marked Known, so it passes over the branch below and ends at
  // the Char(10) fallback with a note. One that parses but is unknown to the mapping is written
  // through: base foo with arguments 10 and 2 becomes FOO(10,2).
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

std::string TMigrationWriter::ColumnDefinition(const TModelColumn& c) {
  return Name(c.Name) + " " + Type(c) + (c.NotNull ? " NOT NULL" : "");
}

std::string TMigrationWriter::References(const TModelForeignKey& fk) const {
  return "FOREIGN KEY (" + Names(fk.Columns) + ") REFERENCES " + Table(fk.RefTable) + " (" +
         Names(fk.RefColumns) + ")";
}

std::string TMigrationWriter::CreateTableSql(const TModelTable& t, const std::string& as) {
  std::string s = "CREATE TABLE " + Table(as) + " (";
  const char* sep = "\n  ";
  for (const auto& c : t.Columns) {
    s += sep + ColumnDefinition(c);
    sep = ",\n  ";
  }
  if (!t.PrimaryKey.empty()) s += sep + std::string("PRIMARY KEY (") + Names(t.PrimaryKey) + ")";
  // SQLite cannot add a foreign key to an existing table, so the keys are written here; the other
  // targets get theirs from AddForeignKeys once the tables and primary keys exist.
  if (target_ == TBuildTarget::SQLite)
    for (const auto& fk : t.ForeignKeys) s += sep + References(fk);
  s += "\n)";
  if (target_ == TBuildTarget::MySQL) s += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
  return s;
}

// Numbers the foreign keys from 1 in list order, so that order decides the index names: the second
// key of Orders asks MadeUpName for XIF2Orders.
void TMigrationWriter::CreateIndexes(const TModelTable& t) {
  CreateKeyIndex(t);
  int n = 0;
  for (const auto& fk : t.ForeignKeys)
    Add("CREATE INDEX " + Name(MadeUpName(target_, "XIF" + std::to_string(++n) + t.Name)) + " ON " +
        Table(t.Name) + " (" + Names(fk.Columns) + ")");
}

void TMigrationWriter::CreateKeyIndex(const TModelTable& t) {
  if (!t.PrimaryKey.empty())
    Add("CREATE UNIQUE INDEX " + Name(MadeUpName(target_, "XPK" + t.Name)) + " ON " + On(t) + " (" +
        Names(t.PrimaryKey) + ")");
}

std::string TMigrationWriter::OldKeyIndex(const TModelTable& t) const {
  if (diff_.Old.FromDatabase) return t.KeyIndex;
  return t.PrimaryKey.empty() ? std::string() : MadeUpName(target_, "XPK" + t.Name);
}

void TMigrationWriter::DropKeyIndex(const TModelTable& old, const std::string& table) {
  const std::string index = OldKeyIndex(old);
  if (index.empty()) return;
  // A MySQL index name belongs to its table, which during a trial is the temporary copy. In
  // PostgreSQL it belongs to the schema, so the old table's schema qualifies it, and IF EXISTS
  // lets a missing index pass.
  if (target_ == TBuildTarget::MySQL) {
    Add("DROP INDEX " + Name(index) + " ON " + table);
    return;
  }
  const std::string schema = dialect_.SchemaOf(old.Name);
  Add("DROP INDEX IF EXISTS " + (schema.empty() ? "" : Name(schema) + ".") + Name(index));
}

void TMigrationWriter::AddDomains() {
  if (!domains_) return;
  for (const TDomainDiff& d : diff_.Domains) {
    if (d.Kind == TDomainDiff::ddAdded) CreateDomain(*d.New);
  }
}

bool TMigrationWriter::TypeChanged(const TDomainDiff& d, const std::optional<TBuildTarget>& target) {
  return ComparableType(d.Old->Type, target) != ComparableType(d.New->Type, target);
}

bool TMigrationWriter::IsEnum(const std::string& type) {
  std::string kind;
  std::vector<std::string> labels;
  return ParseLabelList(type, kind, labels) && kind == "ENUM";
}

const char* TMigrationWriter::Kind(const TModelDomain& d) { return IsEnum(d.Type) ? "TYPE" : "DOMAIN"; }

// The text built for a domain may be several statements. The comment goes on the first, while the
// destructive flag goes on all of them so that they are written or withheld together.
void TMigrationWriter::CreateDomain(const TModelDomain& d, const std::string& comment, bool destructive) {
  if (d.Built.empty()) {
    Add("CREATE DOMAIN " + Table(d.Name) + " AS " + TypeOf(d.Type, "domain " + ShownName(d.Name)), comment,
        destructive);
    return;
  }
  for (std::size_t i = 0; i < d.Built.size(); ++i)
    Add(d.Built[i], i == 0 ? comment : std::string(), destructive);
}

void TMigrationWriter::ChangeDomains() {
  if (!domains_) return;
  for (const TDomainDiff& d : diff_.Domains) {
    if (d.Kind != TDomainDiff::ddChanged) continue;
    // A change of the rule alone does not count as narrowing. The flag is passed to all the steps
    // below, so rename, new domain, casts and drop are written or left out as a whole; a partial
    // set would leave columns on the renamed domain.
    const bool narrowing = TypeChanged(d, target_) && IsNarrowing(d.Old->Type, d.New->Type, target_);
    const std::string comment =
        std::string(narrowing ? "Destructive: " : "") + "changes domain " + ShownName(d.New->Name) +
        (TypeChanged(d, target_) ? " from " + ShownText(d.Old->Type) + " to " + ShownText(d.New->Type)
                                 : std::string(" (its rule)")) +
        (narrowing ? "; values that do not fit are lost or refused." : ", keeping the values.");
    // RENAME TO takes the name within the schema; the drop names it in that schema.
    const TSchemaTable parts = SplitSchemaTableName(d.Old->Name);
    // The prefix takes 10 of the 63 bytes PostgreSQL allows a name, so a domain name longer than
    // 53 is cut.
    const std::string aside = CutText("tavix_old_" + parts.Table, 63);
    const std::string old = parts.Schema.empty() ? aside : SchemaTableName(parts.Schema, aside, false);
    Add(std::string("ALTER ") + Kind(*d.Old) + " " + Table(d.Old->Name) + " RENAME TO " + Name(aside),
        comment, narrowing);
    CreateDomain(*d.New, {}, narrowing);
    // PostgreSQL has no built-in cast from one enum to another, so the value goes through its
    // label: a column Shade of domain Color is cast as Shade::text::Color.
    const bool viaText = IsEnum(d.Old->Type) || IsEnum(d.New->Type);
    // Looks through all the tables of the new model, since a column can use the domain in a table
    // that has no change of its own.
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

bool TMigrationWriter::KeepsDomain(const TColumnDiff& c) const {
  return domains_ && SameText(c.Old->Type, c.New->Type) && NewDomain(c.New->Type) != nullptr;
}

void TMigrationWriter::DropDomains() {
  if (!domains_) return;
  for (const TDomainDiff& d : diff_.Domains)
    if (d.Kind == TDomainDiff::ddDropped) Add(std::string("DROP ") + Kind(*d.Old) + " " + Table(d.Old->Name));
}

std::string TMigrationWriter::ForeignKeyName(const TModelTable& t, const TModelForeignKey& fk) const {
  if (!fk.Constraint.empty()) return fk.Constraint;
  if (target_ == TBuildTarget::MySQL) {
    // fk has to be an element of t.ForeignKeys itself, not a copy, as its place is worked out from
    // its address. The first key of Orders gives FK1Orders.
    const auto n = static_cast<std::size_t>(&fk - t.ForeignKeys.data()) + 1;
    return MadeUpName(target_, "FK" + std::to_string(n) + t.Name);
  }
  return PgConstraintName(Bare(t.Name), Joined(fk.Columns, "_"), "fkey");
}

void TMigrationWriter::DropForeignKey(const TModelTable& t, const TModelForeignKey& fk) {
  const std::string keyword = target_ == TBuildTarget::MySQL ? " DROP FOREIGN KEY " : " DROP CONSTRAINT ";
  Add("ALTER TABLE " + Table(t.Name) + keyword + Name(ForeignKeyName(t, fk)));
  droppedForeignKeys_ = true;
}

void TMigrationWriter::DropForeignKeys() {
  for (const TTableDiff& d : diff_.Tables)
    if (d.Kind == TTableDiff::tdChanged)
      for (const TModelForeignKey* fk : d.ForeignKeysDropped) DropForeignKey(*d.Old, *fk);
}

void TMigrationWriter::DropTables() {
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
  // The two SET statements are marked destructive just when drops are not allowed, which moves
  // them to the left-out list with the drops they surround. Otherwise they are ordinary steps
  // around them.
  if (mysql) Add("SET FOREIGN_KEY_CHECKS = 1", {}, !options_.AllowDrop);
}

// What is left for plain ALTER TABLE is renaming a table or column and adding a nullable column
// outside the key.
bool TMigrationWriter::NeedsRebuild(const TTableDiff& d) const {
  if (d.PrimaryKeyChanged || !d.ForeignKeysAdded.empty() || !d.ForeignKeysDropped.empty()) return true;
  for (const TColumnDiff& c : d.Columns) {
    if (c.Kind == TColumnDiff::cdDropped || c.TypeChanged || c.NullChanged) return true;
    if (c.Kind == TColumnDiff::cdAdded && (c.New->NotNull || c.New->Key)) return true;
  }
  return false;
}

void TMigrationWriter::RenameTables() {
  for (const TTableDiff& d : diff_.Tables) {
    if (d.Kind != TTableDiff::tdChanged || !d.Renamed) continue;
    if (target_ == TBuildTarget::SQLite && NeedsRebuild(d)) continue;  // the rebuild names it
    if (target_ == TBuildTarget::MySQL)
      Add("RENAME TABLE " + Table(d.Old->Name) + " TO " + Table(d.New->Name));
    else
      Add("ALTER TABLE " + Table(d.Old->Name) + " RENAME TO " + Name(Bare(d.New->Name)));
  }
}

void TMigrationWriter::CreateTables() {
  std::vector<const TModelTable*> added;
  for (const TTableDiff& d : diff_.Tables)
    if (d.Kind == TTableDiff::tdAdded) added.push_back(d.New);
  std::unordered_map<std::string, const TModelTable*> byName;
  for (const TModelTable* t : added) byName.try_emplace(UpperAscii(t->Name), t);
  std::unordered_set<const TModelTable*> done;
  std::unordered_set<const TModelTable*> visiting;
  std::function<void(const TModelTable*)> visit = [&](const TModelTable* t) {
    // The visiting set ends a cycle: if A refers to B and B to A, the visit of A creates B first
    // and then A. That works because SQLite accepts a reference to a table not yet made, and the
    // other targets add their keys later.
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

void TMigrationWriter::ChangeTable(const TTableDiff& d) {
  if (target_ == TBuildTarget::SQLite) {
    if (NeedsRebuild(d))
      Rebuild(d);
    else
      AlterSqlite(d);
    return;
  }
  const std::string table = On(*d.New);
  const bool mysql = target_ == TBuildTarget::MySQL;
  // The old key goes before its columns can be dropped or changed; the new one waits until its
  // columns exist.
  if (d.PrimaryKeyChanged && !d.Old->PrimaryKey.empty()) {
    // The name comes from the old table because renaming a table in PostgreSQL leaves its
    // constraints' names alone: Orders renamed to Sales still has Orders_pkey.
    Add("ALTER TABLE " + table +
        (mysql ? std::string(" DROP PRIMARY KEY")
               : " DROP CONSTRAINT " + Name(PgConstraintName(Bare(d.Old->Name), "", "pkey"))));
    droppedForeignKeys_ = true;
    DropKeyIndex(*d.Old, table);
  }
  // Dropping first frees a column name for a rename or an addition below.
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
      // MODIFY restates the whole column, so type and NOT NULL change in one statement, and a
      // narrowing that is left out takes its null change with it.
      Add("ALTER TABLE " + table + " MODIFY COLUMN " + ColumnDefinition(*c.New), comment, c.Narrowing);
      continue;
    }
    // A column that stays in its domain gets its cast from ChangeDomains. Elsewhere USING is given
    // because PostgreSQL converts by itself just where an assignment cast exists, which text to
    // integer lacks.
    if (c.TypeChanged && !KeepsDomain(c))
      Add("ALTER TABLE " + table + " ALTER COLUMN " + column + " TYPE " + Type(*c.New) + " USING " + column +
              "::" + Type(*c.New),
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

void TMigrationWriter::AddForeignKeys() {
  for (const TTableDiff& d : diff_.Tables) {
    if (d.Kind == TTableDiff::tdDropped) continue;
    // Holds the names of the keys the table keeps, in upper case. They are worked out from the old
    // table, since a kept key has the name it was made with.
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
        // If a kept key is already FK1Orders, a new key in first place moves on to FK2Orders. The
        // insert also records the name, so keys added to the table in the same pass cannot
        // collide.
        do constraint = MadeUpName(target_, "FK" + std::to_string(n++) + d.New->Name);
        while (!taken.insert(UpperAscii(constraint)).second);
        constraint = "CONSTRAINT " + Name(constraint) + " ";
      }
      Add("ALTER TABLE " + Table(d.New->Name) + " ADD " + constraint + References(*fk));
    }
  }
}

}  // namespace tavix
