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

// Builds a diagram file's text line by line, each line ended by CR LF.
class TTextFileWriter {
 public:
  void Line(std::string_view text);
  void Integers(std::initializer_list<int> values);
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
