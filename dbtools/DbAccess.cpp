/*
 * Supplies the driver-independent part of the access layer: exact-name lookups in a catalog, a
 * default catalog put together from a driver's TableNames and Fields, and helpers that fit outside
 * lengths and bytes to the layer's types. The default catalog is cached in the database object
 * after its first complete read.
 */
#include "dbtools/DbAccess.h"

#include <algorithm>

namespace tavix {

const TTableDef* TCatalog::FindTable(const std::string& name) const {
  for (const auto& t : Tables)
    if (t.Name == name) return &t;
  return nullptr;
}

const TUserTypeDef* TCatalog::FindType(const std::string& name) const {
  for (const auto& t : Types)
    if (t.Name == name) return &t;
  return nullptr;
}

const TCatalog& IDatabase::Catalog() {
  if (listed_read_) return listed_;
  const auto system = TableNames(false);
  for (const auto& name : TableNames(true)) {
    TTableDef t;
    t.Name = name;
    // A system table is one that appears only in the list that includes them.
    t.System = std::find(system.begin(), system.end(), name) == system.end();
    t.Fields = Fields(name);
    int position = 0;
    // Key fields without a position are numbered in field order: A, B, C with A and C in the key
    // get 1, 0, 2.
    for (auto& f : t.Fields)
      if (f.InKey && f.KeyPosition == 0) f.KeyPosition = ++position;
    listed_.Tables.push_back(std::move(t));
  }
  listed_read_ = true;
  return listed_;
}

std::uint16_t ClampFieldSize(long long size) {
  if (size < 0) return 0;
  if (size > 65535) return 65535;
  return static_cast<std::uint16_t>(size);
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF.
  if ((c & 0xE0) == 0xC0 && c >= 0xC2)
    n = 2;
  else if ((c & 0xF0) == 0xE0)
    n = 3;
  else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
    n = 4;
  else
    return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string ValidUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = SequenceLength(bytes, i);
    if (n > 0) {
      out.append(bytes, i, n);
      i += n;
      continue;
    }
    // One byte is consumed and the next is tested afresh: a stray E9 becomes C3 A9.
    const auto c = static_cast<unsigned char>(bytes[i++]);
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace tavix
