#include "diagramfile/LineDelta.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace tavix {

namespace {

// FNV-1a: lines are short, and a clash only costs one more comparison.
std::uint64_t HashOf(std::string_view line) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : line) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::size_t HeapBytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

}  // namespace

void TLineText::Assign(std::string text) {
  text_ = std::move(text);
  starts_.clear();
  hashes_.clear();
  const auto lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
  starts_.reserve(lines + 2);
  hashes_.reserve(lines + 1);
  std::size_t start = 0;
  while (start < text_.size()) {
    const std::size_t lf = text_.find('\n', start);
    const std::size_t end = lf == std::string::npos ? text_.size() : lf + 1;
    starts_.push_back(start);
    hashes_.push_back(HashOf(std::string_view(text_).substr(start, end - start)));
    start = end;
  }
  starts_.push_back(text_.size());
}

void TLineDelta::Add(const TLineText& before, std::size_t a0, std::size_t a1, const TLineText& after,
                     std::size_t b0, std::size_t b1) {
  if (a0 == a1 && b0 == b1) return;
  THunk h;
  h.At = static_cast<std::uint32_t>(a0);
  h.RemovedLines = static_cast<std::uint32_t>(a1 - a0);
  h.InsertedLines = static_cast<std::uint32_t>(b1 - b0);
  h.Removed = before.Text().substr(before.Start(a0), before.Start(a1) - before.Start(a0));
  h.Inserted = after.Text().substr(after.Start(b0), after.Start(b1) - after.Start(b0));
  hunks_.push_back(std::move(h));
}

namespace {

// Myers' greedy shortest edit script between lines [a0, a1) of `a` and [b0, b1) of `b`;
// calls `run(x0, x1, y0, y1)` for every run of differing lines in order. False when the
// script would take more than `maxEdits` lines.
template <typename Run>
bool EditScript(const TLineText& a, std::size_t a0, std::size_t a1, const TLineText& b, std::size_t b0,
                std::size_t b1, std::size_t maxEdits, Run run) {
  const long n = static_cast<long>(a1 - a0);
  const long m = static_cast<long>(b1 - b0);
  const long limit = std::min<long>(n + m, static_cast<long>(maxEdits));
  if (std::labs(n - m) > limit) return false;
  const long offset = limit + 1;
  std::vector<long> v(static_cast<std::size_t>(2 * limit + 3), 0);
  std::vector<std::vector<long>> trace;
  auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + offset)]; };
  long found = -1;
  for (long d = 0; d <= limit && found < 0; ++d) {
    trace.push_back(v);
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && a.SameLine(a0 + static_cast<std::size_t>(x), b, b0 + static_cast<std::size_t>(y)))
        ++x, ++y;
      at(k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return false;
  // Back from the end: each step of d is one removed or inserted line after a diagonal.
  struct TEdit {
    long x0, x1, y0, y1;
  };
  std::vector<TEdit> edits;
  long x = n, y = m;
  for (long d = found; d > 0; --d) {
    const std::vector<long>& pv = trace[static_cast<std::size_t>(d)];
    auto prev = [&](long k) { return pv[static_cast<std::size_t>(k + offset)]; };
    const long k = x - y;
    const long pk = (k == -d || (k != d && prev(k - 1) < prev(k + 1))) ? k + 1 : k - 1;
    const long px = prev(pk);
    const long py = px - pk;
    // A diagonal back to just after the one line removed or inserted from (px, py).
    while (x > px && y > py) --x, --y;
    edits.push_back({px, x, py, y});
    x = px;
    y = py;
  }
  std::reverse(edits.begin(), edits.end());
  // Neighbouring edits make one run.
  for (std::size_t i = 0; i < edits.size();) {
    TEdit r = edits[i++];
    while (i < edits.size() && edits[i].x0 == r.x1 && edits[i].y0 == r.y1) {
      r.x1 = edits[i].x1;
      r.y1 = edits[i].y1;
      ++i;
    }
    run(a0 + static_cast<std::size_t>(r.x0), a0 + static_cast<std::size_t>(r.x1), b0 + static_cast<std::size_t>(r.y0),
        b0 + static_cast<std::size_t>(r.y1));
  }
  return true;
}

}  // namespace

TLineDelta TLineDelta::Between(const TLineText& before, const TLineText& after, std::size_t maxEdits) {
  TLineDelta delta;
  delta.Compare(before, 0, before.LineCount(), after, 0, after.LineCount(), maxEdits);
  return delta;
}

namespace {

// Lines that occur once in [a0, a1) and once in [b0, b1), as (line in a, line in b), the
// longest run of them in the same order on both sides (patience sorting).
std::vector<std::pair<std::size_t, std::size_t>> UniqueAnchors(const TLineText& a, std::size_t a0, std::size_t a1,
                                                              const TLineText& b, std::size_t b0, std::size_t b1) {
  struct TSeen {
    int inA = 0, inB = 0;
    std::size_t atA = 0, atB = 0;
  };
  std::unordered_map<std::uint64_t, TSeen> seen;
  seen.reserve((a1 - a0) + (b1 - b0));
  for (std::size_t i = a0; i < a1; ++i) {
    TSeen& s = seen[a.Hash(i)];
    ++s.inA;
    s.atA = i;
  }
  for (std::size_t j = b0; j < b1; ++j) {
    TSeen& s = seen[b.Hash(j)];
    ++s.inB;
    s.atB = j;
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = a0; i < a1; ++i) {
    const TSeen& s = seen[a.Hash(i)];
    if (s.inA == 1 && s.inB == 1 && a.SameLine(i, b, s.atB)) pairs.emplace_back(i, s.atB);
  }
  // Longest increasing run of the b lines, with links back to rebuild it.
  std::vector<std::size_t> tails;  // index into pairs of the last of the best run of each length
  std::vector<std::ptrdiff_t> back(pairs.size(), -1);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto it = std::lower_bound(tails.begin(), tails.end(), pairs[k].second,
                                     [&](std::size_t t, std::size_t value) { return pairs[t].second < value; });
    if (it != tails.begin()) back[k] = static_cast<std::ptrdiff_t>(*(it - 1));
    if (it == tails.end())
      tails.push_back(k);
    else
      *it = k;
  }
  std::vector<std::pair<std::size_t, std::size_t>> run;
  for (std::ptrdiff_t k = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); k >= 0;
       k = back[static_cast<std::size_t>(k)])
    run.push_back(pairs[static_cast<std::size_t>(k)]);
  std::reverse(run.begin(), run.end());
  return run;
}

}  // namespace

// Common first and last lines set aside; the rest by a short edit script, else split at
// lines found once on each side and compared piece by piece, else line by line (as many
// lines on both sides: an arrangement moves every box) or as one run.
void TLineDelta::Compare(const TLineText& before, std::size_t a0, std::size_t a1, const TLineText& after,
                         std::size_t b0, std::size_t b1, std::size_t maxEdits) {
  while (a0 < a1 && b0 < b1 && before.SameLine(a0, after, b0)) ++a0, ++b0;
  while (a0 < a1 && b0 < b1 && before.SameLine(a1 - 1, after, b1 - 1)) --a1, --b1;
  if (a0 == a1 || b0 == b1) {
    Add(before, a0, a1, after, b0, b1);
    return;
  }
  if (EditScript(before, a0, a1, after, b0, b1, maxEdits,
                 [&](std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1) {
                   Add(before, x0, x1, after, y0, y1);
                 }))
    return;
  const auto anchors = UniqueAnchors(before, a0, a1, after, b0, b1);
  if (!anchors.empty()) {
    std::size_t x = a0, y = b0;
    for (const auto& [i, j] : anchors) {
      Compare(before, x, i, after, y, j, maxEdits);
      x = i + 1;
      y = j + 1;
    }
    Compare(before, x, a1, after, y, b1, maxEdits);
    return;
  }
  if (a1 - a0 != b1 - b0) {
    Add(before, a0, a1, after, b0, b1);
    return;
  }
  for (std::size_t i = a0; i < a1;) {
    if (before.SameLine(i, after, b0 + (i - a0))) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < a1 && !before.SameLine(j, after, b0 + (j - a0))) ++j;
    Add(before, i, j, after, b0 + (i - a0), b0 + (j - a0));
    i = j;
  }
}

std::size_t TLineDelta::ChangedLines() const {
  std::size_t n = 0;
  for (const THunk& h : hunks_) n += h.RemovedLines + h.InsertedLines;
  return n;
}

bool TLineDelta::KeepsLineCount() const {
  for (const THunk& h : hunks_)
    if (h.RemovedLines != h.InsertedLines) return false;
  return true;
}

std::size_t TLineDelta::Bytes() const {
  std::size_t n = hunks_.capacity() * sizeof(THunk);
  for (const THunk& h : hunks_) n += HeapBytes(h.Removed) + HeapBytes(h.Inserted);
  return n;
}

std::string TLineDelta::Forward(const TLineText& before) const {
  std::string out;
  out.reserve(before.Text().size());
  std::size_t line = 0;
  const std::string& text = before.Text();
  for (const THunk& h : hunks_) {
    out.append(text, before.Start(line), before.Start(h.At) - before.Start(line));
    out += h.Inserted;
    line = h.At + h.RemovedLines;
  }
  out.append(text, before.Start(line), std::string::npos);
  return out;
}

std::string TLineDelta::Backward(const TLineText& after) const {
  std::string out;
  out.reserve(after.Text().size());
  std::size_t line = 0;
  long shift = 0;  // lines the runs so far added to the text after
  const std::string& text = after.Text();
  for (const THunk& h : hunks_) {
    const auto at = static_cast<std::size_t>(static_cast<long>(h.At) + shift);
    out.append(text, after.Start(line), after.Start(at) - after.Start(line));
    out += h.Removed;
    line = at + h.InsertedLines;
    shift += static_cast<long>(h.InsertedLines) - static_cast<long>(h.RemovedLines);
  }
  out.append(text, after.Start(line), std::string::npos);
  return out;
}

}  // namespace tavix
