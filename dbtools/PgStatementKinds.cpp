/*
 * Turns parse nodes into the SQL words that name them, so that statements can be counted under
 * readable kinds. Names are looked up in constant tables first; a name that no table holds is
 * built from the node's own spelling, so an unlisted kind still gets words instead of an error.
 * StatementKind handles whole statements and borrows ObjectWords for those that act on several
 * sorts of object, while AlterWords does the same for one ALTER TABLE subcommand.
 * KindNeedsNothingMore shares its table with StatementKind, which lets a caller learn from the
 * kind alone whether the statement's body matters. The tables are the only state, and they never
 * change once built.
 */
#include "dbtools/PgStatementKinds.h"

#include <algorithm>
#include <map>

namespace tavix::pgscript {

namespace {

// The fallback spelling: a blank goes before each capital but the first, and letters are raised to
// upper case, so "AlterFooBar" gives "ALTER FOO BAR". A run of capitals is split letter by letter
// ("AlterTSFoo" gives "ALTER T S FOO"), which is one reason why names with abbreviations need
// table entries.
std::string UpperWords(std::string_view camel) {
  std::string out;
  for (std::size_t i = 0; i < camel.size(); ++i) {
    const char c = camel[i];
    // Without the test on i the result would start with a blank, as node names begin with a
    // capital.
    if (c >= 'A' && c <= 'Z' && i > 0) out += ' ';
    if (c == '_') {
      out += ' ';
      continue;
    }
    // Plain ASCII arithmetic, so the result does not hang on the locale; bytes outside a to z pass
    // through as they are.
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return out;
}

// Statements whose kind alone names them, by their parse node.
const std::map<std::string, std::string, std::less<>>& PlainKinds() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // good. The std::less<> comparator lets find and count take a string_view without making a
  // std::string for each lookup. An entry here also makes KindNeedsNothingMore true for the node,
  // so a node whose words depend on its body must stay out.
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

// A constraint's kind as ALTER TABLE ADD writes it.
std::string ConstraintWords(const std::string& contype) {
  // Identity and generated columns share one word, because SQL starts both clauses with GENERATED.
  static const std::map<std::string, std::string> names = {
      {"CONSTR_CHECK", "CHECK"},     {"CONSTR_EXCLUSION", "EXCLUDE"},   {"CONSTR_PRIMARY", "PRIMARY KEY"},
      {"CONSTR_UNIQUE", "UNIQUE"},   {"CONSTR_FOREIGN", "FOREIGN KEY"}, {"CONSTR_NOTNULL", "NOT NULL"},
      {"CONSTR_DEFAULT", "DEFAULT"}, {"CONSTR_GENERATED", "GENERATED"}, {"CONSTR_IDENTITY", "GENERATED"},
  };
  const auto it = names.find(contype);
  // An unknown or empty contype still gives a usable word, so the caller's text becomes "ADD
  // CONSTRAINT".
  return it == names.end() ? "CONSTRAINT" : it->second;
}

}  // namespace

// Works in two steps: a table for the object types whose SQL words differ from their enum name,
// then a mechanical rule for the rest. An object type needs an entry only when the rule would get
// it wrong, as with OBJECT_MATVIEW, which would come out as "MATVIEW".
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
  // rfind with position 0 is a prefix test, and 7 is the length of "OBJECT_".
  // "OBJECT_EVENT_TRIGGER" is cut to "EVENT_TRIGGER" and then becomes "EVENT TRIGGER". The enum
  // names are in upper case already, so no letter is changed; a name without the prefix is kept
  // whole.
  std::string s = objtype.rfind("OBJECT_", 0) == 0 ? objtype.substr(7) : objtype;
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// Must agree with the first lookup in StatementKind: true here means that StatementKind returns
// before it looks at the body.
bool KindNeedsNothingMore(std::string_view kind) { return PlainKinds().count(kind) != 0; }

// Tries the fixed names, then the nodes whose words depend on a field of the body, and last the
// node's own name. The result is a new string, so it outlives both arguments.
std::string StatementKind(std::string_view kind, const json& body) {
  // Has to stay ahead of every use of body, since for these kinds the caller may not have read the
  // statement into a tree.
  if (const auto it = PlainKinds().find(kind); it != PlainKinds().end()) return it->second;
  // GRANT and REVOKE share a node and differ only in this flag, for privileges and for role
  // membership alike.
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
    // A transaction kind that is not in the table falls back to the general word.
    const auto it = kinds.find(Text(body, "kind"));
    return it == kinds.end() ? "TRANSACTION" : it->second;
  }
  if (kind == "CreateFunctionStmt")
    return Flag(body, "is_procedure") ? "CREATE PROCEDURE" : "CREATE FUNCTION";
  // CREATE USER, CREATE GROUP and CREATE ROLE share one node; any other stmt_type counts as CREATE
  // ROLE.
  if (kind == "CreateRoleStmt") {
    const std::string type = Text(body, "stmt_type");
    return type == "ROLESTMT_USER"    ? "CREATE USER"
           : type == "ROLESTMT_GROUP" ? "CREATE GROUP"
                                      : "CREATE ROLE";
  }
  // The words are fixed, yet the node is not in PlainKinds: an entry there would make
  // KindNeedsNothingMore true, and the body is what tells a COPY ... FROM stdin, whose rows follow
  // in the script, from other forms. CREATE TABLE AS below is likewise named here and not in the
  // table.
  if (kind == "CopyStmt") return "COPY";
  if (kind == "FetchStmt") return Flag(body, "ismove") ? "MOVE" : "FETCH";
  // The parser gives a standalone ANALYZE the same node as VACUUM.
  if (kind == "VacuumStmt") return Flag(body, "is_vacuumcmd") ? "VACUUM" : "ANALYZE";
  // One node covers many CREATE forms, and its "kind" field holds the object type:
  // OBJECT_AGGREGATE gives "CREATE AGGREGATE".
  if (kind == "DefineStmt") return "CREATE " + ObjectWords(Text(body, "kind"));
  // The field that holds the object type is spelled "objectType" in some nodes and "objtype" in
  // others. Each branch must use its own node's spelling, so these cannot be merged without care.
  if (kind == "AlterOwnerStmt") return "ALTER " + ObjectWords(Text(body, "objectType")) + " OWNER TO";
  // For example, OBJECT_MATVIEW gives "ALTER MATERIALIZED VIEW SET SCHEMA".
  if (kind == "AlterObjectSchemaStmt")
    return "ALTER " + ObjectWords(Text(body, "objectType")) + " SET SCHEMA";
  if (kind == "AlterObjectDependsStmt")
    return "ALTER " + ObjectWords(Text(body, "objectType")) + " DEPENDS ON EXTENSION";
  if (kind == "AlterFunctionStmt") return "ALTER " + ObjectWords(Text(body, "objtype"));
  if (kind == "AlterTableMoveAllStmt")
    return "ALTER " + ObjectWords(Text(body, "objtype")) + " SET TABLESPACE";
  if (kind == "CreateTableAsStmt") return "CREATE TABLE AS";
  std::string_view k = kind;
  // Drops the node suffix before the name is split: "CreateFooStmt" becomes "CreateFoo" and then
  // "CREATE FOO". The size test keeps a name that is nothing but the suffix from turning into an
  // empty kind.
  if (k.size() > 4 && k.substr(k.size() - 4) == "Stmt") k.remove_suffix(4);
  return UpperWords(k);
}

// Gives only the words after ALTER TABLE, so the caller supplies the start. Two sorts of
// subcommand need more than their subtype and are settled before the table is searched.
std::string AlterWords(const json& cmd) {
  // Several subtypes may share the same words, such as a command and its Recurse form, so that
  // both are counted as one kind.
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
  // SET DEFAULT and DROP DEFAULT have the same subtype; an expression in "def" is what marks the
  // first.
  if (subtype == "AT_ColumnDefault")
    return Member(cmd, "def") ? "ALTER COLUMN SET DEFAULT" : "ALTER COLUMN DROP DEFAULT";
  // The constraint is a node nested in "def", so its wrapper is opened before contype is read.
  // With CONSTR_CHECK the result is "ADD CHECK".
  if (subtype == "AT_AddConstraint" || subtype == "AT_AddConstraintRecurse")
    return "ADD " + ConstraintWords(Text(Body(Object(cmd, "def")), "contype"));
  if (const auto it = names.find(subtype); it != names.end()) return it->second;
  // Cuts the three characters of "AT_" and splits the rest, so "AT_ReAddIndex" gives "RE ADD
  // INDEX". The view points into subtype, which lives until UpperWords has built its own string.
  return UpperWords(subtype.rfind("AT_", 0) == 0 ? std::string_view(subtype).substr(3) : subtype);
}

}  // namespace tavix::pgscript
