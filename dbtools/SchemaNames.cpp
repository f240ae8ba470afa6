/*
 * Joins a schema and a table into one name and takes such a name apart again. SchemaTableName
 * writes both parts through Part. SplitSchemaTableName undoes this with two ReadPart calls that
 * advance one shared position, and returns the whole text as a bare name at the first departure
 * from the form.
 */
#include "dbtools/SchemaNames.h"

#include <optional>

namespace tavix {

namespace {

std::string Part(const std::string& text) {
  if (!text.empty() && text.find_first_of(".\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += c;
  }
  return out + "\"";
}

// One part from position i: a quoted part, or text up to the next '.'.
std::optional<std::string> ReadPart(std::string_view name, std::size_t& i) {
  std::string out;
  if (i < name.size() && name[i] == '"') {
    for (++i; i < name.size(); ++i) {
      if (name[i] != '"') {
        out += name[i];
        continue;
      }
      // A doubled quote stands for one: "a""b" reads as a"b. A single quote ends the part, leaving
      // i just past it.
      if (i + 1 < name.size() && name[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      ++i;
      return out;
    }
    return std::nullopt;
  }
  while (i < name.size() && name[i] != '.') {
    if (name[i] == '"') return std::nullopt;
    out += name[i++];
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::string SchemaTableName(const std::string& schema, const std::string& table, bool currentSchema) {
  if (currentSchema && !table.empty() && table.find('.') == std::string::npos) return table;
  return Part(schema) + "." + Part(table);
}

TSchemaTable SplitSchemaTableName(std::string_view name) {
  const TSchemaTable bare{{}, std::string(name)};
  if (name.find('.') == std::string_view::npos) return bare;
  std::size_t i = 0;
  const auto schema = ReadPart(name, i);
  if (!schema || i >= name.size() || name[i] != '.') return bare;
  ++i;
  const auto table = ReadPart(name, i);
  // For a.b.c the second part ends at position 3 of 5, so the name stays bare.
  if (!table || i != name.size()) return bare;
  return {*schema, *table};
}

}  // namespace tavix
