// The statements on tables, views and their keys.
#include <algorithm>
#include <string_view>

#include "dbtools/PgStatementApplier.h"
#include "dbtools/PgStatementKinds.h"
#include "dbtools/drivers/PgDatabase.h"

namespace tavix::pgscript {

// Records the slot number before the push, so tables_.size() is the index the new table is about
// to get: with three entries already there, the key maps to 3. There is no test for a duplicate
// here, and a second call for one name would point the key at the newer slot, so CreateTable and
// CreateView ask Exists first. The table lives behind a unique_ptr, so the reference holds when
// tables_ grows.
TTable& TStatementApplier::NewTable(const json& rangeVar, TTableKind kind) {
  const std::string schema = CreationSchema(Text(rangeVar, "schemaname"));
  const std::string name = Text(rangeVar, "relname");
  const std::string key = Key(schema, name);
  auto t = std::make_unique<TTable>();
  t->Schema = schema;
  t->Name = name;
  t->Def.Kind = kind;
  tableIndex_[key] = tables_.size();
  tables_.push_back(std::move(t));
  return *tables_.back();
}

// Goes through CreationSchema just as NewTable does, so the question is about the same schema and
// name that NewTable would register.
bool TStatementApplier::Exists(const json& rangeVar) const {
  return Find(CreationSchema(Text(rangeVar, "schemaname")), Text(rangeVar, "relname")) != nullptr;
}

// True when a parent or a LIKE source cannot supply its columns. CreateTable asks this before it
// makes anything, because a table built from such a source would have an incomplete column list.
bool TStatementApplier::MadeFromOther(const json& body) const {
  bool fromOther = false;
  for (const auto& p : Array(body, "inhRelations")) fromOther = fromOther || PassedOver(Body(p));
  for (const auto& e : Array(body, "tableElts")) {
    if (KindOf(e) != "TableLikeClause") continue;
    const json& source = Object(Body(e), "relation");
    const TTable* t = Find(Text(source, "schemaname"), Text(source, "relname"));
    // A source that Find does not return is not counted here; its name goes on to Relation in
    // CreateTable.
    fromOther = fromOther || PassedOver(source) || (t && !HasColumns(*t));
  }
  return fromOther;
}

// The first parent to bring a name decides that column. Parents with (id, a) and (a, b) give id,
// a, b, with a as the first parent has it.
void TStatementApplier::InheritColumns(TTable& table, const std::vector<TTable*>& parents) {
  for (TTable* parent : parents) {
    for (const auto& f : parent->Def.Fields) {
      if (Field(table, f.Name)) continue;
      TFieldDef copy = f;
      // Key membership stays with the parent. A leftover InKey would make DropColumns see a
      // primary key in a table whose KeyName is empty. Nullable is copied as it stands.
      copy.InKey = false;
      copy.KeyPosition = 0;
      table.Def.Fields.push_back(std::move(copy));
    }
  }
}

// Whatever can leave the statement out is settled before NewTable, so a skipped table gets no
// entry. After that the order is fixed: inherited columns, then the element list, then the keys,
// which look up their columns by name.
void TStatementApplier::CreateTable(const json& body, TTableKind kind) {
  const json& relation = Object(body, "relation");
  if (Text(relation, "relpersistence") == "t") {
    LeaveOut(relation, "CREATE TEMPORARY TABLE");
    return;
  }
  if (Member(body, "ofTypename")) {
    LeaveOut(relation, "CREATE TABLE OF");
    return;
  }
  if (Exists(relation)) {
    // The existing table stays as it is; the two definitions are not compared.
    if (Flag(body, "if_not_exists")) return;
    Fail("relation " + Quoted(Text(relation, "relname")) + " already exists");
  }
  if (MadeFromOther(body)) {
    LeaveOut(relation, "CREATE TABLE");
    return;
  }
  // Parents first: their columns come before the table's own.
  std::vector<TTable*> parents;
  // Resolved before NewTable, so the new table cannot turn up as its own parent.
  for (const auto& p : Array(body, "inhRelations")) parents.push_back(Relation(Body(p)));
  if (Member(body, "partspec")) kind = TTableKind::Partitioned;
  const bool partition = Member(body, "partbound") != nullptr;
  // A partition that is itself partitioned has both partspec and partbound and is kept as a
  // Partition.
  TTable& table = NewTable(relation, partition ? TTableKind::Partition : kind);
  InheritColumns(table, parents);
  // Only a partition remembers its parent. Plain inheritance copies the columns and keeps no link.
  if (partition && !parents.empty()) {
    table.ParentSchema = parents.front()->Schema;
    table.ParentName = parents.front()->Name;
  }
  // Constraints are collected first because one may stand before its column, as in (PRIMARY KEY
  // (id), id int). The pointers lead into the parse tree, so body must outlive this list.
  std::vector<std::pair<const json*, std::string>> keys;  // constraint, its column ("" out of line)
  std::vector<const TTable*> likeIndexes;
  for (const auto& element : Array(body, "tableElts")) {
    const std::string_view k = KindOf(element);
    const json& e = Body(element);
    if (k == "ColumnDef") {
      // With parents, a column that repeats an inherited name merges into the inherited one
      // instead of failing.
      AddColumn(table, e, keys, !parents.empty());
    } else if (k == "Constraint") {
      keys.emplace_back(&e, std::string());
    } else if (k == "TableLikeClause") {
      TTable* source = Relation(Object(e, "relation"));
      for (const auto& f : source->Def.Fields) {
        // LIKE does not merge as inheritance does: a name already in the table ends the statement.
        if (Field(table, f.Name)) Fail("column " + Quoted(f.Name) + " specified more than once");
        TFieldDef copy = f;
        copy.InKey = false;
        copy.KeyPosition = 0;
        table.Def.Fields.push_back(std::move(copy));
      }
      constexpr long long kLikeIndexes = 1 << 6;  // INCLUDING INDEXES (or ALL)
      if (Number(e, "options") & kLikeIndexes) likeIndexes.push_back(source);
    }
  }
  ApplyConstraints(table, keys);
  // The indexes LIKE copies come once the table is made, under names of the new table.
  for (const TTable* source : likeIndexes) {
    const std::vector<std::string> key = KeyColumns(*source);
    // This fails if the table has declared a primary key of its own, since ApplyConstraints has
    // already set KeyName.
    if (!key.empty()) AddPrimaryKey(table, key, "");
    // A key that came from CREATE UNIQUE INDEX is listed in the source's IndexOnly, and its copy
    // is named with idx instead of key.
    for (const auto& u : source->Def.UniqueKeys)
      AddUniqueKey(table, u.Columns, "", source->IndexOnly.count(u.Name) ? "idx" : "key");
  }
}

// Not null takes effect at once, but key constraints are only appended to keys. The caller has to
// pass that list to ApplyConstraints afterwards, or the keys are lost.
void TStatementApplier::AddColumn(TTable& table, const json& column,
                                  std::vector<std::pair<const json*, std::string>>& keys, bool merge) {
  const std::string name = Text(column, "colname");
  TFieldDef* existing = Field(table, name);
  if (existing && !merge) Fail("column " + Quoted(name) + " specified more than once");
  const json* typeName = Member(column, "typeName");
  if (!existing) {
    if (!typeName) Fail("column " + Quoted(name) + " has no type");
    const TColumnType type = ResolveType(*typeName);
    TFieldDef f = PgField(name, type.Typname, type.Typmod, false);
    f.DeclaredType = type.Declared;
    f.UserType = type.UserType;
    // A serial column is not null without saying so.
    f.Nullable = !type.Serial;
    table.Def.Fields.push_back(std::move(f));
    // A serial column brings a sequence that occupies a relation name: column id of table orders
    // reserves orders_id_seq.
    if (type.Serial) otherRelations_.insert(Key(table.Schema, ObjectName(table.Name, name, "seq")));
  }
  for (const auto& c : Array(column, "constraints")) {
    const json& con = Body(c);
    const std::string contype = Text(con, "contype");
    // The field is looked up again because existing is null for a column added just now. On a
    // merged column this tightens the inherited definition. Constraint types not named here, such
    // as checks and defaults, have no effect.
    if (contype == "CONSTR_NOTNULL" || contype == "CONSTR_IDENTITY")
      Field(table, name)->Nullable = false;
    else if (contype == "CONSTR_PRIMARY" || contype == "CONSTR_UNIQUE" || contype == "CONSTR_FOREIGN")
      keys.emplace_back(&con, name);
  }
}

void TStatementApplier::ApplyConstraints(TTable& table,
                                         const std::vector<std::pair<const json*, std::string>>& keys) {
  for (const auto& [con, column] : keys) {
    const std::string contype = Text(*con, "contype");
    // A constraint written on a column covers that column alone; one written out of line lists its
    // own.
    std::vector<std::string> columns = column.empty() ? Strings(Array(*con, "keys")) : std::vector{column};
    if (contype == "CONSTR_PRIMARY")
      AddPrimaryKey(table, columns, Text(*con, "conname"));
    else if (contype == "CONSTR_UNIQUE")
      AddUniqueKey(table, columns, Text(*con, "conname"), "key");
  }
  // Foreign keys wait for a second pass so that a table can refer to itself. In (id int PRIMARY
  // KEY, up int REFERENCES t) the reference names no columns, and AddForeignKey finds id only
  // because the primary key is already set.
  for (const auto& [con, column] : keys)
    if (Text(*con, "contype") == "CONSTR_FOREIGN") AddForeignKey(table, *con, column);
}

// KeyName doubles as the mark that a table has a primary key, so it must be filled here and
// cleared by DropPrimaryKey.
void TStatementApplier::AddPrimaryKey(TTable& table, const std::vector<std::string>& columns,
                                      const std::string& name) {
  if (!table.KeyName.empty())
    Fail("multiple primary keys for table " + Quoted(table.Name) + " are not allowed");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    TFieldDef* f = Field(table, columns[i]);
    if (!f) Fail("column " + Quoted(columns[i]) + " named in key does not exist");
    f->InKey = true;
    // Positions count from 1 in the order of the key, not of the table: PRIMARY KEY (b, a) gives b
    // 1 and a 2.
    f->KeyPosition = static_cast<int>(i + 1);
    f->Nullable = false;
  }
  table.KeyName = name.empty() ? ChooseName(table.Schema, table.Name, "", "pkey") : name;
  if (!name.empty()) TakeName(table.Schema, name);
}

// The columns are checked before a name is chosen or taken, so a failure uses up no name. Unlike a
// primary key, this leaves the columns' nullability alone.
void TStatementApplier::AddUniqueKey(TTable& table, const std::vector<std::string>& columns,
                                     const std::string& name, const char* label) {
  for (const auto& c : columns)
    if (!Field(table, c)) Fail("column " + Quoted(c) + " named in key does not exist");
  const std::string chosen =
      name.empty() ? ChooseName(table.Schema, table.Name, NameAddition(columns), label) : name;
  if (!name.empty()) TakeName(table.Schema, name);
  table.Def.UniqueKeys.push_back({chosen, columns});
}

// The key is stored only in the last step, once both column lists are known and agree in length.
void TStatementApplier::AddForeignKey(TTable& table, const json& con, const std::string& column) {
  TForeignKey fk;
  fk.Columns = column.empty() ? Strings(Array(con, "fk_attrs")) : std::vector{column};
  fk.RefColumns = Strings(Array(con, "pk_attrs"));
  fk.Line = line_;
  for (const auto& c : fk.Columns)
    if (!Field(table, c))
      Fail("column " + Quoted(c) + " referenced in foreign key constraint does not exist");
  const json& pk = Object(con, "pktable");
  const std::string schema = Text(pk, "schemaname");
  const std::string name = Text(pk, "relname");
  // The name belongs to a relation of another kind, so the key is reported as not used instead of
  // failing as a missing table. The wording in foreignKeyKind_ depends on whether AlterTable is
  // running.
  if (!Find(schema, name) && !OtherRelation(schema, name).empty()) {
    NotUsed(foreignKeyKind_);
    return;
  }
  // The server refuses a key to a table that is not there yet (the table itself is).
  const TTable* parent = Find(schema, name);
  if (!parent) Fail("relation " + Quoted(schema.empty() ? name : schema + "." + name) + " does not exist");
  fk.RefSchema = parent->Schema;
  fk.RefName = parent->Name;
  // A reference without columns means the parent's primary key, in key order.
  if (fk.RefColumns.empty()) {
    fk.RefColumns = KeyColumns(*parent);
    if (fk.RefColumns.empty()) Fail("there is no primary key for referenced table " + Quoted(parent->Name));
  }
  // Compared after the default is filled in, so two columns that refer to a table with a
  // one-column key fail as well.
  if (fk.RefColumns.size() != fk.Columns.size())
    Fail("number of referencing and referenced columns for foreign key disagree");
  const std::string name0 = Text(con, "conname");
  fk.Name = name0.empty() ? ChooseName(table.Schema, table.Name, NameAddition(fk.Columns), "fkey") : name0;
  if (!name0.empty()) TakeName(table.Schema, name0);
  table.ForeignKeys.push_back(std::move(fk));
}

// Commands run in the order written, so a later one can use a column that an earlier one added.
// Relations without known columns are not changed; their commands are only reported.
void TStatementApplier::AlterTable(const json& body) {
  const std::string objtype = Text(body, "objtype");
  if (objtype != "OBJECT_TABLE" && objtype != "OBJECT_FOREIGN_TABLE") {
    NotUsed("ALTER " + ObjectWords(objtype));
    return;
  }
  TTable* table = nullptr;
  if (!PassedOver(Object(body, "relation"))) {
    table = Relation(Object(body, "relation"), Flag(body, "missing_ok"));
    if (!table) return;
  }
  // The pointer is still null here when the relation was passed over. Each command is reported by
  // itself, so a statement with two commands gives two reports.
  if (!table || !HasColumns(*table)) {
    for (const auto& c : Array(body, "cmds")) NotUsed("ALTER TABLE " + AlterWords(Body(c)));
    return;
  }
  foreignKeyKind_ = "ALTER TABLE ADD FOREIGN KEY";
  // The destructor puts the usual wording back on every way out, an exception included. Otherwise
  // later CREATE TABLE statements would report their foreign keys as ALTER TABLE.
  struct TRestore {
    const char*& kind;
    ~TRestore() { kind = "FOREIGN KEY"; }
  } restore{foreignKeyKind_};
  for (const auto& c : Array(body, "cmds")) AlterTableCommand(*table, Body(c));
}

void TStatementApplier::AlterTableCommand(TTable& table, const json& cmd) {
  const std::string subtype = Text(cmd, "subtype");
  // For AT_DropConstraint this holds the constraint's name, not a column's.
  const std::string column = Text(cmd, "name");
  if (subtype == "AT_AddColumn") {
    const json& def = Body(Object(cmd, "def"));
    // Tested ahead of AddColumn because missing_ok turns a duplicate into no change, a case
    // AddColumn does not know.
    if (Field(table, Text(def, "colname"))) {
      if (Flag(cmd, "missing_ok")) return;
      Fail("column " + Quoted(Text(def, "colname")) + " of relation " + Quoted(table.Name) +
           " already exists");
    }
    std::vector<std::pair<const json*, std::string>> keys;
    AddColumn(table, def, keys);
    ApplyConstraints(table, keys);
  } else if (subtype == "AT_AddConstraint") {
    const json& con = Body(Object(cmd, "def"));
    const std::string contype = Text(con, "contype");
    if (contype == "CONSTR_PRIMARY" || contype == "CONSTR_UNIQUE" || contype == "CONSTR_FOREIGN")
      ApplyConstraints(table, {{&con, std::string()}});
    else
      NotUsed("ALTER TABLE " + AlterWords(cmd));
  } else if (subtype == "AT_SetNotNull" || subtype == "AT_DropNotNull") {
    TFieldDef* f = ExistingColumn(table, column);
    // AddPrimaryKey made the key columns not null, and they must stay so while they are in the
    // key.
    if (subtype == "AT_DropNotNull" && f->InKey) Fail("column " + Quoted(column) + " is in a primary key");
    f->Nullable = subtype == "AT_DropNotNull";
  } else if (subtype == "AT_DropColumn") {
    if (!Field(table, column)) {
      if (Flag(cmd, "missing_ok")) return;
      // Called only for its failure message, as the column is known to be missing.
      ExistingColumn(table, column);
    }
    DropColumn(table, column);
  } else if (subtype == "AT_AlterColumnType") {
    TFieldDef* f = ExistingColumn(table, column);
    const TColumnType type = ResolveType(Object(Body(Object(cmd, "def")), "typeName"));
    // The field is rebuilt from the new type, and its name, key position and nullability are
    // carried over. Assigning it in place keeps the column's position in the table.
    TFieldDef changed = PgField(f->Name, type.Typname, type.Typmod, f->InKey);
    changed.KeyPosition = f->KeyPosition;
    changed.Nullable = f->Nullable;
    changed.DeclaredType = type.Declared;
    changed.UserType = type.UserType;
    *f = changed;
  } else if (subtype == "AT_DropConstraint") {
    DropConstraint(table, column, Flag(cmd, "missing_ok"));
  } else {
    NotUsed("ALTER TABLE " + AlterWords(cmd));
  }
}

// Callers use the result without a null check, which relies on Fail not returning.
TFieldDef* TStatementApplier::ExistingColumn(TTable& table, const std::string& column) const {
  TFieldDef* f = Field(table, column);
  if (!f) Fail("column " + Quoted(column) + " of relation " + Quoted(table.Name) + " does not exist");
  return f;
}

// The former key columns stay not null. With KeyName empty, AddPrimaryKey accepts a new key.
void TStatementApplier::DropPrimaryKey(TTable& table) {
  for (auto& f : table.Def.Fields) {
    f.InKey = false;
    f.KeyPosition = 0;
  }
  table.KeyName.clear();
}

void TStatementApplier::DropColumn(TTable& table, const std::string& column) { DropColumns(table, {column}); }

// A key goes as soon as one of its columns does: dropping a also removes a unique key on (a, b).
void TStatementApplier::DropColumns(TTable& table, const std::set<std::string>& columns) {
  const auto holds = [&](const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& c) { return columns.count(c) != 0; });
  };
  auto& fields = table.Def.Fields;
  // Has to be worked out before the erase below, which removes the very fields that carry the
  // InKey mark.
  const bool inKey = std::any_of(fields.begin(), fields.end(),
                                 [&](const TFieldDef& f) { return f.InKey && columns.count(f.Name); });
  std::erase_if(fields, [&](const TFieldDef& f) { return columns.count(f.Name) != 0; });
  if (inKey) DropPrimaryKey(table);
  std::erase_if(table.Def.UniqueKeys, [&](const TUniqueKeyDef& k) { return holds(k.Columns); });
  std::erase_if(table.ForeignKeys, [&](const TForeignKey& k) { return holds(k.Columns); });
  // Foreign keys that point at a dropped column go too, whichever table holds them, this one
  // included. Slots in tables_ can be null.
  for (auto& other : tables_)
    if (other)
      std::erase_if(other->ForeignKeys, [&](const TForeignKey& k) {
        return k.RefSchema == table.Schema && k.RefName == table.Name && holds(k.RefColumns);
      });
}

// Looks among the primary key, the unique keys and the foreign keys in that order and drops the
// first match. The test for an empty KeyName keeps a table without a key from matching an empty
// name.
void TStatementApplier::DropConstraint(TTable& table, const std::string& name, bool missingOk) {
  if (!table.KeyName.empty() && table.KeyName == name) {
    DropPrimaryKey(table);
    return;
  }
  const auto unique = std::find_if(table.Def.UniqueKeys.begin(), table.Def.UniqueKeys.end(),
                                   [&](const TUniqueKeyDef& k) { return k.Name == name; });
  if (unique != table.Def.UniqueKeys.end()) {
    table.Def.UniqueKeys.erase(unique);
    return;
  }
  const auto fk = std::find_if(table.ForeignKeys.begin(), table.ForeignKeys.end(),
                               [&](const TForeignKey& k) { return k.Name == name; });
  if (fk != table.ForeignKeys.end()) {
    table.ForeignKeys.erase(fk);
    return;
  }
  // A check constraint, which the catalog does not hold, or none.
  if (!missingOk) NotUsed("ALTER TABLE DROP CONSTRAINT");
}

// Registers schema, name and kind only; the query's columns are not recorded. With replace, an
// existing relation is left untouched.
void TStatementApplier::CreateView(const json& rangeVar, TTableKind kind, bool replace) {
  if (Text(rangeVar, "relpersistence") == "t") {
    LeaveOut(rangeVar, "CREATE TEMPORARY VIEW");
    return;
  }
  if (Exists(rangeVar)) {
    if (replace) return;
    Fail("relation " + Quoted(Text(rangeVar, "relname")) + " already exists");
  }
  NewTable(rangeVar, kind);
}

// A materialized view is registered like a view. A plain table is left out, since the statement
// gives no column types, but its name is still checked first.
void TStatementApplier::CreateTableAs(const json& body) {
  const json& into = Object(body, "into");
  if (Text(body, "objtype") == "OBJECT_MATVIEW") {
    const json& rel = Object(into, "rel");
    if (Exists(rel) && Flag(body, "if_not_exists")) return;
    CreateView(rel, TTableKind::MaterializedView, false);
  } else {
    const json& rel = Object(into, "rel");
    if (Exists(rel) || !OtherRelation(rel).empty()) {
      if (Flag(body, "if_not_exists")) return;
      Fail("relation " + Quoted(Text(rel, "relname")) + " already exists");
    }
    LeaveOut(rel, "CREATE TABLE AS");
  }
}

// Only a unique index over plain columns, without a WHERE clause, becomes a unique key. An index
// on (a, b) does; one on (lower(a)) is reported as not used.
void TStatementApplier::CreateIndex(const json& body) {
  const char* kind = Flag(body, "unique") ? "CREATE UNIQUE INDEX" : "CREATE INDEX";
  if (PassedOver(Object(body, "relation"))) {
    NotUsed(kind);
    return;
  }
  TTable* table = Relation(Object(body, "relation"));
  std::vector<std::string> columns;
  // A materialized view's index is no key of a table.
  bool plain = Flag(body, "unique") && !Member(body, "whereClause") && HasColumns(*table);
  for (const auto& p : Array(body, "indexParams")) {
    const json& e = Body(p);
    const std::string name = Text(e, "name");
    // An index element without a name is an expression, and its uniqueness says nothing about a
    // set of columns.
    if (name.empty()) plain = false;
    columns.push_back(name);
  }
  if (!plain) {
    NotUsed(kind);
    return;
  }
  AddUniqueKey(*table, columns, Text(body, "idxname"), "idx");
  // Read back from the key just added, because AddUniqueKey may have chosen the name itself.
  // CreateTable consults IndexOnly when LIKE copies the key.
  table->IndexOnly.insert(table->Def.UniqueKeys.back().Name);
}

}  // namespace tavix::pgscript
