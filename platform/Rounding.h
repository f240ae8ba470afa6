#pragma once

#include <cstdint>

namespace tavix {

// Real to integer, halves to the even neighbour (the default floating-point rounding mode).
int RoundHalfEven(double value);

// a * b / c rounded to the nearest integer, halves away from zero, computed in 64 bits.
// Returns -1 when c is 0, as the windowing platform's function of that name does.
int MulDiv(int a, int b, int c);

// Clamps to the 16-bit signed range that coordinates are kept in.
std::int16_t ClampInt16(long long value);

// Wraps to 16 bits the way the 16-bit arithmetic of the model does (two's complement).
std::int16_t WrapInt16(long long value);

}  // namespace tavix
