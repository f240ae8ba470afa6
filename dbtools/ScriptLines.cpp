/*
 * Sums up unused statements by kind for a short report, and turns byte offsets into line numbers
 * by a binary search over line starts recorded once.
 */
#include "dbtools/ScriptLines.h"

#include <algorithm>

namespace tavix {

void TUnusedStatements::Add(const std::string& kind, int line) {
  for (auto& k : kinds_)
    if (k.Name == kind) {
      ++k.Count;
      k.FirstLine = std::min(k.FirstLine, line);
      return;
    }
  kinds_.push_back({kind, 1, line});
}

std::vector<std::string> TUnusedStatements::Lines() const {
  std::vector<TKind> kinds = kinds_;
  // Stable, so kinds with the same first line keep the order they were added in.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const TKind& a, const TKind& b) { return a.FirstLine < b.FirstLine; });
  std::vector<std::string> out;
  for (const auto& k : kinds)
    out.push_back("Not used: " + std::to_string(k.Count) + " " + k.Name +
                  (k.Count == 1 ? " statement (line " : " statements (first at line ") +
                  std::to_string(k.FirstLine) + ").");
  return out;
}

TLineIndex::TLineIndex(const std::string& text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

int TLineIndex::Line(std::size_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<int>(it - starts_.begin());
}

}  // namespace tavix
