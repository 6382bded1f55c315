// The characters of a frame string, read by position, shared by boxes and tables.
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

}  // namespace pcbas
