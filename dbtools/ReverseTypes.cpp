/*
 * Turns the type a database declares for a column into the model's type text. ModelColumnType
 * picks the source, which is the field kind, the declared type or the name of a user type, and
 * ModelTypeName chooses the spellings by driver. Outside MySQL, a declared type is split into
 * words and numbers, the words are looked up in a table and the numbers put back; text that does
 * not fit is kept as declared. No state is held between calls.
 */
#include "dbtools/ReverseTypes.h"

#include <cstddef>
#include <utility>

#include "dbtools/MySqlTypes.h"
#include "dbtools/ReverseEngineer.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {

// Only spaces are removed; tabs and line breaks stay.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_'; }

// "base words(n, m)" taken apart; false when the text is anything else.
bool SplitType(std::string_view text, std::string& base, std::string& args) {
  // The text numeric(10, 2) gives the base numeric and the args (10,2). Callers use base and args
  // only after a true result, since a failed split can leave base partly filled.
  std::size_t i = 0;
  base.clear();
  args.clear();
  while (i < text.size() && IsWordChar(text[i])) {
    const std::size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    // Words are joined by a single space however many stood between them, because the spelling
    // tables compare the whole base.
    if (!base.empty()) base += ' ';
    base.append(text.substr(start, i - start));
    while (i < text.size() && text[i] == ' ') ++i;
  }
  if (base.empty() || IsDigit(base[0])) return false;
  if (i == text.size()) return true;
  if (text[i] != '(' || text.back() != ')') return false;
  std::string inside;
  for (char c : text.substr(i + 1, text.size() - i - 2))
    if (c != ' ') inside += c;
  // One or two numbers.
  std::size_t k = 0;
  // A comma is accepted only after the first number. So 10,2,3 stops before its second comma and
  // fails the length check below, and a word such as max fails for want of a digit.
  for (int n = 0; n < 2 && k < inside.size(); ++n) {
    const std::size_t start = k;
    while (k < inside.size() && IsDigit(inside[k])) ++k;
    if (k == start) return false;
    if (k < inside.size() && inside[k] == ',' && n == 0) ++k;
  }
  if (k != inside.size() || inside.empty() || inside.back() == ',') return false;
  args = "(" + inside + ")";
  return true;
}

// The model's own spellings of the common types, by the database's name in capitals.
const char* CommonSpelling(const std::string& upper) {
  static const std::pair<const char*, const char*> names[] = {
      {"VARCHAR", "VarChar"},
      {"CHAR", "Char"},
      {"INTEGER", "Integer"},
      {"INT", "Int"},
      {"SMALLINT", "SmallInt"},
      {"BIGINT", "BigInt"},
      {"DECIMAL", "Decimal"},
      {"NUMERIC", "Numeric"},
      {"REAL", "Real"},
      {"DOUBLE", "Double"},
      {"DOUBLE PRECISION", "Double Precision"},
      {"FLOAT", "Float"},
      {"BOOLEAN", "Boolean"},
      {"DATE", "Date"},
      {"TIME", "Time"},
      {"DATETIME", "DateTime"},
      {"TIMESTAMP", "Timestamp"},
      {"TEXT", "Text"},
      {"BLOB", "Blob"},
      {"UUID", "Uuid"},
      {"JSON", "Json"},
  };
  // The match is exact, so the caller passes capitals; null means the name has no spelling here.
  for (const auto& [db, model] : names)
    if (upper == db) return model;
  return nullptr;
}

// PostgreSQL's own names, as format_type writes them.
const char* PostgresSpelling(std::string_view base) {
  static const std::pair<const char*, const char*> names[] = {
      {"smallint", "SmallInt"},
      {"integer", "Integer"},
      {"bigint", "BigInt"},
      {"real", "Real"},
      {"double precision", "Double Precision"},
      {"boolean", "Boolean"},
      {"date", "Date"},
      {"time without time zone", "Time"},
      {"time with time zone", "TimeTz"},
      {"timestamp without time zone", "Timestamp"},
      {"timestamp with time zone", "TimestampTz"},
      {"text", "Text"},
      {"bytea", "Bytea"},
      {"uuid", "Uuid"},
      {"json", "Json"},
      {"jsonb", "Jsonb"},
      {"money", "Money"},
      {"numeric", "Decimal"},
      {"character varying", "VarChar"},
      {"character", "Char"},
  };
  for (const auto& [db, model] : names)
    if (base == db) return model;
  return nullptr;
}

std::string PostgresElement(std::string_view declared) {
  std::string base;
  std::string args;
  // A text such as timestamp(3) with time zone does not end in a bracket, so it cannot be split
  // and is returned as declared.
  if (!SplitType(declared, base, args)) return std::string(declared);
  const char* model = PostgresSpelling(base);
  // time(3), timestamp(3) with time zone and the like carry their precision inside the name.
  if (model == nullptr) return std::string(declared);
  return model + args;
}

std::string GenericType(std::string_view declared) {
  const std::string_view text = Trim(declared);
  if (text.empty()) return "Blob";  // SQLite: a column without a type keeps what it is given
  std::string base;
  std::string args;
  if (!SplitType(text, base, args)) return std::string(text);
  // Capitals serve the lookup only: varchar(20) becomes VarChar(20), while an unknown name keeps
  // the case it was declared in.
  const char* model = CommonSpelling(UpperAscii(base));
  return model ? model + args : std::string(text);
}

}  // namespace

std::string ModelTypeName(const std::string& driver, std::string_view declared) {
  if (driver == "mysql") return MySqlModelType(declared);
  if (driver != "postgresql") return GenericType(declared);
  std::string_view element = Trim(declared);
  std::string dims;
  // Array brackets are taken off one pair at a time and put back at the end, so integer[][]
  // becomes Integer[][]. The size check leaves a text that is nothing but brackets alone.
  while (element.size() > 2 && element.substr(element.size() - 2) == "[]") {
    dims += "[]";
    element.remove_suffix(2);
  }
  return PostgresElement(element) + dims;
}

// A user type wins over the declared type and keeps its own name, the same one AddDomainFor gives
// its domain. A user type mood declared as mood[] gives mood[].
std::string ModelColumnType(const std::string& driver, const TFieldDef& field) {
  if (field.DeclaredType.empty() && field.UserType.empty()) return FieldTypeName(field.Kind, field.Size);
  if (field.UserType.empty()) return ModelTypeName(driver, field.DeclaredType);
  std::string dims;
  for (std::string_view d = field.DeclaredType; d.size() > 2 && d.substr(d.size() - 2) == "[]";
       d.remove_suffix(2))
    dims += "[]";
  return field.UserType + dims;
}

// A quote inside a label is doubled, so the labels a and it's give Enum('a','it''s'). Without
// labels the result is Enum().
std::string EnumTypeText(const std::vector<std::string>& labels) {
  std::string out = "Enum(";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    out += i ? ",'" : "'";
    for (char c : labels[i]) {
      out += c;
      if (c == '\'') out += c;
    }
    out += '\'';
  }
  return out + ")";
}

}  // namespace tavix
