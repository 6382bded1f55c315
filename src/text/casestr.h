// Case conversion of the ASCII letters, in place.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Conversion modes.
inline constexpr uint8_t kCaseLower = 0;
inline constexpr uint8_t kCaseUpper = 1;
inline constexpr uint8_t kCaseSwap = 2;

// Converts count bytes in place. The caller passes a valid mode; any other mode, or a
// null address, leaves the bytes alone.
void CONVERT(uint8_t mode, uint8_t* bytes, uint16_t count);

uint8_t XUPCASEX(uint8_t c);
uint8_t XLOCASEX(uint8_t c);

// The whole string; a mode other than 0, 1 or 2 changes nothing.
void CASESTR(Library& lib, StringDescriptor& text, int16_t& mode);

// count characters from the 1-based start; a range not wholly inside the string, a
// count or start below 1, or a bad mode changes nothing.
void CASERANGE(Library& lib, StringDescriptor& text, int16_t& start, int16_t& count, int16_t& mode);

}  // namespace pcbas
