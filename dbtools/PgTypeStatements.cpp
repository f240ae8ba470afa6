// Column types, and the statements on domains and enums.
#include <algorithm>
#include <map>

#include "dbtools/PgStatementApplier.h"

namespace tavix::pgscript {

// Tries serial names, then the script's own types, then built-in ones, and the first match wins. A
// name known to none of them is passed through instead of failing, so types such as uuid need no
// entry.
TColumnType TStatementApplier::ResolveType(const json& typeName) const {
  TColumnType out;
  std::vector<std::string> names = Strings(Array(typeName, "names"));
  if (names.empty()) Fail("a type without a name");
  const bool array = !Array(typeName, "arrayBounds").empty();
  const std::vector<long long> mods = Typmods(typeName);
  const std::string name = names.back();
  const std::string schema = names.size() > 1 ? names[names.size() - 2] : std::string();
  // serial is shorthand and not a real type, so it counts only when unqualified and not an array.
  // It becomes integer with Serial set, from which AddColumn makes the column not null and
  // reserves the sequence name.
  if (names.size() == 1 && !array) {
    static const std::map<std::string, const char*> serials = {{"serial", "int4"},      {"serial4", "int4"},
                                                               {"bigserial", "int8"},   {"serial8", "int8"},
                                                               {"smallserial", "int2"}, {"serial2", "int2"}};
    if (const auto it = serials.find(name); it != serials.end()) {
      BuiltinType(it->second, {}, out.Declared, out.Typmod);
      out.Typname = it->second;
      out.Serial = true;
      return out;
    }
  }
  // A type from the script hides a built-in one of the same name unless pg_catalog is written out.
  if (schema != "pg_catalog") {
    if (const TType* t = names.size() == 1 ? FindType("", name) : FindType(schema, name)) {
      out.UserType = t->Def.Name;
      out.Declared =
          t->Schema == "public" ? QuoteIdent(t->Name) : QuoteIdent(t->Schema) + "." + QuoteIdent(t->Name);
      // A domain's field takes its kind and modifier from the base type, while an enum goes by its
      // own name.
      out.Typname = t->Def.Kind == TUserTypeKind::Domain ? t->BaseTypname : t->Name;
      out.Typmod = t->Def.Kind == TUserTypeKind::Domain ? t->BaseTypmod : -1;
      if (array) {
        out.Declared += "[]";
        // An array of a domain is named after the domain, not its base type, and so replaces the
        // name set above.
        out.Typname = "_" + t->Name;
        out.Typmod = -1;
      }
      return out;
    }
  }
  if (schema.empty() || schema == "pg_catalog") {
    if (BuiltinType(name, mods, out.Declared, out.Typmod)) {
      out.Typname = name;
    } else if (name == "char" && schema.empty()) {
      // The parser turns an unquoted char into pg_catalog.bpchar, so an unqualified char here is
      // the separate type that is written with quotes.
      out.Declared = "\"char\"";
      out.Typname = "char";
    } else {
      out.Declared = QuoteIdent(name) + ModText(mods);
      out.Typname = name;
    }
  } else {
    out.Declared =
        (schema == "public" ? std::string() : QuoteIdent(schema) + ".") + QuoteIdent(name) + ModText(mods);
    out.Typname = name;
  }
  if (array) {
    out.Declared += "[]";
    // integer[] ends up with the internal name _int4, and the element's modifier is dropped.
    out.Typname = "_" + out.Typname;
    out.Typmod = -1;
  }
  return out;
}

// The domain is registered last, so one that fails halfway leaves no entry and cannot be found as
// its own base.
void TStatementApplier::CreateDomain(const json& body) {
  const std::vector<std::string> names = Strings(Array(body, "domainname"));
  auto t = NewType(names);
  t->Def.Kind = TUserTypeKind::Domain;
  // For a domain over a domain, ResolveType already returns the inner one's base type, so
  // BaseTypname never needs a walk down the chain.
  const TColumnType base = ResolveType(Object(body, "typeName"));
  t->Def.BaseType = base.Declared;
  t->Def.BaseUserType = base.UserType;
  t->BaseTypname = base.Typname;
  t->BaseTypmod = base.Typmod;
  for (const auto& c : Array(body, "constraints")) DomainConstraint(*t, Body(c));
  AddType(std::move(t));
}

void TStatementApplier::DomainConstraint(TType& t, const json& con) {
  const std::string contype = Text(con, "contype");
  if (contype == "CONSTR_NOTNULL")
    t.Def.NotNull = true;
  else if (contype == "CONSTR_NULL")
    t.Def.NotNull = false;
  else if (contype == "CONSTR_CHECK")
    t.Def.Checks.push_back(CheckText(static_cast<std::size_t>(Number(con, "location"))));
}

// Takes the condition from the script's own text, starting at byte offset at, so it keeps the
// spelling used there. "CHECK ( VALUE > 0 )" gives "(VALUE > 0)". An unclosed condition gives an
// empty text.
std::string TStatementApplier::CheckText(std::size_t at) const {
  const std::string& s = *text_;
  std::size_t i = at;
  for (; i + 5 <= s.size(); ++i) {
    std::string word = s.substr(i, 5);
    for (auto& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (word == "CHECK") break;
  }
  const std::size_t open = s.find('(', i);
  if (open == std::string::npos) return {};
  int depth = 0;
  for (std::size_t k = open; k < s.size(); ++k) {
    const char c = s[k];
    // Quoted parts are jumped over so that a parenthesis inside them does not count. A doubled
    // quote reads as two quoted parts side by side, which comes to the same.
    if (c == '\'' || c == '"') {
      const auto close = s.find(c, k + 1);
      if (close == std::string::npos) break;
      k = close;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      std::string inner = s.substr(open + 1, k - open - 1);
      while (!inner.empty() && (inner.front() == ' ' || inner.front() == '\n')) inner.erase(inner.begin());
      while (!inner.empty() && (inner.back() == ' ' || inner.back() == '\n')) inner.pop_back();
      return "(" + inner + ")";
    }
  }
  return {};
}

// Only builds and checks the type. It becomes visible to lookups when the caller hands it to
// AddType.
std::unique_ptr<TType> TStatementApplier::NewType(const std::vector<std::string>& names) {
  if (names.empty()) Fail("a type without a name");
  auto t = std::make_unique<TType>();
  t->Schema = CreationSchema(names.size() > 1 ? names[names.size() - 2] : std::string());
  t->Name = names.back();
  // Tables count as well, because the server gives each table a row type of the same name.
  if (typeIndex_.count(Key(t->Schema, t->Name)) || tableIndex_.count(Key(t->Schema, t->Name)))
    Fail("type " + Quoted(t->Name) + " already exists");
  t->Def.Name = Listed(t->Schema, t->Name);
  return t;
}

void TStatementApplier::AddType(std::unique_ptr<TType> t) {
  // The size is read before the push, so it is the slot the type is about to take.
  typeIndex_[Key(t->Schema, t->Name)] = types_.size();
  types_.push_back(std::move(t));
}

void TStatementApplier::CreateEnum(const json& body) {
  auto t = NewType(Strings(Array(body, "typeName")));
  t->Def.Kind = TUserTypeKind::Enum;
  t->Def.Labels = Strings(Array(body, "vals"));
  t->BaseTypname = t->Name;
  AddType(std::move(t));
}

TType& TStatementApplier::ExistingType(const std::vector<std::string>& names) const {
  TType* t = TypeByNames(names);
  if (!t) Fail("type " + Quoted(names.empty() ? std::string() : names.back()) + " does not exist");
  return *t;
}

void TStatementApplier::AlterEnum(const json& body) {
  TType& t = ExistingType(Strings(Array(body, "typeName")));
  if (t.Def.Kind != TUserTypeKind::Enum) Fail(Quoted(t.Name) + " is not an enum");
  auto& labels = t.Def.Labels;
  const std::string value = Text(body, "newVal");
  const std::string old = Text(body, "oldVal");
  // An old value means a rename, done in place so that the label keeps its position in the enum's
  // order.
  if (!old.empty()) {
    const auto it = std::find(labels.begin(), labels.end(), old);
    if (it == labels.end()) Fail(Quoted(old) + " is not an existing enum label");
    *it = value;
    return;
  }
  if (std::find(labels.begin(), labels.end(), value) != labels.end()) {
    if (Flag(body, "skipIfNewValExists")) return;
    Fail("enum label " + Quoted(value) + " already exists");
  }
  const std::string neighbour = Text(body, "newValNeighbor");
  if (neighbour.empty()) {
    labels.push_back(value);
    return;
  }
  auto it = std::find(labels.begin(), labels.end(), neighbour);
  if (it == labels.end()) Fail(Quoted(neighbour) + " is not an existing enum label");
  // insert places the label before the iterator, so AFTER steps one further: adding b after a in
  // (a, c) gives a, b, c.
  if (Flag(body, "newValIsAfter")) ++it;
  labels.insert(it, value);
}

// O sets not null, N lifts it and C adds a constraint, of which only checks are taken; the rest is
// reported as not used.
void TStatementApplier::AlterDomain(const json& body) {
  TType& t = ExistingType(Strings(Array(body, "typeName")));
  const std::string subtype = Text(body, "subtype");
  if (subtype == "O")
    t.Def.NotNull = true;
  else if (subtype == "N")
    t.Def.NotNull = false;
  else if (subtype == "C" && Text(Body(Object(body, "def")), "contype") == "CONSTR_CHECK")
    DomainConstraint(t, Body(Object(body, "def")));
  else
    NotUsed("ALTER DOMAIN");
}

// Collects all dependent domains and columns before it removes anything, so a refused drop changes
// nothing.
void TStatementApplier::DropTypes(const std::vector<TType*>& dropped, bool cascade) {
  std::set<std::string> gone;  // by the names columns and domains give them
  for (const TType* t : dropped) gone.insert(t->Def.Name);
  // Kept from before the search below: if gone grows past it, some domain depends on a named type.
  const std::size_t named = gone.size();
  // A domain is made after the type it is over: one pass in creation order finds them all.
  std::vector<TType*> all;
  for (const auto& t : types_) {
    if (!t) continue;
    // Adding each hit to gone lets chains resolve in one pass: dropping enum e finds domain d over
    // e, and then a domain over d.
    if (gone.count(t->Def.Name) || gone.count(t->Def.BaseUserType)) {
      gone.insert(t->Def.Name);
      all.push_back(t.get());
    }
  }
  std::map<TTable*, std::set<std::string>> columns;
  for (const auto& t : tables_)
    if (t)
      for (const auto& f : t->Def.Fields)
        if (gone.count(f.UserType)) columns[t.get()].insert(f.Name);
  if (!cascade && (gone.size() > named || !columns.empty()))
    Fail("cannot drop type " + Quoted(dropped.front()->Name) + " because other objects depend on it");
  for (TType* t : all) {
    // Looked up before the reset, since t is destroyed with its slot. The slot stays as null so
    // that the positions held in typeIndex_ for later types remain right.
    const auto at = typeIndex_.find(Key(t->Schema, t->Name));
    types_[at->second].reset();
    typeIndex_.erase(at);
  }
  // All of a table's affected columns go in one call, along with the keys that use them.
  for (const auto& [table, names] : columns) DropColumns(*table, names);
}

}  // namespace tavix::pgscript
