#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Check.h"
#include "platform/TextRules.h"

namespace tavix {

// An ordered list of (text, object) pairs in insertion order, never sorted. Lookups by
// text fold ASCII letters only and find the first match.
//
// An object added as a std::unique_ptr belongs to the list: deleting its entry, clearing
// the list or destroying it frees the object (entries last to first), and Take hands it
// out. An object added as a plain pointer is only referred to (a relation's entries name
// copies that the child's attribute lists own).
//
// Lookups go through a hash index from folded text to the positions holding it, in
// ascending order, so that long lists (a reader filling a diagram, a reverse-engineering
// run renaming every entity) stay linear overall. Appends, renames and deleting the last
// entry keep the index up to date; an insert or delete in the middle shifts positions, so
// it marks the index stale and the next lookup rebuilds it. The first position of a text
// is always the answer a linear search gives.
template <class T>
class TNameList {
 public:
  struct Entry {
    std::string Text;
    T* Object;
  };

  TNameList() = default;
  ~TNameList() { Clear(); }
  TNameList(TNameList&&) noexcept = default;
  TNameList& operator=(TNameList&& other) noexcept {
    if (this == &other) return *this;
    Clear();
    entries_ = std::move(other.entries_);
    owned_ = std::move(other.owned_);
    index_ = std::move(other.index_);
    index_valid_ = other.index_valid_;
    other.entries_.clear();
    other.owned_.clear();
    other.index_.clear();
    other.index_valid_ = true;
    return *this;
  }
  TNameList(const TNameList&) = delete;
  TNameList& operator=(const TNameList&) = delete;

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

  // Refers to `object`, which the caller keeps alive while it is listed.
  T* Add(std::string text, T* object) { return Place(entries_.size(), std::move(text), object, nullptr); }
  // Takes `object` over.
  T* Add(std::string text, std::unique_ptr<T> object) {
    T* raw = object.get();
    return Place(entries_.size(), std::move(text), raw, std::move(object));
  }

  // Position == Count() appends.
  T* Insert(std::ptrdiff_t pos, std::string text, T* object) {
    CheckPosition("TNameList::Insert", pos, entries_.size() + 1);
    return Place(static_cast<std::size_t>(pos), std::move(text), object, nullptr);
  }
  T* Insert(std::ptrdiff_t pos, std::string text, std::unique_ptr<T> object) {
    CheckPosition("TNameList::Insert", pos, entries_.size() + 1);
    T* raw = object.get();
    return Place(static_cast<std::size_t>(pos), std::move(text), raw, std::move(object));
  }

  // Removes entry `pos`; an object the list owns is freed after it has left the list.
  void Delete(std::ptrdiff_t pos) { Take(pos); }

  // Removes entry `pos` and hands out its object when the list owns it (nullptr otherwise).
  std::unique_ptr<T> Take(std::ptrdiff_t pos) {
    CheckPosition("TNameList::Delete", pos, entries_.size());
    const auto at = static_cast<std::size_t>(pos);
    const bool last = at + 1 == entries_.size();
    if (last && index_valid_)
      Unindex(entries_.back().Text, at);
    else
      index_valid_ = false;
    entries_.erase(entries_.begin() + pos);
    std::unique_ptr<T> object = std::move(owned_[at]);
    owned_.erase(owned_.begin() + pos);
    return object;
  }

  // Whether the list owns the object of entry `pos`.
  bool Owns(std::ptrdiff_t pos) const {
    CheckPosition("TNameList::Owns", pos, entries_.size());
    return owned_[static_cast<std::size_t>(pos)] != nullptr;
  }

  void SetText(std::ptrdiff_t pos, std::string text) {
    CheckPosition("TNameList::SetText", pos, entries_.size());
    auto& entry = entries_[static_cast<std::size_t>(pos)];
    if (entry.Text == text) return;
    if (index_valid_) {
      Unindex(entry.Text, static_cast<std::size_t>(pos));
      auto& positions = index_[UpperAscii(text)];
      positions.insert(std::lower_bound(positions.begin(), positions.end(), static_cast<std::size_t>(pos)),
                       static_cast<std::size_t>(pos));
    }
    entry.Text = std::move(text);
  }

  // Empties the list, freeing the objects it owns from the last entry to the first.
  void Clear() {
    while (!owned_.empty()) owned_.pop_back();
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
    return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second.front());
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

  T* Place(std::size_t pos, std::string text, T* object, std::unique_ptr<T> owned) {
    if (pos == entries_.size()) {
      if (index_valid_) index_[UpperAscii(text)].push_back(pos);
    } else {
      index_valid_ = false;
    }
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(pos), {std::move(text), object});
    owned_.insert(owned_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(owned));
    return object;
  }

  void Rebuild() const {
    index_.clear();
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_[UpperAscii(entries_[i].Text)].push_back(i);
    index_valid_ = true;
  }

  // Drops position `pos` from the positions of `text`; a text left without any goes.
  void Unindex(const std::string& text, std::size_t pos) {
    auto it = index_.find(UpperAscii(text));
    if (it == index_.end()) return;
    auto& positions = it->second;
    auto at = std::lower_bound(positions.begin(), positions.end(), pos);
    if (at != positions.end() && *at == pos) positions.erase(at);
    if (positions.empty()) index_.erase(it);
  }

  std::vector<Entry> entries_;
  // At the positions of entries_: the owned object, or nullptr for one referred to.
  std::vector<std::unique_ptr<T>> owned_;
  // Never holds an empty position list.
  mutable std::unordered_map<std::string, std::vector<std::size_t>> index_;
  mutable bool index_valid_ = true;
};

}  // namespace tavix
