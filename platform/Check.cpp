/*
 * Turns a failed position check into one text naming the caller, the position and the list's size,
 * and never returns to the code that asked.
 */
#include "platform/Check.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tavix {

void PositionError(const char* where, std::ptrdiff_t position, std::size_t count) {
  const std::string text = std::string(where) + ": position " + std::to_string(position) +
                           " outside a list of " + std::to_string(count);
#ifndef NDEBUG
  std::fprintf(stderr, "tavix: caller error: %s\n", text.c_str());
  std::abort();
#else
  throw std::out_of_range(text);
#endif
}

}  // namespace tavix
