#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Check.h"
#include "platform/TextRules.h"

namespace tavix {

// An ordered list of (text, object) pairs in insertion order, never sorted. Lookups by
// text fold ASCII letters only and find the first match. The list does not own its objects.
//
// Lookups go through a hash index from folded text to the first position holding it, so
// that long lists (a reader filling a diagram) stay linear overall. Appends keep the index
// up to date; any other change marks it stale and the next lookup rebuilds it, which keeps
// the first-match answer exactly that of a linear search.
template <class T>
class TNameList {
 public:
  struct Entry {
    std::string Text;
    T* Object;
  };

  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

  const std::string& Text(std::ptrdiff_t pos) const {
    CheckPosition("TNameList::Text", pos, entries_.size());
    return entries_[static_cast<std::size_t>(pos)].Text;
  }
  T* Object(std::ptrdiff_t pos) const {
    CheckPosition("TNameList::Object", pos, entries_.size());
    return entries_[static_cast<std::size_t>(pos)].Object;
  }

  void Add(std::string text, T* object) {
    const std::size_t pos = entries_.size();
    if (index_valid_) index_.try_emplace(UpperAscii(text), pos);
    entries_.push_back({std::move(text), object});
  }

  // Position == Count() appends.
  void Insert(std::ptrdiff_t pos, std::string text, T* object) {
    CheckPosition("TNameList::Insert", pos, entries_.size() + 1);
    if (static_cast<std::size_t>(pos) == entries_.size()) return Add(std::move(text), object);
    entries_.insert(entries_.begin() + pos, {std::move(text), object});
    index_valid_ = false;
  }

  void Delete(std::ptrdiff_t pos) {
    CheckPosition("TNameList::Delete", pos, entries_.size());
    const bool last = static_cast<std::size_t>(pos) + 1 == entries_.size();
    if (last && index_valid_) {
      auto it = index_.find(UpperAscii(entries_.back().Text));
      if (it != index_.end() && it->second == static_cast<std::size_t>(pos)) index_.erase(it);
    } else {
      index_valid_ = false;
    }
    entries_.erase(entries_.begin() + pos);
  }

  void SetText(std::ptrdiff_t pos, std::string text) {
    CheckPosition("TNameList::SetText", pos, entries_.size());
    auto& entry = entries_[static_cast<std::size_t>(pos)];
    if (entry.Text == text) return;
    entry.Text = std::move(text);
    index_valid_ = false;
  }

  void SetObject(std::ptrdiff_t pos, T* object) {
    CheckPosition("TNameList::SetObject", pos, entries_.size());
    entries_[static_cast<std::size_t>(pos)].Object = object;
  }

  void Clear() {
    entries_.clear();
    index_.clear();
    index_valid_ = true;
  }

  // First position whose text equals `text` ignoring ASCII case, or -1.
  std::ptrdiff_t IndexOf(std::string_view text) const {
    if (entries_.size() < kIndexThreshold) {
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (SameText(entries_[i].Text, text)) return static_cast<std::ptrdiff_t>(i);
      return -1;
    }
    if (!index_valid_) Rebuild();
    auto it = index_.find(UpperAscii(text));
    return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }

  // Position of the entry holding `object`, or -1.
  std::ptrdiff_t IndexOfObject(const T* object) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].Object == object) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }

  bool Contains(const T* object) const { return IndexOfObject(object) >= 0; }

  T* Find(std::string_view text) const {
    const auto pos = IndexOf(text);
    return pos < 0 ? nullptr : entries_[static_cast<std::size_t>(pos)].Object;
  }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  // Short lists (attribute lists, foreign keys) are searched directly.
  static constexpr std::size_t kIndexThreshold = 16;

  void Rebuild() const {
    index_.clear();
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.try_emplace(UpperAscii(entries_[i].Text), i);
    index_valid_ = true;
  }

  std::vector<Entry> entries_;
  mutable std::unordered_map<std::string, std::size_t> index_;
  mutable bool index_valid_ = true;
};

}  // namespace tavix
