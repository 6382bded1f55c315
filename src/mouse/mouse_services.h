// The library's mouse state and the mapping between mouse driver coordinates and the
// text cells of the current video mode.
#pragma once

#include <array>
#include <cstdint>

#include "frame/library.h"

namespace pcbas {

// Virtual units one text cell spans, by video mode 0-7; other modes use 1.
inline constexpr std::array<uint8_t, 8> CELLWIDTH = {16, 16, 8, 8, 2, 2, 1, 8};
inline constexpr std::array<uint8_t, 8> CELLHEIGHT = {8, 8, 8, 8, 1, 1, 1, 8};

// 0-based text cell.
struct CellPos {
  uint16_t column, row;
};

// Driver (virtual) coordinates.
struct VirtualPoint {
  uint16_t x, y;
};

// A position as a procedure reports it: virtual x, y, or 1-based column, row.
struct MousePosition {
  int16_t x_or_column, y_or_row;
};

// Resets the driver; MOUSESTATE := the button count it reports (0: no driver).
int16_t OVERIDEM(Library& lib);

// Readiness check: resets the driver on first use; with a mouse present restores the
// full-screen ranges. Returns MOUSESTATE.
int16_t DOVADEM(Library& lib);

CellPos CURSORM(Library& lib, uint16_t x, uint16_t y);
VirtualPoint VIRTUALM(Library& lib, uint16_t column, uint16_t row);

// Confine the pointer to a span of 0-based cells; only their low 8 bits count.
void XBOUNDM(Library& lib, uint16_t first, uint16_t last);
void YBOUNDM(Library& lib, uint16_t first, uint16_t last);

// Ranges y 0-199 then x 0-639; RESETM also centres the pointer at (320, 100).
void RESETM2(Library& lib);
void RESETM(Library& lib);

// The factor of CELLWIDTH or CELLHEIGHT for the mode the video BIOS reports now.
uint8_t CELLSIZEM(Library& lib, const std::array<uint8_t, 8>& table);

// mode 0: the driver position unchanged; otherwise its 1-based text cell.
MousePosition TEXTCELLM(Library& lib, int16_t x, int16_t y, int16_t mode);

}  // namespace pcbas
