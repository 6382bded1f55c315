/*
 * Fills the indicator records in lib.KEYTABLE and the enable bits in lib.KEYMASK, where indicator
 * n owns entry n - 1 and bit n - 1. KEYORDER changes positions only, spacing them by the label
 * lengths CNFKEYS stored. A label whose length changes later therefore needs another KEYORDER call
 * to close up the row.
 */
#include "keys/cnfkeys.h"

#include <algorithm>

namespace pcbas {

namespace {

constexpr uint8_t kLabelSize = sizeof(KeyIndicator::label);
constexpr uint8_t kKeepLabel = 255;

// Rows and columns arrive from 1 and are stored from 0, within one byte.
uint8_t from_one(int16_t v) {
  // A low byte of 0 wraps to 255.
  return static_cast<uint8_t>(low_byte(v) - 1);
}

}  // namespace

void CNFKEYS(Library& lib, int16_t& row, int16_t& column, StringDescriptor& label,
             int16_t& on_attribute, int16_t& fill, int16_t& off_attribute, int16_t& indicator) {
  const uint16_t number = as_unsigned(indicator);
  if (number < 1 || number > 4) return;
  const uint8_t bit = static_cast<uint8_t>(1u << (number - 1));
  if (low_byte(row) == 255) {
    // The record keeps its contents; only the bit goes.
    lib.KEYMASK &= static_cast<uint8_t>(~bit);
    return;
  }
  const auto text = bytes_of(label);
  if (text.empty()) return;

  KeyIndicator& k = lib.KEYTABLE[number - 1];
  k.on_attribute = low_byte(on_attribute);
  k.row = from_one(row);
  k.column = from_one(column);
  // Only the length's low byte is looked at; it never exceeds the string's length.
  const uint8_t length = static_cast<uint8_t>(text.size() & 0xFF);
  // A length of 256 has low byte 0 and stores an empty label.
  if (length != kKeepLabel) {
    k.length = std::min(length, kLabelSize);
    std::copy_n(text.begin(), k.length, k.label);
  }
  k.fill = low_byte(fill);
  k.off_attribute = low_byte(off_attribute);
  lib.KEYMASK |= bit;
}

void KEYORDER(Library& lib, int16_t& row, int16_t& column, int16_t& first, int16_t& second,
              int16_t& third, int16_t& fourth, int16_t& gap) {
  const uint8_t at_row = from_one(row);
  uint8_t at_column = from_one(column);
  for (const int16_t* n : {&first, &second, &third, &fourth}) {
    const uint16_t number = as_unsigned(*n);
    if (number == 0) break;
    if (number > 4) continue;
    KeyIndicator& k = lib.KEYTABLE[number - 1];
    k.row = at_row;
    k.column = at_column;
    // With lengths 3 and 4 and gap 2, column 1 gives stored columns 0, 5 and 11; disabled
    // indicators take up space too.
    at_column = static_cast<uint8_t>(at_column + k.length + low_byte(gap));
  }
}

void JRCLICK(Library& lib, int16_t& on) {
  lib.pc().kbd_click(low_byte(on) != 0 ? 1 : 0);
}

}  // namespace pcbas
