#include "dbtools/TypeNarrowing.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/TextRules.h"

namespace tavix {

namespace {

constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

// What a type holds, as far as the comparison needs it.
struct TCapacity {
  enum TFamily { Integer, Float, Decimal, Text, Date, DateTime } Family = Integer;
  int Bits = 0;           // Integer: its width; Float: the bits of its mantissa
  bool Unsigned = false;  // Integer
  // Decimal: digits in all and after the point (Precision 0: any number of digits).
  int Precision = 0;
  int Scale = 0;
  // Text: the characters it holds whatever they are, and the most it may hold (MySQL
  // counts its long texts in bytes).
  std::int64_t Least = 0;
  std::int64_t Most = 0;
  bool NarrowSpan = false;  // DateTime: MySQL's TIMESTAMP, from 1970 to 2038 only
};

bool Is(TBuildTarget t, const std::optional<TBuildTarget>& target) { return target && *target == t; }

std::optional<TCapacity> IntegerOf(const std::string& base, const std::optional<TBuildTarget>& target) {
  static const std::pair<const char*, int> widths[] = {
      {"TINYINT", 8},    {"SMALLINT", 16}, {"INT2", 16}, {"SMALLSERIAL", 16},
      {"MEDIUMINT", 24}, {"INTEGER", 32},  {"INT", 32},  {"INT4", 32},
      {"SERIAL", 32},    {"BIGINT", 64},   {"INT8", 64}, {"BIGSERIAL", 64},
  };
  std::string name = base;
  bool isUnsigned = false;
  if (name.size() > 9 && name.compare(name.size() - 9, 9, " UNSIGNED") == 0) {
    name.resize(name.size() - 9);
    isUnsigned = true;
  }
  for (const auto& [n, bits] : widths)
    if (name == n) {
      // SQLite keeps every integer in 64 bits, whatever the column's declared type.
      if (Is(TBuildTarget::SQLite, target)) return TCapacity{TCapacity::Integer, 64};
      TCapacity c{TCapacity::Integer, bits};
      c.Unsigned = isUnsigned;
      return c;
    }
  return std::nullopt;
}

std::optional<TCapacity> FloatOf(const std::string& base, const std::vector<int>& args,
                                 const std::optional<TBuildTarget>& target) {
  int bits = 0;
  if (base == "REAL" || base == "FLOAT4")
    bits = 24;
  else if (base == "DOUBLE" || base == "DOUBLE PRECISION" || base == "FLOAT8")
    bits = 53;
  else if (base == "FLOAT")  // FLOAT(p): single up to 24 binary digits
    bits = !args.empty() && args[0] <= 24 ? 24 : 53;
  else
    return std::nullopt;
  if (Is(TBuildTarget::SQLite, target)) bits = 53;  // SQLite's REAL is a double
  return TCapacity{TCapacity::Float, bits};
}

std::optional<TCapacity> DecimalOf(const std::string& base, const std::vector<int>& args,
                                   const std::optional<TBuildTarget>& target) {
  if (base != "DECIMAL" && base != "NUMERIC" && base != "DEC") return std::nullopt;
  TCapacity c{TCapacity::Decimal};
  if (args.empty()) {
    // Without a precision MySQL means DECIMAL(10,0); PostgreSQL and SQLite any number.
    if (Is(TBuildTarget::MySQL, target)) c.Precision = 10;
    return c;
  }
  c.Precision = args[0];
  c.Scale = args.size() > 1 ? args[1] : 0;
  return c;
}

std::optional<TCapacity> TextOf(const std::string& base, const std::vector<int>& args,
                                const std::optional<TBuildTarget>& target) {
  const bool mysql = Is(TBuildTarget::MySQL, target);
  TCapacity c{TCapacity::Text};
  const auto sized = [&](std::int64_t n) {
    c.Least = c.Most = n;
    return c;
  };
  // MySQL's texts by their bytes: a utf8mb4 character takes up to four.
  const auto bytes = [&](std::int64_t n) {
    c.Least = n / 4;
    c.Most = n;
    return c;
  };
  if (base == "CHAR" || base == "CHARACTER" || base == "NCHAR")
    return args.size() <= 1 ? std::optional(sized(args.empty() ? 1 : args[0])) : std::nullopt;
  if (base == "VARCHAR" || base == "CHARACTER VARYING" || base == "NVARCHAR" || base == "VARCHAR2") {
    if (args.size() > 1 || (args.empty() && mysql)) return std::nullopt;
    return sized(args.empty() ? kUnbounded : args[0]);
  }
  if (!args.empty()) return std::nullopt;
  if (base == "TEXT" || base == "MEMO") return mysql ? bytes(65535) : sized(kUnbounded);
  if (base == "TINYTEXT") return bytes(255);
  if (base == "MEDIUMTEXT") return bytes(16777215);
  if (base == "LONGTEXT") return bytes(4294967295LL);
  return std::nullopt;
}

std::optional<TCapacity> CapacityOf(const TTypeSpec& type, const std::optional<TBuildTarget>& target) {
  const std::string base = UpperAscii(type.Base);
  if (auto c = IntegerOf(base, target)) return c;
  if (auto c = FloatOf(base, type.Args, target)) return c;
  if (auto c = DecimalOf(base, type.Args, target)) return c;
  if (auto c = TextOf(base, type.Args, target)) return c;
  if (base == "DATE" && type.Args.empty()) return TCapacity{TCapacity::Date};
  if (base == "DATETIME" || base == "TIMESTAMP") {
    TCapacity c{TCapacity::DateTime};
    c.NarrowSpan = base == "TIMESTAMP" && Is(TBuildTarget::MySQL, target);
    return c;
  }
  return std::nullopt;
}

// Decimal digits of the largest value of an integer, and the characters of its text.
int Digits(const TCapacity& c) {
  switch (c.Bits) {
    case 8:
      return 3;
    case 16:
      return 5;
    case 24:
      return 8;
    case 32:
      return 10;
    default:
      return c.Unsigned ? 20 : 19;
  }
}

bool HoldsText(const TCapacity& to, std::int64_t characters) {
  return to.Family == TCapacity::Text && to.Least >= characters;
}

// Whether every value of `from` fits `to`.
bool Holds(const TCapacity& from, const TCapacity& to) {
  using F = TCapacity;
  switch (from.Family) {
    case F::Integer: {
      const int magnitude = from.Unsigned ? from.Bits : from.Bits - 1;
      if (to.Family == F::Integer) {
        if (from.Unsigned == to.Unsigned) return to.Bits >= from.Bits;
        return from.Unsigned && to.Bits > from.Bits;  // a signed one holds no negative number
      }
      if (to.Family == F::Float) return magnitude <= to.Bits;
      if (to.Family == F::Decimal) return to.Precision == 0 || to.Precision - to.Scale >= Digits(from);
      return HoldsText(to, Digits(from) + (from.Unsigned ? 0 : 1));
    }
    case F::Float:
      if (to.Family == F::Float) return to.Bits >= from.Bits;
      return HoldsText(to, 24);  // "-2.2250738585072014e-308"
    case F::Decimal:
      if (to.Family == F::Decimal) {
        if (to.Precision == 0) return true;
        if (from.Precision == 0) return false;
        return to.Precision - to.Scale >= from.Precision - from.Scale && to.Scale >= from.Scale;
      }
      return from.Precision != 0 && HoldsText(to, from.Precision + 2);  // sign and point
    case F::Text:
      return to.Family == F::Text && to.Least >= from.Most;
    case F::Date:
      return to.Family == F::Date || (to.Family == F::DateTime && !to.NarrowSpan) || HoldsText(to, 10);
    case F::DateTime:
      return (to.Family == F::DateTime && (from.NarrowSpan || !to.NarrowSpan)) || HoldsText(to, 32);
  }
  return false;
}

bool NarrowingArgs(const std::vector<int>& was, const std::vector<int>& now) {
  for (std::size_t i = 0; i < was.size() && i < now.size(); ++i)
    if (now[i] < was[i]) return true;
  return false;
}

}  // namespace

bool IsNarrowing(const std::string& oldType, const std::string& newType,
                 const std::optional<TBuildTarget>& target) {
  const auto was = ParseTypeSpec(oldType), now = ParseTypeSpec(newType);
  if (!was || !now) return true;
  const auto from = CapacityOf(*was, target), to = CapacityOf(*now, target);
  if (from && to) {
    // Fractional seconds: a time of day kept to fewer digits loses them.
    if (from->Family == TCapacity::DateTime && to->Family == TCapacity::DateTime &&
        NarrowingArgs(was->Args, now->Args))
      return true;
    return !Holds(*from, *to);
  }
  // Other types: the same type with no smaller argument, or another one that may not fit.
  return UpperAscii(was->Base) != UpperAscii(now->Base) || NarrowingArgs(was->Args, now->Args);
}

}  // namespace tavix
