// A PostgreSQL script read as the server would run it into an empty database, as far as
// the catalog the PostgreSQL driver reads goes. The script is cut into statements where psql
// cuts it; each statement's parse tree comes from the server's own parser (libpg_query) as
// JSON (zero values and false flags left out) and is freed before the next is parsed.
#include "dbtools/PgScriptReader.h"

#include <pg_query.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "dbtools/SchemaNames.h"
#include "dbtools/drivers/PgDatabase.h"

namespace tavix {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxName = 63;  // NAMEDATALEN - 1

// ---- The parse tree ------------------------------------------------------------------------

const json& EmptyObject() {
  static const json empty = json::object();
  return empty;
}

const json& EmptyArray() {
  static const json empty = json::array();
  return empty;
}

const json* Member(const json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

const json& Object(const json& j, const char* key) {
  const json* m = Member(j, key);
  return m && m->is_object() ? *m : EmptyObject();
}

const json& Array(const json& j, const char* key) {
  const json* m = Member(j, key);
  return m && m->is_array() ? *m : EmptyArray();
}

std::string Text(const json& j, const char* key) {
  const json* m = Member(j, key);
  return m && m->is_string() ? m->get<std::string>() : std::string();
}

long long Number(const json& j, const char* key, long long fallback = 0) {
  const json* m = Member(j, key);
  return m && m->is_number_integer() ? m->get<long long>() : fallback;
}

bool Flag(const json& j, const char* key) {
  const json* m = Member(j, key);
  return m && m->is_boolean() && m->get<bool>();
}

// A node is an object of one member: its kind and its fields.
std::string_view KindOf(const json& node) {
  if (!node.is_object() || node.size() != 1) return {};
  return node.begin().key();
}

const json& Body(const json& node) {
  if (!node.is_object() || node.size() != 1) return EmptyObject();
  return node.begin().value();
}

// A list of String nodes: their values.
std::vector<std::string> Strings(const json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& item : list)
    if (KindOf(item) == "String") out.push_back(Text(Body(item), "sval"));
  return out;
}

// ---- Names ---------------------------------------------------------------------------------

std::string UpperWords(std::string_view camel) {
  std::string out;
  for (std::size_t i = 0; i < camel.size(); ++i) {
    const char c = camel[i];
    if (c >= 'A' && c <= 'Z' && i > 0) out += ' ';
    if (c == '_') {
      out += ' ';
      continue;
    }
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return out;
}

bool PlainIdentifier(const std::string& s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// As the server quotes a name in a type's text.
std::string QuoteIdent(const std::string& s) {
  if (PlainIdentifier(s)) return s;
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += c;
  }
  return out + "\"";
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The number of bytes of the first `n` bytes of `s` that end on a character boundary.
std::size_t ClipUtf8(const std::string& s, std::size_t n) {
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// The server's makeObjectName: name1_name2_label cut to 63 bytes, the longer part first.
std::string ObjectName(const std::string& name1, const std::string& name2, const std::string& label) {
  std::size_t overhead = label.empty() ? 0 : label.size() + 1;
  if (!name2.empty()) ++overhead;
  const std::size_t avail = kMaxName > overhead ? kMaxName - overhead : 0;
  std::size_t n1 = name1.size();
  std::size_t n2 = name2.size();
  while (n1 + n2 > avail) {
    if (n1 > n2)
      --n1;
    else
      --n2;
  }
  n1 = ClipUtf8(name1, n1);
  n2 = ClipUtf8(name2, n2);
  std::string out = name1.substr(0, n1);
  if (!name2.empty()) out += "_" + name2.substr(0, n2);
  if (!label.empty()) out += "_" + label;
  return out;
}

// Column names joined by '_', as the server names constraints after them (at most 63 bytes).
std::string NameAddition(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) {
    if (!out.empty()) out += '_';
    out += c;
    if (out.size() >= kMaxName + 1) break;
  }
  return out.substr(0, ClipUtf8(out, kMaxName));
}

// ---- Statement kinds, as SQL writes them ---------------------------------------------------

// "OBJECT_FOREIGN_TABLE": "FOREIGN TABLE".
std::string ObjectWords(const std::string& objtype) {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"OBJECT_AMOP", "OPERATOR"},
      {"OBJECT_AMPROC", "FUNCTION"},
      {"OBJECT_DEFACL", "DEFAULT PRIVILEGES"},
      {"OBJECT_DOMCONSTRAINT", "CONSTRAINT"},
      {"OBJECT_FDW", "FOREIGN DATA WRAPPER"},
      {"OBJECT_FOREIGN_SERVER", "SERVER"},
      {"OBJECT_LARGEOBJECT", "LARGE OBJECT"},
      {"OBJECT_MATVIEW", "MATERIALIZED VIEW"},
      {"OBJECT_OPCLASS", "OPERATOR CLASS"},
      {"OBJECT_OPFAMILY", "OPERATOR FAMILY"},
      {"OBJECT_PARAMETER_ACL", "PARAMETER"},
      {"OBJECT_PUBLICATION_NAMESPACE", "PUBLICATION"},
      {"OBJECT_PUBLICATION_REL", "PUBLICATION"},
      {"OBJECT_STATISTIC_EXT", "STATISTICS"},
      {"OBJECT_TABCONSTRAINT", "CONSTRAINT"},
      {"OBJECT_TSCONFIGURATION", "TEXT SEARCH CONFIGURATION"},
      {"OBJECT_TSDICTIONARY", "TEXT SEARCH DICTIONARY"},
      {"OBJECT_TSPARSER", "TEXT SEARCH PARSER"},
      {"OBJECT_TSTEMPLATE", "TEXT SEARCH TEMPLATE"},
  };
  if (const auto it = names.find(objtype); it != names.end()) return it->second;
  std::string s = objtype.rfind("OBJECT_", 0) == 0 ? objtype.substr(7) : objtype;
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// Statements whose kind alone names them, by their parse node.
const std::map<std::string, std::string, std::less<>>& PlainKinds() {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"AlterCollationStmt", "ALTER COLLATION"},
      {"AlterDatabaseRefreshCollStmt", "ALTER DATABASE"},
      {"AlterDatabaseSetStmt", "ALTER DATABASE"},
      {"AlterDatabaseStmt", "ALTER DATABASE"},
      {"AlterDefaultPrivilegesStmt", "ALTER DEFAULT PRIVILEGES"},
      {"AlterEventTrigStmt", "ALTER EVENT TRIGGER"},
      {"AlterExtensionContentsStmt", "ALTER EXTENSION"},
      {"AlterExtensionStmt", "ALTER EXTENSION"},
      {"AlterFdwStmt", "ALTER FOREIGN DATA WRAPPER"},
      {"AlterForeignServerStmt", "ALTER SERVER"},
      {"AlterOpFamilyStmt", "ALTER OPERATOR FAMILY"},
      {"AlterOperatorStmt", "ALTER OPERATOR"},
      {"AlterPolicyStmt", "ALTER POLICY"},
      {"AlterPublicationStmt", "ALTER PUBLICATION"},
      {"AlterRoleSetStmt", "ALTER ROLE"},
      {"AlterRoleStmt", "ALTER ROLE"},
      {"AlterSeqStmt", "ALTER SEQUENCE"},
      {"AlterStatsStmt", "ALTER STATISTICS"},
      {"AlterSubscriptionStmt", "ALTER SUBSCRIPTION"},
      {"AlterSystemStmt", "ALTER SYSTEM"},
      {"AlterTSConfigurationStmt", "ALTER TEXT SEARCH CONFIGURATION"},
      {"AlterTSDictionaryStmt", "ALTER TEXT SEARCH DICTIONARY"},
      {"AlterTableSpaceOptionsStmt", "ALTER TABLESPACE"},
      {"AlterTypeStmt", "ALTER TYPE"},
      {"AlterUserMappingStmt", "ALTER USER MAPPING"},
      {"CallStmt", "CALL"},
      {"CheckPointStmt", "CHECKPOINT"},
      {"ClosePortalStmt", "CLOSE"},
      {"ClusterStmt", "CLUSTER"},
      {"CommentStmt", "COMMENT"},
      {"CompositeTypeStmt", "CREATE TYPE"},
      {"ConstraintsSetStmt", "SET CONSTRAINTS"},
      {"CreateAmStmt", "CREATE ACCESS METHOD"},
      {"CreateCastStmt", "CREATE CAST"},
      {"CreateConversionStmt", "CREATE CONVERSION"},
      {"CreateEventTrigStmt", "CREATE EVENT TRIGGER"},
      {"CreateExtensionStmt", "CREATE EXTENSION"},
      {"CreateFdwStmt", "CREATE FOREIGN DATA WRAPPER"},
      {"CreateForeignServerStmt", "CREATE SERVER"},
      {"CreateOpClassStmt", "CREATE OPERATOR CLASS"},
      {"CreateOpFamilyStmt", "CREATE OPERATOR FAMILY"},
      {"CreatePLangStmt", "CREATE LANGUAGE"},
      {"CreatePolicyStmt", "CREATE POLICY"},
      {"CreatePublicationStmt", "CREATE PUBLICATION"},
      {"CreateRangeStmt", "CREATE TYPE"},
      {"CreateStatsStmt", "CREATE STATISTICS"},
      {"CreateSubscriptionStmt", "CREATE SUBSCRIPTION"},
      {"CreateTableSpaceStmt", "CREATE TABLESPACE"},
      {"CreateTransformStmt", "CREATE TRANSFORM"},
      {"CreateTrigStmt", "CREATE TRIGGER"},
      {"CreateUserMappingStmt", "CREATE USER MAPPING"},
      {"CreatedbStmt", "CREATE DATABASE"},
      {"DeallocateStmt", "DEALLOCATE"},
      {"DeclareCursorStmt", "DECLARE"},
      {"DeleteStmt", "DELETE"},
      {"DiscardStmt", "DISCARD"},
      {"DoStmt", "DO"},
      {"DropOwnedStmt", "DROP OWNED"},
      {"DropRoleStmt", "DROP ROLE"},
      {"DropSubscriptionStmt", "DROP SUBSCRIPTION"},
      {"DropTableSpaceStmt", "DROP TABLESPACE"},
      {"DropUserMappingStmt", "DROP USER MAPPING"},
      {"DropdbStmt", "DROP DATABASE"},
      {"ExecuteStmt", "EXECUTE"},
      {"ExplainStmt", "EXPLAIN"},
      {"ImportForeignSchemaStmt", "IMPORT FOREIGN SCHEMA"},
      {"InsertStmt", "INSERT"},
      {"ListenStmt", "LISTEN"},
      {"LoadStmt", "LOAD"},
      {"LockStmt", "LOCK"},
      {"MergeStmt", "MERGE"},
      {"NotifyStmt", "NOTIFY"},
      {"PrepareStmt", "PREPARE"},
      {"ReassignOwnedStmt", "REASSIGN OWNED"},
      {"RefreshMatViewStmt", "REFRESH MATERIALIZED VIEW"},
      {"ReindexStmt", "REINDEX"},
      {"RuleStmt", "CREATE RULE"},
      {"SecLabelStmt", "SECURITY LABEL"},
      {"SelectStmt", "SELECT"},
      {"TruncateStmt", "TRUNCATE"},
      {"UnlistenStmt", "UNLISTEN"},
      {"UpdateStmt", "UPDATE"},
      {"VariableShowStmt", "SHOW"},
  };
  return names;
}

// Statement kinds whose count needs nothing of the statement but its kind: the JSON of such
// a statement (an INSERT of many rows, say) is not read into a tree.
bool KindNeedsNothingMore(std::string_view kind) { return PlainKinds().count(kind) != 0; }

// The kind of a statement the model does not use, as SQL writes it.
std::string StatementKind(std::string_view kind, const json& body) {
  if (const auto it = PlainKinds().find(kind); it != PlainKinds().end()) return it->second;
  if (kind == "GrantStmt" || kind == "GrantRoleStmt") return Flag(body, "is_grant") ? "GRANT" : "REVOKE";
  if (kind == "TransactionStmt") {
    static const std::map<std::string, std::string> kinds = {
        {"TRANS_STMT_BEGIN", "BEGIN"},
        {"TRANS_STMT_START", "START TRANSACTION"},
        {"TRANS_STMT_COMMIT", "COMMIT"},
        {"TRANS_STMT_ROLLBACK", "ROLLBACK"},
        {"TRANS_STMT_SAVEPOINT", "SAVEPOINT"},
        {"TRANS_STMT_RELEASE", "RELEASE SAVEPOINT"},
        {"TRANS_STMT_ROLLBACK_TO", "ROLLBACK TO SAVEPOINT"},
        {"TRANS_STMT_PREPARE", "PREPARE TRANSACTION"},
        {"TRANS_STMT_COMMIT_PREPARED", "COMMIT PREPARED"},
        {"TRANS_STMT_ROLLBACK_PREPARED", "ROLLBACK PREPARED"},
    };
    const auto it = kinds.find(Text(body, "kind"));
    return it == kinds.end() ? "TRANSACTION" : it->second;
  }
  if (kind == "CreateFunctionStmt")
    return Flag(body, "is_procedure") ? "CREATE PROCEDURE" : "CREATE FUNCTION";
  if (kind == "CreateRoleStmt") {
    const std::string type = Text(body, "stmt_type");
    return type == "ROLESTMT_USER"    ? "CREATE USER"
           : type == "ROLESTMT_GROUP" ? "CREATE GROUP"
                                      : "CREATE ROLE";
  }
  if (kind == "CopyStmt") return "COPY";
  if (kind == "FetchStmt") return Flag(body, "ismove") ? "MOVE" : "FETCH";
  if (kind == "VacuumStmt") return Flag(body, "is_vacuumcmd") ? "VACUUM" : "ANALYZE";
  if (kind == "DefineStmt") return "CREATE " + ObjectWords(Text(body, "kind"));
  if (kind == "AlterOwnerStmt") return "ALTER " + ObjectWords(Text(body, "objectType")) + " OWNER TO";
  if (kind == "AlterObjectSchemaStmt")
    return "ALTER " + ObjectWords(Text(body, "objectType")) + " SET SCHEMA";
  if (kind == "AlterObjectDependsStmt")
    return "ALTER " + ObjectWords(Text(body, "objectType")) + " DEPENDS ON EXTENSION";
  if (kind == "AlterFunctionStmt") return "ALTER " + ObjectWords(Text(body, "objtype"));
  if (kind == "AlterTableMoveAllStmt")
    return "ALTER " + ObjectWords(Text(body, "objtype")) + " SET TABLESPACE";
  if (kind == "CreateTableAsStmt") return "CREATE TABLE AS";
  std::string_view k = kind;
  if (k.size() > 4 && k.substr(k.size() - 4) == "Stmt") k.remove_suffix(4);
  return UpperWords(k);
}

// A constraint's kind as ALTER TABLE ADD writes it.
std::string ConstraintWords(const std::string& contype) {
  static const std::map<std::string, std::string> names = {
      {"CONSTR_CHECK", "CHECK"},     {"CONSTR_EXCLUSION", "EXCLUDE"},   {"CONSTR_PRIMARY", "PRIMARY KEY"},
      {"CONSTR_UNIQUE", "UNIQUE"},   {"CONSTR_FOREIGN", "FOREIGN KEY"}, {"CONSTR_NOTNULL", "NOT NULL"},
      {"CONSTR_DEFAULT", "DEFAULT"}, {"CONSTR_GENERATED", "GENERATED"}, {"CONSTR_IDENTITY", "GENERATED"},
  };
  const auto it = names.find(contype);
  return it == names.end() ? "CONSTRAINT" : it->second;
}

// An ALTER TABLE subcommand, as SQL writes it.
std::string AlterWords(const json& cmd) {
  static const std::map<std::string, std::string> names = {
      {"AT_AddColumn", "ADD COLUMN"},
      {"AT_AddColumnRecurse", "ADD COLUMN"},
      {"AT_AddColumnToView", "ADD COLUMN"},
      {"AT_CookedColumnDefault", "ALTER COLUMN SET DEFAULT"},
      {"AT_DropNotNull", "ALTER COLUMN DROP NOT NULL"},
      {"AT_SetNotNull", "ALTER COLUMN SET NOT NULL"},
      {"AT_CheckNotNull", "ALTER COLUMN SET NOT NULL"},
      {"AT_DropExpression", "ALTER COLUMN DROP EXPRESSION"},
      {"AT_SetStatistics", "ALTER COLUMN SET STATISTICS"},
      {"AT_SetOptions", "ALTER COLUMN SET"},
      {"AT_ResetOptions", "ALTER COLUMN RESET"},
      {"AT_SetStorage", "ALTER COLUMN SET STORAGE"},
      {"AT_SetCompression", "ALTER COLUMN SET COMPRESSION"},
      {"AT_DropColumn", "DROP COLUMN"},
      {"AT_DropColumnRecurse", "DROP COLUMN"},
      {"AT_AlterConstraint", "ALTER CONSTRAINT"},
      {"AT_ValidateConstraint", "VALIDATE CONSTRAINT"},
      {"AT_ValidateConstraintRecurse", "VALIDATE CONSTRAINT"},
      {"AT_AddIndexConstraint", "ADD CONSTRAINT USING INDEX"},
      {"AT_DropConstraint", "DROP CONSTRAINT"},
      {"AT_DropConstraintRecurse", "DROP CONSTRAINT"},
      {"AT_AlterColumnType", "ALTER COLUMN TYPE"},
      {"AT_AlterColumnGenericOptions", "ALTER COLUMN OPTIONS"},
      {"AT_ChangeOwner", "OWNER TO"},
      {"AT_ClusterOn", "CLUSTER ON"},
      {"AT_DropCluster", "SET WITHOUT CLUSTER"},
      {"AT_SetLogged", "SET LOGGED"},
      {"AT_SetUnLogged", "SET UNLOGGED"},
      {"AT_DropOids", "SET WITHOUT OIDS"},
      {"AT_SetAccessMethod", "SET ACCESS METHOD"},
      {"AT_SetTableSpace", "SET TABLESPACE"},
      {"AT_SetRelOptions", "SET"},
      {"AT_ResetRelOptions", "RESET"},
      {"AT_ReplaceRelOptions", "SET"},
      {"AT_EnableTrig", "ENABLE TRIGGER"},
      {"AT_EnableAlwaysTrig", "ENABLE ALWAYS TRIGGER"},
      {"AT_EnableReplicaTrig", "ENABLE REPLICA TRIGGER"},
      {"AT_DisableTrig", "DISABLE TRIGGER"},
      {"AT_EnableTrigAll", "ENABLE TRIGGER ALL"},
      {"AT_DisableTrigAll", "DISABLE TRIGGER ALL"},
      {"AT_EnableTrigUser", "ENABLE TRIGGER USER"},
      {"AT_DisableTrigUser", "DISABLE TRIGGER USER"},
      {"AT_EnableRule", "ENABLE RULE"},
      {"AT_EnableAlwaysRule", "ENABLE ALWAYS RULE"},
      {"AT_EnableReplicaRule", "ENABLE REPLICA RULE"},
      {"AT_DisableRule", "DISABLE RULE"},
      {"AT_AddInherit", "INHERIT"},
      {"AT_DropInherit", "NO INHERIT"},
      {"AT_AddOf", "OF"},
      {"AT_DropOf", "NOT OF"},
      {"AT_ReplicaIdentity", "REPLICA IDENTITY"},
      {"AT_EnableRowSecurity", "ENABLE ROW LEVEL SECURITY"},
      {"AT_DisableRowSecurity", "DISABLE ROW LEVEL SECURITY"},
      {"AT_ForceRowSecurity", "FORCE ROW LEVEL SECURITY"},
      {"AT_NoForceRowSecurity", "NO FORCE ROW LEVEL SECURITY"},
      {"AT_GenericOptions", "OPTIONS"},
      {"AT_AttachPartition", "ATTACH PARTITION"},
      {"AT_DetachPartition", "DETACH PARTITION"},
      {"AT_DetachPartitionFinalize", "DETACH PARTITION FINALIZE"},
      {"AT_AddIdentity", "ALTER COLUMN ADD GENERATED"},
      {"AT_SetIdentity", "ALTER COLUMN SET GENERATED"},
      {"AT_DropIdentity", "ALTER COLUMN DROP IDENTITY"},
  };
  const std::string subtype = Text(cmd, "subtype");
  if (subtype == "AT_ColumnDefault")
    return Member(cmd, "def") ? "ALTER COLUMN SET DEFAULT" : "ALTER COLUMN DROP DEFAULT";
  if (subtype == "AT_AddConstraint" || subtype == "AT_AddConstraintRecurse")
    return "ADD " + ConstraintWords(Text(Body(Object(cmd, "def")), "contype"));
  if (const auto it = names.find(subtype); it != names.end()) return it->second;
  return UpperWords(subtype.rfind("AT_", 0) == 0 ? std::string_view(subtype).substr(3) : subtype);
}

// The byte offset of the `position`th character (1-based) of UTF-8 `text`.
std::size_t ByteOfCharacter(const std::string& text, int position) {
  std::size_t at = 0;
  for (int n = 1; n < position && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// The kind of the one statement of a parse tree in JSON, or empty when the tree holds
// another number of statements.
std::string_view SoleStatementKind(std::string_view tree) {
  constexpr std::string_view marker = "{\"stmt\":{\"";
  const auto at = tree.find(marker);
  if (at == std::string_view::npos || tree.find(marker, at + 1) != std::string_view::npos) return {};
  const std::size_t from = at + marker.size();
  const auto close = tree.find('"', from);
  return close == std::string_view::npos ? std::string_view() : tree.substr(from, close - from);
}

// ---- Types ---------------------------------------------------------------------------------

// A column's type as the driver reads it.
struct TColumnType {
  std::string Declared;  // as format_type writes it
  std::string UserType;  // the domain or enum, as the catalog names it
  std::string Typname;   // the (base) type's internal name, for the field's kind
  int Typmod = -1;
  bool Serial = false;
};

std::vector<long long> Typmods(const json& typeName) {
  std::vector<long long> out;
  for (const auto& m : Array(typeName, "typmods")) {
    if (KindOf(m) != "A_Const") continue;
    const json* ival = Member(Body(m), "ival");
    if (ival) out.push_back(Number(*ival, "ival"));
  }
  return out;
}

std::string ModText(const std::vector<long long>& mods) {
  if (mods.empty()) return {};
  std::string out = "(";
  for (std::size_t i = 0; i < mods.size(); ++i) out += (i ? "," : "") + std::to_string(mods[i]);
  return out + ")";
}

// interval's field mask, as the server writes the fields.
std::string IntervalFields(long long mask) {
  constexpr long long kYear = 1 << 2, kMonth = 1 << 1, kDay = 1 << 3, kHour = 1 << 10, kMinute = 1 << 11,
                      kSecond = 1 << 12;
  const std::pair<long long, const char*> fields[] = {
      {kYear, " year"},
      {kMonth, " month"},
      {kDay, " day"},
      {kHour, " hour"},
      {kMinute, " minute"},
      {kSecond, " second"},
      {kYear | kMonth, " year to month"},
      {kDay | kHour, " day to hour"},
      {kDay | kHour | kMinute, " day to minute"},
      {kDay | kHour | kMinute | kSecond, " day to second"},
      {kHour | kMinute, " hour to minute"},
      {kHour | kMinute | kSecond, " hour to second"},
      {kMinute | kSecond, " minute to second"},
  };
  for (const auto& [m, text] : fields)
    if (m == mask) return text;
  return {};
}

// A built-in type by its internal name: the text format_type writes for it, and the type
// modifier the server keeps. False for a name that is not one of these.
bool BuiltinType(const std::string& name, const std::vector<long long>& mods, std::string& text,
                 int& typmod) {
  typmod = -1;
  static const std::map<std::string, const char*> plain = {
      {"int2", "smallint"},           {"int4", "integer"}, {"int8", "bigint"}, {"float4", "real"},
      {"float8", "double precision"}, {"bool", "boolean"},
  };
  if (const auto it = plain.find(name); it != plain.end()) {
    text = it->second;
    return true;
  }
  const auto first = [&](long long fallback) { return mods.empty() ? fallback : mods[0]; };
  if (name == "varchar" || name == "bpchar") {
    if (mods.empty()) {
      text = name == "varchar" ? "character varying" : "bpchar";
      return true;
    }
    text = std::string(name == "varchar" ? "character varying" : "character") + "(" +
           std::to_string(mods[0]) + ")";
    typmod = static_cast<int>(mods[0] + 4);
    return true;
  }
  if (name == "numeric") {
    text = "numeric";
    if (!mods.empty()) {
      const long long scale = mods.size() > 1 ? mods[1] : 0;
      text += "(" + std::to_string(mods[0]) + "," + std::to_string(scale) + ")";
      typmod = static_cast<int>(((mods[0] << 16) | (scale & 0xFFFF)) + 4);
    }
    return true;
  }
  static const std::map<std::string, std::pair<const char*, const char*>> timed = {
      {"timestamp", {"timestamp", " without time zone"}},
      {"timestamptz", {"timestamp", " with time zone"}},
      {"time", {"time", " without time zone"}},
      {"timetz", {"time", " with time zone"}},
  };
  if (const auto it = timed.find(name); it != timed.end()) {
    text = it->second.first;
    if (!mods.empty()) {
      text += "(" + std::to_string(mods[0]) + ")";
      typmod = static_cast<int>(mods[0]);
    }
    text += it->second.second;
    return true;
  }
  if (name == "interval") {
    text = "interval";
    constexpr long long kFullRange = 0x7FFF;
    const long long mask = first(kFullRange);
    if (mask != kFullRange) text += IntervalFields(mask);
    if (mods.size() > 1) text += "(" + std::to_string(mods[1]) + ")";
    return true;
  }
  if (name == "bit" || name == "varbit") {
    text = name == "bit" ? "bit" : "bit varying";
    if (!mods.empty()) {
      text += "(" + std::to_string(mods[0]) + ")";
      typmod = static_cast<int>(mods[0]);
    }
    return true;
  }
  return false;
}

// ---- The schema being built ----------------------------------------------------------------

struct TForeignKey {
  std::string Name;
  std::string RefSchema;
  std::string RefName;
  std::vector<std::string> Columns;
  std::vector<std::string> RefColumns;  // empty: the parent's primary key
  int Line = 0;
};

struct TTable {
  std::string Schema;
  std::string Name;
  TTableDef Def;
  std::string KeyName;              // the primary key's constraint name
  std::set<std::string> IndexOnly;  // unique keys made by CREATE UNIQUE INDEX, not as constraints
  std::vector<TForeignKey> ForeignKeys;
  std::string ParentSchema;  // a partition's table
  std::string ParentName;
};

struct TType {
  std::string Schema;
  std::string Name;
  TUserTypeDef Def;
  std::string BaseTypname;  // a domain's base type, for the kind of its columns
  int BaseTypmod = -1;
};

std::string Key(const std::string& schema, const std::string& name) { return schema + '\x1f' + name; }

class TScriptReader {
 public:
  TScriptReader(const TLineIndex& lines, TUnusedStatements& unused) : lines_(lines), unused_(&unused) {}

  // Parses one statement as psql sends it (`text`, found at `begin` in the script) and applies
  // it; its tree is freed before the next is parsed. True for a COPY ... FROM stdin, whose
  // rows follow in the script.
  bool Parse(const std::string& text, std::size_t begin) {
    PgQueryParseResult parsed = pg_query_parse(text.c_str());
    struct TFree {
      PgQueryParseResult& r;
      ~TFree() { pg_query_free_parse_result(r); }
    } free{parsed};
    if (parsed.error) {
      const std::size_t at =
          parsed.error->cursorpos > 0 ? ByteOfCharacter(text, parsed.error->cursorpos) : text.size();
      throw EScriptError(lines_.Line(begin + std::min(at, text.size())),
                         parsed.error->message ? parsed.error->message : "syntax error");
    }
    text_ = &text;
    const std::string_view kind = SoleStatementKind(parsed.parse_tree);
    if (KindNeedsNothingMore(kind)) {
      const std::string_view tree = parsed.parse_tree;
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
      copyIn = Flag(copy, "is_from") && !Member(copy, "filename") && !Flag(copy, "is_program");
      Statement(stmt);
    }
    return copyIn;
  }

  TCatalog Finish() {
    TCatalog catalog;
    std::vector<TTable*> order;
    for (auto& t : tables_)
      if (t) order.push_back(t.get());
    // The driver's order: the current schema first, then by schema and name, byte by byte.
    std::sort(order.begin(), order.end(), [](const TTable* a, const TTable* b) {
      const bool ap = a->Schema != "public";
      const bool bp = b->Schema != "public";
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
          if (out.RefColumns.empty()) out.RefColumns = KeyColumns(*parent);
        } else {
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

 private:
  [[noreturn]] void Fail(const std::string& detail) const { throw EScriptError(line_, detail); }

  // The first byte of a statement after the blanks and comments before it.
  std::size_t StatementStart(std::size_t at) const {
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

  static std::string Listed(const std::string& schema, const std::string& name) {
    return SchemaTableName(schema, name, schema == "public");
  }

  void NotUsed(const std::string& kind) { unused_->Add(kind, line_); }

  // ---- Lookups ----

  std::string CreationSchema(const std::string& given) const {
    if (!given.empty()) return given;
    if (!creationSchema_.empty()) return creationSchema_;
    if (searchPath_.empty()) Fail("no schema has been selected to create in");
    return searchPath_.front();
  }

  TTable* Find(const std::string& schema, const std::string& name) const {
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

  TType* FindType(const std::string& schema, const std::string& name) const {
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

  // The table a RangeVar names; raises the server's error when there is none.
  TTable* Relation(const json& rangeVar, bool missingOk = false) const {
    const std::string schema = Text(rangeVar, "schemaname");
    const std::string name = Text(rangeVar, "relname");
    TTable* t = Find(schema, name);
    if (!t && !missingOk)
      Fail("relation " + Quoted(schema.empty() ? name : schema + "." + name) + " does not exist");
    return t;
  }

  // A type named by a list of names (CREATE TYPE, DROP TYPE, ALTER DOMAIN).
  TType* TypeByNames(const std::vector<std::string>& names) const {
    if (names.empty()) return nullptr;
    return names.size() == 1 ? FindType("", names[0]) : FindType(names[names.size() - 2], names.back());
  }

  static TFieldDef* Field(TTable& t, const std::string& name) {
    for (auto& f : t.Def.Fields)
      if (f.Name == name) return &f;
    return nullptr;
  }

  static std::vector<std::string> KeyColumns(const TTable& t) {
    std::vector<const TFieldDef*> keys;
    for (const auto& f : t.Def.Fields)
      if (f.InKey) keys.push_back(&f);
    std::sort(keys.begin(), keys.end(),
              [](const TFieldDef* a, const TFieldDef* b) { return a->KeyPosition < b->KeyPosition; });
    std::vector<std::string> out;
    for (const auto* f : keys) out.push_back(f->Name);
    return out;
  }

  // A constraint name of its own in the schema: name1_name2_label, label numbered on a clash.
  std::string ChooseName(const std::string& schema, const std::string& name1, const std::string& name2,
                         const std::string& label) {
    auto& used = constraintNames_[schema];
    std::string name = ObjectName(name1, name2, label);
    for (int pass = 1; used.count(name); ++pass)
      name = ObjectName(name1, name2, label + std::to_string(pass));
    used.insert(name);
    return name;
  }

  void TakeName(const std::string& schema, const std::string& name) { constraintNames_[schema].insert(name); }

  // ---- Types ----

  TColumnType ResolveType(const json& typeName) const {
    TColumnType out;
    std::vector<std::string> names = Strings(Array(typeName, "names"));
    if (names.empty()) Fail("a type without a name");
    const bool array = !Array(typeName, "arrayBounds").empty();
    const std::vector<long long> mods = Typmods(typeName);
    const std::string name = names.back();
    const std::string schema = names.size() > 1 ? names[names.size() - 2] : std::string();
    if (names.size() == 1 && !array) {
      static const std::map<std::string, const char*> serials = {
          {"serial", "int4"},  {"serial4", "int4"},     {"bigserial", "int8"},
          {"serial8", "int8"}, {"smallserial", "int2"}, {"serial2", "int2"}};
      if (const auto it = serials.find(name); it != serials.end()) {
        BuiltinType(it->second, {}, out.Declared, out.Typmod);
        out.Typname = it->second;
        out.Serial = true;
        return out;
      }
    }
    if (schema != "pg_catalog") {
      if (const TType* t = names.size() == 1 ? FindType("", name) : FindType(schema, name)) {
        out.UserType = t->Def.Name;
        out.Declared =
            t->Schema == "public" ? QuoteIdent(t->Name) : QuoteIdent(t->Schema) + "." + QuoteIdent(t->Name);
        out.Typname = t->Def.Kind == TUserTypeKind::Domain ? t->BaseTypname : t->Name;
        out.Typmod = t->Def.Kind == TUserTypeKind::Domain ? t->BaseTypmod : -1;
        if (array) {
          out.Declared += "[]";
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
      out.Typname = "_" + out.Typname;
      out.Typmod = -1;
    }
    return out;
  }

  // ---- Statements ----

  void Statement(const json& stmt) {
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

  void SetVariable(const json& body) {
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
      while (at <= s.size()) {
        const auto comma = s.find(',', at);
        std::string part = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (part.size() > 1 && part.front() == '"' && part.back() == '"')
          part = part.substr(1, part.size() - 2);
        if (!part.empty() && part != "$user" && part != "pg_catalog") path.push_back(part);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    }
    searchPath_ = path;
  }

  // A sequence is no table, but ALTER TABLE may name it (OWNER TO and the like).
  void CreateSequence(const json& body) {
    NotUsed("CREATE SEQUENCE");
    const json& rel = Object(body, "sequence");
    otherRelations_.insert(Key(CreationSchema(Text(rel, "schemaname")), Text(rel, "relname")));
  }

  // A relation the model leaves out (a sequence, a table made by CREATE TABLE AS, a temporary
  // or typed table) by its Key, or empty.
  std::string OtherRelation(const std::string& schema, const std::string& name) const {
    if (!schema.empty()) return otherRelations_.count(Key(schema, name)) ? Key(schema, name) : std::string();
    for (const std::string& s : {std::string("pg_temp"), creationSchema_})
      if (otherRelations_.count(Key(s, name))) return Key(s, name);
    for (const auto& s : searchPath_)
      if (otherRelations_.count(Key(s, name))) return Key(s, name);
    return {};
  }

  std::string OtherRelation(const json& rangeVar) const {
    return OtherRelation(Text(rangeVar, "schemaname"), Text(rangeVar, "relname"));
  }

  // No table of the model by that name, but one the model leaves out: what refers to it is
  // passed over with it.
  bool PassedOver(const json& rangeVar) const {
    return !Find(Text(rangeVar, "schemaname"), Text(rangeVar, "relname")) && !OtherRelation(rangeVar).empty();
  }

  static bool HasColumns(const TTable& t) {
    return t.Def.Kind != TTableKind::View && t.Def.Kind != TTableKind::MaterializedView;
  }

  void LeaveOut(const json& rangeVar, const char* kind) {
    const std::string schema = Text(rangeVar, "relpersistence") == "t"
                                   ? std::string("pg_temp")
                                   : CreationSchema(Text(rangeVar, "schemaname"));
    otherRelations_.insert(Key(schema, Text(rangeVar, "relname")));
    NotUsed(kind);
  }

  void CreateSchema(const json& body) {
    NotUsed("CREATE SCHEMA");
    const std::string saved = creationSchema_;
    creationSchema_ = Text(body, "schemaname");
    for (const auto& e : Array(body, "schemaElts")) Statement(e);
    creationSchema_ = saved;
  }

  TTable& NewTable(const json& rangeVar, TTableKind kind) {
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

  bool Exists(const json& rangeVar) const {
    return Find(CreationSchema(Text(rangeVar, "schemaname")), Text(rangeVar, "relname")) != nullptr;
  }

  void CreateTable(const json& body, TTableKind kind) {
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
      if (Flag(body, "if_not_exists")) return;
      Fail("relation " + Quoted(Text(relation, "relname")) + " already exists");
    }
    // A table made from one the model leaves out, or LIKE a view, is left out too: its
    // columns are not known.
    bool fromOther = false;
    for (const auto& p : Array(body, "inhRelations")) fromOther = fromOther || PassedOver(Body(p));
    for (const auto& e : Array(body, "tableElts")) {
      if (KindOf(e) != "TableLikeClause") continue;
      const json& source = Object(Body(e), "relation");
      const TTable* t = Find(Text(source, "schemaname"), Text(source, "relname"));
      fromOther = fromOther || PassedOver(source) || (t && !HasColumns(*t));
    }
    if (fromOther) {
      LeaveOut(relation, "CREATE TABLE");
      return;
    }
    // Parents first: their columns come before the table's own.
    std::vector<TTable*> parents;
    for (const auto& p : Array(body, "inhRelations")) parents.push_back(Relation(Body(p)));
    if (Member(body, "partspec")) kind = TTableKind::Partitioned;
    const bool partition = Member(body, "partbound") != nullptr;
    TTable& table = NewTable(relation, partition ? TTableKind::Partition : kind);
    for (TTable* parent : parents) {
      for (const auto& f : parent->Def.Fields) {
        if (Field(table, f.Name)) continue;
        TFieldDef copy = f;
        copy.InKey = false;
        copy.KeyPosition = 0;
        table.Def.Fields.push_back(std::move(copy));
      }
    }
    if (partition && !parents.empty()) {
      table.ParentSchema = parents.front()->Schema;
      table.ParentName = parents.front()->Name;
    }
    std::vector<std::pair<const json*, std::string>> keys;  // constraint, its column ("" out of line)
    std::vector<const TTable*> likeIndexes;
    for (const auto& element : Array(body, "tableElts")) {
      const std::string_view k = KindOf(element);
      const json& e = Body(element);
      if (k == "ColumnDef") {
        AddColumn(table, e, keys, !parents.empty());
      } else if (k == "Constraint") {
        keys.emplace_back(&e, std::string());
      } else if (k == "TableLikeClause") {
        TTable* source = Relation(Object(e, "relation"));
        for (const auto& f : source->Def.Fields) {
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
      if (!key.empty()) AddPrimaryKey(table, key, "");
      for (const auto& u : source->Def.UniqueKeys)
        AddUniqueKey(table, u.Columns, "", source->IndexOnly.count(u.Name) ? "idx" : "key");
    }
  }

  void AddColumn(TTable& table, const json& column, std::vector<std::pair<const json*, std::string>>& keys,
                 bool merge = false) {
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
      f.Nullable = !type.Serial;
      table.Def.Fields.push_back(std::move(f));
      if (type.Serial) otherRelations_.insert(Key(table.Schema, ObjectName(table.Name, name, "seq")));
    }
    for (const auto& c : Array(column, "constraints")) {
      const json& con = Body(c);
      const std::string contype = Text(con, "contype");
      if (contype == "CONSTR_NOTNULL" || contype == "CONSTR_IDENTITY")
        Field(table, name)->Nullable = false;
      else if (contype == "CONSTR_PRIMARY" || contype == "CONSTR_UNIQUE" || contype == "CONSTR_FOREIGN")
        keys.emplace_back(&con, name);
    }
  }

  // Primary and unique keys in their order, then the foreign keys, as the server names them.
  void ApplyConstraints(TTable& table, const std::vector<std::pair<const json*, std::string>>& keys) {
    for (const auto& [con, column] : keys) {
      const std::string contype = Text(*con, "contype");
      std::vector<std::string> columns = column.empty() ? Strings(Array(*con, "keys")) : std::vector{column};
      if (contype == "CONSTR_PRIMARY")
        AddPrimaryKey(table, columns, Text(*con, "conname"));
      else if (contype == "CONSTR_UNIQUE")
        AddUniqueKey(table, columns, Text(*con, "conname"), "key");
    }
    for (const auto& [con, column] : keys)
      if (Text(*con, "contype") == "CONSTR_FOREIGN") AddForeignKey(table, *con, column);
  }

  void AddPrimaryKey(TTable& table, const std::vector<std::string>& columns, const std::string& name) {
    if (!table.KeyName.empty())
      Fail("multiple primary keys for table " + Quoted(table.Name) + " are not allowed");
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TFieldDef* f = Field(table, columns[i]);
      if (!f) Fail("column " + Quoted(columns[i]) + " named in key does not exist");
      f->InKey = true;
      f->KeyPosition = static_cast<int>(i + 1);
      f->Nullable = false;
    }
    table.KeyName = name.empty() ? ChooseName(table.Schema, table.Name, "", "pkey") : name;
    if (!name.empty()) TakeName(table.Schema, name);
  }

  void AddUniqueKey(TTable& table, const std::vector<std::string>& columns, const std::string& name,
                    const char* label) {
    for (const auto& c : columns)
      if (!Field(table, c)) Fail("column " + Quoted(c) + " named in key does not exist");
    const std::string chosen =
        name.empty() ? ChooseName(table.Schema, table.Name, NameAddition(columns), label) : name;
    if (!name.empty()) TakeName(table.Schema, name);
    table.Def.UniqueKeys.push_back({chosen, columns});
  }

  void AddForeignKey(TTable& table, const json& con, const std::string& column) {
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
    if (!Find(schema, name) && !OtherRelation(schema, name).empty()) {
      NotUsed(foreignKeyKind_);
      return;
    }
    // The server refuses a key to a table that is not there yet (the table itself is).
    const TTable* parent = Find(schema, name);
    if (!parent) Fail("relation " + Quoted(schema.empty() ? name : schema + "." + name) + " does not exist");
    fk.RefSchema = parent->Schema;
    fk.RefName = parent->Name;
    if (fk.RefColumns.empty()) {
      fk.RefColumns = KeyColumns(*parent);
      if (fk.RefColumns.empty()) Fail("there is no primary key for referenced table " + Quoted(parent->Name));
    }
    if (fk.RefColumns.size() != fk.Columns.size())
      Fail("number of referencing and referenced columns for foreign key disagree");
    const std::string name0 = Text(con, "conname");
    fk.Name = name0.empty() ? ChooseName(table.Schema, table.Name, NameAddition(fk.Columns), "fkey") : name0;
    if (!name0.empty()) TakeName(table.Schema, name0);
    table.ForeignKeys.push_back(std::move(fk));
  }

  void AlterTable(const json& body) {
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
    if (!table || !HasColumns(*table)) {
      for (const auto& c : Array(body, "cmds")) NotUsed("ALTER TABLE " + AlterWords(Body(c)));
      return;
    }
    foreignKeyKind_ = "ALTER TABLE ADD FOREIGN KEY";
    struct TRestore {
      const char*& kind;
      ~TRestore() { kind = "FOREIGN KEY"; }
    } restore{foreignKeyKind_};
    for (const auto& c : Array(body, "cmds")) {
      const json& cmd = Body(c);
      const std::string subtype = Text(cmd, "subtype");
      const std::string column = Text(cmd, "name");
      if (subtype == "AT_AddColumn") {
        const json& def = Body(Object(cmd, "def"));
        if (Field(*table, Text(def, "colname"))) {
          if (Flag(cmd, "missing_ok")) continue;
          Fail("column " + Quoted(Text(def, "colname")) + " of relation " + Quoted(table->Name) +
               " already exists");
        }
        std::vector<std::pair<const json*, std::string>> keys;
        AddColumn(*table, def, keys);
        ApplyConstraints(*table, keys);
      } else if (subtype == "AT_AddConstraint") {
        const json& con = Body(Object(cmd, "def"));
        const std::string contype = Text(con, "contype");
        if (contype == "CONSTR_PRIMARY" || contype == "CONSTR_UNIQUE" || contype == "CONSTR_FOREIGN")
          ApplyConstraints(*table, {{&con, std::string()}});
        else
          NotUsed("ALTER TABLE " + AlterWords(cmd));
      } else if (subtype == "AT_SetNotNull" || subtype == "AT_DropNotNull") {
        TFieldDef* f = ExistingColumn(*table, column);
        if (subtype == "AT_DropNotNull" && f->InKey)
          Fail("column " + Quoted(column) + " is in a primary key");
        f->Nullable = subtype == "AT_DropNotNull";
      } else if (subtype == "AT_DropColumn") {
        if (!Field(*table, column)) {
          if (Flag(cmd, "missing_ok")) continue;
          ExistingColumn(*table, column);
        }
        DropColumn(*table, column);
      } else if (subtype == "AT_AlterColumnType") {
        TFieldDef* f = ExistingColumn(*table, column);
        const TColumnType type = ResolveType(Object(Body(Object(cmd, "def")), "typeName"));
        TFieldDef changed = PgField(f->Name, type.Typname, type.Typmod, f->InKey);
        changed.KeyPosition = f->KeyPosition;
        changed.Nullable = f->Nullable;
        changed.DeclaredType = type.Declared;
        changed.UserType = type.UserType;
        *f = changed;
      } else if (subtype == "AT_DropConstraint") {
        DropConstraint(*table, column, Flag(cmd, "missing_ok"));
      } else {
        NotUsed("ALTER TABLE " + AlterWords(cmd));
      }
    }
  }

  TFieldDef* ExistingColumn(TTable& table, const std::string& column) const {
    TFieldDef* f = Field(table, column);
    if (!f) Fail("column " + Quoted(column) + " of relation " + Quoted(table.Name) + " does not exist");
    return f;
  }

  void DropPrimaryKey(TTable& table) {
    for (auto& f : table.Def.Fields) {
      f.InKey = false;
      f.KeyPosition = 0;
    }
    table.KeyName.clear();
  }

  void DropColumn(TTable& table, const std::string& column) { DropColumns(table, {column}); }

  // The columns, the keys that hold them, and the keys of other tables to them.
  void DropColumns(TTable& table, const std::set<std::string>& columns) {
    const auto holds = [&](const std::vector<std::string>& names) {
      return std::any_of(names.begin(), names.end(),
                         [&](const std::string& c) { return columns.count(c) != 0; });
    };
    auto& fields = table.Def.Fields;
    const bool inKey = std::any_of(fields.begin(), fields.end(),
                                   [&](const TFieldDef& f) { return f.InKey && columns.count(f.Name); });
    std::erase_if(fields, [&](const TFieldDef& f) { return columns.count(f.Name) != 0; });
    if (inKey) DropPrimaryKey(table);
    std::erase_if(table.Def.UniqueKeys, [&](const TUniqueKeyDef& k) { return holds(k.Columns); });
    std::erase_if(table.ForeignKeys, [&](const TForeignKey& k) { return holds(k.Columns); });
    for (auto& other : tables_)
      if (other)
        std::erase_if(other->ForeignKeys, [&](const TForeignKey& k) {
          return k.RefSchema == table.Schema && k.RefName == table.Name && holds(k.RefColumns);
        });
  }

  void DropConstraint(TTable& table, const std::string& name, bool missingOk) {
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

  void CreateView(const json& rangeVar, TTableKind kind, bool replace) {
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

  void CreateTableAs(const json& body) {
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

  void CreateIndex(const json& body) {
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
      if (name.empty()) plain = false;
      columns.push_back(name);
    }
    if (!plain) {
      NotUsed(kind);
      return;
    }
    AddUniqueKey(*table, columns, Text(body, "idxname"), "idx");
    table->IndexOnly.insert(table->Def.UniqueKeys.back().Name);
  }

  void CreateDomain(const json& body) {
    const std::vector<std::string> names = Strings(Array(body, "domainname"));
    auto t = NewType(names);
    t->Def.Kind = TUserTypeKind::Domain;
    const TColumnType base = ResolveType(Object(body, "typeName"));
    t->Def.BaseType = base.Declared;
    t->Def.BaseUserType = base.UserType;
    t->BaseTypname = base.Typname;
    t->BaseTypmod = base.Typmod;
    for (const auto& c : Array(body, "constraints")) DomainConstraint(*t, Body(c));
    AddType(std::move(t));
  }

  void DomainConstraint(TType& t, const json& con) {
    const std::string contype = Text(con, "contype");
    if (contype == "CONSTR_NOTNULL")
      t.Def.NotNull = true;
    else if (contype == "CONSTR_NULL")
      t.Def.NotNull = false;
    else if (contype == "CONSTR_CHECK")
      t.Def.Checks.push_back(CheckText(static_cast<std::size_t>(Number(con, "location"))));
  }

  // "(condition)" of the CHECK (condition) at or after `at`, as the script writes it.
  std::string CheckText(std::size_t at) const {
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

  std::unique_ptr<TType> NewType(const std::vector<std::string>& names) {
    if (names.empty()) Fail("a type without a name");
    auto t = std::make_unique<TType>();
    t->Schema = CreationSchema(names.size() > 1 ? names[names.size() - 2] : std::string());
    t->Name = names.back();
    if (typeIndex_.count(Key(t->Schema, t->Name)) || tableIndex_.count(Key(t->Schema, t->Name)))
      Fail("type " + Quoted(t->Name) + " already exists");
    t->Def.Name = Listed(t->Schema, t->Name);
    return t;
  }

  void AddType(std::unique_ptr<TType> t) {
    typeIndex_[Key(t->Schema, t->Name)] = types_.size();
    types_.push_back(std::move(t));
  }

  void CreateEnum(const json& body) {
    auto t = NewType(Strings(Array(body, "typeName")));
    t->Def.Kind = TUserTypeKind::Enum;
    t->Def.Labels = Strings(Array(body, "vals"));
    t->BaseTypname = t->Name;
    AddType(std::move(t));
  }

  TType& ExistingType(const std::vector<std::string>& names) const {
    TType* t = TypeByNames(names);
    if (!t) Fail("type " + Quoted(names.empty() ? std::string() : names.back()) + " does not exist");
    return *t;
  }

  void AlterEnum(const json& body) {
    TType& t = ExistingType(Strings(Array(body, "typeName")));
    if (t.Def.Kind != TUserTypeKind::Enum) Fail(Quoted(t.Name) + " is not an enum");
    auto& labels = t.Def.Labels;
    const std::string value = Text(body, "newVal");
    const std::string old = Text(body, "oldVal");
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
    if (Flag(body, "newValIsAfter")) ++it;
    labels.insert(it, value);
  }

  void AlterDomain(const json& body) {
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

  void Drop(const json& body) {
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

  // DROP TYPE and DROP DOMAIN. With CASCADE the server drops the domains over the types and
  // the columns of them (and so their keys); without, it refuses while any are there.
  void DropTypes(const std::vector<TType*>& dropped, bool cascade) {
    std::set<std::string> gone;  // by the names columns and domains give them
    for (const TType* t : dropped) gone.insert(t->Def.Name);
    const std::size_t named = gone.size();
    // A domain is made after the type it is over: one pass in creation order finds them all.
    std::vector<TType*> all;
    for (const auto& t : types_) {
      if (!t) continue;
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
      const auto at = typeIndex_.find(Key(t->Schema, t->Name));
      types_[at->second].reset();
      typeIndex_.erase(at);
    }
    for (const auto& [table, names] : columns) DropColumns(*table, names);
  }

  // DROP SCHEMA: with CASCADE everything in it goes, and what depends on that in other
  // schemas (keys to its tables, columns of its types); without, the server refuses a schema
  // that holds anything.
  void DropSchema(const std::string& schema, bool cascade) {
    std::vector<TTable*> tables;
    for (const auto& t : tables_)
      if (t && t->Schema == schema) tables.push_back(t.get());
    std::vector<TType*> types;
    for (const auto& t : types_)
      if (t && t->Schema == schema) types.push_back(t.get());
    const std::string prefix = Key(schema, "");
    const auto others = otherRelations_.lower_bound(prefix);
    const bool holdsOthers = others != otherRelations_.end() && others->rfind(prefix, 0) == 0;
    if (!cascade && (!tables.empty() || !types.empty() || holdsOthers))
      Fail("cannot drop schema " + Quoted(schema) + " because other objects depend on it");
    DropTables(tables);
    if (!types.empty()) DropTypes(types, true);
    std::erase_if(otherRelations_, [&](const std::string& k) { return k.rfind(prefix, 0) == 0; });
    constraintNames_.erase(schema);
  }

  void DropTable(TTable& table) { DropTables({&table}); }

  // The tables and the keys of other tables to them.
  void DropTables(const std::vector<TTable*>& dropped) {
    std::set<std::string> gone;
    for (const TTable* t : dropped) gone.insert(Key(t->Schema, t->Name));
    for (auto& other : tables_)
      if (other)
        std::erase_if(other->ForeignKeys,
                      [&](const TForeignKey& k) { return gone.count(Key(k.RefSchema, k.RefName)) != 0; });
    for (const std::string& key : gone) {
      const auto at = tableIndex_.find(key);
      tables_[at->second].reset();
      tableIndex_.erase(at);
    }
  }

  void Rename(const json& body) {
    const std::string type = Text(body, "renameType");
    const std::string newName = Text(body, "newname");
    const json& relation = Object(body, "relation");
    const std::string other = relation.empty() ? std::string() : OtherRelation(relation);
    if (!other.empty() && !Find(Text(relation, "schemaname"), Text(relation, "relname"))) {
      // A relation left out keeps being left out under its new name.
      if (type == "OBJECT_TABLE" || type == "OBJECT_VIEW" || type == "OBJECT_MATVIEW" ||
          type == "OBJECT_FOREIGN_TABLE" || type == "OBJECT_SEQUENCE") {
        otherRelations_.erase(other);
        otherRelations_.insert(other.substr(0, other.find('\x1f') + 1) + newName);
        NotUsed("ALTER " + ObjectWords(type) + " RENAME");
      } else {
        NotUsed("ALTER TABLE RENAME " + ObjectWords(type));
      }
      return;
    }
    if (type == "OBJECT_TABLE" || type == "OBJECT_VIEW" || type == "OBJECT_MATVIEW" ||
        type == "OBJECT_FOREIGN_TABLE") {
      TTable* t = Relation(Object(body, "relation"), Flag(body, "missing_ok"));
      if (!t) return;
      if (Find(t->Schema, newName)) Fail("relation " + Quoted(newName) + " already exists");
      for (auto& other : tables_)
        if (other)
          for (auto& k : other->ForeignKeys)
            if (k.RefSchema == t->Schema && k.RefName == t->Name) k.RefName = newName;
      const auto at = tableIndex_.find(Key(t->Schema, t->Name));
      const std::size_t index = at->second;
      tableIndex_.erase(at);
      t->Name = newName;
      tableIndex_[Key(t->Schema, newName)] = index;
    } else if (type == "OBJECT_COLUMN") {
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
      const auto rename = [&](std::vector<std::string>& columns) {
        for (auto& c : columns)
          if (c == old) c = newName;
      };
      for (auto& k : t->Def.UniqueKeys) rename(k.Columns);
      for (auto& k : t->ForeignKeys) rename(k.Columns);
      for (auto& other : tables_)
        if (other)
          for (auto& k : other->ForeignKeys)
            if (k.RefSchema == t->Schema && k.RefName == t->Name) rename(k.RefColumns);
    } else if (type == "OBJECT_TABCONSTRAINT") {
      TTable* t = Relation(Object(body, "relation"), Flag(body, "missing_ok"));
      if (!t) return;
      const std::string old = Text(body, "subname");
      if (t->KeyName == old) t->KeyName = newName;
      for (auto& k : t->Def.UniqueKeys)
        if (k.Name == old) k.Name = newName;
      for (auto& k : t->ForeignKeys)
        if (k.Name == old) k.Name = newName;
      TakeName(t->Schema, newName);
    } else {
      NotUsed("ALTER " + ObjectWords(type) + " RENAME");
    }
  }

  const TLineIndex& lines_;
  const std::string* text_ = nullptr;  // the statement being read
  int line_ = 1;
  TUnusedStatements* unused_ = nullptr;
  std::vector<std::string> searchPath_{"public"};
  std::string creationSchema_;                   // inside CREATE SCHEMA
  std::vector<std::unique_ptr<TTable>> tables_;  // in creation order; null once dropped
  std::map<std::string, std::size_t> tableIndex_;
  std::vector<std::unique_ptr<TType>> types_;
  std::map<std::string, std::size_t> typeIndex_;
  std::map<std::string, std::set<std::string>> constraintNames_;  // by schema
  std::set<std::string> otherRelations_;                          // left out of the model, by Key
  const char* foreignKeyKind_ = "FOREIGN KEY";  // how a key to a relation left out is counted
};

// ---- The script as psql reads it -----------------------------------------------------------

bool IdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IdentPart(unsigned char c) { return IdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

bool OperatorChar(char c) { return std::string_view("+-*/<>=~!@#%^&|`?").find(c) != std::string_view::npos; }

std::string Lower(std::string_view word) {
  std::string out(word);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// Splits a script where psql does: at a semicolon outside quotes, comments, brackets and
// the BEGIN ... END of a function body, passing over backslash command lines (kept in the
// statement's place as blanks) and the rows a COPY ... FROM stdin reads. As it goes it
// counts how deep the parser's tree of the statement can nest, so that a statement nested
// past kMaxPgNesting is refused before it is parsed.
class TPsqlScanner {
 public:
  TPsqlScanner(const std::string& script, const TLineIndex& lines, TUnusedStatements& unused)
      : s_(script), lines_(lines), unused_(unused) {}

  // The next statement's text (the bytes from the end of the previous one, commands blanked)
  // and where it starts in the script; false at the end.
  bool Next(std::string& text, std::size_t& begin) {
    Reset();
    begin = pos_;
    bool any = false;  // a token other than blanks and comments
    blanks_.clear();
    std::size_t end = std::string::npos;
    while (pos_ < s_.size() && end == std::string::npos) {
      if (pos_ >= rowsFrom_) {
        if (pos_ < rowsTo_) {
          blanks_.emplace_back(rowsFrom_, rowsTo_);
          pos_ = rowsTo_;
        }
        rowsFrom_ = rowsTo_ = std::string::npos;
        continue;
      }
      const char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (s_.compare(pos_, 2, "--") == 0) {
        pos_ = LineEnd(pos_);
      } else if (s_.compare(pos_, 2, "/*") == 0) {
        BlockComment();
      } else if (c == '\\') {
        if (Command(any)) end = blanks_.back().first;
      } else {
        any = true;
        if (c == ';' && parens_ == 0 && beginDepth_ == 0) {
          end = ++pos_;
        } else {
          Token();
        }
      }
    }
    if (end == std::string::npos) end = pos_;
    if (!any) return false;
    text.assign(s_, begin, end - begin);
    for (const auto& [from, to] : blanks_)
      for (std::size_t i = std::max(from, begin); i < std::min(to, end); ++i) text[i - begin] = ' ';
    return true;
  }

  // The rows of a COPY ... FROM stdin: from the line after the statement's end up to a line
  // "\." (or the end of the script).
  void SkipCopyData() {
    const std::size_t lineEnd = LineEnd(pos_);
    std::size_t at = lineEnd;
    while (at < s_.size()) {
      const std::size_t line = at + 1;
      const std::size_t end = LineEnd(line);
      std::string_view row(s_.data() + line, end - line);
      if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
      at = end;
      if (row == "\\.") break;
    }
    // What follows the statement on its line is read after the rows, as psql reads it.
    rowsFrom_ = lineEnd;
    rowsTo_ = at;
  }

 private:
  struct TLevel {
    int Chain = 0;      // operators chained in the current list item or AND/OR operand
    int Lasting = 0;    // joins and set operations, which nest across those
    bool Case = false;  // opened by CASE, closed by END
  };

  void Reset() {
    parens_ = 0;
    beginDepth_ = 0;
    words_ = 0;
    lead_.clear();
    levels_.assign(1, TLevel{});
    depth_ = 1;
  }

  std::size_t LineEnd(std::size_t at) const {
    const auto nl = s_.find('\n', at);
    return nl == std::string::npos ? s_.size() : nl;
  }

  void BlockComment() {
    int depth = 0;
    do {
      if (s_.compare(pos_, 2, "/*") == 0) {
        ++depth;
        pos_ += 2;
      } else if (s_.compare(pos_, 2, "*/") == 0) {
        --depth;
        pos_ += 2;
      } else {
        ++pos_;
      }
    } while (depth > 0 && pos_ < s_.size());
  }

  // A backslash command runs to the end of its line. True when it sends the statement
  // before it (\g and its kin).
  bool Command(bool pending) {
    const std::size_t from = pos_;
    std::size_t word = from + 1;
    while (word < s_.size() && IdentPart(static_cast<unsigned char>(s_[word]))) ++word;
    if (word == from + 1 && word < s_.size() && s_[word] != '\n') ++word;  // \! \? \.
    const std::string name = s_.substr(from + 1, word - from - 1);
    unused_.Add("psql \\" + name, lines_.Line(from));
    pos_ = LineEnd(from);
    blanks_.emplace_back(from, pos_);
    // \copy ... from stdin reads its rows from the script, as COPY does.
    if (Lower(name) == "copy" &&
        Lower(s_.substr(word, pos_ - word)).find("from stdin") != std::string::npos) {
      const std::size_t end = pos_;
      pos_ = from;
      SkipCopyData();
      pos_ = end;
    }
    return pending && !name.empty() && (name[0] == 'g' || name == ";");
  }

  // One token of a statement, counted for the nesting of the tree it makes.
  void Token() {
    const char c = s_[pos_];
    if (c == '\'') {
      String(false);
    } else if (c == '"') {
      Quoted('"');
    } else if (c == '$' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9') {
      ++pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    } else if (c == '$') {
      DollarQuoted();
    } else if (IdentStart(static_cast<unsigned char>(c))) {
      Word();
    } else if (c >= '0' && c <= '9') {
      while (pos_ < s_.size() && (IdentPart(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
    } else if (c == '(' || c == '[') {
      if (c == '(') ++parens_;
      Open(false);
      ++pos_;
    } else if (c == ')' || c == ']') {
      if (c == ')' && parens_ > 0) --parens_;
      while (levels_.size() > 1 && levels_.back().Case) Close();
      Close();
      ++pos_;
    } else if (c == ',' || c == ';') {
      Restart();
      ++pos_;
    } else if (c == ':' && s_.compare(pos_, 2, "::") == 0) {
      Chain();
      pos_ += 2;
    } else if (OperatorChar(c)) {
      // Each character may be an operator of its own ("-+-1" is three prefix operators).
      while (pos_ < s_.size() && OperatorChar(s_[pos_]) && s_.compare(pos_, 2, "--") != 0 &&
             s_.compare(pos_, 2, "/*") != 0) {
        ++pos_;
        Chain();
      }
    } else {
      ++pos_;
    }
  }

  void Open(bool isCase) {
    levels_.push_back({0, 0, isCase});
    Deeper(1);
  }

  void Close() {
    if (levels_.size() <= 1) return;
    depth_ -= 1 + levels_.back().Chain + levels_.back().Lasting;
    levels_.pop_back();
  }

  void Chain(bool lasting = false) {
    ++(lasting ? levels_.back().Lasting : levels_.back().Chain);
    Deeper(1);
  }

  // A list item or AND/OR operand starts: the parser keeps those side by side, not nested.
  void Restart() {
    depth_ -= levels_.back().Chain;
    levels_.back().Chain = 0;
  }

  void Deeper(int by) {
    depth_ += by;
    if (depth_ > kMaxPgNesting)
      throw EScriptError(lines_.Line(pos_), "the statement nests more than " + std::to_string(kMaxPgNesting) +
                                                " levels deep (brackets, operators, joins); this import "
                                                "reads statements up to that depth");
  }

  void String(bool escapes) {
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (escapes && c == '\\') {
        ++pos_;
      } else if (c == '\'') {
        if (pos_ < s_.size() && s_[pos_] == '\'') {
          ++pos_;
        } else {
          return;
        }
      }
    }
  }

  void Quoted(char quote) {
    ++pos_;
    while (pos_ < s_.size()) {
      if (s_[pos_++] == quote) {
        if (pos_ < s_.size() && s_[pos_] == quote) {
          ++pos_;
        } else {
          return;
        }
      }
    }
  }

  void DollarQuoted() {
    std::size_t end = pos_ + 1;
    while (end < s_.size() && IdentPart(static_cast<unsigned char>(s_[end])) && s_[end] != '$') ++end;
    if (end >= s_.size() || s_[end] != '$' ||
        (end > pos_ + 1 && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9')) {
      ++pos_;
      return;
    }
    const std::string tag = s_.substr(pos_, end + 1 - pos_);
    const auto close = s_.find(tag, end + 1);
    pos_ = close == std::string::npos ? s_.size() : close + tag.size();
  }

  void Word() {
    const std::size_t from = pos_;
    while (pos_ < s_.size() && IdentPart(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    const std::string word = Lower(std::string_view(s_).substr(from, pos_ - from));
    // E'...' takes backslash escapes; B'', X'', N'', U&'' and U&"" are plain.
    if (pos_ < s_.size() && s_[pos_] == '\'') {
      if (word == "e" || word == "b" || word == "x" || word == "n") {
        String(word == "e");
        return;
      }
    }
    if (word == "u" && pos_ + 1 < s_.size() && s_[pos_] == '&' &&
        (s_[pos_ + 1] == '\'' || s_[pos_ + 1] == '"')) {
      ++pos_;
      if (s_[pos_] == '\'')
        String(false);
      else
        Quoted('"');
      return;
    }
    // The body of CREATE FUNCTION ... BEGIN ATOMIC ... END holds semicolons of its own.
    if (words_ < 4) lead_ += word + ' ';
    ++words_;
    const bool routine = parens_ == 0 && (lead_.rfind("create function ", 0) == 0 ||
                                          lead_.rfind("create procedure ", 0) == 0 ||
                                          lead_.rfind("create or replace function ", 0) == 0 ||
                                          lead_.rfind("create or replace procedure ", 0) == 0);
    if (routine) {
      if (word == "begin")
        ++beginDepth_;
      else if (word == "case" && beginDepth_ > 0)
        ++beginDepth_;
      else if (word == "end" && beginDepth_ > 0)
        --beginDepth_;
    }
    static const std::set<std::string, std::less<>> chained = {
        "is",      "not", "like",     "ilike",  "similar", "between", "in",
        "collate", "at",  "overlaps", "isnull", "notnull", "escape"};
    static const std::set<std::string, std::less<>> lasting = {"union", "intersect", "except", "join"};
    if (word == "case") {
      Open(true);
    } else if (word == "end") {
      if (levels_.size() > 1 && levels_.back().Case) Close();
    } else if (word == "and" || word == "or" || word == "when" || word == "then" || word == "else") {
      Restart();
    } else if (chained.count(word)) {
      Chain();
    } else if (lasting.count(word)) {
      Chain(true);
    }
  }

  const std::string& s_;
  const TLineIndex& lines_;
  TUnusedStatements& unused_;
  std::size_t pos_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> blanks_;  // backslash commands in the statement
  std::size_t rowsFrom_ = std::string::npos;                 // COPY rows still to pass over
  std::size_t rowsTo_ = std::string::npos;
  int parens_ = 0;
  int beginDepth_ = 0;
  int words_ = 0;
  std::string lead_;  // the statement's first words
  std::vector<TLevel> levels_;
  int depth_ = 1;
};

}  // namespace

TPgScriptSchema ReadPostgresScript(const std::string& script, const TCancelFlag* cancel) {
  const TLineIndex lines(script);
  // The parser reads a C string: a NUL byte would end the script there, unseen.
  if (const auto nul = script.find('\0'); nul != std::string::npos)
    throw EScriptError(lines.Line(nul),
                       "a NUL byte (character 0), which PostgreSQL does not accept in a script");
  TPgScriptSchema out;
  TScriptReader reader(lines, out.Unused);
  TPsqlScanner scanner(script, lines, out.Unused);
  std::string text;
  std::size_t begin = 0;
  while (scanner.Next(text, begin)) {
    if (IsCancelled(cancel)) throw EDatabaseError("Cancelled.");
    if (reader.Parse(text, begin)) scanner.SkipCopyData();
  }
  if (IsCancelled(cancel)) throw EDatabaseError("Cancelled.");
  out.Catalog = reader.Finish();
  return out;
}

}  // namespace tavix
