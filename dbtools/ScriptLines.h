#pragma once

// What the script readers report against the lines of a script: errors, the statements
// left unused, and the line of a byte.

#include <cstddef>
#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

namespace tavix {

// A script that cannot be read or run: its line (1-based) and what is wrong there.
// what() reads "line 3: syntax error at or near "CREAT"".
class EScriptError : public EDatabaseError {
 public:
  EScriptError(int line, const std::string& detail)
      : EDatabaseError("line " + std::to_string(line) + ": " + detail), line_(line), detail_(detail) {}
  int Line() const { return line_; }
  const std::string& Detail() const { return detail_; }

 private:
  int line_;
  std::string detail_;
};

// The statements of a script the model takes nothing from, counted by kind.
class TUnusedStatements {
 public:
  void Add(const std::string& kind, int line);
  bool Empty() const { return kinds_.empty(); }
  // One line per kind, in the order of the kinds' first lines:
  // "Not used: 2 CREATE FUNCTION statements (first at line 14)."
  std::vector<std::string> Lines() const;

 private:
  struct TKind {
    std::string Name;
    int Count = 0;
    int FirstLine = 0;
  };
  std::vector<TKind> kinds_;
};

// The 1-based lines of the byte offsets of a text.
class TLineIndex {
 public:
  explicit TLineIndex(const std::string& text);
  int Line(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;  // the offset each line starts at
};

}  // namespace tavix
