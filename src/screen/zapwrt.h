// The fast screen writer: runs of characters stored straight into text video memory.
#pragma once

#include <cstdint>

#include "frame/library.h"

namespace pcbas {

// Picks the video segment and whether stores wait for the display retrace.
void ZAPINI(Library& lib);

// Writes length characters from text at a 0-based row and column, all in one attribute.
void ZAPWRT(Library& lib, uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,
            uint8_t attribute);

// As ZAPWRT; with bit 7 of mode set only the characters are stored and the attributes
// on the screen stay as they are.
void ZAPWRT2(Library& lib, uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,
             uint8_t attribute, uint8_t mode);

}  // namespace pcbas
