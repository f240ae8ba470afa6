/*
 * Turns names and type references into the text a PostgreSQL server writes for them. Generated
 * names are put together from table, column and label and cut to fit 63 bytes without splitting a
 * UTF-8 character. For types, the modifiers are first read from the parse tree as numbers, and are
 * then written out either in the form a built-in type needs or as a plain bracketed list. The
 * functions share no changing state, so they can be called in any order.
 */
#include "dbtools/PgTypeNames.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tavix::pgscript {

namespace {

constexpr std::size_t kMaxName = 63;  // NAMEDATALEN - 1

// Decides whether a name can go without quotes: order_2 can, while Orders, 2nd and the empty name
// cannot.
bool PlainIdentifier(const std::string& s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// The number of bytes of the first `n` bytes of `s` that end on a character boundary.
std::size_t ClipUtf8(const std::string& s, std::size_t n) {
  // Beyond this point s[n] is the first byte cut off, and the cut moves back while that is a
  // continuation byte. For "aé", three bytes long, n = 2 would split the é, so the result is 1.
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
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
  // The whole mask has to match, not single bits: day and hour together give " day to hour", while
  // year with day matches nothing and gives an empty text.
  for (const auto& [m, text] : fields)
    if (m == mask) return text;
  return {};
}

}  // namespace

// A quote inside the name is doubled: a"b becomes "a""b".
std::string QuoteIdent(const std::string& s) {
  if (PlainIdentifier(s)) return s;
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += c;
  }
  return out + "\"";
}

// Used in messages; inner quotes are not doubled here, unlike in QuoteIdent.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ObjectName(const std::string& name1, const std::string& name2, const std::string& label) {
  // Counts the separators too: the label pkey without a second name takes 5 bytes and leaves 58
  // for name1.
  std::size_t overhead = label.empty() ? 0 : label.size() + 1;
  if (!name2.empty()) ++overhead;
  const std::size_t avail = kMaxName > overhead ? kMaxName - overhead : 0;
  std::size_t n1 = name1.size();
  std::size_t n2 = name2.size();
  // Takes a byte at a time from the longer part, and from name2 on a tie. Lengths 40 and 30 with
  // the label key have 58 bytes to share and end at 29 each.
  while (n1 + n2 > avail) {
    if (n1 > n2)
      --n1;
    else
      --n2;
  }
  // Clipping can only shorten the parts, so the total still fits.
  n1 = ClipUtf8(name1, n1);
  n2 = ClipUtf8(name2, n2);
  std::string out = name1.substr(0, n1);
  if (!name2.empty()) out += "_" + name2.substr(0, n2);
  if (!label.empty()) out += "_" + label;
  return out;
}

std::string NameAddition(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) {
    if (!out.empty()) out += '_';
    out += c;
    // Anything further would be cut off below anyway.
    if (out.size() >= kMaxName + 1) break;
  }
  return out.substr(0, ClipUtf8(out, kMaxName));
}

std::vector<long long> Typmods(const json& typeName) {
  std::vector<long long> out;
  for (const auto& m : Array(typeName, "typmods")) {
    // Modifiers that are not integer constants are skipped.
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

bool BuiltinType(const std::string& name, const std::vector<long long>& mods, std::string& text,
                 int& typmod) {
  // Means no modifier, and stands unless a branch below sets one. When the result is false, text
  // is left untouched.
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
      // Without a length bpchar keeps its internal name, because a bare "character" would mean a
      // length of 1.
      text = name == "varchar" ? "character varying" : "bpchar";
      return true;
    }
    text = std::string(name == "varchar" ? "character varying" : "character") + "(" +
           std::to_string(mods[0]) + ")";
    // The server stores the length plus 4: varchar(20) gives 24.
    typmod = static_cast<int>(mods[0] + 4);
    return true;
  }
  if (name == "numeric") {
    text = "numeric";
    if (!mods.empty()) {
      const long long scale = mods.size() > 1 ? mods[1] : 0;
      text += "(" + std::to_string(mods[0]) + "," + std::to_string(scale) + ")";
      // Precision sits in the high 16 bits and scale in the low ones, plus 4: numeric(10,2) gives
      // 655360 + 2 + 4 = 655366. The mask keeps a negative scale from overwriting the precision.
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
      // The precision goes before the zone words, as in "timestamp(3) without time zone".
      text += "(" + std::to_string(mods[0]) + ")";
      typmod = static_cast<int>(mods[0]);
    }
    text += it->second.second;
    return true;
  }
  if (name == "interval") {
    text = "interval";
    constexpr long long kFullRange = 0x7FFF;
    // An interval's first modifier is the field mask and the second the precision, so interval(3)
    // arrives as 32767 and 3. The full range adds no field words.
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

}  // namespace tavix::pgscript
