#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// Report widths count characters, not bytes, so a cut never splits a UTF-8 sequence.
std::size_t CharCount(std::string_view text);
// Byte length of the first `chars` characters of `text` (all of it when shorter).
std::size_t BytesOfChars(std::string_view text, std::size_t chars);

// Writes every line followed by CR LF, replacing the file as a whole (WriteOutputFile).
// Throws std::runtime_error with a message naming the file and the cause when it cannot
// be written; the file is then as it was.
void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines);

// The lines of a multi-line text as a text box holds them: split at LF, CR LF or CR; an
// empty text has no line.
std::vector<std::string> TextToLines(std::string_view text);

}  // namespace tavix
