/*
 * Reads the script once from front to back: Next skips blanks and comments, hands backslash
 * commands to Command and the rest to Token, and returns at a semicolon with no parenthesis or
 * function body open, or at a command that sends. Two counts run side by side: parens_ and
 * beginDepth_ decide where a statement ends, levels_ and depth_ how deep it nests. Reset clears
 * these for each statement, while pos_ and a pending range of COPY rows carry over. SkipCopyData
 * has to be called between the COPY statement and the following Next.
 */
#include "dbtools/PgScriptScanner.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "dbtools/PgScriptReader.h"

namespace tavix::pgscript {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word. The parameter is unsigned
// because a signed char would make those bytes negative.
bool IdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IdentPart(unsigned char c) { return IdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

bool OperatorChar(char c) { return std::string_view("+-*/<>=~!@#%^&|`?").find(c) != std::string_view::npos; }

std::string Lower(std::string_view word) {
  std::string out(word);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

}  // namespace

bool TPsqlScanner::Next(std::string& text, std::size_t& begin) {
  Reset();
  begin = pos_;
  bool any = false;  // a token other than blanks and comments
  blanks_.clear();
  std::size_t end = std::string::npos;
  while (pos_ < s_.size() && end == std::string::npos) {
    if (pos_ >= rowsFrom_) {
      if (pos_ < rowsTo_) {
        blanks_.emplace_back(rowsFrom_, rowsTo_);
        pos_ = rowsTo_;
      }
      rowsFrom_ = rowsTo_ = std::string::npos;
      continue;
    }
    const char c = s_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (s_.compare(pos_, 2, "--") == 0) {
      pos_ = LineEnd(pos_);
    } else if (s_.compare(pos_, 2, "/*") == 0) {
      BlockComment();
    } else if (c == '\\') {
      // The text then ends where the command starts, while pos_ is already at the end of the
      // command's line.
      if (Command(any)) end = blanks_.back().first;
    } else {
      any = true;
      if (c == ';' && parens_ == 0 && beginDepth_ == 0) {
        end = ++pos_;
      } else {
        Token();
      }
    }
  }
  if (end == std::string::npos) end = pos_;
  if (!any) return false;
  text.assign(s_, begin, end - begin);
  // Spaces of equal length keep each offset in `text` equal to its script offset minus `begin`, on
  // which the line numbers of errors rest.
  for (const auto& [from, to] : blanks_)
    for (std::size_t i = std::max(from, begin); i < std::min(to, end); ++i) text[i - begin] = ' ';
  return true;
}

void TPsqlScanner::SkipCopyData() {
  const std::size_t lineEnd = LineEnd(pos_);
  std::size_t at = lineEnd;
  while (at < s_.size()) {
    const std::size_t line = at + 1;
    const std::size_t end = LineEnd(line);
    std::string_view row(s_.data() + line, end - line);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    at = end;
    if (row == "\\.") break;
  }
  // What follows the statement on its line is read after the rows, as psql reads it.
  rowsFrom_ = lineEnd;
  // This is the end of the "\." line, so the marker is passed over with the rows.
  rowsTo_ = at;
}

void TPsqlScanner::Reset() {
  parens_ = 0;
  beginDepth_ = 0;
  words_ = 0;
  lead_.clear();
  levels_.assign(1, TLevel{});
  depth_ = 1;
}

std::size_t TPsqlScanner::LineEnd(std::size_t at) const {
  const auto nl = s_.find('\n', at);
  return nl == std::string::npos ? s_.size() : nl;
}

void TPsqlScanner::BlockComment() {
  int depth = 0;
  do {
    if (s_.compare(pos_, 2, "/*") == 0) {
      ++depth;
      pos_ += 2;
    } else if (s_.compare(pos_, 2, "*/") == 0) {
      --depth;
      pos_ += 2;
    } else {
      ++pos_;
    }
  } while (depth > 0 && pos_ < s_.size());
}

bool TPsqlScanner::Command(bool pending) {
  const std::size_t from = pos_;
  std::size_t word = from + 1;
  while (word < s_.size() && IdentPart(static_cast<unsigned char>(s_[word]))) ++word;
  if (word == from + 1 && word < s_.size() && s_[word] != '\n') ++word;  // \! \? \.
  const std::string name = s_.substr(from + 1, word - from - 1);
  unused_.Add("psql \\" + name, lines_.Line(from));
  pos_ = LineEnd(from);
  blanks_.emplace_back(from, pos_);
  // \copy ... from stdin reads its rows from the script, as COPY does.
  if (Lower(name) == "copy" && Lower(s_.substr(word, pos_ - word)).find("from stdin") != std::string::npos) {
    // The rows start at the end of this line, where pos_ is left, so Next passes over them on its
    // next turn.
    const std::size_t end = pos_;
    pos_ = from;
    SkipCopyData();
    pos_ = end;
  }
  // With no statement pending, \g sends nothing and the scan goes on; \; ends a pending statement
  // here as well.
  return pending && !name.empty() && (name[0] == 'g' || name == ";");
}

void TPsqlScanner::Token() {
  const char c = s_[pos_];
  if (c == '\'') {
    String(false);
  } else if (c == '"') {
    Quoted('"');
  } else if (c == '$' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9') {
    // A parameter such as $1 is taken whole, so its $ cannot open a dollar quote.
    ++pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
  } else if (c == '$') {
    DollarQuoted();
  } else if (IdentStart(static_cast<unsigned char>(c))) {
    Word();
  } else if (c >= '0' && c <= '9') {
    while (pos_ < s_.size() && (IdentPart(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
  } else if (c == '(' || c == '[') {
    if (c == '(') ++parens_;
    Open(false);
    ++pos_;
  } else if (c == ')' || c == ']') {
    if (c == ')' && parens_ > 0) --parens_;
    while (levels_.size() > 1 && levels_.back().Case) Close();
    Close();
    ++pos_;
  } else if (c == ',' || c == ';') {
    Restart();
    ++pos_;
  } else if (c == ':' && s_.compare(pos_, 2, "::") == 0) {
    Chain();
    pos_ += 2;
  } else if (OperatorChar(c)) {
    // Each character may be an operator of its own ("-+-1" is three prefix operators).
    while (pos_ < s_.size() && OperatorChar(s_[pos_]) && s_.compare(pos_, 2, "--") != 0 &&
           s_.compare(pos_, 2, "/*") != 0) {
      ++pos_;
      Chain();
    }
  } else {
    ++pos_;
  }
}

// Together with Close, Chain and Restart this keeps depth_ equal to the sum of 1 + Chain + Lasting
// over levels_. For "f(a + b, c)" depth_ starts at 1 and goes to 2 at the bracket, 3 at the plus,
// 2 at the comma and 1 at the closing bracket.
void TPsqlScanner::Open(bool isCase) {
  levels_.push_back({0, 0, isCase});
  Deeper(1);
}

void TPsqlScanner::Close() {
  // The statement's base level stays, so a stray closing bracket does nothing and levels_.back()
  // remains valid.
  if (levels_.size() <= 1) return;
  depth_ -= 1 + levels_.back().Chain + levels_.back().Lasting;
  levels_.pop_back();
}

void TPsqlScanner::Chain(bool lasting) {
  ++(lasting ? levels_.back().Lasting : levels_.back().Chain);
  Deeper(1);
}

// Lasting is kept: in "a JOIN b ON x = y AND z" the AND takes back the = but not the JOIN.
void TPsqlScanner::Restart() {
  depth_ -= levels_.back().Chain;
  levels_.back().Chain = 0;
}

void TPsqlScanner::Deeper(int by) {
  depth_ += by;
  if (depth_ > kMaxPgNesting)
    throw EScriptError(lines_.Line(pos_), "the statement nests more than " + std::to_string(kMaxPgNesting) +
                                              " levels deep (brackets, operators, joins); this import "
                                              "reads statements up to that depth");
}

// Starts on the opening quote and stops after the closing one. A doubled quote stays inside, and
// with `escapes` so does \'. Without a closing quote it runs to the end of the script.
void TPsqlScanner::String(bool escapes) {
  ++pos_;
  while (pos_ < s_.size()) {
    const char c = s_[pos_++];
    if (escapes && c == '\\') {
      ++pos_;
    } else if (c == '\'') {
      if (pos_ < s_.size() && s_[pos_] == '\'') {
        ++pos_;
      } else {
        return;
      }
    }
  }
}

void TPsqlScanner::Quoted(char quote) {
  ++pos_;
  while (pos_ < s_.size()) {
    if (s_[pos_++] == quote) {
      if (pos_ < s_.size() && s_[pos_] == quote) {
        ++pos_;
      } else {
        return;
      }
    }
  }
}

void TPsqlScanner::DollarQuoted() {
  std::size_t end = pos_ + 1;
  while (end < s_.size() && IdentPart(static_cast<unsigned char>(s_[end])) && s_[end] != '$') ++end;
  // What follows does not form a tag, so this is a lone $ and only that character is passed.
  if (end >= s_.size() || s_[end] != '$' || (end > pos_ + 1 && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9')) {
    ++pos_;
    return;
  }
  const std::string tag = s_.substr(pos_, end + 1 - pos_);
  // Only the same tag closes the quote: in $f$ a; $g$ $f$ the text runs to the second $f$, its
  // semicolon included.
  const auto close = s_.find(tag, end + 1);
  pos_ = close == std::string::npos ? s_.size() : close + tag.size();
}

void TPsqlScanner::Word() {
  const std::size_t from = pos_;
  while (pos_ < s_.size() && IdentPart(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  const std::string word = Lower(std::string_view(s_).substr(from, pos_ - from));
  // E'...' takes backslash escapes; B'', X'', N'', U&'' and U&"" are plain.
  if (pos_ < s_.size() && s_[pos_] == '\'') {
    if (word == "e" || word == "b" || word == "x" || word == "n") {
      String(word == "e");
      return;
    }
  }
  if (word == "u" && pos_ + 1 < s_.size() && s_[pos_] == '&' &&
      (s_[pos_ + 1] == '\'' || s_[pos_ + 1] == '"')) {
    ++pos_;
    if (s_[pos_] == '\'')
      String(false);
    else
      Quoted('"');
    return;
  }
  // The body of CREATE FUNCTION ... BEGIN ATOMIC ... END holds semicolons of its own.
  if (words_ < 4) lead_ += word + ' ';
  ++words_;
  const bool routine =
      parens_ == 0 && (lead_.rfind("create function ", 0) == 0 || lead_.rfind("create procedure ", 0) == 0 ||
                       lead_.rfind("create or replace function ", 0) == 0 ||
                       lead_.rfind("create or replace procedure ", 0) == 0);
  // CASE counts too, because it also ends with END: BEGIN ATOMIC SELECT CASE WHEN a THEN 1 END;
  // END takes beginDepth_ through 1, 2, 1 and 0, so only a semicolon after the last END cuts.
  if (routine) {
    if (word == "begin")
      ++beginDepth_;
    else if (word == "case" && beginDepth_ > 0)
      ++beginDepth_;
    else if (word == "end" && beginDepth_ > 0)
      --beginDepth_;
  }
  static const std::set<std::string, std::less<>> chained = {
      "is",      "not", "like",     "ilike",  "similar", "between", "in",
      "collate", "at",  "overlaps", "isnull", "notnull", "escape"};
  static const std::set<std::string, std::less<>> lasting = {"union", "intersect", "except", "join"};
  if (word == "case") {
    Open(true);
  } else if (word == "end") {
    // The END of a function body finds no CASE on top and closes nothing.
    if (levels_.size() > 1 && levels_.back().Case) Close();
  } else if (word == "and" || word == "or" || word == "when" || word == "then" || word == "else") {
    Restart();
  } else if (chained.count(word)) {
    Chain();
  } else if (lasting.count(word)) {
    Chain(true);
  }
}

}  // namespace tavix::pgscript
