/*
 * Byte-level rules for UTF-8 text: cutting to a length, comparing without ASCII case, checking and
 * building identifiers, and splitting into lines. Bytes above 127 are never folded or taken for
 * letters, so multi-byte characters pass through whole.
 */
#include "platform/TextRules.h"

#include <algorithm>

namespace tavix {

std::string CutText(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // With a limit of 4, "abc" followed by a two-byte character is cut to "abc": byte 4 is a
  // continuation byte, so the end moves back to 3.
  std::size_t end = limit;
  // Step back over continuation bytes (10xxxxxx) so the cut lands on a lead byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), FoldAscii);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsValidIdentifier(std::string_view text) {
  if (text.empty()) return false;
  if (!IsAsciiLetter(text[0]) && text[0] != '_') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; });
}

std::string BlanksToUnderscores(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

std::vector<std::string> SplitLines(std::string_view text, TLineRules rules) {
  // A mark that is not found gives npos, the largest value, so min picks the earlier mark or keeps
  // the whole text.
  if (rules.StopAtEndMark) text = text.substr(0, std::min(text.find('\0'), text.find('\x1a')));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // After "a\n" start equals the size: FinalBreakEndsText gives one line, otherwise an empty
  // second line follows.
  if (start < text.size() || !rules.FinalBreakEndsText) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace tavix
