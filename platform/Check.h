#pragma once

#include <cstddef>

namespace tavix {

// A position outside a list is a caller's error. Debug builds stop at once with a message;
// release builds throw std::out_of_range, so memory is never touched out of bounds.
[[noreturn]] void PositionError(const char* where, std::ptrdiff_t position, std::size_t count);

inline void CheckPosition(const char* where, std::ptrdiff_t position, std::size_t count) {
  if (position < 0 || static_cast<std::size_t>(position) >= count) PositionError(where, position, count);
}

}  // namespace tavix
