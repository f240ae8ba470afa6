#include "dbtools/DdlScript.h"

#include <algorithm>
#include <map>

#include "dbtools/DdlModel.h"
#include "dbtools/MySqlTypes.h"
#include "surface/DrawingSurface.h"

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

class TScriptWriter {
 public:
  TScriptWriter(const TDrawingSurface& surface, TBuildTarget target, const TBuildOptions& options)
      : surface_(surface),
        target_(target),
        dialect_(target),
        options_(options),
        domains_(options.CreateDomain && TargetInfo(target).CreateDomain) {
    script_.Target = target;
  }

  TDdlScript Write(const TBuildPlan& plan) {
    script_.Notes = plan.Notes;
    if (options_.DropTable) DropAll(plan);
    if (domains_)
      for (const auto& entry : surface_.Domains) CreateDomain(*entry.Object);
    if (options_.CreateTable) {
      CreateSchemas(plan);
      for (const auto& table : plan.Tables) CreateTable(table, plan);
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

  // A table's name, qualified when it places the table in a schema of its own.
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
    if (domains_ && surface_.Domains.Find(modelType) != nullptr)
      return Name(surface_.Domains.Find(modelType)->Name());
    const std::string resolved = ResolveDomains(surface_, modelType);
    std::string listKind;
    std::vector<std::string> labels;
    if (target_ == TBuildTarget::MySQL && ParseLabelList(resolved, listKind, labels)) {
      std::string out = listKind + "(";
      for (std::size_t i = 0; i < labels.size(); ++i) out += (i ? ", " : "") + MySqlLiteral(labels[i]);
      return out + ")";
    }
    const auto typeParts = ParseTypeSpec(resolved);
    const TMappedType mapped = typeParts ? MapType(target_, *typeParts) : TMappedType{"", true};
    if (!mapped.Text.empty()) return mapped.Text;
    if (typeParts && !mapped.Known) {
      Note("Type \"" + resolved + "\" of " + what + " is not known to " + TargetInfo(target_).Name +
           "; written as it is.");
      return UpperAscii(typeParts->Base) + (typeParts->Args.empty() ? "" : Args(typeParts->Args));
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

  // The schemas that schema.table names place tables in; public is always there, and
  // asking for it would need the right to create schemas.
  void CreateSchemas(const TBuildPlan& plan) {
    std::vector<std::string> made;
    for (const auto& table : plan.Tables) {
      const std::string schema = dialect_.SchemaOf(table.Name);
      if (schema.empty() || schema == "public") continue;
      if (std::find(made.begin(), made.end(), schema) != made.end()) continue;
      made.push_back(schema);
      Add("CREATE SCHEMA IF NOT EXISTS " + Name(schema));
    }
  }

  void DropAll(const TBuildPlan& plan) {
    // MySQL has no CASCADE for drops: the foreign keys are not checked while the tables go.
    const bool mysql = target_ == TBuildTarget::MySQL;
    if (mysql) Add("SET FOREIGN_KEY_CHECKS = 0");
    for (auto t = plan.Tables.rbegin(); t != plan.Tables.rend(); ++t) {
      const std::string name = Table(t->Name);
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
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(surface_.Domains.Count()) - 1; i >= 0; --i) {
      const std::string& domain = surface_.Domains.Object(i)->Name();
      if (target_ == TBuildTarget::PostgreSQL)
        Add("DROP DOMAIN IF EXISTS " + Name(domain));
      else if (Dialect(target_, {TBuildTarget::SqlServer4, TBuildTarget::Sybase4}))
        Add("EXEC sp_droptype " + TDialect::Literal(domain));
      else
        Add("DROP DOMAIN " + Name(domain));
    }
  }

  void CreateDomain(const TDomain& domain) {
    // The domain's own type, never itself.
    const bool saved = domains_;
    domains_ = false;
    const std::string type = Type(domain.DataType(), "domain \"" + domain.Name() + "\"");
    domains_ = saved;
    if (Dialect(target_, {TBuildTarget::SqlServer4, TBuildTarget::Sybase4}))
      Add("EXEC sp_addtype " + TDialect::Literal(domain.Name()) + ", " + TDialect::Literal(type));
    else if (target_ == TBuildTarget::Watcom4)
      Add("CREATE DOMAIN " + Name(domain.Name()) + " " + type);
    else
      Add("CREATE DOMAIN " + Name(domain.Name()) + " AS " + type);
  }

  void CreateTable(const TTablePlan& table, const TBuildPlan& plan) {
    const bool explicitNull = Dialect(target_, {TBuildTarget::SqlServer4, TBuildTarget::Sybase4});
    std::string s = "CREATE TABLE " + Table(table.Name) + " (";
    const char* sep = "\n  ";
    for (const auto& c : table.Columns) {
      s += sep + Name(c.Name) + " " +
           Type(c.Attribute->ColumnType(), "column \"" + c.Name + "\" of table \"" + table.Name + "\"");
      if (c.NotNull)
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

  const TDrawingSurface& surface_;
  TBuildTarget target_;
  TDialect dialect_;
  TBuildOptions options_;
  bool domains_;
  bool quoted_ = false;
  TDdlScript script_;
};

}  // namespace

std::string MadeUpName(TBuildTarget target, const std::string& name) {
  const std::size_t max = TDialect(target).MaxNameLength();
  const bool characters = target == TBuildTarget::MySQL;
  const std::size_t length = characters ? CharacterCount(name) : name.size();
  if (max == 0 || length <= max) return name;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  static const char* kHex = "0123456789abcdef";
  std::string suffix = "_";
  for (int shift = 28; shift >= 0; shift -= 4) suffix += kHex[(hash >> shift) & 15];
  // Keep max - 9 characters (or bytes), never cutting inside a UTF-8 sequence.
  std::size_t keep = 0;
  for (std::size_t units = 0; keep < name.size(); ++units) {
    std::size_t next = keep + 1;
    while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
    if ((characters ? units + 1 : next) > max - suffix.size()) break;
    keep = next;
  }
  return name.substr(0, keep) + suffix;
}

std::string TDdlScript::Text() const {
  const std::string end = TDialect(Target).Terminator();
  std::string out;
  for (const auto& s : Statements) out += s + end + "\n\n";
  return out;
}

TDdlScript GenerateScript(const TDrawingSurface& surface, TBuildTarget target, const TBuildOptions& options,
                          const std::vector<std::string>& selection) {
  if (!TargetInfo(target).Sql) {
    TDdlScript none;
    none.Target = target;
    none.Notes.push_back(std::string(TargetInfo(target).Name) +
                         " tables are built as files, not by a script.");
    return none;
  }
  return TScriptWriter(surface, target, options).Write(PlanBuild(surface, selection));
}

}  // namespace tavix
