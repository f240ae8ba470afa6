/*
 * Turns the type names, identifiers and texts of the schema model into the SQL spelling a build
 * target expects. ParseTypeSpec splits a type into base words and arguments, and MapType then
 * picks the written form: exceptions for the target first, then the common kinds through one table
 * per dialect, and last the server's own type names. TDialect holds one target and decides from it
 * how names are quoted, how texts are written and how statements end. The kind enum and its
 * tables, like the target enum and the target list, are tied together by position alone. The
 * lookup data is constant or built once on first use, so nothing carries over from one call to the
 * next.
 */
#include "dbtools/DdlDialect.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "dbtools/MySqlTypes.h"
#include "dbtools/SchemaNames.h"
#include "dbtools/ServerKeywords.h"
#include "dbtools/TargetTypes.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

// Plain ranges rather than the locale-dependent isalpha: bytes of a UTF-8 letter such as é count
// as neither letter nor digit, so NeedsQuotes quotes a name that holds one and ParseTypeSpec
// refuses it in a type.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// No engine holds a NUL in a name or a text, and the shells (sqlite3, psql) cut the line
// they read at one, which would leave a quote open: it is written as U+FFFD instead.
constexpr std::string_view kNulStandIn = "\xEF\xBF\xBD";

// The text between `open` and `close`, each `close` (and each `also`, when not NUL) doubled.
std::string Enclosed(std::string_view text, char open, char close, char also = '\0') {
  std::string out(1, open);
  for (char c : text) {
    if (c == '\0') {
      out += kNulStandIn;
      continue;
    }
    out += c;
    // Only the closing character can end the quoted text early, so the opening one stays single:
    // with brackets, a[b]c becomes [a[b]]c].
    if (c == close || (also != '\0' && c == also)) out += c;
  }
  return out + close;
}

// The common types the model knows, in the order of the mapping tables below.
enum Kind {
  // The values index the mapping tables, and CommonType casts them straight to TTypeKind, so a
  // kind that is added or moved here must be added or moved in each table and in that enum too.
  kChar,
  kVarChar,
  kInteger,
  kSmallInt,
  kDecimal,
  kNumeric,
  kFloat,
  kMoney,
  kDate,
  kTime,
  kDateTime,
  kBoolean,
  kBlob,
  kText,
  kByte,
  // KindOf does not return this one: BYTE and BYTES both come out as kByte, and MapType moves to
  // this slot when a length was given.
  kBytes,
  // The number of kinds, which sizes the tables, so it has to stay last. A table with too few
  // entries still compiles, but its tail is filled with null pointers that Fill would then read as
  // text.
  kKinds
};

using TKindTable = std::array<const char*, kKinds>;

// "{}" stands for the arguments as the model gave them.
const TKindTable kInterBase = {"CHAR{}",
                               "VARCHAR{}",
                               "INTEGER",
                               "SMALLINT",
                               "DECIMAL{}",
                               "NUMERIC{}",
                               "DOUBLE PRECISION",
                               "NUMERIC(15,4)",
                               "DATE",
                               "DATE",
                               "DATE",
                               "SMALLINT",
                               "BLOB",
                               "BLOB SUB_TYPE 1",
                               "CHAR(1) CHARACTER SET OCTETS",
                               "CHAR{} CHARACTER SET OCTETS"};
// The whole-number types become NUMBER with the digits their range needs: 2,147,483,647 has ten
// and 32,767 has five. DATE, which holds a time of day as well, serves all three date and time
// kinds.
const TKindTable kOracle = {"CHAR{}",   "VARCHAR2{}",   "NUMBER(10)", "NUMBER(5)", "NUMBER{}", "NUMBER{}",
                            "FLOAT",    "NUMBER(19,4)", "DATE",       "DATE",      "DATE",     "NUMBER(1)",
                            "LONG RAW", "LONG",         "RAW(1)",     "RAW{}"};
// Several kinds share a spelling here: numeric is written as DECIMAL, and blob and text are both
// LONG VARCHAR, so the written type alone does not tell which kind it came from.
const TKindTable kSqlBase = {"CHAR{}",       "VARCHAR{}",    "INTEGER",          "SMALLINT",
                             "DECIMAL{}",    "DECIMAL{}",    "DOUBLE PRECISION", "DECIMAL(15,4)",
                             "DATE",         "TIME",         "TIMESTAMP",        "SMALLINT",
                             "LONG VARCHAR", "LONG VARCHAR", "CHAR(1)",          "CHAR{}"};
// Used for both SqlServer4 and Sybase4. Date and time alone are written as DATETIME, the same as
// the combined kind.
const TKindTable kSqlServer = {"CHAR{}", "VARCHAR{}", "INT",       "SMALLINT",   "DECIMAL{}", "NUMERIC{}",
                               "FLOAT",  "MONEY",     "DATETIME",  "DATETIME",   "DATETIME",  "BIT",
                               "IMAGE",  "TEXT",      "BINARY(1)", "VARBINARY{}"};
const TKindTable kWatcom = {"CHAR{}",      "VARCHAR{}",     "INTEGER",   "SMALLINT", "DECIMAL{}", "NUMERIC{}",
                            "DOUBLE",      "DECIMAL(19,4)", "DATE",      "TIME",     "TIMESTAMP", "SMALLINT",
                            "LONG BINARY", "LONG VARCHAR",  "BINARY(1)", "BINARY{}"};
// BYTEA carries no placeholder because the type takes no length, so BYTES(16) is written as BYTEA
// and the 16 is dropped.
const TKindTable kPostgres = {"CHAR{}",    "VARCHAR{}",        "INTEGER",       "SMALLINT", "DECIMAL{}",
                              "NUMERIC{}", "DOUBLE PRECISION", "NUMERIC(19,4)", "DATE",     "TIME",
                              "TIMESTAMP", "BOOLEAN",          "BYTEA",         "TEXT",     "BYTEA",
                              "BYTEA"};
// When SQLite is the target, MapType gets here only for the words in SqliteWritesKind, so of these
// entries it uses the money, text, blob and byte ones. Other types are written under their own
// names before the table is consulted.
const TKindTable kSqlite = {"CHAR{}", "VARCHAR{}",     "INTEGER", "SMALLINT", "DECIMAL{}", "NUMERIC{}",
                            "DOUBLE", "NUMERIC(19,4)", "DATE",    "TIME",     "DATETIME",  "BOOLEAN",
                            "BLOB",   "TEXT",          "BLOB",    "BLOB"};

// Text and Blob are MySQL's own TEXT and BLOB (65,535 bytes), so a table read from MySQL
// is built back as it was; the longer kinds keep their own names (LongText, LongBlob).
const TKindTable kMySql = {"CHAR{}", "VARCHAR{}",     "INT",       "SMALLINT",   "DECIMAL{}", "NUMERIC{}",
                           "DOUBLE", "DECIMAL(19,4)", "DATE",      "TIME",       "DATETIME",  "BOOLEAN",
                           "BLOB",   "TEXT",          "BINARY(1)", "VARBINARY{}"};

// Model names MySQL writes its own way, before the common kinds: MySQL's FLOAT is single
// precision like REAL elsewhere, its TIMESTAMP is the one kept in UTC, and the other
// servers' names of the same types.
const std::pair<const char*, const char*> kMySqlNames[] = {
    {"REAL", "FLOAT"},
    {"TIMESTAMP", "TIMESTAMP"},
    {"TIMESTAMPTZ", "TIMESTAMP"},
    {"DOUBLE PRECISION", "DOUBLE"},
    {"BYTEA", "LONGBLOB"},
    {"JSONB", "JSON"},
    {"BOOL", "BOOLEAN"},
};

// Dbase and Paradox have no case of their own and fall through to the SQLite table together with
// SQLite itself.
const TKindTable& KindTable(TBuildTarget target) {
  switch (target) {
    case TBuildTarget::InterBase4:
      return kInterBase;
    case TBuildTarget::Oracle7:
      return kOracle;
    case TBuildTarget::SqlBase:
      return kSqlBase;
    case TBuildTarget::SqlServer4:
    case TBuildTarget::Sybase4:
      return kSqlServer;
    case TBuildTarget::Watcom4:
      return kWatcom;
    case TBuildTarget::PostgreSQL:
      return kPostgres;
    case TBuildTarget::MySQL:
      return kMySql;
    default:
      return kSqlite;
  }
}

// Types each of the older servers has under its own name, kept as written (PostgreSQL's,
// MySQL's and SQLite's are TargetAcceptsType's).
const std::set<std::string>& NativeTypes(TBuildTarget target) {
  // These sets hold base names without arguments. MapType looks up NUMBER for NUMBER(10,2) and
  // keeps the arguments as given, without checking that the server would take them.
  static const std::set<std::string> interbase = {
      "CHAR", "VARCHAR", "INTEGER", "SMALLINT", "DECIMAL", "NUMERIC", "DOUBLE PRECISION", "DATE", "BLOB"};
  static const std::set<std::string> oracle = {"CHAR", "VARCHAR2", "VARCHAR", "NUMBER",   "FLOAT",
                                               "DATE", "LONG",     "RAW",     "LONG RAW", "ROWID"};
  static const std::set<std::string> sqlbase = {"CHAR",     "VARCHAR", "LONG VARCHAR", "INTEGER",
                                                "SMALLINT", "DECIMAL", "FLOAT",        "DOUBLE PRECISION",
                                                "DATE",     "TIME",    "TIMESTAMP"};
  static const std::set<std::string> sqlserver = {
      "CHAR",    "VARCHAR", "INT",   "SMALLINT",   "TINYINT",   "DECIMAL",
      "NUMERIC", "FLOAT",   "MONEY", "SMALLMONEY", "DATETIME",  "SMALLDATETIME",
      "BIT",     "IMAGE",   "TEXT",  "BINARY",     "VARBINARY", "SYSNAME"};
  static const std::set<std::string> watcom = {
      "CHAR",  "VARCHAR", "LONG VARCHAR", "INTEGER", "SMALLINT",  "DECIMAL", "NUMERIC",
      "FLOAT", "DOUBLE",  "DATE",         "TIME",    "TIMESTAMP", "BINARY",  "LONG BINARY"};
  // An empty set lets MapType do the same lookup for every target. It must be static because the
  // function returns a reference.
  static const std::set<std::string> none;
  switch (target) {
    case TBuildTarget::InterBase4:
      return interbase;
    case TBuildTarget::Oracle7:
      return oracle;
    case TBuildTarget::SqlBase:
      return sqlbase;
    case TBuildTarget::SqlServer4:
    case TBuildTarget::Sybase4:
      return sqlserver;
    case TBuildTarget::Watcom4:
      return watcom;
    default:
      return none;
  }
}

// Expects upper case, as the comparison is exact, and gives -1 for a word that is no common kind.
// DOUBLE PRECISION is not listed, so MapType handles it through the MySQL names or the server's
// own types instead.
int KindOf(const std::string& upper) {
  static const std::vector<std::pair<std::string, int>> names = {
      {"CHAR", kChar},          {"CHARACTER", kChar},    {"VARCHAR", kVarChar}, {"INTEGER", kInteger},
      {"INT", kInteger},        {"SMALLINT", kSmallInt}, {"DECIMAL", kDecimal}, {"NUMERIC", kNumeric},
      {"FLOAT", kFloat},        {"DOUBLE", kFloat},      {"REAL", kFloat},      {"MONEY", kMoney},
      {"CURRENCY", kMoney},     {"DATE", kDate},         {"TIME", kTime},       {"DATETIME", kDateTime},
      {"TIMESTAMP", kDateTime}, {"BOOLEAN", kBoolean},   {"BOOL", kBoolean},    {"BLOB", kBlob},
      {"GRAPHIC", kBlob},       {"TEXT", kText},         {"MEMO", kText},       {"BYTE", kByte},
      {"BYTES", kByte},
  };
  for (const auto& [name, kind] : names)
    if (name == upper) return kind;
  return -1;
}

// Writes {10,2} as (10,2). An empty list gives an empty text rather than (), so a type without
// arguments stays bare.
std::string ArgsText(const std::vector<int>& args) {
  if (args.empty()) return {};
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + std::to_string(args[i]);
  return out + ")";
}

// The arguments a kind takes, after defaults; nothing when they do not fit the kind.
std::optional<std::vector<int>> KindArgs(int kind, TBuildTarget target, std::vector<int> args) {
  switch (kind) {
    case kChar:
      // A bare CHAR means one character in SQL, so the length is filled in and the type is written
      // as CHAR(1).
      if (args.empty()) args = {1};
      return args.size() == 1 ? std::optional(args) : std::nullopt;
    case kVarChar: {
      // PostgreSQL and SQLite accept VARCHAR with no length. For the other targets a missing
      // length makes the type unfit, since there is no default that would surely hold the data.
      const bool lengthOptional = target == TBuildTarget::PostgreSQL || target == TBuildTarget::SQLite;
      if (args.size() == 1 || (args.empty() && lengthOptional)) return args;
      return std::nullopt;
    }
    case kDecimal:
    case kNumeric:
      // Precision and scale may both be left out, or the scale alone: DECIMAL, DECIMAL(10) and
      // DECIMAL(10,2) all pass.
      return args.size() <= 2 ? std::optional(args) : std::nullopt;
    case kByte:
      // No length means a single byte, and one length means a byte string. MapType tells the two
      // apart by whether this list is empty.
      return args.size() <= 1 ? std::optional(args) : std::nullopt;
    default:
      // The remaining kinds take no arguments, so INTEGER(4) does not fit. MapType still gives
      // MySQL and PostgreSQL a second chance, for types such as TIME(3).
      return args.empty() ? std::optional(args) : std::nullopt;
  }
}

// Puts the arguments in place of {}: VARCHAR{} with {20} gives VARCHAR(20), and with no arguments
// plain VARCHAR. A pattern without {} comes back unchanged, whatever the arguments are.
std::string Fill(const char* pattern, const std::vector<int>& args) {
  std::string out = pattern;
  const auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, ArgsText(args));
  return out;
}

// Gives the upper-case keyword set for targets that have no keyword list of their own elsewhere.
// IsReservedWord answers for SQLite, PostgreSQL and MySQL before it would come here.
const std::set<std::string>& ReservedWords(TBuildTarget target) {
  // Words reserved by SQL itself and by most of the servers.
  static const std::set<std::string> common = {"ADD",
                                               "ALL",
                                               "ALTER",
                                               "AND",
                                               "ANY",
                                               "AS",
                                               "ASC",
                                               "AUTHORIZATION",
                                               "BEGIN",
                                               "BETWEEN",
                                               "BY",
                                               "CASCADE",
                                               "CASE",
                                               "CAST",
                                               "CHAR",
                                               "CHARACTER",
                                               "CHECK",
                                               "CLOSE",
                                               "COLUMN",
                                               "COMMIT",
                                               "CONSTRAINT",
                                               "CREATE",
                                               "CROSS",
                                               "CURRENT",
                                               "CURRENT_DATE",
                                               "CURRENT_TIME",
                                               "CURRENT_TIMESTAMP",
                                               "CURRENT_USER",
                                               "CURSOR",
                                               "DATE",
                                               "DECIMAL",
                                               "DECLARE",
                                               "DEFAULT",
                                               "DELETE",
                                               "DESC",
                                               "DISTINCT",
                                               "DOMAIN",
                                               "DOUBLE",
                                               "DROP",
                                               "ELSE",
                                               "END",
                                               "ESCAPE",
                                               "EXCEPT",
                                               "EXISTS",
                                               "FETCH",
                                               "FLOAT",
                                               "FOR",
                                               "FOREIGN",
                                               "FROM",
                                               "FULL",
                                               "GRANT",
                                               "GROUP",
                                               "HAVING",
                                               "IN",
                                               "INDEX",
                                               "INNER",
                                               "INSERT",
                                               "INTEGER",
                                               "INTERSECT",
                                               "INTO",
                                               "IS",
                                               "JOIN",
                                               "KEY",
                                               "LEFT",
                                               "LIKE",
                                               "NATURAL",
                                               "NOT",
                                               "NULL",
                                               "NUMERIC",
                                               "OF",
                                               "ON",
                                               "OPEN",
                                               "OPTION",
                                               "OR",
                                               "ORDER",
                                               "OUTER",
                                               "PRIMARY",
                                               "PRIVILEGES",
                                               "PROCEDURE",
                                               "PUBLIC",
                                               "REFERENCES",
                                               "REVOKE",
                                               "RIGHT",
                                               "ROLLBACK",
                                               "SELECT",
                                               "SET",
                                               "SMALLINT",
                                               "SOME",
                                               "TABLE",
                                               "THEN",
                                               "TIME",
                                               "TIMESTAMP",
                                               "TO",
                                               "TRANSACTION",
                                               "UNION",
                                               "UNIQUE",
                                               "UPDATE",
                                               "USER",
                                               "USING",
                                               "VALUES",
                                               "VARCHAR",
                                               "VIEW",
                                               "WHEN",
                                               "WHERE",
                                               "WITH"};
  // Each server's set starts as a copy of the common words and adds its own, so the common set
  // must be declared above these. The lambda runs once, on the first call.
  static const std::set<std::string> oracle = [] {
    auto words = common;
    words.insert({"ACCESS",    "AUDIT",   "CLUSTER",    "COMMENT",   "COMPRESS", "CONNECT",
                  "EXCLUSIVE", "FILE",    "IDENTIFIED", "INCREMENT", "INITIAL",  "LEVEL",
                  "LOCK",      "LONG",    "MODE",       "MODIFY",    "NUMBER",   "OFFLINE",
                  "ONLINE",    "PCTFREE", "RAW",        "RENAME",    "RESOURCE", "ROW",
                  "ROWID",     "ROWNUM",  "ROWS",       "SESSION",   "SHARE",    "SIZE",
                  "START",     "SYNONYM", "SYSDATE",    "UID",       "VALIDATE", "VARCHAR2"});
    return words;
  }();
  static const std::set<std::string> sqlserver = [] {
    auto words = common;
    words.insert({"BROWSE",  "BULK",     "CLUSTERED",    "COMPUTE",  "DATABASE",   "DUMP",      "EXEC",
                  "EXECUTE", "FILE",     "GOTO",         "HOLDLOCK", "IDENTITY",   "IF",        "KILL",
                  "LOAD",    "NOCHECK",  "NONCLUSTERED", "PRINT",    "PROC",       "RAISERROR", "READTEXT",
                  "RETURN",  "RULE",     "SAVE",         "SHUTDOWN", "STATISTICS", "TEXTSIZE",  "TRAN",
                  "TRIGGER", "TRUNCATE", "WHILE",        "WRITETEXT"});
    return words;
  }();
  static const std::set<std::string> others = [] {
    auto words = common;
    words.insert({"BLOB", "COMPUTED", "DATABASE", "EXECUTE", "GENERATOR", "IF", "LONG", "MODULE", "PLAN",
                  "READ", "RETURNS", "ROW", "SHADOW", "TRIGGER", "WHILE"});
    return words;
  }();
  switch (target) {
    case TBuildTarget::Oracle7:
      return oracle;
    case TBuildTarget::SqlServer4:
    case TBuildTarget::Sybase4:
      return sqlserver;
    // InterBase4, SqlBase and Watcom4 share this set, as do Dbase and Paradox. A word reserved by
    // just one of them is therefore quoted for the others too, which costs nothing but a pair of
    // quotes.
    default:
      return others;
  }
}

}  // namespace

// The rows must stand in the order of TBuildTarget's values, because TargetInfo uses the value as
// an index into this list. A new target goes at the same position in both.
const std::vector<TTargetInfo>& BuildTargets() {
  static const std::vector<TTargetInfo> targets = {
      {TBuildTarget::Dbase, "Dbase", false, false},
      {TBuildTarget::Paradox, "Paradox", false, false},
      {TBuildTarget::InterBase4, "InterBase4", true, true},
      {TBuildTarget::Oracle7, "Oracle7", false, true},
      {TBuildTarget::SqlBase, "SqlBase", false, true},
      {TBuildTarget::SqlServer4, "SqlServer4", true, true},
      {TBuildTarget::Sybase4, "Sybase4", true, true},
      {TBuildTarget::Watcom4, "Watcom4", true, true},
      {TBuildTarget::PostgreSQL, "PostgreSQL", true, true},
      {TBuildTarget::SQLite, "SQLite", false, true},
      {TBuildTarget::MySQL, "MySQL", false, true},
  };
  return targets;
}

const TTargetInfo& TargetInfo(TBuildTarget target) {
  // The index is not range-checked, so the argument must be a target that has a row in the list.
  return BuildTargets()[static_cast<std::size_t>(target)];
}

// The match is exact, case included: MySQL is found, while mysql gives nothing.
std::optional<TBuildTarget> FindTarget(std::string_view name) {
  for (const auto& info : BuildTargets())
    if (name == info.Name) return info.Target;
  return std::nullopt;
}

// Splits a type such as "double  precision" or "Decimal( 10, 2 )" into base words and arguments,
// keeping the case as written; MapType and CommonType raise it later. Only spaces count as blanks,
// so a tab makes the text fail.
std::optional<TTypeSpec> ParseTypeSpec(std::string_view text) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  TTypeSpec typeParts;
  skipBlanks();
  while (i < text.size() && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]) || text[i] == '_')) {
    const std::size_t start = i;
    while (i < text.size() && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]) || text[i] == '_')) ++i;
    // However many spaces stood between two words, one is stored, so that DOUBLE PRECISION or LONG
    // RAW matches the names in the lookup sets.
    if (!typeParts.Base.empty()) typeParts.Base += ' ';
    typeParts.Base.append(text.substr(start, i - start));
    skipBlanks();
  }
  // Digits and underscores may appear inside a type name but not begin it: VARCHAR2 passes, while
  // 2CHAR, _X and an empty text are refused.
  if (typeParts.Base.empty() || !IsAsciiLetter(typeParts.Base[0])) return std::nullopt;
  if (i < text.size() && text[i] == '(') {
    ++i;
    if (!ReadTypeArguments(text, i, typeParts.Args)) return std::nullopt;
    skipBlanks();
  }
  // Anything left over, such as a word after the closing parenthesis, refuses the whole text, so
  // no part of a type is silently lost.
  if (i != text.size()) return std::nullopt;
  return typeParts;
}

// Reads one or two numbers, starting with `i` just after the opening parenthesis, and on success
// leaves `i` just past the closing one. Numbers are appended, and the limit of two counts what
// `args` already holds, so pass it in empty. After a failure `i` and `args` may be partly advanced
// and should be dropped.
bool ReadTypeArguments(std::string_view text, std::size_t& i, std::vector<int>& args) {
  const auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  for (;;) {
    skipBlanks();
    const std::size_t start = i;
    while (i < text.size() && IsAsciiDigit(text[i]) && i - start < 6) ++i;
    // No digit here means an empty list or a missing number, so (), (,2) and (10,) are all
    // refused, as is a minus sign.
    if (i == start) return false;
    // The loop above stops after six digits, so the value is at most 999999 and stoi cannot
    // overflow. A seventh digit is then neither a comma nor a parenthesis, and the call returns
    // false.
    args.push_back(std::stoi(std::string(text.substr(start, i - start))));
    skipBlanks();
    // The comma is taken only after the first number. In (1,2,3) the second comma finds two
    // numbers stored already and the list is refused.
    if (i < text.size() && text[i] == ',' && args.size() < 2) {
      ++i;
      continue;
    }
    if (i < text.size() && text[i] == ')') break;
    return false;
  }
  ++i;
  return true;
}

std::optional<TKindedType> CommonType(const TTypeSpec& typeParts) {
  const int kind = KindOf(UpperAscii(typeParts.Base));
  if (kind < 0) return std::nullopt;
  // Dbase stands in here for a target without special rules: VARCHAR needs its length and CHAR
  // gets 1. BYTE(16) comes back as the byte kind with 16 as its argument, not as the separate kind
  // for byte strings.
  auto args = KindArgs(kind, TBuildTarget::Dbase, typeParts.Args);
  if (!args) return std::nullopt;
  return TKindedType{static_cast<TTypeKind>(kind), *args};
}

// Types of the common kinds that a server has under the model's very name, written as they
// are so that a database read back builds the same type: PostgreSQL's REAL is not its
// DOUBLE PRECISION.
bool KeptAsNamed(TBuildTarget target, const std::string& upper) {
  // Through the kind table REAL would turn into DOUBLE PRECISION and MONEY into NUMERIC(19,4).
  static const std::set<std::string> postgres = {"REAL", "MONEY"};
  return target == TBuildTarget::PostgreSQL && postgres.count(upper) != 0;
}

// SQLite keeps a column's declared type as it is written and takes the column's affinity
// from its words; INTEGER on a key of one column makes that column the table's rowid, which
// INT does not. So a type is written as the model names it, but the model's own words
// SQLite gives no affinity of their kind, which are written as that kind.
bool SqliteWritesKind(const std::string& upper) {
  // For example, CURRENCY is written as NUMERIC(19,4) and MEMO as TEXT, while a word not listed
  // here, such as INT, keeps its name.
  static const std::set<std::string> words = {"MEMO", "GRAPHIC", "BYTE", "BYTES", "CURRENCY"};
  return words.count(upper) != 0;
}

// Gives the written type and a flag. Outside SQLite, an empty text with true means the type is
// known but its arguments do not fit, such as VARCHAR without a length on Oracle7; an empty text
// with false means the type is unknown to the target. Callers have to check the text before using
// it.
TMappedType MapType(TBuildTarget target, const TTypeSpec& typeParts) {
  const std::string upper = UpperAscii(typeParts.Base);
  if (target == TBuildTarget::SQLite && !SqliteWritesKind(upper)) {
    const std::string written = upper + ArgsText(typeParts.Args);
    return TargetAcceptsType(target, written) ? TMappedType{written, true} : TMappedType{"", false};
  }
  // Arguments that do not fit, as in REAL(5), do not end the search here; the type goes on to the
  // checks below.
  if (KeptAsNamed(target, upper) && KindArgs(KindOf(upper), target, typeParts.Args))
    return {upper + ArgsText(typeParts.Args), true};
  // This has to run before the kind lookup, which would make REAL a DOUBLE and TIMESTAMP a
  // DATETIME. The arguments are carried over as given, so TIMESTAMP(3) stays TIMESTAMP(3).
  if (target == TBuildTarget::MySQL)
    for (const auto& [model, written] : kMySqlNames)
      if (upper == model) return {written + ArgsText(typeParts.Args), true};
  const int kind = KindOf(upper);
  if (kind >= 0) {
    auto args = KindArgs(kind, target, typeParts.Args);
    // The server's own types with a precision the common kind does not take: TIME(3),
    // DATETIME(6) on MySQL, TIMESTAMP(3) and FLOAT(24) on PostgreSQL.
    const bool ownList = target == TBuildTarget::MySQL || target == TBuildTarget::PostgreSQL;
    if (!args && ownList && TargetAcceptsType(target, upper + ArgsText(typeParts.Args)))
      return {upper + ArgsText(typeParts.Args), true};
    // The word is a common kind, so the flag stays true and only the empty text reports that the
    // arguments are wrong.
    if (!args) return {"", true};
    // On Oracle7, BYTE has no length and gives RAW(1), while BYTE(16) moves to the byte-string
    // slot and gives RAW(16).
    const int slot = kind == kByte && !args->empty() ? kBytes : kind;
    return {Fill(KindTable(target)[static_cast<std::size_t>(slot)], *args), true};
  }
  const std::string written = upper + ArgsText(typeParts.Args);
  // Reached only by words that are no common kind, such as ROWID on Oracle7 or TINYINT on
  // SqlServer4.
  if (NativeTypes(target).count(upper) != 0 || TargetAcceptsType(target, written)) return {written, true};
  return {"", false};
}

bool TDialect::NeedsQuotes(std::string_view name) const {
  // The empty name must be caught first because name[0] is read below. MySQL names are quoted
  // without exception, so the rules that follow do not concern it.
  if (name.empty() || target_ == TBuildTarget::MySQL) return true;
  const bool underscoreFirst = target_ == TBuildTarget::PostgreSQL || target_ == TBuildTarget::SQLite ||
                               target_ == TBuildTarget::SqlServer4 || target_ == TBuildTarget::Sybase4 ||
                               target_ == TBuildTarget::Watcom4;
  // InterBase4, Oracle7 and SqlBase do not take a plain name that begins with an underscore, so
  // _tmp is quoted there and left bare on PostgreSQL.
  if (!IsAsciiLetter(name[0]) && !(underscoreFirst && name[0] == '_')) return true;
  for (char c : name) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return true;
    // The server folds plain names to lower case; keep the model's spelling.
    if (target_ == TBuildTarget::PostgreSQL && c >= 'A' && c <= 'Z') return true;
  }
  // PostgreSQL: a column-name keyword is refused where a type or function name stands (a
  // domain named "time" would be read as the built-in type), so every keyword that is not
  // unreserved is quoted.
  if (target_ == TBuildTarget::PostgreSQL) {
    // A name with a capital letter has already returned true, so the keyword lookup sees lower
    // case only.
    const TPgKeyword kind = PostgresKeyword(name);
    return kind != TPgKeyword::None && kind != TPgKeyword::Unreserved;
  }
  return IsReservedWord(name);
}

// On PostgreSQL this is narrower than NeedsQuotes: a column-name keyword is quoted there but is
// not reported as reserved here.
bool TDialect::IsReservedWord(std::string_view name) const {
  // SQLite knows its own keywords, which grow from release to release.
  if (target_ == TBuildTarget::SQLite)
    return sqlite3_keyword_check(name.data(), static_cast<int>(name.size())) != 0;
  // Neither stands as a table or column name: the server's own list.
  if (target_ == TBuildTarget::PostgreSQL) {
    const TPgKeyword kind = PostgresKeyword(name);
    return kind == TPgKeyword::Reserved || kind == TPgKeyword::TypeFunctionName;
  }
  if (target_ == TBuildTarget::MySQL) return IsMySqlReservedWord(name);
  // The sets hold upper case, so the name is raised first and order is found as ORDER.
  return ReservedWords(target_).count(UpperAscii(name)) != 0;
}

// Sybase4 shares much with SqlServer4 but takes double quotes here, not brackets. The closing
// character inside a name is doubled, so on MySQL a`b becomes `a``b`.
std::string TDialect::Name(std::string_view name) const {
  if (!NeedsQuotes(name)) return std::string(name);
  const bool brackets = target_ == TBuildTarget::SqlServer4;
  const bool backquotes = target_ == TBuildTarget::MySQL;
  const char open = brackets ? '[' : backquotes ? '`' : '"';
  const char close = brackets ? ']' : backquotes ? '`' : '"';
  return Enclosed(name, open, close);
}

std::string TDialect::TableName(std::string_view name) const {
  if (target_ != TBuildTarget::PostgreSQL) return Name(name);
  const TSchemaTable parts = SplitSchemaTableName(name);
  if (parts.Schema.empty()) return Name(name);
  // Each part is quoted by itself, since quotes around the whole would make the dot part of one
  // name. Schema sales with table Order gives sales."Order".
  return Name(parts.Schema) + "." + Name(parts.Table);
}

std::string TDialect::SchemaOf(std::string_view name) const {
  if (target_ != TBuildTarget::PostgreSQL) return {};
  return SplitSchemaTableName(name).Schema;
}

// Gives 0 for Dbase, Paradox and SQLite, which have no limit listed. A caller has to treat that
// apart, or every name would count as too long. The units are the server's own: PostgreSQL counts
// its 63 in bytes, MySQL its 64 in characters.
std::size_t TDialect::MaxNameLength() const {
  switch (target_) {
    case TBuildTarget::InterBase4:
      return 31;
    case TBuildTarget::Oracle7:
    case TBuildTarget::SqlServer4:
    case TBuildTarget::Sybase4:
      return 30;
    case TBuildTarget::SqlBase:
      return 18;
    case TBuildTarget::Watcom4:
      return 128;
    case TBuildTarget::PostgreSQL:
      return 63;
    case TBuildTarget::MySQL:
      return 64;
    default:
      return 0;
  }
}

std::string TDialect::Terminator() const {
  // The client tools of these two servers read go as the end of a batch only when it stands on a
  // line of its own, hence the line break before it.
  return target_ == TBuildTarget::SqlServer4 || target_ == TBuildTarget::Sybase4 ? "\ngo" : ";";
}

// Standard SQL form, where O'Brien becomes 'O''Brien'. A backslash passes through unchanged, so
// text for a particular target should go through StringLiteral.
std::string TDialect::Literal(std::string_view text) { return Enclosed(text, '\'', '\''); }

std::string TDialect::StringLiteral(std::string_view text) const {
  if (target_ == TBuildTarget::MySQL) return MySqlLiteral(text);
  // PostgreSQL text without a backslash reads the same under any server setting, so it keeps the
  // plain standard form.
  if (target_ != TBuildTarget::PostgreSQL || text.find('\\') == std::string_view::npos) return Literal(text);
  // In a plain literal the meaning of a backslash depends on the server's
  // standard_conforming_strings setting, whereas the E form reads it as an escape under either.
  // Doubling it keeps the text intact: C:\temp becomes E'C:\\temp'.
  return "E" + Enclosed(text, '\'', '\'', '\\');
}

// Keeps a text on one line for display: line breaks and control characters become visible escapes,
// while tabs and UTF-8 bytes pass through. The result is for reading and is not an SQL literal.
std::string ShownText(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative. Without the cast they would pass the
    // test for control characters and break up UTF-8 letters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if ((u < 0x20 && c != '\t') || u == 0x7f)
      out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    else
      out += c;
  }
  return out;
}

// For messages only: a double quote inside the name is not doubled, so SQL needs Name or TableName
// instead.
std::string ShownName(std::string_view name) { return "\"" + ShownText(name) + "\""; }

}  // namespace tavix
