#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavix {

// Longest text a name, type, rule or description line may hold, in bytes.
inline constexpr std::size_t kMaxText = 255;

// Keeps at most `limit` bytes of UTF-8 text, never cutting a character in two.
std::string CutText(std::string_view text, std::size_t limit = kMaxText);

// ASCII-only case folding: only A-Z and a-z are touched.
char FoldAscii(char c);
std::string UpperAscii(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// Non-empty, starts with an ASCII letter or '_', continues with ASCII letters, digits or '_'.
bool IsValidIdentifier(std::string_view text);

// The name with every blank replaced by '_' (the candidate column or table name).
std::string BlanksToUnderscores(std::string_view name);

}  // namespace tavix
