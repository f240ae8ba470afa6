#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// The build targets in the order of the target list.
enum class TBuildTarget {
  Dbase,
  Paradox,
  InterBase4,
  Oracle7,
  SqlBase,
  SqlServer4,
  Sybase4,
  Watcom4,
  PostgreSQL,
  SQLite,
  MySQL,  // MySQL 8 and MariaDB 10.11
};

struct TTargetInfo {
  TBuildTarget Target;
  const char* Name;
  bool CreateDomain;  // whether "Create Domain" is enabled while the target is chosen
  bool Sql;           // false: the target builds table files, not a script
};

// Every target, in list order.
const std::vector<TTargetInfo>& BuildTargets();
const TTargetInfo& TargetInfo(TBuildTarget target);
// The target named `name` (exact text of the list), if any.
std::optional<TBuildTarget> FindTarget(std::string_view name);

// A column type as the model holds it, taken apart: "Decimal(10,2)" is Decimal with 10, 2.
struct TTypeSpec {
  std::string Base;  // words of letters, digits and '_', single blanks between them
  std::vector<int> Args;
};

// Parses a model type text; nothing when it is not a plain type name with at most two
// numeric arguments (such text is never copied into a script).
std::optional<TTypeSpec> ParseTypeSpec(std::string_view text);

// Reads a type's arguments, "n" or "n, m" (up to six digits each, blanks between), and the
// closing bracket, from `i` just past the opening one; `i` ends past the closing bracket.
// False when the text there is not that.
bool ReadTypeArguments(std::string_view text, std::size_t& i, std::vector<int>& args);

struct TMappedType {
  std::string Text;   // the target's type, empty when it could not be mapped
  bool Known = true;  // false: kept as written because neither mapped nor known
};

// The common types the model knows by name.
enum class TTypeKind {
  Char,
  VarChar,
  Integer,
  SmallInt,
  Decimal,
  Numeric,
  Float,
  Money,
  Date,
  Time,
  DateTime,
  Boolean,
  Blob,
  Text,
  Byte
};

struct TKindedType {
  TTypeKind Kind;
  std::vector<int> Args;  // after defaults: Char alone is Char(1)
};

// The common type a parsed type names, when its arguments fit it.
std::optional<TKindedType> CommonType(const TTypeSpec& typeParts);

// The target's type for a parsed model type.
TMappedType MapType(TBuildTarget target, const TTypeSpec& typeParts);

// An SQL dialect's rules for names.
class TDialect {
 public:
  explicit TDialect(TBuildTarget target) : target_(target) {}
  TBuildTarget Target() const { return target_; }

  // The name as it must be written: quoted when it is not a plain identifier, is a
  // reserved word (on PostgreSQL any keyword but the unreserved ones, as a name may also
  // stand where a type is named), or (where the server folds plain names) would lose its
  // letter case. MySQL names are always backquoted: its reserved words differ from server
  // to server and grow with each version.
  std::string Name(std::string_view name) const;
  bool NeedsQuotes(std::string_view name) const;
  // A word the target reserves as a table or column name (ASCII letters folded); quoting
  // makes it usable. SQLite's and PostgreSQL's come from their own keyword lists.
  bool IsReservedWord(std::string_view name) const;
  // A table's name as it must be written. On PostgreSQL a model name schema.table (the rule
  // of SchemaNames.h) is written qualified, each part by Name; elsewhere the same as Name.
  std::string TableName(std::string_view name) const;
  // The schema a table's name places it in on this target; empty for the current one.
  std::string SchemaOf(std::string_view name) const;
  // In bytes, or in characters where the server counts characters (MySQL); 0: no limit.
  std::size_t MaxNameLength() const;

  // Statement end in the script text.
  std::string Terminator() const;
  // A literal string in standard SQL: quotes doubled, nothing else escaped.
  static std::string Literal(std::string_view text);
  // A literal string that means the same text whatever the server's settings: on
  // PostgreSQL one holding a backslash is written E'...' (so standard_conforming_strings
  // does not matter), on MySQL one holding a backslash or a control character in hex (so
  // NO_BACKSLASH_ESCAPES does not); elsewhere as Literal.
  std::string StringLiteral(std::string_view text) const;

 private:
  TBuildTarget target_;
};

// A name as comments and messages show it: in double quotes, control characters written
// as ShownText writes them.
std::string ShownName(std::string_view name);
// Text with every control character but the tab written as \n, \r or \xHH, so that it
// stays on its line: PostgreSQL ends a -- comment at a carriage return as well as at a
// line feed, and the shells cut a line at a NUL.
std::string ShownText(std::string_view text);

}  // namespace tavix
