// The PC's text screen as a front-end shows it: the active page of the mode in force,
// the cursor, and the mouse pointer where the driver shows it. The terminal, the window
// and the card file's pictures all draw from this.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/cell.h"
#include "pc/virtual_pc.h"

namespace pcbas {

// The active page of a text mode.
struct ScreenFrame {
  int columns = 80;  // 40 or 80
  int rows = 25;
  bool monochrome = false;  // mode 7: attributes mean underline, intense, reverse
  std::vector<Cell> cells;  // rows * columns, row by row
  int cursor_row = 0;
  int cursor_column = 0;
  uint8_t cursor_start = 6;  // scan lines of the BIOS cursor shape
  uint8_t cursor_end = 7;
  bool operator==(const ScreenFrame&) const = default;
};

// The active page of the PC's current text mode.
ScreenFrame snapshot(const VirtualPc& pc);
// The same with the mouse driver's text pointer drawn in where it is visible, as the
// driver's default pointer shows: the cell's colours inverted. Video memory keeps what
// the program wrote; this is the one place the front-ends draw the pointer.
ScreenFrame snapshot_with_pointer(const VirtualPc& pc);

// Whether what a front-end shows may look different since it last asked: video memory,
// the mode and page, the cursor and the mouse pointer. When nothing changed it costs one
// compare of video memory, so a front-end can ask at every idle turn.
class ScreenWatch {
 public:
  // True the first time and whenever anything shown changed; remembers what it saw.
  bool changed(const VirtualPc& pc);

 private:
  std::vector<uint8_t> vram_;
  std::array<int, 9> state_{};
  bool seen_ = false;
};

}  // namespace pcbas
