/*
 * Plain value types for positions, areas, colours and fonts, compared member by member. Rectangles
 * are half-open, so two that share an edge have no pixel in common.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tavix {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A point as the model stores it: two 16-bit signed coordinates.
struct TSmallPoint {
  std::int16_t X = 0;
  std::int16_t Y = 0;
  friend bool operator==(const TSmallPoint&, const TSmallPoint&) = default;
};

// Right and bottom are one past the last pixel.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // Swapped edges count as empty too, although Width or Height is then negative.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  // Spans 0..10 and 10..20 do not meet, because 10 < 10 fails. An empty rectangle strictly inside
  // another still passes, so test IsEmpty where that matters.
  bool Intersects(const TRect& o) const {
    return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// 0x00RRGGBB.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0xFF0000;

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  TColor Color = clBlack;
  friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace tavix
