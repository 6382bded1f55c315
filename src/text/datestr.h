// Today's date and the time of day as English text, read from the DOS clock and
// written in place from the string's first byte; the rest of the string is kept.
#pragma once

#include <cstdint>
#include <span>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// text must be at least 30 characters long, otherwise it is left alone and count is 0.
// form 0 gives "Wednesday, September 30, 1992", any other value "Wed, Sep 30, 1992";
// count receives the characters written.
void DATESTR(Library& lib, StringDescriptor& text, int16_t& count, int16_t& form);

// Writes "HH:MM:SS.hh" into the first 11 characters of a text of at least 11;
// a shorter one is left alone.
void TIMESTR(Library& lib, StringDescriptor& text);

// Where DECIMALOUT writes: the next position in a string and the characters written.
struct TextCursor {
  std::span<uint8_t> text;
  size_t pos = 0;
  uint8_t count = 0;
};

// Writes value in decimal at the cursor, with a leading "0" under 10 when two_digits is
// set; nothing goes past the string's end.
void DECIMALOUT(TextCursor& out, uint16_t value, bool two_digits);

}  // namespace pcbas
