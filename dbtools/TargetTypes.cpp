/*
 * Decides whether a type text can stand as a column type on a build target. TypeWords turns the
 * text into upper-case words plus one group of numbers, and per-server rules then judge that form:
 * name lists with argument counts for PostgreSQL and MySQL, forbidden words for SQLite.
 * TargetAcceptsType asks about the text as written, while TargetKnowsType first tries label lists,
 * arrays and the mapping of model types, and falls back on it. AnyTargetKnowsType asks the SQL
 * targets in turn, with a stricter test for SQLite. The name lists are built once and stay in
 * place, since the lookup indexes point into them.
 */
#include "dbtools/TargetTypes.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "dbtools/MySqlTypes.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

// Plain ASCII ranges, independent of the locale. Bytes of a UTF-8 character match none of these
// tests, so TypeWords refuses a text that holds them outside its arguments.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Names with their argument counts, looked up by name.
using TNameIndex = std::unordered_map<std::string, const TServerTypeName*>;

// The index stores pointers to the vector's elements, so the vector must outlive it and must not
// change afterwards. The callers pass the static lists below. If a name stood twice, its first
// entry would win.
TNameIndex IndexOf(const std::vector<TServerTypeName>& names) {
  TNameIndex index;
  for (const auto& n : names) index.try_emplace(n.Name, &n);
  return index;
}

// Needs an exact match of the normalized name and an argument count within the entry's bounds,
// both ends included. The values of the arguments are not looked at. VARCHAR in MySQL's list has
// bounds 1 and 1, so it fails without a length.
bool Takes(const TNameIndex& index, const TTypeWords& words) {
  const auto at = index.find(words.Base);
  if (at == index.end()) return false;
  const int n = static_cast<int>(words.Args.size());
  return n >= at->second->MinArgs && n <= at->second->MaxArgs;
}

// MySQL's numeric types take UNSIGNED, SIGNED and ZEROFILL after them, in any order.
bool MySqlTakes(const TTypeWords& words) {
  static const TNameIndex index = IndexOf(MySqlTypeNames());
  static const std::set<std::string> numeric = {
      "TINYINT", "SMALLINT", "MEDIUMINT", "MIDDLEINT", "INT",    "INTEGER", "BIGINT",
      "INT1",    "INT2",     "INT3",      "INT4",      "INT8",   "DECIMAL", "DEC",
      "NUMERIC", "FIXED",    "FLOAT",     "FLOAT4",    "FLOAT8", "DOUBLE",  "DOUBLE PRECISION",
      "REAL"};
  // Works on a copy, because the original word positions are still needed for the check on the
  // arguments. The loop cuts one modifier at a time from the end: "INT UNSIGNED ZEROFILL" becomes
  // "INT UNSIGNED", then "INT".
  TTypeWords bare = words;
  bool modified = false;
  for (;;) {
    const auto blank = bare.Base.rfind(' ');
    // A single word is never cut, so "UNSIGNED" alone stays a name and fails the lookup.
    if (blank == std::string::npos) break;
    const std::string last = bare.Base.substr(blank + 1);
    if (last != "UNSIGNED" && last != "SIGNED" && last != "ZEROFILL") break;
    bare.Base.resize(blank);
    modified = true;
  }
  // Without a modifier nothing may follow the arguments.
  if (!modified) return words.ArgsLast && Takes(index, words);
  // The arguments follow the type's own words: decimal(10,2) unsigned.
  const auto bareWords = static_cast<std::size_t>(std::count(bare.Base.begin(), bare.Base.end(), ' ')) + 1;
  // Counts the words left after the cut. For "decimal(10,2) unsigned" both sides are 1; for
  // "decimal unsigned(10,2)" the arguments come after 2 words, so it is refused.
  if (!words.Args.empty() && words.ArgsAfter != bareWords) return false;
  // The name list alone is not enough here: CHAR is in it, but "CHAR UNSIGNED" must fail.
  return numeric.count(bare.Base) != 0 && Takes(index, bare);
}

// Words that end a type name in SQLite's grammar and begin a column constraint: a type text
// holding one would not be the column's declared type.
bool SqliteTakes(const TTypeWords& words) {
  static const std::set<std::string> ends = {"CONSTRAINT", "PRIMARY",   "NOT",     "NULL",
                                             "UNIQUE",     "CHECK",     "DEFAULT", "COLLATE",
                                             "REFERENCES", "GENERATED", "AS"};
  // Any name will do, but at most two numbers, and only at the end.
  if (!words.ArgsLast || words.Args.size() > 2) return false;
  std::size_t start = 0;
  for (;;) {
    const auto blank = words.Base.find(' ', start);
    // Compares whole words, so "NOTE" passes although it begins with NOT. For the last word blank
    // is npos, and substr cuts the oversized length to the end of the text.
    if (ends.count(words.Base.substr(start, blank - start)) != 0) return false;
    if (blank == std::string::npos) return true;
    start = blank + 1;
  }
}

// SQLite gives a column an affinity by the words of its type: INTEGER for INT, TEXT for
// CHAR, CLOB or TEXT, BLOB for BLOB, REAL for REAL, FLOA or DOUB; its own names of the
// NUMERIC affinity are known too. Any other name is taken, but most likely a slip.
bool SqliteKnows(const TTypeWords& words) {
  // A name SQLite would not take cannot count as known, even with a matching part such as INT in
  // it.
  if (!SqliteTakes(words)) return false;
  // These match anywhere in the name, as SQLite's own rule does: VARCHAR passes by CHAR, and POINT
  // by INT. The names further down must match as a whole.
  for (const char* part : {"INT", "CHAR", "CLOB", "TEXT", "BLOB", "REAL", "FLOA", "DOUB"})
    if (words.Base.find(part) != std::string::npos) return true;
  static const std::set<std::string> numeric = {"NUMERIC",  "DECIMAL", "BOOLEAN", "BOOL",     "DATE",
                                                "DATETIME", "TIME",    "MONEY",   "TIMESTAMP"};
  return numeric.count(words.Base) != 0;
}

// Sets element in either case, as a view into the caller's text, but it is an element type only
// when the result is true. Only empty brackets count: "int[3]" is no array here, and TypeWords
// then refuses its bracket.
bool IsArray(std::string_view type, std::string_view& element) {
  element = type;
  while (!element.empty() && element.back() == ' ') element.remove_suffix(1);
  // A bare "[]" has no element type and is not an array.
  if (element.size() < 3 || element.substr(element.size() - 2) != "[]") return false;
  // Strips every dimension at once, with blanks between them: "int [] []" leaves "int". "[][]"
  // leaves "[]", which the callers then refuse as an element.
  while (element.size() > 2 && element.substr(element.size() - 2) == "[]") {
    element.remove_suffix(2);
    while (!element.empty() && element.back() == ' ') element.remove_suffix(1);
  }
  return true;
}

}  // namespace

// Names must be in capitals with single blanks, the form TypeWords builds, or the lookup misses
// them. Array types are left out because TargetAcceptsType strips the brackets before it looks
// here.
const std::vector<TServerTypeName>& PostgresTypeNames() {
  static const std::vector<TServerTypeName> names = {
      // pg_type: typtype b, r or m in pg_catalog, arrays aside; those with typmodin take
      // arguments.
      {"ACLITEM", 0, 0},
      {"BIT", 0, 1},
      {"BOOL", 0, 0},
      {"BOX", 0, 0},
      {"BPCHAR", 0, 1},
      {"BYTEA", 0, 0},
      {"CHAR", 0, 1},
      {"CID", 0, 0},
      {"CIDR", 0, 0},
      {"CIRCLE", 0, 0},
      {"DATE", 0, 0},
      {"DATEMULTIRANGE", 0, 0},
      {"DATERANGE", 0, 0},
      {"FLOAT4", 0, 0},
      {"FLOAT8", 0, 0},
      {"GTSVECTOR", 0, 0},
      {"INET", 0, 0},
      {"INT2", 0, 0},
      {"INT2VECTOR", 0, 0},
      {"INT4", 0, 0},
      {"INT4MULTIRANGE", 0, 0},
      {"INT4RANGE", 0, 0},
      {"INT8", 0, 0},
      {"INT8MULTIRANGE", 0, 0},
      {"INT8RANGE", 0, 0},
      {"INTERVAL", 0, 1},
      {"JSON", 0, 0},
      {"JSONB", 0, 0},
      {"JSONPATH", 0, 0},
      {"LINE", 0, 0},
      {"LSEG", 0, 0},
      {"MACADDR", 0, 0},
      {"MACADDR8", 0, 0},
      {"MONEY", 0, 0},
      {"NAME", 0, 0},
      {"NUMERIC", 0, 2},
      {"NUMMULTIRANGE", 0, 0},
      {"NUMRANGE", 0, 0},
      {"OID", 0, 0},
      {"OIDVECTOR", 0, 0},
      {"PATH", 0, 0},
      {"PG_BRIN_BLOOM_SUMMARY", 0, 0},
      {"PG_BRIN_MINMAX_MULTI_SUMMARY", 0, 0},
      {"PG_DEPENDENCIES", 0, 0},
      {"PG_LSN", 0, 0},
      {"PG_MCV_LIST", 0, 0},
      {"PG_NDISTINCT", 0, 0},
      {"PG_NODE_TREE", 0, 0},
      {"PG_SNAPSHOT", 0, 0},
      {"POINT", 0, 0},
      {"POLYGON", 0, 0},
      {"REFCURSOR", 0, 0},
      {"REGCLASS", 0, 0},
      {"REGCOLLATION", 0, 0},
      {"REGCONFIG", 0, 0},
      {"REGDICTIONARY", 0, 0},
      {"REGNAMESPACE", 0, 0},
      {"REGOPER", 0, 0},
      {"REGOPERATOR", 0, 0},
      {"REGPROC", 0, 0},
      {"REGPROCEDURE", 0, 0},
      {"REGROLE", 0, 0},
      {"REGTYPE", 0, 0},
      {"TEXT", 0, 0},
      {"TID", 0, 0},
      {"TIME", 0, 1},
      {"TIMESTAMP", 0, 1},
      {"TIMESTAMPTZ", 0, 1},
      {"TIMETZ", 0, 1},
      {"TSMULTIRANGE", 0, 0},
      {"TSQUERY", 0, 0},
      {"TSRANGE", 0, 0},
      {"TSTZMULTIRANGE", 0, 0},
      {"TSTZRANGE", 0, 0},
      {"TSVECTOR", 0, 0},
      {"TXID_SNAPSHOT", 0, 0},
      {"UUID", 0, 0},
      {"VARBIT", 0, 1},
      {"VARCHAR", 0, 1},
      {"XID", 0, 0},
      {"XID8", 0, 0},
      {"XML", 0, 0},
      // The grammar's own spellings.
      {"SMALLINT", 0, 0},
      {"INT", 0, 0},
      {"INTEGER", 0, 0},
      {"BIGINT", 0, 0},
      {"REAL", 0, 0},
      {"FLOAT", 0, 1},
      {"DOUBLE PRECISION", 0, 0},
      {"DECIMAL", 0, 2},
      {"DEC", 0, 2},
      {"BOOLEAN", 0, 0},
      {"CHARACTER", 0, 1},
      {"NCHAR", 0, 1},
      {"NATIONAL CHARACTER", 0, 1},
      {"NATIONAL CHAR", 0, 1},
      {"CHARACTER VARYING", 0, 1},
      {"CHAR VARYING", 0, 1},
      {"NCHAR VARYING", 0, 1},
      {"NATIONAL CHARACTER VARYING", 0, 1},
      {"NATIONAL CHAR VARYING", 0, 1},
      {"BIT VARYING", 0, 1},
      {"TIME WITH TIME ZONE", 0, 1},
      {"TIME WITHOUT TIME ZONE", 0, 1},
      {"TIMESTAMP WITH TIME ZONE", 0, 1},
      {"TIMESTAMP WITHOUT TIME ZONE", 0, 1},
      {"INTERVAL YEAR", 0, 0},
      {"INTERVAL MONTH", 0, 0},
      {"INTERVAL DAY", 0, 0},
      {"INTERVAL HOUR", 0, 0},
      {"INTERVAL MINUTE", 0, 0},
      {"INTERVAL SECOND", 0, 1},
      {"INTERVAL YEAR TO MONTH", 0, 0},
      {"INTERVAL DAY TO HOUR", 0, 0},
      {"INTERVAL DAY TO MINUTE", 0, 0},
      {"INTERVAL DAY TO SECOND", 0, 1},
      {"INTERVAL HOUR TO MINUTE", 0, 0},
      {"INTERVAL HOUR TO SECOND", 0, 1},
      {"INTERVAL MINUTE TO SECOND", 0, 1},
      // The serial types, which only a column takes.
      {"SMALLSERIAL", 0, 0},
      {"SERIAL", 0, 0},
      {"BIGSERIAL", 0, 0},
      {"SERIAL2", 0, 0},
      {"SERIAL4", 0, 0},
      {"SERIAL8", 0, 0},
  };
  return names;
}

// The names stand here without UNSIGNED, SIGNED or ZEROFILL, which MySqlTakes cuts off before the
// lookup. A new numeric type that takes them must also go into the set there. Bounds of 1 and 1
// mark types whose length is required.
const std::vector<TServerTypeName>& MySqlTypeNames() {
  static const std::vector<TServerTypeName> names = {
      {"TINYINT", 0, 1},
      {"SMALLINT", 0, 1},
      {"MEDIUMINT", 0, 1},
      {"MIDDLEINT", 0, 1},
      {"INT", 0, 1},
      {"INTEGER", 0, 1},
      {"BIGINT", 0, 1},
      {"INT1", 0, 1},
      {"INT2", 0, 1},
      {"INT3", 0, 1},
      {"INT4", 0, 1},
      {"INT8", 0, 1},
      {"DECIMAL", 0, 2},
      {"DEC", 0, 2},
      {"NUMERIC", 0, 2},
      {"FIXED", 0, 2},
      {"FLOAT", 0, 2},
      {"FLOAT4", 0, 2},
      {"FLOAT8", 0, 2},
      {"DOUBLE", 0, 2},
      {"DOUBLE PRECISION", 0, 2},
      {"REAL", 0, 2},
      {"BIT", 0, 1},
      {"BOOL", 0, 0},
      {"BOOLEAN", 0, 0},
      {"SERIAL", 0, 0},
      {"DATE", 0, 0},
      {"TIME", 0, 1},
      {"DATETIME", 0, 1},
      {"TIMESTAMP", 0, 1},
      {"YEAR", 0, 1},
      {"CHAR", 0, 1},
      {"CHARACTER", 0, 1},
      {"NCHAR", 0, 1},
      {"NATIONAL CHAR", 0, 1},
      {"NATIONAL CHARACTER", 0, 1},
      {"VARCHAR", 1, 1},
      {"CHARACTER VARYING", 1, 1},
      {"CHAR VARYING", 1, 1},
      {"NVARCHAR", 1, 1},
      {"NATIONAL VARCHAR", 1, 1},
      {"NCHAR VARCHAR", 1, 1},
      {"BINARY", 0, 1},
      {"VARBINARY", 1, 1},
      {"TINYBLOB", 0, 0},
      {"BLOB", 0, 1},
      {"MEDIUMBLOB", 0, 0},
      {"LONGBLOB", 0, 0},
      {"TINYTEXT", 0, 0},
      {"TEXT", 0, 1},
      {"MEDIUMTEXT", 0, 0},
      {"LONGTEXT", 0, 0},
      {"LONG", 0, 0},
      {"LONG VARCHAR", 0, 0},
      {"LONG VARBINARY", 0, 0},
      {"JSON", 0, 0},
      {"GEOMETRY", 0, 0},
      {"POINT", 0, 0},
      {"LINESTRING", 0, 0},
      {"POLYGON", 0, 0},
      {"MULTIPOINT", 0, 0},
      {"MULTILINESTRING", 0, 0},
      {"MULTIPOLYGON", 0, 0},
      {"GEOMETRYCOLLECTION", 0, 0},
      // MariaDB's own; MySQL refuses them.
      {"UUID", 0, 0},
      {"INET4", 0, 0},
      {"INET6", 0, 0},
  };
  return names;
}

// Reads the text once from left to right, as words and at most one parenthesized group. A second
// group, a group before the first word, a quote, a comma outside the group or a tab gives nothing,
// and so does a blank text. Digits and underscores may continue a word but not start one.
std::optional<TTypeWords> TypeWords(std::string_view text) {
  TTypeWords out;
  bool args = false;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  while (i < text.size()) {
    if (IsLetter(text[i])) {
      const std::size_t start = i;
      while (i < text.size() && IsWordChar(text[i])) ++i;
      if (!out.Base.empty()) out.Base += ' ';
      out.Base += UpperAscii(text.substr(start, i - start));
      // Each word read after the group turns this to false: in "time(3) with time zone" the word
      // WITH does so first. Without a group it stays true.
      out.ArgsLast = !args;
    } else if (text[i] == '(' && !args && !out.Base.empty()) {
      args = true;
      // Base has exactly one blank between words, so blanks plus one is the word count: 2 for
      // "character varying(20)".
      out.ArgsAfter = static_cast<std::size_t>(std::count(out.Base.begin(), out.Base.end(), ' ')) + 1;
      ++i;
      // Reading starts just past the opening parenthesis. A group the reader refuses makes the
      // whole text fail.
      if (!ReadTypeArguments(text, i, out.Args)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    skipBlanks();
  }
  if (out.Base.empty()) return std::nullopt;
  return out;
}

bool TargetAcceptsType(TBuildTarget target, std::string_view text) {
  std::string_view element;
  // IsArray has stripped all dimensions, so this goes only one level deeper: "int[][]" is judged
  // by "int".
  if (IsArray(text, element)) return target == TBuildTarget::PostgreSQL && TargetAcceptsType(target, element);
  const auto words = TypeWords(text);
  if (!words) return false;
  switch (target) {
    case TBuildTarget::SQLite:
      return SqliteTakes(*words);
    case TBuildTarget::PostgreSQL: {
      // Built on the first call and kept. The word test below refuses "character(5) varying": its
      // arguments follow the first word, but the name does not begin with TIME. "interval day to
      // second(3)" passes because its arguments close the text.
      static const TNameIndex index = IndexOf(PostgresTypeNames());
      // Only time and timestamp take their arguments inside their words: time(3) with time zone.
      return Takes(index, *words) &&
             (words->ArgsLast || (words->ArgsAfter == 1 && words->Base.rfind("TIME", 0) == 0));
    }
    case TBuildTarget::MySQL:
      return MySqlTakes(*words);
    // Targets without a rule of their own accept no type text.
    default:
      return false;
  }
}

// The order of the steps matters: each branch that applies gives the final answer, and the later
// ones are not asked.
bool TargetKnowsType(TBuildTarget target, std::string_view type) {
  // Both are filled by the label parser but not used here; only its success counts.
  std::string kind;
  std::vector<std::string> labels;
  // Enum and Set: MySQL's own, a VarChar elsewhere (the build says so).
  if (ParseLabelList(type, kind, labels)) return true;
  std::string_view element;
  if (IsArray(type, element)) return target == TBuildTarget::PostgreSQL && TargetKnowsType(target, element);
  // Table files hold the common kinds only.
  if (!TargetInfo(target).Sql) {
    // A text that does not parse as a model type is unknown to these targets.
    const auto typeParts = ParseTypeSpec(type);
    return typeParts && CommonType(*typeParts);
  }
  // Settled before the mapping, so a name SQLite takes counts as known whether or not a mapping
  // exists for it.
  if (target == TBuildTarget::SQLite) {
    const auto words = TypeWords(type);
    return words && SqliteTakes(*words);
  }
  // Once the text parses, the mapping alone decides: an empty result means unknown, and the
  // server's own name list is not tried.
  if (const auto typeParts = ParseTypeSpec(type)) {
    const TMappedType mapped = MapType(target, *typeParts);
    return !mapped.Text.empty();
  }
  // Reached only by texts that do not parse as a model type; they are judged as they are written.
  return TargetAcceptsType(target, type);
}

bool AnyTargetKnowsType(std::string_view type) {
  // SQLite takes any name; of its names only those it knows by its rules count here, or
  // nothing would be left for the check to find.
  const auto words = TypeWords(type);
  const auto typeParts = ParseTypeSpec(type);
  // Arrays and other texts that TypeWords cannot read fail here and are left to the loop, where
  // PostgreSQL can still accept an array. A slip such as "varchr(20)" gets nothing from
  // SqliteKnows, though SqliteTakes would pass it.
  if (words && (SqliteKnows(*words) || (typeParts && CommonType(*typeParts)))) return true;
  // One target that knows the type is enough. Targets that are not SQL are passed over, so their
  // common kinds count only through the test above.
  for (const auto& t : BuildTargets())
    if (t.Sql && t.Target != TBuildTarget::SQLite && TargetKnowsType(t.Target, type)) return true;
  return false;
}

}  // namespace tavix
