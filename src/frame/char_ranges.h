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

// Code page 437's letters past ASCII, for the library's opt-in extension: each with its
// other case where the code page has one (0 where it has none: a small letter whose
// capital is missing, such as \xA0, or the sharp s \xE1).
struct Cp437Letter {
  uint8_t code;
  bool upper;
  uint8_t other;
};
inline constexpr std::array<Cp437Letter, 35> kCp437Letters = {{
    {0x80, true, 0x87},  {0x81, false, 0x9A}, {0x82, false, 0x90}, {0x83, false, 0},
    {0x84, false, 0x8E}, {0x85, false, 0},    {0x86, false, 0x8F}, {0x87, false, 0x80},
    {0x88, false, 0},    {0x89, false, 0},    {0x8A, false, 0},    {0x8B, false, 0},
    {0x8C, false, 0},    {0x8D, false, 0},    {0x8E, true, 0x84},  {0x8F, true, 0x86},
    {0x90, true, 0x82},  {0x91, false, 0x92}, {0x92, true, 0x91},  {0x93, false, 0},
    {0x94, false, 0x99}, {0x95, false, 0},    {0x96, false, 0},    {0x97, false, 0},
    {0x98, false, 0},    {0x99, true, 0x94},  {0x9A, true, 0x81},  {0xA0, false, 0},
    {0xA1, false, 0},    {0xA2, false, 0},    {0xA3, false, 0},    {0xA4, false, 0xA5},
    {0xA5, true, 0xA4},  {0xE1, false, 0},    {0x00, false, 0},
}};

// Per byte: 1 small letter, 2 capital, 0 neither; and the other case's code.
struct Cp437Table {
  std::array<uint8_t, 256> kind{};
  std::array<uint8_t, 256> other{};
};
constexpr Cp437Table make_cp437_table() {
  Cp437Table t;
  for (const Cp437Letter& l : kCp437Letters) {
    if (l.code == 0) continue;
    t.kind[l.code] = l.upper ? 2 : 1;
    t.other[l.code] = l.other;
  }
  return t;
}
inline constexpr Cp437Table kCp437 = make_cp437_table();

// The letter tests and folds, with or without code page 437's letters. A letter with
// no other case folds to itself.
constexpr bool is_upper_letter(uint8_t c, bool cp437) {
  return in_range(CHARRANGES[kUpperRange], c) || (cp437 && kCp437.kind[c] == 2);
}
constexpr bool is_lower_letter(uint8_t c, bool cp437) {
  return in_range(CHARRANGES[kLowerRange], c) || (cp437 && kCp437.kind[c] == 1);
}
constexpr uint8_t to_upper_letter(uint8_t c, bool cp437) {
  if (in_range(CHARRANGES[kLowerRange], c)) return static_cast<uint8_t>(c - 0x20);
  if (cp437 && kCp437.kind[c] == 1 && kCp437.other[c] != 0) return kCp437.other[c];
  return c;
}
constexpr uint8_t to_lower_letter(uint8_t c, bool cp437) {
  if (in_range(CHARRANGES[kUpperRange], c)) return static_cast<uint8_t>(c + 0x20);
  if (cp437 && kCp437.kind[c] == 2 && kCp437.other[c] != 0) return kCp437.other[c];
  return c;
}

}  // namespace pcbas
