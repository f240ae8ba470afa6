/*
 * Converts between size field texts and pixels, and applies the setup values to a surface.
 * PixelsFromInchText reads through ParseSetupNumber, which checks the syntax by hand before
 * std::from_chars converts. ApplySurfaceSetup raises the sizes to the minimum and sends a notice
 * only if something differs.
 */
#include "reports/SetupValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Rounding.h"
#include "platform/TextRules.h"
#include "surface/DrawingSurface.h"

namespace tavix {

std::string InchText(int pixels, int dpi) {
  char buffer[64];
  const double inches = dpi > 0 ? static_cast<double>(pixels) / dpi : 0.0;
  // to_chars ignores the process locale, so the point stays "." under any language.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, inches, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of `s` by the field's syntax, or 0 when there is none.
std::size_t NumberLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point is no number, while "5." and ".5" are.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t start = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    // An exponent mark without digits spoils the whole number, so "1e" is refused.
    if (j == start) return 0;
    i = j;
  }
  return i;
}

// For a number too large or too small for a double: whether it is too large. Its decimal
// magnitude is the place of its first non-zero digit plus its exponent.
bool OverflowsUpward(std::string_view s) {
  // For "123e400" the place is 3 and the sum 403, too large; for "0.001e-400" it is -3 and the sum
  // -403, too small.
  long long place = 0;
  bool seenPoint = false;
  bool seenDigit = false;
  std::size_t i = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      seenPoint = true;
    } else if (s[i] != '0' || seenDigit) {
      if (!seenDigit && seenPoint) --place;
      seenDigit = true;
      if (!seenPoint) ++place;
    } else if (seenPoint) {
      --place;
    }
  }
  long long exponent = 0;
  if (i < s.size()) {
    // from_chars reads a minus but no plus, so a plus is skipped. NumberLength has ensured that
    // digits follow the "e".
    const auto r = std::from_chars(s.data() + i + 1 + (s[i + 1] == '+'), s.data() + s.size(), exponent);
    // The exponent does not even fit a long long, so its sign alone decides.
    if (r.ec == std::errc::result_out_of_range) return s[i + 1] != '-';
  }
  return place + exponent > 0;
}
}  // namespace

std::optional<double> ParseSetupNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::size_t length = NumberLength(text);
  if (length == 0 || length != text.size()) return std::nullopt;
  bool negative = false;
  // from_chars would refuse a leading plus, so the sign is taken off here and applied at the end.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range)
    value = OverflowsUpward(text) ? HUGE_VAL : 0.0;
  else if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::int16_t> PixelsFromInchText(std::string_view text, int dpi) {
  const auto value = ParseSetupNumber(text);
  if (!value || dpi <= 0 || std::isnan(*value) || *value > 32767.0 / dpi) return std::nullopt;
  // Negative infinity passes the test above, and this lower limit keeps it within the range of the
  // 16-bit cast.
  const double pixels = std::max(*value * dpi, -32768.0);
  return static_cast<std::int16_t>(RoundHalfEven(pixels));
}

TSurfaceSize MinimumSurfaceSize(const TDrawingSurface& surface, TCanvas& canvas) {
  const TRect box = surface.NameBoxRect(canvas);
  return {box.Width() + 20, box.Height() + 20};
}

void ApplySurfaceSetup(TDrawingSurface& surface, int widthPixels, int heightPixels,
                       std::uint8_t displayLocation, const std::string& diagramName, TCanvas* canvas) {
  const std::string name = CutText(diagramName);
  // The cut name is compared, so a long name that cuts to the present one is no change.
  const bool changed = name != surface.DiagramName || displayLocation != surface.DisplayLocation;
  surface.DiagramName = name;
  surface.DisplayLocation = displayLocation;
  TSurfaceSize least{1, 1};
  // This must follow the assignments above, because the name box is measured from the surface
  // itself.
  if (canvas) least = MinimumSurfaceSize(surface, *canvas);
  // The size is compared before and after SetSize, not with the request: asking for less than the
  // minimum on a surface already at it sends no notice.
  const int width = surface.Width();
  const int height = surface.Height();
  surface.SetSize(std::max(widthPixels, least.Width), std::max(heightPixels, least.Height));
  // A setup confirmed as it was is no change of the diagram.
  if (changed || width != surface.Width() || height != surface.Height()) surface.Notices.Notify(ChangeOfDiagram());
}

}  // namespace tavix
