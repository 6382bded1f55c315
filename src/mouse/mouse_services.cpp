/*
 * Maps driver coordinates to text cells and back, and keeps the driver's reset result in
 * lib.MOUSESTATE. The conversions take their factor from CELLSIZEM at the time of the call, so a
 * changed video mode counts from the next one. DOVADEM resets only while the state is -1, so a
 * state of -2 stays until OVERIDEM is called directly.
 */
#include "mouse/mouse_services.h"

namespace pcbas {

namespace {

constexpr int16_t kScreenMaxX = 639;
constexpr int16_t kScreenMaxY = 199;
constexpr int16_t kCentreX = 320;
constexpr int16_t kCentreY = 100;

// An 8-bit cell number times an 8-bit factor always fits the driver's 16 bits.
int16_t cell_edge(uint16_t cell, uint8_t factor) {
  return static_cast<int16_t>((cell & 0xFFu) * factor);
}

}  // namespace

uint8_t CELLSIZEM(Library& lib, const std::array<uint8_t, 8>& table) {
  const uint8_t mode = lib.pc().video_get_mode().mode;
  // Never 0 with either table, so CURSORM can divide by it.
  return mode < table.size() ? table[mode] : 1;
}

int16_t OVERIDEM(Library& lib) {
  int16_t buttons = 0;  // stays 0 when no driver answers
  lib.pc().mouse_reset(buttons);
  lib.MOUSESTATE = buttons;
  return buttons;
}

int16_t DOVADEM(Library& lib) {
  if (lib.MOUSESTATE == -1) OVERIDEM(lib);
  const int16_t state = lib.MOUSESTATE;
  if (state == 0 || state == -1 || state == -2) return state;
  // Lifts bounds set through XBOUNDM or YBOUNDM; no position is set here.
  RESETM2(lib);
  return state;
}

CellPos CURSORM(Library& lib, uint16_t x, uint16_t y) {
  CellPos cell{0, 0};
  // Coordinate 0 is cell 0 whatever the factor, which saves a mode query.
  if (x != 0) cell.column = static_cast<uint16_t>(x / CELLSIZEM(lib, CELLWIDTH));
  if (y != 0) cell.row = static_cast<uint16_t>(y / CELLSIZEM(lib, CELLHEIGHT));
  return cell;
}

VirtualPoint VIRTUALM(Library& lib, uint16_t column, uint16_t row) {
  return {static_cast<uint16_t>(column * CELLSIZEM(lib, CELLWIDTH)),
          static_cast<uint16_t>(row * CELLSIZEM(lib, CELLHEIGHT))};
}

void XBOUNDM(Library& lib, uint16_t first, uint16_t last) {
  const uint8_t factor = CELLSIZEM(lib, CELLWIDTH);
  lib.pc().mouse_x_range(cell_edge(first, factor), cell_edge(last, factor));
}

void YBOUNDM(Library& lib, uint16_t first, uint16_t last) {
  const uint8_t factor = CELLSIZEM(lib, CELLHEIGHT);
  lib.pc().mouse_y_range(cell_edge(first, factor), cell_edge(last, factor));
}

void RESETM2(Library& lib) {
  lib.pc().mouse_y_range(0, kScreenMaxY);
  lib.pc().mouse_x_range(0, kScreenMaxX);
}

void RESETM(Library& lib) {
  RESETM2(lib);
  // Comes after the ranges, so that no narrower bound holds the pointer off centre.
  lib.pc().mouse_set_position(kCentreX, kCentreY);
}

MousePosition TEXTCELLM(Library& lib, int16_t x, int16_t y, int16_t mode) {
  if (mode == 0) return {x, y};
  const CellPos cell = CURSORM(lib, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  // In video mode 3, x 639 and y 199 fall in cell (79, 24), reported as column 80, row 25.
  return {static_cast<int16_t>(cell.column + 1), static_cast<int16_t>(cell.row + 1)};
}

}  // namespace pcbas
