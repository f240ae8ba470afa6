/*
 * Integer conversions for coordinates and sizes whose results stay in the target range for
 * out-of-range input too.
 */
#include "platform/Rounding.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tavix {

int RoundHalfEven(double value) {
  const double r = std::nearbyint(value);
  // The negated test also catches NaN, which compares false with everything and so gives the
  // smallest int.
  if (!(r >= std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long num = static_cast<long long>(a) * b;
  long long den = c;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const long long half = den / 2;
  // Rounds the magnitude and puts the sign back: 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives -3.
  const long long q = num >= 0 ? (num + half) / den : -((-num + half) / den);
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

std::int16_t ClampInt16(long long value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

std::int16_t WrapInt16(long long value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace tavix
