#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// A text with an index of its lines: each line keeps its terminator (CR LF in diagram
// files), the last one may have none.
class TLineText {
 public:
  TLineText() { Assign({}); }
  explicit TLineText(std::string text) { Assign(std::move(text)); }

  void Assign(std::string text);
  const std::string& Text() const { return text_; }
  std::size_t LineCount() const { return starts_.size() - 1; }
  std::string_view Line(std::size_t i) const {
    return std::string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  // Bytes [Start(i), Start(j)) are lines i to j - 1; Start(LineCount()) is the text's size.
  std::size_t Start(std::size_t i) const { return starts_[i]; }
  std::uint64_t Hash(std::size_t i) const { return hashes_[i]; }
  bool SameLine(std::size_t i, const TLineText& other, std::size_t j) const {
    return hashes_[i] == other.hashes_[j] && Line(i) == other.Line(j);
  }

 private:
  std::string text_;
  std::vector<std::size_t> starts_;
  std::vector<std::uint64_t> hashes_;
};

// What turns one text into another, line by line: runs of lines replaced, in order. Each
// run is placed by line number, not by content, so a run applies to a text whose other
// lines have changed meanwhile (a zoom that rounds a position elsewhere) as long as the
// number of lines before it is the same.
class TLineDelta {
 public:
  struct THunk {
    std::uint32_t At = 0;             // first line replaced, in the text before
    std::uint32_t RemovedLines = 0;   // lines of the text before, held in Removed
    std::uint32_t InsertedLines = 0;  // lines of the text after, held in Inserted
    std::string Removed;
    std::string Inserted;
  };

  // The runs that differ between `before` and `after`: a shortest edit script where it
  // takes at most `maxEdits` lines; past that the texts are split at lines found once in
  // each and the pieces compared the same way.
  static TLineDelta Between(const TLineText& before, const TLineText& after, std::size_t maxEdits = 512);

  bool Empty() const { return hunks_.empty(); }
  const std::vector<THunk>& Hunks() const { return hunks_; }
  // Lines changed: removed and inserted, added up.
  std::size_t ChangedLines() const;
  bool KeepsLineCount() const;
  // Heap bytes held, strings and the run table included.
  std::size_t Bytes() const;

  // The text after, made from the text before; and back.
  std::string Forward(const TLineText& before) const;
  std::string Backward(const TLineText& after) const;

 private:
  void Compare(const TLineText& before, std::size_t a0, std::size_t a1, const TLineText& after, std::size_t b0,
               std::size_t b1, std::size_t maxEdits);
  void Add(const TLineText& before, std::size_t a0, std::size_t a1, const TLineText& after, std::size_t b0,
           std::size_t b1);

  std::vector<THunk> hunks_;
};

}  // namespace tavix
