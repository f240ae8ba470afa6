#include "model/ChangeNotices.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace tavix {

struct TChangeNotices::TState {
  struct TEntry {
    std::uint64_t id;
    // Shared so that a handler being called survives its own unsubscription.
    std::shared_ptr<THandler> handler;
    THearing hearing;
  };
  std::vector<TEntry> entries;
  std::uint64_t next_id = 1;
  // Notices being delivered; entries are only blanked meanwhile, and removed after.
  int delivering = 0;
  // Batches open, and whether one of them held a notice back.
  int batches = 0;
  bool held = false;

  void Compact() {
    std::erase_if(entries, [](const TEntry& e) { return !e.handler; });
  }
};

TChangeNotices::TChangeNotices() : state_(std::make_shared<TState>()) {}

TChangeNotices::~TChangeNotices() = default;

TChangeNotices::TSubscription TChangeNotices::Subscribe(THandler handler, THearing hearing) {
  const std::uint64_t id = state_->next_id++;
  state_->entries.push_back({id, std::make_shared<THandler>(std::move(handler)), hearing});
  return TSubscription(state_, id);
}

void TChangeNotices::Notify(const TChangeNotice& notice) const {
  const std::shared_ptr<TState> state = state_;
  struct TDelivery {
    TState& s;
    explicit TDelivery(TState& state) : s(state) { ++s.delivering; }
    ~TDelivery() {
      if (--s.delivering == 0) s.Compact();
    }
  } delivery(*state);
  const bool hold = state->batches > 0 && notice.Kind != TChangeKind::Removing;
  if (hold) state->held = true;
  // Those who subscribe during the delivery hear from the next notice on.
  const std::size_t count = state->entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (hold && state->entries[i].hearing == THearing::Batched) continue;
    const std::shared_ptr<THandler> handler = state->entries[i].handler;
    if (handler && *handler) (*handler)(notice);
  }
}

bool TChangeNotices::Batching() const { return state_->batches > 0; }

TChangeNotices::TBatch::TBatch(const TChangeNotices* notices)
    : notices_(notices), unwinding_(std::uncaught_exceptions()) {
  if (notices_) ++notices_->state_->batches;
}

TChangeNotices::TBatch::~TBatch() noexcept(false) {
  if (!notices_) return;
  TState& state = *notices_->state_;
  if (--state.batches > 0 || !state.held) return;
  state.held = false;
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
                    [](const TState::TEntry& e) { return e.handler != nullptr; }));
}

TChangeNotices::TSubscription::TSubscription(TSubscription&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  other.id_ = 0;
}

TChangeNotices::TSubscription& TChangeNotices::TSubscription::operator=(TSubscription&& other) noexcept {
  if (this != &other) {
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
    if (it != entries.end()) {
      it->handler.reset();
      if (state->delivering == 0) entries.erase(it);
    }
  }
  state_.reset();
  id_ = 0;
}

bool TChangeNotices::TSubscription::Active() const {
  const std::shared_ptr<TState> state = state_.lock();
  if (!state) return false;
  return std::any_of(state->entries.begin(), state->entries.end(),
                     [this](const TState::TEntry& e) { return e.id == id_ && e.handler; });
}

}  // namespace tavix
