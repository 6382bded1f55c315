// The character ranges shared by the mask tests and case conversion.
#pragma once

#include <array>
#include <cstdint>

namespace pcbas {

// An inclusive byte range, low then high, compared unsigned.
struct CharRange {
  uint8_t low;
  uint8_t high;
};

inline constexpr std::array<CharRange, 4> CHARRANGES = {{
    {'0', '9'},  // digits
    {'A', 'Z'},  // upper-case letters
    {'a', 'z'},  // lower-case letters
    {' ', '~'},  // printable characters
}};

inline constexpr int kDigitRange = 0;
inline constexpr int kUpperRange = 1;
inline constexpr int kLowerRange = 2;
inline constexpr int kPrintableRange = 3;

constexpr bool in_range(const CharRange& r, uint8_t b) {
  return r.low <= b && b <= r.high;
}

}  // namespace pcbas
