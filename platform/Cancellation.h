#pragma once

#include <atomic>

namespace tavix {

// Asked for by the window (a Cancel button) from the UI thread, read by long work (an
// import, a reverse engineering run, a build) on its worker thread between steps and from
// the engines' progress callbacks. The work stops at the next check it makes and says it
// was cancelled; nothing it had not finished is kept. A null pointer means "cannot be
// cancelled" wherever a function takes one.
class TCancelFlag {
 public:
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
  void Reset() noexcept { cancelled_.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

inline bool IsCancelled(const TCancelFlag* flag) noexcept { return flag != nullptr && flag->Cancelled(); }

}  // namespace tavix
