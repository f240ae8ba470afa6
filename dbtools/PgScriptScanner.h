#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "dbtools/ScriptLines.h"

namespace tavix::pgscript {

// Splits a script where psql does: at a semicolon outside quotes, comments, brackets and
// the BEGIN ... END of a function body, passing over backslash command lines (kept in the
// statement's place as blanks) and the rows a COPY ... FROM stdin reads. As it goes it
// counts how deep the parser's tree of the statement can nest, so that a statement nested
// past kMaxPgNesting is refused before it is parsed.
class TPsqlScanner {
 public:
  TPsqlScanner(const std::string& script, const TLineIndex& lines, TUnusedStatements& unused)
      : s_(script), lines_(lines), unused_(unused) {}

  // The next statement's text (the bytes from the end of the previous one, commands blanked)
  // and where it starts in the script; false at the end.
  bool Next(std::string& text, std::size_t& begin);

  // The rows of a COPY ... FROM stdin: from the line after the statement's end up to a line
  // "\." (or the end of the script).
  void SkipCopyData();

 private:
  struct TLevel {
    int Chain = 0;      // operators chained in the current list item or AND/OR operand
    int Lasting = 0;    // joins and set operations, which nest across those
    bool Case = false;  // opened by CASE, closed by END
  };

  void Reset();
  std::size_t LineEnd(std::size_t at) const;
  void BlockComment();

  // A backslash command runs to the end of its line. True when it sends the statement
  // before it (\g and its kin).
  bool Command(bool pending);

  // One token of a statement, counted for the nesting of the tree it makes.
  void Token();
  void Open(bool isCase);
  void Close();
  void Chain(bool lasting = false);

  // A list item or AND/OR operand starts: the parser keeps those side by side, not nested.
  void Restart();
  void Deeper(int by);
  void String(bool escapes);
  void Quoted(char quote);
  void DollarQuoted();
  void Word();

  const std::string& s_;
  const TLineIndex& lines_;
  TUnusedStatements& unused_;
  std::size_t pos_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> blanks_;  // backslash commands in the statement
  std::size_t rowsFrom_ = std::string::npos;                 // COPY rows still to pass over
  std::size_t rowsTo_ = std::string::npos;
  int parens_ = 0;
  int beginDepth_ = 0;
  int words_ = 0;
  std::string lead_;  // the statement's first words
  std::vector<TLevel> levels_;
  int depth_ = 1;
};

}  // namespace tavix::pgscript
