/*
 * Gives typed reads of single members of JSON nodes, with a neutral value in place of an absent or
 * mistyped member. Member does the lookup for the readers by key, while KindOf and Body take apart
 * nodes of one member. Object, Array and Body return references into the tree or to static
 * empties, so a chain of calls can run past a gap, but the tree must outlive the result.
 */
#include "dbtools/PgParseTree.h"

namespace tavix::pgscript {

namespace {

const json& EmptyArray() {
  static const json empty = json::array();
  return empty;
}

}  // namespace

const json& EmptyObject() {
  static const json empty = json::object();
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

long long Number(const json& j, const char* key, long long fallback) {
  const json* m = Member(j, key);
  return m && m->is_number_integer() ? m->get<long long>() : fallback;
}

bool Flag(const json& j, const char* key) {
  const json* m = Member(j, key);
  return m && m->is_boolean() && m->get<bool>();
}

std::string_view KindOf(const json& node) {
  if (!node.is_object() || node.size() != 1) return {};
  return node.begin().key();
}

const json& Body(const json& node) {
  if (!node.is_object() || node.size() != 1) return EmptyObject();
  return node.begin().value();
}

std::vector<std::string> Strings(const json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& item : list)
    if (KindOf(item) == "String") out.push_back(Text(Body(item), "sval"));
  return out;
}

// Continuation bytes (10xxxxxx) are counted with their lead byte: in "aéb" position 3 gives offset
// 3, as é takes two bytes. Position 1 or less gives 0, and one past the end gives the text's size.
std::size_t ByteOfCharacter(const std::string& text, int position) {
  std::size_t at = 0;
  for (int n = 1; n < position && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// Works on the raw text, so no tree has to be built. A second marker gives an empty result, and
// the returned view points into `tree`.
std::string_view SoleStatementKind(std::string_view tree) {
  constexpr std::string_view marker = "{\"stmt\":{\"";
  const auto at = tree.find(marker);
  if (at == std::string_view::npos || tree.find(marker, at + 1) != std::string_view::npos) return {};
  const std::size_t from = at + marker.size();
  const auto close = tree.find('"', from);
  return close == std::string_view::npos ? std::string_view() : tree.substr(from, close - from);
}

}  // namespace tavix::pgscript
