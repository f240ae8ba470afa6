/*
 * Applies parsed statements one after another to a model of the database kept in memory. Parse
 * runs the parser, sets line_ and passes what needs applying to Statement, which picks the handler
 * by node kind; Finish, called after the last one, turns the model into a sorted catalog. tables_
 * and types_ own the objects, and tableIndex_ and typeIndex_ map schema and name to their slot.
 * Relations the catalog leaves out are kept by name in otherRelations_, so later statements on
 * them can be noted instead of refused. Foreign keys refer to tables by name, so renames and drops
 * must visit them.
 */
#include "dbtools/PgStatementApplier.h"

#include <pg_query.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "dbtools/PgStatementKinds.h"
#include "dbtools/SchemaNames.h"

namespace tavix::pgscript {

bool TStatementApplier::Parse(const std::string& text, std::size_t begin) {
  PgQueryParseResult parsed = pg_query_parse(text.c_str());
  // Frees the parser's result on each way out, throws included. `kind` below is a view into that
  // result and must not outlive it.
  struct TFree {
    PgQueryParseResult& r;
    ~TFree() { pg_query_free_parse_result(r); }
  } free{parsed};
  if (parsed.error) {
    // cursorpos counts characters from 1, while the line is looked up by bytes. Without a position
    // the error is put at the end of the text.
    const std::size_t at =
        parsed.error->cursorpos > 0 ? ByteOfCharacter(text, parsed.error->cursorpos) : text.size();
    throw EScriptError(lines_.Line(begin + std::min(at, text.size())),
                       parsed.error->message ? parsed.error->message : "syntax error");
  }
  text_ = &text;
  const std::string_view kind = SoleStatementKind(parsed.parse_tree);
  // For such a kind only the name and line are noted, which spares building the JSON tree of the
  // statement.
  if (KindNeedsNothingMore(kind)) {
    const std::string_view tree = parsed.parse_tree;
    // A location of 0 is left out of the JSON, so a missing member stands for 0. The 16 is the
    // length of the searched key with its quotes and colon.
    const auto at = tree.find("\"stmt_location\":");
    line_ = lines_.Line(begin +
                        StatementStart(at == std::string_view::npos
                                           ? 0
                                           : static_cast<std::size_t>(std::atoll(tree.data() + at + 16))));
    NotUsed(StatementKind(kind, EmptyObject()));
    return false;
  }
  const json tree = json::parse(parsed.parse_tree, nullptr, false);
  if (tree.is_discarded()) throw EScriptError(lines_.Line(begin), "the parser's tree cannot be read");
  bool copyIn = false;
  for (const auto& raw : Array(tree, "stmts")) {
    const auto location = static_cast<std::size_t>(Number(raw, "stmt_location"));
    line_ = lines_.Line(begin + StatementStart(location));
    const json& stmt = Object(raw, "stmt");
    const json& copy = Object(stmt, "CopyStmt");
    // COPY ... FROM with neither a file nor a program reads stdin, and the caller then skips the
    // rows. With several statements in one text the last one decides.
    copyIn = Flag(copy, "is_from") && !Member(copy, "filename") && !Flag(copy, "is_program");
    Statement(stmt);
  }
  return copyIn;
}

TCatalog TStatementApplier::Finish() {
  TCatalog catalog;
  std::vector<TTable*> order;
  for (auto& t : tables_)
    if (t) order.push_back(t.get());
  // The driver's order: the current schema first, then by schema and name, byte by byte.
  std::sort(order.begin(), order.end(), [](const TTable* a, const TTable* b) {
    const bool ap = a->Schema != "public";
    const bool bp = b->Schema != "public";
    // public compares as false and so comes first: public.z is listed before audit.a.
    if (ap != bp) return bp;
    if (a->Schema != b->Schema) return a->Schema < b->Schema;
    return a->Name < b->Name;
  });
  for (TTable* t : order) {
    TTableDef def = t->Def;
    def.Name = Listed(t->Schema, t->Name);
    if (!t->ParentName.empty()) def.PartitionOf = Listed(t->ParentSchema, t->ParentName);
    for (const auto& fk : t->ForeignKeys) {
      TForeignKeyDef out;
      out.Name = fk.Name;
      out.Columns = fk.Columns;
      out.RefColumns = fk.RefColumns;
      const TTable* parent = Find(fk.RefSchema, fk.RefName);
      if (parent) {
        out.RefTable = Listed(parent->Schema, parent->Name);
        // A reference without columns means the parent's primary key. It is read only now, so it
        // carries the names the columns have at the end of the script.
        if (out.RefColumns.empty()) out.RefColumns = KeyColumns(*parent);
      } else {
        // For a parent that is not in the model the name is built from the reference itself, and
        // blank column names keep RefColumns as long as Columns.
        out.RefTable = fk.RefSchema.empty() || fk.RefSchema == "public"
                           ? QuoteIdent(fk.RefName)
                           : QuoteIdent(fk.RefSchema) + "." + QuoteIdent(fk.RefName);
        if (out.RefColumns.empty()) out.RefColumns.assign(out.Columns.size(), std::string());
      }
      def.ForeignKeys.push_back(std::move(out));
    }
    // The driver's order of keys: by name, byte by byte.
    const auto byName = [](const auto& a, const auto& b) { return a.Name < b.Name; };
    std::stable_sort(def.ForeignKeys.begin(), def.ForeignKeys.end(), byName);
    std::stable_sort(def.UniqueKeys.begin(), def.UniqueKeys.end(), byName);
    catalog.Tables.push_back(std::move(def));
  }
  for (const auto& t : types_)
    if (t) catalog.Types.push_back(t->Def);
  return catalog;
}

// line_ must already be that of the statement at hand; Parse sets it before a handler runs.
void TStatementApplier::Fail(const std::string& detail) const { throw EScriptError(line_, detail); }

// The scanner's text begins right after the previous statement, so blanks and comments may come
// first, while an error should name the line of the first word. For "\n-- x\nDROP TABLE t" and 0
// the result is 6. Block comments nest, hence the depth count.
std::size_t TStatementApplier::StatementStart(std::size_t at) const {
  const std::string& s = *text_;
  while (at < s.size()) {
    if (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r' || s[at] == '\f') {
      ++at;
    } else if (s.compare(at, 2, "--") == 0) {
      const auto nl = s.find('\n', at);
      at = nl == std::string::npos ? s.size() : nl + 1;
    } else if (s.compare(at, 2, "/*") == 0) {
      int depth = 0;
      do {
        if (s.compare(at, 2, "/*") == 0) {
          ++depth;
          at += 2;
        } else if (s.compare(at, 2, "*/") == 0) {
          --depth;
          at += 2;
        } else {
          ++at;
        }
      } while (depth > 0 && at < s.size());
    } else {
      break;
    }
  }
  return at;
}

std::string TStatementApplier::Listed(const std::string& schema, const std::string& name) {
  return SchemaTableName(schema, name, schema == "public");
}

void TStatementApplier::NotUsed(const std::string& kind) { unused_->Add(kind, line_); }

// An explicit schema wins, then the schema of an enclosing CREATE SCHEMA, then the first name on
// the search path. After SET search_path = app, public a plain CREATE TABLE t makes app.t.
std::string TStatementApplier::CreationSchema(const std::string& given) const {
  if (!given.empty()) return given;
  if (!creationSchema_.empty()) return creationSchema_;
  if (searchPath_.empty()) Fail("no schema has been selected to create in");
  return searchPath_.front();
}

// With a schema only that one is searched; without, the enclosing CREATE SCHEMA and then the path
// in order, and the first match wins. The pointer stays good until the table is dropped, as
// growing tables_ does not move the tables themselves.
TTable* TStatementApplier::Find(const std::string& schema, const std::string& name) const {
  if (!schema.empty()) {
    const auto it = tableIndex_.find(Key(schema, name));
    return it == tableIndex_.end() ? nullptr : tables_[it->second].get();
  }
  if (!creationSchema_.empty())
    if (TTable* t = Find(creationSchema_, name)) return t;
  for (const auto& s : searchPath_)
    if (TTable* t = Find(s, name)) return t;
  return nullptr;
}

TType* TStatementApplier::FindType(const std::string& schema, const std::string& name) const {
  if (!schema.empty()) {
    const auto it = typeIndex_.find(Key(schema, name));
    return it == typeIndex_.end() ? nullptr : types_[it->second].get();
  }
  if (!creationSchema_.empty())
    if (TType* t = FindType(creationSchema_, name)) return t;
  for (const auto& s : searchPath_)
    if (TType* t = FindType(s, name)) return t;
  return nullptr;
}

// Returns null only with `missingOk` (IF EXISTS), so callers that pass it must test the result.
TTable* TStatementApplier::Relation(const json& rangeVar, bool missingOk) const {
  const std::string schema = Text(rangeVar, "schemaname");
  const std::string name = Text(rangeVar, "relname");
  TTable* t = Find(schema, name);
  if (!t && !missingOk)
    Fail("relation " + Quoted(schema.empty() ? name : schema + "." + name) + " does not exist");
  return t;
}

// Takes the last two parts as schema and name, so a leading database name is ignored. A single
// part goes through the search path.
TType* TStatementApplier::TypeByNames(const std::vector<std::string>& names) const {
  if (names.empty()) return nullptr;
  return names.size() == 1 ? FindType("", names[0]) : FindType(names[names.size() - 2], names.back());
}

TFieldDef* TStatementApplier::Field(TTable& t, const std::string& name) {
  for (auto& f : t.Def.Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

// Gives the columns in key order, not table order: PRIMARY KEY (b, a) on a table (a, b) gives b,
// a.
std::vector<std::string> TStatementApplier::KeyColumns(const TTable& t) {
  std::vector<const TFieldDef*> keys;
  for (const auto& f : t.Def.Fields)
    if (f.InKey) keys.push_back(&f);
  std::sort(keys.begin(), keys.end(),
            [](const TFieldDef* a, const TFieldDef* b) { return a->KeyPosition < b->KeyPosition; });
  std::vector<std::string> out;
  for (const auto* f : keys) out.push_back(f->Name);
  return out;
}

// Tries the label as it is, then with 1, 2 and so on until the name is unused in the schema: fkey,
// fkey1, fkey2. The choice is recorded, so a second call for the same constraint would give
// another name.
std::string TStatementApplier::ChooseName(const std::string& schema, const std::string& name1,
                                          const std::string& name2, const std::string& label) {
  auto& used = constraintNames_[schema];
  std::string name = ObjectName(name1, name2, label);
  for (int pass = 1; used.count(name); ++pass) name = ObjectName(name1, name2, label + std::to_string(pass));
  used.insert(name);
  return name;
}

// Reserves a name set by the script, so that ChooseName does not pick it later.
void TStatementApplier::TakeName(const std::string& schema, const std::string& name) {
  constraintNames_[schema].insert(name);
}

// Also called by CreateSchema for the elements of CREATE SCHEMA. A kind without a handler changes
// nothing in the model and is only noted.
void TStatementApplier::Statement(const json& stmt) {
  const std::string_view kind = KindOf(stmt);
  const json& body = Body(stmt);
  if (kind == "CreateStmt")
    CreateTable(body, TTableKind::Table);
  else if (kind == "CreateForeignTableStmt")
    CreateTable(Object(body, "base"), TTableKind::ForeignTable);
  else if (kind == "AlterTableStmt")
    AlterTable(body);
  else if (kind == "CreateDomainStmt")
    CreateDomain(body);
  else if (kind == "CreateEnumStmt")
    CreateEnum(body);
  else if (kind == "AlterEnumStmt")
    AlterEnum(body);
  else if (kind == "AlterDomainStmt")
    AlterDomain(body);
  else if (kind == "IndexStmt")
    CreateIndex(body);
  else if (kind == "ViewStmt")
    CreateView(Object(body, "view"), TTableKind::View, Flag(body, "replace"));
  else if (kind == "CreateTableAsStmt")
    CreateTableAs(body);
  else if (kind == "DropStmt")
    Drop(body);
  else if (kind == "RenameStmt")
    Rename(body);
  else if (kind == "VariableSetStmt")
    SetVariable(body);
  else if (kind == "CreateSchemaStmt")
    CreateSchema(body);
  else if (kind == "CreateSeqStmt")
    CreateSequence(body);
  else
    NotUsed(StatementKind(kind, body));
}

void TStatementApplier::SetVariable(const json& body) {
  if (Text(body, "name") != "search_path") {
    NotUsed(Text(body, "kind") == "VAR_RESET_ALL" ? "RESET" : "SET");
    return;
  }
  const std::string kind = Text(body, "kind");
  if (kind == "VAR_RESET" || kind == "VAR_SET_DEFAULT") {
    searchPath_ = {"public"};
    return;
  }
  std::vector<std::string> path;
  for (const auto& a : Array(body, "args")) {
    const json& c = Body(a);
    std::string s = Text(Object(c, "sval"), "sval");
    // A list given as one string: 'a, b'.
    std::size_t at = 0;
    // 'app, public' gives app and public, with blanks and one pair of double quotes around a name
    // taken off.
    while (at <= s.size()) {
      const auto comma = s.find(',', at);
      std::string part = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      while (!part.empty() && part.front() == ' ') part.erase(part.begin());
      while (!part.empty() && part.back() == ' ') part.pop_back();
      if (part.size() > 1 && part.front() == '"' && part.back() == '"')
        part = part.substr(1, part.size() - 2);
      // Empty parts have to go: Find and FindType treat an empty schema as unqualified and would
      // call themselves without end. "$user" and pg_catalog are dropped, so nothing is created
      // there by default.
      if (!part.empty() && part != "$user" && part != "pg_catalog") path.push_back(part);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  searchPath_ = path;
}

void TStatementApplier::CreateSequence(const json& body) {
  NotUsed("CREATE SEQUENCE");
  const json& rel = Object(body, "sequence");
  otherRelations_.insert(Key(CreationSchema(Text(rel, "schemaname")), Text(rel, "relname")));
}

// Gives the key of a relation left out, or an empty string. For a plain name pg_temp is tried
// before the schemas, as a temporary table hides others on the server.
std::string TStatementApplier::OtherRelation(const std::string& schema, const std::string& name) const {
  if (!schema.empty()) return otherRelations_.count(Key(schema, name)) ? Key(schema, name) : std::string();
  for (const std::string& s : {std::string("pg_temp"), creationSchema_})
    if (otherRelations_.count(Key(s, name))) return Key(s, name);
  for (const auto& s : searchPath_)
    if (otherRelations_.count(Key(s, name))) return Key(s, name);
  return {};
}

std::string TStatementApplier::OtherRelation(const json& rangeVar) const {
  return OtherRelation(Text(rangeVar, "schemaname"), Text(rangeVar, "relname"));
}

bool TStatementApplier::PassedOver(const json& rangeVar) const {
  return !Find(Text(rangeVar, "schemaname"), Text(rangeVar, "relname")) && !OtherRelation(rangeVar).empty();
}

// Views are kept as entries without columns, so RenameColumn can only note a change to them.
bool TStatementApplier::HasColumns(const TTable& t) {
  return t.Def.Kind != TTableKind::View && t.Def.Kind != TTableKind::MaterializedView;
}

// A temporary relation goes under pg_temp whatever schema is current; others go where a CREATE
// would put them.
void TStatementApplier::LeaveOut(const json& rangeVar, const char* kind) {
  const std::string schema = Text(rangeVar, "relpersistence") == "t"
                                 ? std::string("pg_temp")
                                 : CreationSchema(Text(rangeVar, "schemaname"));
  otherRelations_.insert(Key(schema, Text(rangeVar, "relname")));
  NotUsed(kind);
}

void TStatementApplier::CreateSchema(const json& body) {
  NotUsed("CREATE SCHEMA");
  // Elements without a schema of their own land in the new schema: CREATE SCHEMA app CREATE TABLE
  // t (...) makes app.t. The old value is put back for the statements that follow.
  const std::string saved = creationSchema_;
  creationSchema_ = Text(body, "schemaname");
  for (const auto& e : Array(body, "schemaElts")) Statement(e);
  creationSchema_ = saved;
}

void TStatementApplier::Drop(const json& body) {
  const std::string removeType = Text(body, "removeType");
  const bool missingOk = Flag(body, "missing_ok");
  const bool tables = removeType == "OBJECT_TABLE" || removeType == "OBJECT_VIEW" ||
                      removeType == "OBJECT_MATVIEW" || removeType == "OBJECT_FOREIGN_TABLE";
  const bool types = removeType == "OBJECT_TYPE" || removeType == "OBJECT_DOMAIN";
  const bool cascade = Text(body, "behavior") == "DROP_CASCADE";
  if (removeType == "OBJECT_SCHEMA") {
    for (const auto& object : Array(body, "objects")) DropSchema(Text(Body(object), "sval"), cascade);
    return;
  }
  if (!tables && !types) {
    NotUsed("DROP " + ObjectWords(removeType));
    return;
  }
  for (const auto& object : Array(body, "objects")) {
    if (tables) {
      const std::vector<std::string> names = Strings(Array(Body(object), "items"));
      if (names.empty()) continue;
      const std::string schema = names.size() == 1 ? std::string() : names[names.size() - 2];
      TTable* t = Find(schema, names.back());
      // Only when no table in the model has the name is it taken for a relation left out, which is
      // then forgotten.
      if (const std::string other = OtherRelation(schema, names.back()); !t && !other.empty()) {
        otherRelations_.erase(other);
        NotUsed("DROP " + ObjectWords(removeType));
        continue;
      }
      if (!t) {
        if (!missingOk) Fail("table " + Quoted(names.back()) + " does not exist");
        continue;
      }
      DropTable(*t);
    } else {
      const std::vector<std::string> names = Strings(Array(Body(object), "names"));
      TType* t = TypeByNames(names);
      if (!t) {
        if (!missingOk)
          Fail("type " + Quoted(names.empty() ? std::string() : names.back()) + " does not exist");
        continue;
      }
      DropTypes({t}, cascade);
    }
  }
}

void TStatementApplier::DropSchema(const std::string& schema, bool cascade) {
  std::vector<TTable*> tables;
  for (const auto& t : tables_)
    if (t && t->Schema == schema) tables.push_back(t.get());
  std::vector<TType*> types;
  for (const auto& t : types_)
    if (t && t->Schema == schema) types.push_back(t.get());
  // The schema part of a key ends with a separator, so the prefix for app does not match app2. As
  // the set is sorted, lower_bound lands on the first key of the schema if there is one.
  const std::string prefix = Key(schema, "");
  const auto others = otherRelations_.lower_bound(prefix);
  const bool holdsOthers = others != otherRelations_.end() && others->rfind(prefix, 0) == 0;
  if (!cascade && (!tables.empty() || !types.empty() || holdsOthers))
    Fail("cannot drop schema " + Quoted(schema) + " because other objects depend on it");
  // The refusal above comes before the first change. Tables go first, so DropTypes meets only
  // tables of other schemas.
  DropTables(tables);
  // Types can be left here only under CASCADE, so the call passes true.
  if (!types.empty()) DropTypes(types, true);
  std::erase_if(otherRelations_, [&](const std::string& k) { return k.rfind(prefix, 0) == 0; });
  constraintNames_.erase(schema);
}

void TStatementApplier::DropTable(TTable& table) { DropTables({&table}); }

// Foreign keys that refer to a dropped table go with it. The keys are copied first, since
// resetting a slot destroys the names they are made of, and the set lets a table passed twice be
// dropped once.
void TStatementApplier::DropTables(const std::vector<TTable*>& dropped) {
  std::set<std::string> gone;
  for (const TTable* t : dropped) gone.insert(Key(t->Schema, t->Name));
  for (auto& other : tables_)
    if (other)
      std::erase_if(other->ForeignKeys,
                    [&](const TForeignKey& k) { return gone.count(Key(k.RefSchema, k.RefName)) != 0; });
  for (const std::string& key : gone) {
    const auto at = tableIndex_.find(key);
    // The slot stays behind empty, so the indexes of later tables hold; loops over tables_ must
    // test for null.
    tables_[at->second].reset();
    tableIndex_.erase(at);
  }
}

void TStatementApplier::Rename(const json& body) {
  const std::string type = Text(body, "renameType");
  const std::string newName = Text(body, "newname");
  const json& relation = Object(body, "relation");
  const std::string other = relation.empty() ? std::string() : OtherRelation(relation);
  if (!other.empty() && !Find(Text(relation, "schemaname"), Text(relation, "relname"))) {
    // A relation left out keeps being left out under its new name.
    if (type == "OBJECT_TABLE" || type == "OBJECT_VIEW" || type == "OBJECT_MATVIEW" ||
        type == "OBJECT_FOREIGN_TABLE" || type == "OBJECT_SEQUENCE") {
      otherRelations_.erase(other);
      // Keeps the schema part with its separator and swaps the name: the key of app.old becomes
      // that of app.new.
      otherRelations_.insert(other.substr(0, other.find('\x1f') + 1) + newName);
      NotUsed("ALTER " + ObjectWords(type) + " RENAME");
    } else {
      NotUsed("ALTER TABLE RENAME " + ObjectWords(type));
    }
    return;
  }
  if (type == "OBJECT_TABLE" || type == "OBJECT_VIEW" || type == "OBJECT_MATVIEW" ||
      type == "OBJECT_FOREIGN_TABLE") {
    RenameTable(body, newName);
  } else if (type == "OBJECT_COLUMN") {
    RenameColumn(body, newName);
  } else if (type == "OBJECT_TABCONSTRAINT") {
    RenameConstraint(body, newName);
  } else {
    NotUsed("ALTER " + ObjectWords(type) + " RENAME");
  }
}

void TStatementApplier::RenameTable(const json& body, const std::string& newName) {
  TTable* t = Relation(Object(body, "relation"), Flag(body, "missing_ok"));
  if (!t) return;
  if (Find(t->Schema, newName)) Fail("relation " + Quoted(newName) + " already exists");
  // References to this table, its own included, are matched by the old name, so this has to come
  // before t->Name changes.
  for (auto& other : tables_)
    if (other)
      for (auto& k : other->ForeignKeys)
        if (k.RefSchema == t->Schema && k.RefName == t->Name) k.RefName = newName;
  // The table keeps its slot and only the key changes. The old key must be removed while t->Name
  // still gives it.
  const auto at = tableIndex_.find(Key(t->Schema, t->Name));
  const std::size_t index = at->second;
  tableIndex_.erase(at);
  t->Name = newName;
  tableIndex_[Key(t->Schema, newName)] = index;
}

void TStatementApplier::RenameColumn(const json& body, const std::string& newName) {
  TTable* t = Relation(Object(body, "relation"), Flag(body, "missing_ok"));
  if (!t) return;
  if (!HasColumns(*t)) {
    NotUsed("ALTER " + ObjectWords(Text(body, "relationType")) + " RENAME COLUMN");
    return;
  }
  const std::string old = Text(body, "subname");
  TFieldDef* f = ExistingColumn(*t, old);
  if (Field(*t, newName))
    Fail("column " + Quoted(newName) + " of relation " + Quoted(t->Name) + " already exists");
  f->Name = newName;
  // The primary key needs no such change, as it is marked on the field itself.
  const auto rename = [&](std::vector<std::string>& columns) {
    for (auto& c : columns)
      if (c == old) c = newName;
  };
  for (auto& k : t->Def.UniqueKeys) rename(k.Columns);
  for (auto& k : t->ForeignKeys) rename(k.Columns);
  // Keys that refer to the column, from this table too, follow: when id becomes pid, a RefColumns
  // of {id} becomes {pid}. An empty list needs nothing, as Finish fills it from the renamed
  // fields.
  for (auto& other : tables_)
    if (other)
      for (auto& k : other->ForeignKeys)
        if (k.RefSchema == t->Schema && k.RefName == t->Name) rename(k.RefColumns);
}

// A name found among neither the primary, unique nor foreign keys changes none of them and raises
// no error; the new name is reserved all the same.
void TStatementApplier::RenameConstraint(const json& body, const std::string& newName) {
  TTable* t = Relation(Object(body, "relation"), Flag(body, "missing_ok"));
  if (!t) return;
  const std::string old = Text(body, "subname");
  if (t->KeyName == old) t->KeyName = newName;
  for (auto& k : t->Def.UniqueKeys)
    if (k.Name == old) k.Name = newName;
  for (auto& k : t->ForeignKeys)
    if (k.Name == old) k.Name = newName;
  TakeName(t->Schema, newName);
}

}  // namespace tavix::pgscript
