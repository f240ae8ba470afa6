#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace tavix {

// Report widths count characters, not bytes, so a cut never splits a UTF-8 sequence.
std::size_t CharCount(std::string_view text);
// Byte length of the first `chars` characters of `text` (all of it when shorter).
std::size_t BytesOfChars(std::string_view text, std::size_t chars);

// Writes every line followed by CR LF, replacing the file as a whole (WriteOutputFile).
// When it cannot be written the file is as it was and the result's text names the file
// and the cause.
TResult WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines);

// The lines of a multi-line text as a text box holds them: split at LF, CR LF or CR; an
// empty text has no line.
std::vector<std::string> TextToLines(std::string_view text);

}  // namespace tavix
