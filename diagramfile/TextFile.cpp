/*
 * Turns values into the lines of a diagram file and reads them back. The writer appends to one
 * growing string; the reader moves a single position forward through a view of the text, which
 * must outlive it. A number read leaves its own line end unread, so a caller that wants the next
 * whole line has to call SkipLine first, or ReadLine returns the empty rest of the number's line.
 */
#include "diagramfile/TextFile.h"

#include <charconv>

#include "platform/TextRules.h"

namespace tavix {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. digits] [E [sign] digits], with at least one digit before the exponent.
bool IsRealText(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // "5." and ".5" pass here, while "-" and "." hold no digit and fail.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

}  // namespace

void TTextFileWriter::Line(std::string_view text) {
  text_.append(text);
  text_.append("\r\n");
}

void TTextFileWriter::Integers(std::initializer_list<int> values, std::string_view what) {
  for (int v : values)
    if (v < kMinInteger || v > kMaxInteger)
      throw TFileRangeError(std::string(what) + " is " + std::to_string(v) +
                            ", outside the numbers a diagram file holds (" + std::to_string(kMinInteger) +
                            " to " + std::to_string(kMaxInteger) + ")");
  bool first = true;
  for (int v : values) {
    if (!first) text_.push_back(' ');
    text_.append(std::to_string(v));
    first = false;
  }
  text_.append("\r\n");
}

void TTextFileReader::SkipLine() {
  while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == '\r') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  } else {
    ++pos_;
  }
}

std::string TTextFileReader::ReadLine(std::size_t limit) {
  const std::size_t start = pos_;
  std::size_t end = start;
  while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
  const std::string_view line = text_.substr(start, end - start);
  pos_ = end;
  SkipLine();
  // Handing over at most limit + 4 bytes keeps a very long line cheap, while CutText still sees
  // what follows the limit and can find the character boundary.
  return CutText(line.substr(0, std::min(line.size(), limit + 4)), limit);
}

std::string_view TTextFileReader::ReadToken() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

std::int16_t TTextFileReader::ReadInteger() {
  std::string_view t = ReadToken();
  if (t.empty()) return 0;  // the end of the file
  bool negative = false;
  if (t.front() == '+' || t.front() == '-') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  long value = 0;
  if (t.empty()) throw TFileFormatError("malformed number");
  for (char c : t) {
    if (!IsDigit(c)) throw TFileFormatError("malformed number");
    value = value * 10 + (c - '0');
    // Tested after each digit, so value peaks at 327689 and cannot overflow. 32768 itself passes
    // because the sign is applied later: "-32768" is returned, "32768" throws below.
    if (value > 32768) throw TFileFormatError("number out of range");
  }
  if (negative) value = -value;
  if (value > 32767) throw TFileFormatError("number out of range");
  return static_cast<std::int16_t>(value);
}

double TTextFileReader::ReadReal() {
  std::string_view t = ReadToken();
  if (t.empty()) return 0.0;
  // from_chars alone would take "inf" and "nan", and would stop without an error at the x of
  // "1.5x".
  if (!IsRealText(t)) throw TFileFormatError("malformed number");
  // from_chars accepts a leading minus but no plus.
  if (t.front() == '+') t.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
  // Well-formed text can still fail here when a double cannot hold it, as with 1E999.
  if (result.ec != std::errc()) throw TFileFormatError("malformed number");
  return value;
}

}  // namespace tavix
