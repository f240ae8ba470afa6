#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Where the lines of a text end besides at its line breaks (CR LF, LF or CR).
struct TLineRules {
  // True: a break at the very end closes the last line and an empty text has no lines (a
  // memo, a file's caption lines). False: the text after the last break is a line even when
  // empty, so an empty text is one empty line (a caption as drawn).
  bool FinalBreakEndsText = false;
  // The text ends at its first character 0 or 26 (an end-of-file mark).
  bool StopAtEndMark = false;
};

// The lines of `text` under `rules`, without their breaks.
std::vector<std::string> SplitLines(std::string_view text, TLineRules rules = {});

}  // namespace tavix
