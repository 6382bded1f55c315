// What boxes and tables share: the frame string read by position, and where a growth
// step is drawn.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/basic.h"

namespace pcbas {

// Only the string's own bytes are read; a short frame draws spaces for the rest.
template <size_t N>
std::array<uint8_t, N> frame_chars(const StringDescriptor& frame) {
  std::array<uint8_t, N> f;
  f.fill(' ');
  auto given = bytes_of(frame);
  std::copy_n(given.begin(), std::min(given.size(), N), f.begin());
  return f;
}

// Moves the top-left corner of a growing figure so that the style's anchor stays put:
// 1 the centre (the larger half of an odd difference), 2 the top-right corner, 4 the
// bottom-left, 5 the bottom-right; any other style keeps the top-left corner.
inline void anchor_corner(uint8_t style, int dw, int dh, int& x, int& y) {
  switch (style) {
    case 1:
      x += (dw + 1) / 2;
      y += (dh + 1) / 2;
      break;
    case 2:
      x += dw;
      break;
    case 4:
      y += dh;
      break;
    case 5:
      x += dw;
      y += dh;
      break;
    default:
      break;
  }
}

}  // namespace pcbas
