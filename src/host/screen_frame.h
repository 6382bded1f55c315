// The PC's text screen as a front-end shows it: the active page of the mode in force as
// video memory holds it (the mouse driver's text pointer is there where it shows) and the
// cursor. The terminal, the window and the card file's pictures all draw from this.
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

// The active page of the PC's current text mode, as video memory holds it.
ScreenFrame snapshot(const VirtualPc& pc);
// The same as the program wrote it: the cell under the pointer as the pointer covers it.
ScreenFrame snapshot_as_written(const VirtualPc& pc);
// One cell of the active page so (0-based; 0 off the page).
Cell cell_as_written(const VirtualPc& pc, int row, int column);

// Whether what a front-end shows may look different since it last asked: video memory
// (with the pointer the driver drew into it), the mode and page, and the cursor. When nothing changed it costs one
// compare of video memory, so a front-end can ask at every idle turn.
class ScreenWatch {
 public:
  // True the first time and whenever anything shown changed; remembers what it saw.
  bool changed(const VirtualPc& pc);

 private:
  std::vector<uint8_t> vram_;
  std::array<int, 6> state_{};
  bool seen_ = false;
};

}  // namespace pcbas
