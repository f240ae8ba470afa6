#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavix {

// Any fault in a diagram file's content: a malformed number, a name not found.
class TFileFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number the reader could not read back (the file holds 16-bit signed integers); the
// text names it, for the message of the save it stops.
class TFileRangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list's length as a number for the file (past the reader's range it is refused anyway).
inline int FileCount(std::size_t n) { return n > 2147483647u ? 2147483647 : static_cast<int>(n); }

// Builds a diagram file's text line by line, each line ended by CR LF.
class TTextFileWriter {
 public:
  static constexpr int kMinInteger = -32768;
  static constexpr int kMaxInteger = 32767;

  void Line(std::string_view text);
  // One line of integers; `what` names them for the message when one is outside the 16
  // bits the reader takes: TFileRangeError, and nothing of the line is written.
  void Integers(std::initializer_list<int> values, std::string_view what);
  void Boolean(bool value) { Line(value ? "TRUE" : "FALSE"); }
  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// Reads a diagram file's text. Lines end at CR LF, a lone CR or a lone LF. Past the end a
// text reads as empty and a number as 0.
class TTextFileReader {
 public:
  explicit TTextFileReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  // The bytes not read yet.
  std::size_t Remaining() const { return AtEnd() ? 0 : text_.size() - pos_; }
  // The rest of the line, cut to `limit` bytes on a character boundary; the remainder of
  // the line and its end are skipped.
  std::string ReadLine(std::size_t limit = 255);
  // A 16-bit signed integer: blanks, tabs and line ends before it are skipped; it ends at
  // a blank, tab or line end. Throws TFileFormatError when the text is not one.
  std::int16_t ReadInteger();
  // A real number in the same manner.
  double ReadReal();
  // Skips what is left of the current line and its end.
  void SkipLine();

 private:
  std::string_view ReadToken();

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace tavix
