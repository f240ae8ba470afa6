#include "dbtools/DdlScript.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "dbtools/DdlModel.h"
#include "dbtools/MySqlTypes.h"
#include "dbtools/TargetTypes.h"
#include "platform/TextRules.h"
#include "model/Diagram.h"

namespace tavix {

namespace {

// Characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t CharacterCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

bool Dialect(TBuildTarget t, std::initializer_list<TBuildTarget> any) {
  for (TBuildTarget a : any)
    if (a == t) return true;
  return false;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// A type text as a server writes it ("time(3) with time zone", "public.\"My Type\"",
// "geometry(Point,4326)", "bit varying(5)"): words, numbers, quoted names, dots, commas and
// balanced parentheses, nothing that could end the column or the statement. A word does not
// start with '$' (PostgreSQL's dollar quote or parameter), and on MySQL, where "..." is a
// string a backslash escapes in, a quoted part holds no backslash.
bool IsPlainTypeText(std::string_view text, TBuildTarget target) {
  int depth = 0;
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '$' && (i == 0 || !IsWordChar(text[i - 1]))) return false;
    if (c == '"') {
      const auto close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      if (text.substr(i, close - i).find('\0') != std::string_view::npos) return false;  // the shells cut lines there
      if (target == TBuildTarget::MySQL && text.substr(i, close - i).find('\\') != std::string_view::npos)
        return false;
      i = close;
    } else if (c == '(') {
      if (++depth > 2) return false;
    } else if (c == ')') {
      if (--depth < 0) return false;
    } else if (!IsWordChar(c) && c != ' ' && c != '.' && c != ',') {
      return false;
    }
  }
  return depth == 0;
}

// A validation rule that can stand inside CHECK ( ... ) as one condition: its literals and
// quoted names closed, its parentheses balanced, and no statement end, comment, backslash
// escape or dollar quote outside them; no NUL anywhere.
bool IsPlainCondition(std::string_view rule) {
  if (rule.find('\0') != std::string_view::npos) return false;
  int depth = 0;
  for (std::size_t i = 0; i < rule.size(); ++i) {
    const char c = rule[i];
    if (c == '\'' || c == '"') {
      const auto close = rule.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      if (c == '\'' && rule.substr(i, close - i).find('\\') != std::string_view::npos) return false;
      i = close;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
    } else if (c == ';' || c == '\\' || c == '$' || (c == '-' && i + 1 < rule.size() && rule[i + 1] == '-') ||
               (c == '/' && i + 1 < rule.size() && rule[i + 1] == '*')) {
      return false;
    }
  }
  return depth == 0 && !rule.empty();
}

// The model type without its array brackets ("Integer[]" is Integer with "[]").
std::string ArrayElement(const std::string& type, std::string& dims) {
  std::string element = type;
  while (!element.empty() && element.back() == ' ') element.pop_back();
  dims.clear();
  while (element.size() > 2 && element.compare(element.size() - 2, 2, "[]") == 0) {
    dims += "[]";
    element.resize(element.size() - 2);
    while (!element.empty() && element.back() == ' ') element.pop_back();
  }
  return element;
}

// A short, stable tag of a name for shortened names: FNV-1a (from a basis changed by
// `seed`, 0 for the first try), 8 hex digits.
std::string Tag(const std::string& name, unsigned seed) {
  std::uint32_t h = 2166136261u ^ seed;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  static const char* hex = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
  return out;
}

// The name cut to leave room for "_" and the tag of the whole: max - 9 characters on MySQL,
// bytes elsewhere, never inside a UTF-8 sequence; the whole name where there is no limit.
std::string Shortened(TBuildTarget target, const std::string& name, unsigned seed) {
  const std::size_t max = TDialect(target).MaxNameLength();
  const bool characters = target == TBuildTarget::MySQL;
  const std::string tag = Tag(name, seed);
  if (max != 0 && max <= tag.size() + 1) return tag.substr(0, max);
  const std::size_t room = max == 0 ? name.size() : max - tag.size() - 1;
  std::size_t keep = 0;
  for (std::size_t units = 0; keep < name.size(); ++units) {
    std::size_t next = keep + 1;
    while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
    if ((characters ? units + 1 : next) > room) break;
    keep = next;
  }
  return name.substr(0, keep) + "_" + tag;
}

// Names of tables (or of one table's columns) as the build fits them to the target's limit:
// one too long is shortened as the made-up names are, apart from every other name of the
// list (folded), and hashed again in the rare case that the shortened name is taken. A table
// placed in a schema of its own keeps its name.
std::vector<std::string> FittedNames(TBuildTarget target, const std::vector<std::string>& names, bool tables) {
  const TDialect dialect(target);
  const std::size_t max = dialect.MaxNameLength();
  const auto tooLong = [&](const std::string& n) {
    return max != 0 && (target == TBuildTarget::MySQL ? CharacterCount(n) : n.size()) > max;
  };
  std::unordered_set<std::string> used;  // folded
  for (const auto& n : names)
    if (!tooLong(n)) used.insert(UpperAscii(n));
  std::vector<std::string> out = names;
  for (auto& n : out) {
    if (!tooLong(n) || (tables && !dialect.SchemaOf(n).empty())) continue;
    std::string fitted = Shortened(target, n, 0);
    for (unsigned seed = 1; !used.insert(UpperAscii(fitted)).second; ++seed) fitted = Shortened(target, n, seed);
    n = std::move(fitted);
  }
  return out;
}

// The tables parents first (a foreign key's table after the one it refers to), otherwise in
// plan order; tables on a cycle of foreign keys keep plan order among themselves.
std::vector<const TTablePlan*> ReferenceOrder(const TBuildPlan& plan) {
  std::unordered_map<const TTablePlan*, std::size_t> index;
  for (std::size_t i = 0; i < plan.Tables.size(); ++i) index[&plan.Tables[i]] = i;
  std::vector<int> waiting(plan.Tables.size(), 0);
  std::vector<std::vector<std::size_t>> children(plan.Tables.size());
  for (const auto& fk : plan.ForeignKeys) {
    if (fk.Child == fk.Parent) continue;
    const std::size_t c = index[fk.Child];
    ++waiting[c];
    children[index[fk.Parent]].push_back(c);
  }
  std::set<std::size_t> ready;
  for (std::size_t i = 0; i < waiting.size(); ++i)
    if (waiting[i] == 0) ready.insert(i);
  std::vector<bool> placed(plan.Tables.size(), false);
  std::vector<const TTablePlan*> out;
  std::size_t next = 0;  // the first table not yet placed, to break a cycle
  while (out.size() < plan.Tables.size()) {
    if (ready.empty()) {
      while (placed[next]) ++next;
      ready.insert(next);
    }
    const std::size_t t = *ready.begin();
    ready.erase(ready.begin());
    if (placed[t]) continue;
    placed[t] = true;
    out.push_back(&plan.Tables[t]);
    for (std::size_t c : children[t])
      if (--waiting[c] == 0 && !placed[c]) ready.insert(c);
  }
  return out;
}

class TScriptWriter {
 public:
  TScriptWriter(const TDiagram& diagram, TBuildTarget target, const TBuildOptions& options)
      : diagram_(diagram),
        target_(target),
        dialect_(target),
        options_(options),
        domains_(options.CreateDomain && TargetInfo(target).CreateDomain) {
    script_.Target = target;
  }

  // One column type or one domain, as Write would write them.
  std::string ColumnType(const std::string& modelType) { return Type(modelType, "a column"); }
  std::vector<std::string> DomainStatements(const TDomain& domain) {
    if (domains_) CreateDomain(domain);
    return std::move(script_.Statements);
  }

  TDdlScript Write(TBuildPlan plan) {
    script_.Notes = plan.Notes;
    FitNames(plan);
    order_ = ReferenceOrder(plan);
    if (options_.DropTable) DropAll();
    CreateSchemas(plan);
    if (domains_)
      for (const TDomain* d : DomainOrder()) CreateDomain(*d);
    if (options_.CreateTable) {
      for (const TTablePlan* table : order_) CreateTable(*table, plan);
    } else if (target_ == TBuildTarget::SQLite && !plan.ForeignKeys.empty())
      script_.Notes.push_back("Foreign keys left out: SQLite declares them only with Create Table.");
    if (options_.PrimaryKeyIndex) PrimaryKeyIndexes(plan);
    if (options_.ForeignKeyIndex) ForeignKeyIndexes(plan);
    if (target_ != TBuildTarget::SQLite) AddForeignKeys(plan);
    if (target_ == TBuildTarget::Sybase4 && quoted_)
      script_.Statements.insert(script_.Statements.begin(), "set quoted_identifier on");
    return std::move(script_);
  }

 private:
  std::string Name(const std::string& name) {
    const std::size_t max = dialect_.MaxNameLength();
    const bool mysql = target_ == TBuildTarget::MySQL;
    if (max != 0 && (mysql ? CharacterCount(name) : name.size()) > max)
      Note("Name \"" + name + "\" is longer than " + std::to_string(max) + " characters for " +
           TargetInfo(target_).Name + ".");
    if (mysql && !name.empty() && name.back() == ' ')
      Note("Name \"" + name + "\" ends with a blank, which MySQL refuses.");
    if (dialect_.NeedsQuotes(name)) quoted_ = true;
    return dialect_.Name(name);
  }

  // The name of an index or constraint the build makes up: within the target's limit, a
  // name too long keeps its start and ends in a hash of the whole, so two shortened names
  // stay apart (and the server makes up none of its own that is too long).
  std::string MadeName(const std::string& name) {
    const std::string shortened = MadeUpName(target_, name);
    if (shortened == name) return Name(name);
    Note("Name \"" + name + "\" is longer than " + std::to_string(dialect_.MaxNameLength()) +
         " characters for " + TargetInfo(target_).Name + "; built as \"" + shortened + "\".");
    return Name(shortened);
  }

  // A table's name, qualified when it places the table in a schema of its own; a domain's
  // or enum's by the same rule, part by part ("public"."earth", never "public.earth").
  std::string Table(const std::string& name) {
    return dialect_.SchemaOf(name).empty() ? Name(name) : dialect_.TableName(name);
  }

  std::string NameList(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + Name(n);
    return out;
  }

  void Note(std::string text) { script_.Notes.push_back(std::move(text)); }
  void Add(std::string statement) { script_.Statements.push_back(std::move(statement)); }

  // The target's type for a model type text; `what` names the column or domain in notes.
  std::string Type(const std::string& modelType, const std::string& what) {
    std::string dims;
    const std::string element = ArrayElement(modelType, dims);
    if (!dims.empty()) {
      if (target_ == TBuildTarget::PostgreSQL) return Type(element, what) + dims;
      const std::string text = Type("Text", what);
      Note("Array type \"" + modelType + "\" of " + what + " is not known to " + TargetInfo(target_).Name +
           "; written as " + text + ".");
      return text;
    }
    if (domains_ && diagram_.Domains.Find(modelType) != nullptr)
      return Table(diagram_.Domains.Find(modelType)->Name());
    const std::string resolved = ResolveDomains(diagram_, modelType);
    std::string listKind;
    std::vector<std::string> labels;
    if (ParseLabelList(resolved, listKind, labels)) {
      if (target_ == TBuildTarget::MySQL) {
        std::string out = listKind + "(";
        for (std::size_t i = 0; i < labels.size(); ++i) out += (i ? ", " : "") + MySqlLiteral(labels[i]);
        return out + ")";
      }
      std::size_t longest = 1;
      for (const auto& l : labels) longest = std::max(longest, l.size());
      const std::string text = Type("VarChar(" + std::to_string(longest) + ")", what);
      Note("Type \"" + resolved + "\" of " + what + " is an enum only as a domain of " +
           TargetInfo(target_).Name + "; written as " + text + ".");
      return text;
    }
    const auto typeParts = ParseTypeSpec(resolved);
    const TMappedType mapped = typeParts ? MapType(target_, *typeParts) : TMappedType{"", true};
    if (!mapped.Text.empty()) return mapped.Text;
    if (typeParts && !mapped.Known) {
      Note("Type \"" + resolved + "\" of " + what + " is not known to " + TargetInfo(target_).Name +
           "; written as it is.");
      return UpperAscii(typeParts->Base) + (typeParts->Args.empty() ? "" : Args(typeParts->Args));
    }
    // A type as a server wrote it, kept verbatim when reverse engineering read it.
    if (!typeParts && IsPlainTypeText(resolved, target_)) {
      if (TargetAcceptsType(target_, resolved)) return resolved;
      Note("Type \"" + resolved + "\" of " + what + " is not known to " + TargetInfo(target_).Name +
           "; written as it is.");
      return resolved;
    }
    const std::string fallback = MapType(target_, *ParseTypeSpec("Char(10)")).Text;
    Note("Type \"" + resolved + "\" of " + what + " cannot be mapped to " + TargetInfo(target_).Name +
         "; written as " + fallback + ".");
    return fallback;
  }

  static std::string Args(const std::vector<int>& args) {
    std::string out = "(";
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + std::to_string(args[i]);
    return out + ")";
  }

  // The schemas that schema.name names place the tables and domains made in, before the
  // domains; public is always there, and asking for it would need the right to create
  // schemas.
  void CreateSchemas(const TBuildPlan& plan) {
    std::vector<std::string> made;
    const auto make = [&](const std::string& name) {
      const std::string schema = dialect_.SchemaOf(name);
      if (schema.empty() || schema == "public") return;
      if (std::find(made.begin(), made.end(), schema) != made.end()) return;
      made.push_back(schema);
      Add("CREATE SCHEMA IF NOT EXISTS " + Name(schema));
    };
    if (domains_)
      for (const TDomain* d : DomainOrder()) make(d->Name());
    if (options_.CreateTable)
      for (const auto& table : plan.Tables) make(table.Name);
  }

  void DropAll() {
    // MySQL has no CASCADE for drops: the foreign keys are not checked while the tables go.
    const bool mysql = target_ == TBuildTarget::MySQL;
    if (mysql) Add("SET FOREIGN_KEY_CHECKS = 0");
    // Children before their parents, so that a database holding rows lets them go.
    for (auto t = order_.rbegin(); t != order_.rend(); ++t) {
      const std::string name = Table((*t)->Name);
      if (target_ == TBuildTarget::PostgreSQL)
        Add("DROP TABLE IF EXISTS " + name + " CASCADE");
      else if (target_ == TBuildTarget::SQLite || mysql)
        Add("DROP TABLE IF EXISTS " + name);
      else if (target_ == TBuildTarget::Oracle7)
        Add("DROP TABLE " + name + " CASCADE CONSTRAINTS");
      else
        Add("DROP TABLE " + name);
    }
    if (mysql) Add("SET FOREIGN_KEY_CHECKS = 1");
    if (!domains_) return;
    const std::vector<const TDomain*> domains = DomainOrder();
    for (auto d = domains.rbegin(); d != domains.rend(); ++d) {
      const std::string& domain = (*d)->Name();
      if (target_ == TBuildTarget::PostgreSQL)
        Add((IsEnum(**d) ? "DROP TYPE IF EXISTS " : "DROP DOMAIN IF EXISTS ") + Table(domain));
      else if (Dialect(target_, {TBuildTarget::SqlServer4, TBuildTarget::Sybase4}))
        Add("EXEC sp_droptype " + TDialect::Literal(domain));
      else
        Add("DROP DOMAIN " + Table(domain));
    }
  }

  static bool IsEnum(const TDomain& domain) {
    std::string kind;
    std::vector<std::string> labels;
    return ParseLabelList(domain.DataType(), kind, labels) && kind == "ENUM";
  }

  // The domains, each after the domain its data type names.
  std::vector<const TDomain*> DomainOrder() const {
    std::vector<const TDomain*> out;
    std::unordered_set<const TDomain*> placed;
    std::function<void(const TDomain*, int)> place = [&](const TDomain* d, int depth) {
      if (placed.count(d) || depth > 16) return;
      const TDomain* base = diagram_.Domains.Find(d->DataType());
      if (base != nullptr && base != d) place(base, depth + 1);
      if (placed.insert(d).second) out.push_back(d);
    };
    for (const auto& entry : diagram_.Domains) place(entry.Object, 0);
    return out;
  }

  // PostgreSQL: an enum as its type, a domain over another domain or enum by that name,
  // and the validation rule as the domain's CHECK.
  bool CreatePostgresDomain(const TDomain& domain) {
    std::string kind;
    std::vector<std::string> labels;
    if (ParseLabelList(domain.DataType(), kind, labels) && kind == "ENUM") {
      std::string list;
      for (const auto& l : labels) list += (list.empty() ? "" : ", ") + dialect_.StringLiteral(l);
      Add("CREATE TYPE " + Table(domain.Name()) + " AS ENUM (" + list + ")");
      return true;
    }
    const TDomain* base = diagram_.Domains.Find(domain.DataType());
    if (base == nullptr || base == &domain) return false;
    Add("CREATE DOMAIN " + Table(domain.Name()) + " AS " + Table(base->Name()) + Check(domain));
    return true;
  }

  std::string Check(const TDomain& domain) {
    const std::string& rule = domain.ValidationRule();
    if (target_ != TBuildTarget::PostgreSQL || rule.empty()) return {};
    if (IsPlainCondition(rule)) return " CHECK (" + rule + ")";
    Note("Validation rule of domain \"" + domain.Name() +
         "\" left out: it is not one condition the build can "
         "write safely.");
    return {};
  }

  void CreateDomain(const TDomain& domain) {
    if (target_ == TBuildTarget::PostgreSQL && CreatePostgresDomain(domain)) return;
    // The domain's own type, never itself.
    const bool saved = domains_;
    domains_ = false;
    const std::string type = Type(domain.DataType(), "domain \"" + domain.Name() + "\"");
    domains_ = saved;
    if (target_ == TBuildTarget::PostgreSQL) {
      Add("CREATE DOMAIN " + Table(domain.Name()) + " AS " + type + Check(domain));
      return;
    }
    if (Dialect(target_, {TBuildTarget::SqlServer4, TBuildTarget::Sybase4}))
      Add("EXEC sp_addtype " + TDialect::Literal(domain.Name()) + ", " + TDialect::Literal(type));
    else if (target_ == TBuildTarget::Watcom4)
      Add("CREATE DOMAIN " + Table(domain.Name()) + " " + type);
    else
      Add("CREATE DOMAIN " + Table(domain.Name()) + " AS " + type);
  }

  void CreateTable(const TTablePlan& table, const TBuildPlan& plan) {
    const bool explicitNull = Dialect(target_, {TBuildTarget::SqlServer4, TBuildTarget::Sybase4});
    std::string s = "CREATE TABLE " + Table(table.Name) + " (";
    const char* sep = "\n  ";
    for (const auto& c : table.Columns) {
      s += sep + Name(c.Name) + " " +
           Type(c.Attribute->ColumnType(), "column \"" + c.Name + "\" of table \"" + table.Name + "\"");
      // Only SQLite keeps a key column that takes nulls; the others refuse one.
      if (c.NotNull || (c.Key && target_ != TBuildTarget::SQLite))
        s += " NOT NULL";
      else if (explicitNull)
        s += " NULL";
      sep = ",\n  ";
    }
    std::vector<std::string> keys;
    for (const TColumnPlan* k : table.KeyColumns()) keys.push_back(k->Name);
    if (!keys.empty()) s += sep + std::string("PRIMARY KEY (") + NameList(keys) + ")";
    if (target_ == TBuildTarget::SQLite)
      for (const auto& fk : plan.ForeignKeys)
        if (fk.Child == &table)
          s += sep + std::string("FOREIGN KEY (") + NameList(fk.Columns) + ") REFERENCES " +
               Table(fk.Parent->Name) + " (" + NameList(fk.References) + ")";
    s += "\n)";
    if (target_ == TBuildTarget::MySQL) s += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
    Add(s);
  }

  void PrimaryKeyIndexes(const TBuildPlan& plan) {
    for (const auto& table : plan.Tables) {
      std::vector<std::string> keys;
      for (const TColumnPlan* k : table.KeyColumns()) keys.push_back(k->Name);
      if (keys.empty()) continue;
      Add("CREATE UNIQUE INDEX " + MadeName("XPK" + table.Name) + " ON " + Table(table.Name) + " (" +
          NameList(keys) + ")");
    }
  }

  void ForeignKeyIndexes(const TBuildPlan& plan) {
    for (const auto& table : plan.Tables) {
      int n = 0;
      for (const auto& fk : plan.ForeignKeys) {
        if (fk.Child != &table) continue;
        Add("CREATE INDEX " + MadeName("XIF" + std::to_string(++n) + table.Name) + " ON " +
            Table(table.Name) + " (" + NameList(fk.Columns) + ")");
      }
    }
  }

  void AddForeignKeys(const TBuildPlan& plan) {
    int n = 0;
    std::map<const TTablePlan*, int> perTable;
    for (const auto& fk : plan.ForeignKeys) {
      const std::string refs = Table(fk.Parent->Name) + " (" + NameList(fk.References) + ")";
      if (target_ == TBuildTarget::SqlBase)
        Add("ALTER TABLE " + Table(fk.Child->Name) + " FOREIGN KEY " + Name("FK" + std::to_string(++n)) +
            " (" + NameList(fk.Columns) + ") REFERENCES " + refs);
      else if (target_ == TBuildTarget::MySQL)
        // Named by the build: the server's own name (table_ibfk_1) is too long for a table of
        // 58 characters or more. Names are unique in the database: numbered per table.
        Add("ALTER TABLE " + Table(fk.Child->Name) + " ADD CONSTRAINT " +
            MadeName("FK" + std::to_string(++perTable[fk.Child]) + fk.Child->Name) + " FOREIGN KEY (" +
            NameList(fk.Columns) + ") REFERENCES " + refs);
      else
        Add("ALTER TABLE " + Table(fk.Child->Name) + " ADD FOREIGN KEY (" + NameList(fk.Columns) +
            ") REFERENCES " + refs);
    }
  }

  void NoteFitted(const std::string& name, const std::string& fitted) {
    if (fitted != name)
      Note("Name \"" + name + "\" is longer than " + std::to_string(dialect_.MaxNameLength()) +
           " characters for " + TargetInfo(target_).Name + "; built as \"" + fitted + "\".");
  }

  // Tables and columns whose names pass the target's length limit get shortened names that
  // stay distinct; the foreign keys follow them.
  void FitNames(TBuildPlan& plan) {
    std::unordered_map<const TTablePlan*, std::unordered_map<std::string, std::string>> renamed;
    std::vector<std::string> names;
    for (const auto& table : plan.Tables) names.push_back(table.Name);
    const std::vector<std::string> tables = FittedNames(target_, names, true);
    for (std::size_t i = 0; i < plan.Tables.size(); ++i) {
      TTablePlan& table = plan.Tables[i];
      NoteFitted(table.Name, tables[i]);
      table.Name = tables[i];
      std::vector<std::string> columnNames;
      for (const auto& c : table.Columns) columnNames.push_back(c.Name);
      const std::vector<std::string> columns = FittedNames(target_, columnNames, false);
      for (std::size_t j = 0; j < table.Columns.size(); ++j) {
        if (columns[j] == table.Columns[j].Name) continue;
        NoteFitted(table.Columns[j].Name, columns[j]);
        renamed[&table][table.Columns[j].Name] = columns[j];
        table.Columns[j].Name = columns[j];
      }
    }
    const auto follow = [&](const TTablePlan* t, std::vector<std::string>& names) {
      const auto it = renamed.find(t);
      if (it == renamed.end()) return;
      for (auto& n : names)
        if (const auto r = it->second.find(n); r != it->second.end()) n = r->second;
    };
    for (auto& fk : plan.ForeignKeys) {
      follow(fk.Child, fk.Columns);
      follow(fk.Parent, fk.References);
    }
  }

  const TDiagram& diagram_;
  TBuildTarget target_;
  TDialect dialect_;
  std::vector<const TTablePlan*> order_;
  TBuildOptions options_;
  bool domains_;
  bool quoted_ = false;
  TDdlScript script_;
};

}  // namespace

std::string MadeUpName(TBuildTarget target, const std::string& name) {
  const std::size_t max = TDialect(target).MaxNameLength();
  const std::size_t length = target == TBuildTarget::MySQL ? CharacterCount(name) : name.size();
  if (max == 0 || length <= max) return name;
  return Shortened(target, name, 0);
}

std::vector<std::string> BuiltNames(TBuildTarget target, const std::vector<std::string>& names, bool tables) {
  return FittedNames(target, names, tables);
}

std::string BuiltColumnType(const TDiagram& diagram, TBuildTarget target, const std::string& modelType) {
  return TScriptWriter(diagram, target, {}).ColumnType(modelType);
}

std::vector<std::string> BuiltDomain(const TDiagram& diagram, TBuildTarget target, const TDomain& domain) {
  return TScriptWriter(diagram, target, {}).DomainStatements(domain);
}

std::string TDdlScript::Text() const {
  const std::string end = TDialect(Target).Terminator();
  std::string out;
  for (const auto& s : Statements) out += s + end + "\n\n";
  return out;
}

TDdlScript GenerateScript(const TDiagram& diagram, TBuildTarget target, const TBuildOptions& options,
                          const std::vector<std::string>& selection) {
  if (!TargetInfo(target).Sql) {
    TDdlScript none;
    none.Target = target;
    none.Notes.push_back(std::string(TargetInfo(target).Name) +
                         " tables are built as files, not by a script.");
    return none;
  }
  return TScriptWriter(diagram, target, options)
      .Write(PlanBuild(diagram, selection, target == TBuildTarget::PostgreSQL));
}

}  // namespace tavix
