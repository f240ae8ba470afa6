/*
 * Translates column type texts from the server's spelling to the model's, and writes string
 * literals for MySQL. MySqlModelType splits a lower-cased text into a leading word, an optional
 * argument in parentheses and a rest, and maps the word through a table; a text it cannot map
 * comes back as given. Enum and set texts take another path: their labels are parsed by the
 * server's escaping rules and written again by the model's, which is the form ParseLabelList
 * reads. The functions share nothing but constant tables, so the order of calls does not matter.
 */
#include "dbtools/MySqlTypes.h"

#include <utility>

#include "platform/TextRules.h"

namespace tavix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes ASCII letters alone, one byte for one byte, so the result is as long as the input.
// MySqlModelType depends on that: it finds an offset in the lowered text and cuts the original
// text with it.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// MySQL's spelling of a label list in COLUMN_TYPE: quotes doubled, backslashes as escapes.
bool ParseServerLabels(std::string_view text, std::vector<std::string>& labels) {
  std::size_t i = 0;
  labels.clear();
  for (;;) {
    if (i >= text.size() || text[i] != '\'') return false;
    std::string label;
    for (++i;; ++i) {
      if (i >= text.size()) return false;
      const char c = text[i];
      if (c == '\'') {
        // Two quotes in a row are one quote of the label, a single one ends it: 'b''c' gives b'c.
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          label += '\'';
          ++i;
          continue;
        }
        break;
      }
      // An escape takes two characters, so an escaped quote is added here and cannot end the
      // label. A letter without a meaning of its own stands for itself.
      if (c == '\\' && i + 1 < text.size()) {
        const char e = text[++i];
        label += e == 'n'   ? '\n'
                 : e == 't' ? '\t'
                 : e == 'r' ? '\r'
                 : e == '0' ? '\0'
                 : e == 'Z' ? '\x1a'
                            : e;
        continue;
      }
      label += c;
    }
    labels.push_back(std::move(label));
    ++i;
    // The list has to end right after a closing quote. After a comma the loop demands another
    // quote, so "'a'," fails, as does an empty text.
    if (i == text.size()) return true;
    if (text[i] != ',') return false;
    ++i;
  }
}

// The model's spelling of a label list: quotes doubled, nothing else escaped.
std::string ModelLabels(const char* kind, const std::vector<std::string>& labels) {
  std::string out = kind;
  out += '(';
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

// Server name in lower case, then the model's name. Synonyms share a model name: both int and
// integer become Integer.
const std::pair<const char*, const char*> kNames[] = {
    {"tinyint", "TinyInt"},
    {"smallint", "SmallInt"},
    {"mediumint", "MediumInt"},
    {"int", "Integer"},
    {"integer", "Integer"},
    {"bigint", "BigInt"},
    {"decimal", "Decimal"},
    {"numeric", "Decimal"},
    {"float", "Real"},
    {"double", "Double"},
    {"date", "Date"},
    {"time", "Time"},
    {"datetime", "DateTime"},
    {"timestamp", "Timestamp"},
    {"year", "Year"},
    {"char", "Char"},
    {"varchar", "VarChar"},
    {"binary", "Binary"},
    {"varbinary", "VarBinary"},
    {"tinytext", "TinyText"},
    {"text", "Text"},
    {"mediumtext", "MediumText"},
    {"longtext", "LongText"},
    {"tinyblob", "TinyBlob"},
    {"blob", "Blob"},
    {"mediumblob", "MediumBlob"},
    {"longblob", "LongBlob"},
    {"json", "Json"},
    {"bit", "Bit"},
    {"uuid", "Uuid"},
    {"inet4", "Inet4"},
    {"inet6", "Inet6"},
};

const char* ModelName(const std::string& base) {
  for (const auto& [server, model] : kNames)
    if (base == server) return model;
  return nullptr;
}

bool IsInteger(const std::string& base) {
  return base == "tinyint" || base == "smallint" || base == "mediumint" || base == "int" ||
         base == "integer" || base == "bigint";
}

}  // namespace

std::string MySqlModelType(std::string_view columnType) {
  const std::string text = Lower(columnType);
  std::size_t i = 0;
  while (i < text.size() && IsLetter(text[i])) ++i;
  const std::string base = text.substr(0, i);
  // The closing parenthesis must be the last character; an enum with anything after it falls
  // through and is returned unchanged by the checks below.
  if ((base == "enum" || base == "set") && i < text.size() && text[i] == '(' && text.back() == ')') {
    std::vector<std::string> labels;
    // The labels keep their letter case: read them from the text as the server gave it.
    if (ParseServerLabels(columnType.substr(i + 1, columnType.size() - i - 2), labels))
      return ModelLabels(base == "enum" ? "Enum" : "Set", labels);
    return std::string(columnType);
  }
  // (digits) or (digits,digits)
  std::string args;
  if (i < text.size() && text[i] == '(') {
    const auto close = text.find(')', i);
    if (close == std::string::npos) return std::string(columnType);
    args = text.substr(i, close - i + 1);
    // Skips the two parentheses themselves. "decimal(10,2)" leaves args "(10,2)" and an empty
    // rest.
    for (std::size_t k = 1; k + 1 < args.size(); ++k)
      if (!IsDigit(args[k]) && args[k] != ',') return std::string(columnType);
    i = close + 1;
  }
  const std::string rest = text.substr(i);
  const char* model = ModelName(base);
  if (!model) return std::string(columnType);
  if (IsInteger(base)) {
    // Only the exact width 1 without a suffix is a Boolean: tinyint(1) gives Boolean, tinyint(4)
    // gives TinyInt, and tinyint(1) unsigned goes on to give TinyInt Unsigned.
    if (rest.empty()) return base == "tinyint" && args == "(1)" ? "Boolean" : model;
    // The servers' own words: "Int Unsigned"; zerofill is a display rule the model keeps not.
    if (rest == " unsigned" || rest == " unsigned zerofill") {
      return (std::string(model) == "Integer" ? std::string("Int") : std::string(model)) + " Unsigned";
    }
    return std::string(columnType);
  }
  if (!rest.empty()) return std::string(columnType);  // decimal(10,2) unsigned and the like
  // Here the arguments do matter and are kept: varchar(255) becomes VarChar(255).
  return model + args;
}

// Spaces are allowed around the word, the parentheses and the labels. On false, `kind` and
// `labels` may already have been overwritten, so callers should use them only after true.
bool ParseLabelList(std::string_view text, std::string& kind, std::vector<std::string>& labels) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t start = i;
  while (i < text.size() && IsLetter(text[i])) ++i;
  kind = UpperAscii(std::string(text.substr(start, i - start)));
  if (kind != "ENUM" && kind != "SET") return false;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  if (i >= end || text[i] != '(' || text[end - 1] != ')') return false;
  const std::string_view inside = text.substr(i + 1, end - i - 2);
  labels.clear();
  std::size_t k = 0;
  for (;;) {
    while (k < inside.size() && inside[k] == ' ') ++k;
    if (k >= inside.size() || inside[k] != '\'') return false;
    std::string label;
    for (++k;; ++k) {
      if (k >= inside.size()) return false;
      if (inside[k] == '\'') {
        if (k + 1 < inside.size() && inside[k + 1] == '\'') {
          label += '\'';
          ++k;
          continue;
        }
        break;
      }
      // A backslash is an ordinary character here, unlike in ParseServerLabels.
      label += inside[k];
    }
    labels.push_back(std::move(label));
    ++k;
    while (k < inside.size() && inside[k] == ' ') ++k;
    if (k == inside.size()) return !labels.empty();
    if (inside[k] != ',') return false;
    ++k;
  }
}

std::string MySqlLiteral(std::string_view text) {
  bool plain = true;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // A backslash reads differently under NO_BACKSLASH_ESCAPES, so one such byte, or a control
    // character, sends the whole text to the hex form.
    if (c == '\\' || u < 0x20 || u == 0x7f) plain = false;
  }
  if (!plain) {
    // A hex literal means the same bytes under every sql_mode.
    static const char* kHex = "0123456789ABCDEF";
    std::string out = "X'";
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      // High half first, two digits a byte: the three characters a\b become X'615C62'.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
    return out + "'";
  }
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

}  // namespace tavix
