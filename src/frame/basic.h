// What crosses the call boundary: strings, INTEGER references and array elements.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pcbas/descriptor.h"

namespace pcbas {

using ::StringDescriptor;

// The bytes of a caller's string; a negative length is taken as empty.
inline std::span<uint8_t> bytes_of(const StringDescriptor& s) {
  if (s.length <= 0 || s.address == nullptr) return {};
  return {s.address, static_cast<size_t>(s.length)};
}

inline std::string_view text_of(const StringDescriptor& s) {
  auto b = bytes_of(s);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// The length as the library reads it: 0 to 32767.
inline uint16_t length_of(const StringDescriptor& s) {
  return s.length > 0 && s.address != nullptr ? static_cast<uint16_t>(s.length) : 0;
}

inline uint8_t low_byte(int16_t v) { return static_cast<uint8_t>(v & 0xFF); }
inline uint16_t as_unsigned(int16_t v) { return static_cast<uint16_t>(v); }

// Replaces the low byte of an INTEGER and keeps its high byte.
inline void set_low_byte(int16_t& v, uint8_t b) {
  v = static_cast<int16_t>((static_cast<uint16_t>(v) & 0xFF00u) | b);
}

}  // namespace pcbas
