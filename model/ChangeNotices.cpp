/*
 * Keeps a list of handlers and calls them in turn with each notice, holding back what an open
 * batch covers. The list lives in a state object that the notices own and each subscription only
 * watches through a weak pointer, so a subscription that outlives the notices finds nothing to
 * end. Outside a delivery an ended entry is erased at once; during one it is marked, and the list
 * is compacted when the outermost delivery ends. Nothing is locked, so calls from several threads
 * would have to be serialised by the callers.
 */
#include "model/ChangeNotices.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace tavix {

struct TChangeNotices::TState {
  struct TEntry {
    std::uint64_t id;
    // Apart from the entry, so that a handler being called stays where it is when others
    // subscribe; one that ends its subscription meanwhile is only marked ended, and freed
    // once no notice is being delivered.
    std::unique_ptr<THandler> handler;
    THearing hearing;
    bool ended = false;
  };
  std::vector<TEntry> entries;
  // Starts at 1, as 0 stands for a subscription that is ended or moved from.
  std::uint64_t next_id = 1;
  // Notices being delivered, and entries ended meanwhile (removed after).
  int delivering = 0;
  int ended = 0;

  void Compact() {
    std::erase_if(entries, [](const TEntry& e) { return e.ended; });
    ended = 0;
  }
};

TChangeNotices::TChangeNotices() : state_(std::make_shared<TState>()) {}

TChangeNotices::~TChangeNotices() = default;

TChangeNotices::TSubscription TChangeNotices::Subscribe(THandler handler, THearing hearing) {
  const std::uint64_t id = state_->next_id++;
  state_->entries.push_back({id, std::make_unique<THandler>(std::move(handler)), hearing});
  return TSubscription(state_, id);
}

void TChangeNotices::Notify(const TChangeNotice& notice) const {
  TState& state = *state_;
  struct TDelivery {
    TState& s;
    explicit TDelivery(TState& state) : s(state) { ++s.delivering; }
    ~TDelivery() {
      if (--s.delivering == 0 && s.ended > 0) s.Compact();
    }
  } delivery(state);
  const bool hold = batches_ > 0 && notice.Kind != TChangeKind::Removing;
  if (hold) held_ = true;
  // Those who subscribe during the delivery hear from the next notice on.
  const std::size_t count = state.entries.size();
  // By index, since a handler that subscribes can reallocate the vector; for the same reason
  // `entry` is not used after the call.
  for (std::size_t i = 0; i < count; ++i) {
    const TState::TEntry& entry = state.entries[i];
    if (entry.ended || (hold && entry.hearing == THearing::Batched)) continue;
    THandler* handler = entry.handler.get();
    if (*handler) (*handler)(notice);
  }
}

TChangeNotices::TBatch::TBatch(const TChangeNotices* notices)
    : notices_(notices), unwinding_(std::uncaught_exceptions()) {
  if (notices_) ++notices_->batches_;
}

TChangeNotices::TBatch::~TBatch() noexcept(false) {
  if (!notices_) return;
  if (--notices_->batches_ > 0 || !notices_->held_) return;
  // Cleared before the notice, so that a batch opened and closed by a handler does not announce it
  // a second time.
  notices_->held_ = false;
  // A higher count than at opening means this scope is being unwound. Comparing counts, not
  // testing for zero, lets a batch opened during an unwinding still end normally.
  if (std::uncaught_exceptions() == unwinding_) {
    notices_->Notify(ChangeOfDiagram());
    return;
  }
  try {
    notices_->Notify(ChangeOfDiagram());
  } catch (...) {  // the exception in flight is the one to report
  }
}

std::size_t TChangeNotices::SubscriberCount() const {
  return static_cast<std::size_t>(
      std::count_if(state_->entries.begin(), state_->entries.end(),
                    [](const TState::TEntry& e) { return !e.ended; }));
}

TChangeNotices::TSubscription::TSubscription(TSubscription&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  other.id_ = 0;
}

TChangeNotices::TSubscription& TChangeNotices::TSubscription::operator=(TSubscription&& other) noexcept {
  if (this != &other) {
    // The subscription held so far ends first; otherwise its handler would stay listed with
    // nothing left to end it.
    Reset();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void TChangeNotices::TSubscription::Reset() {
  if (const std::shared_ptr<TState> state = state_.lock()) {
    auto& entries = state->entries;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [this](const TState::TEntry& e) { return e.id == id_; });
    if (it != entries.end() && !it->ended) {
      if (state->delivering == 0) {
        entries.erase(it);
      } else {
        it->ended = true;
        ++state->ended;
      }
    }
  }
  state_.reset();
  id_ = 0;
}

bool TChangeNotices::TSubscription::Active() const {
  const std::shared_ptr<TState> state = state_.lock();
  if (!state) return false;
  return std::any_of(state->entries.begin(), state->entries.end(),
                     [this](const TState::TEntry& e) { return e.id == id_ && !e.ended; });
}

}  // namespace tavix
