/*
 * Copies the text screen and cursor out of the PC into a frame, either as video memory stands or
 * with the mouse pointer's cell put back to what it covers. A separate watch keeps its own copy of
 * video memory and cursor state, to tell whether a new frame is worth taking.
 */
#include "host/screen_frame.h"

#include <algorithm>

#include "pc/mouse_driver.h"
#include "pc/video.h"

namespace pcbas {

ScreenFrame snapshot(const VirtualPc& pc) {
  ScreenFrame f;
  f.columns = pc.video().text_columns();
  f.rows = pc.video().text_rows();
  f.monochrome = pc.video().mode() == 7;
  f.cells.resize(static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows));
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.columns; ++c)
      f.cells[static_cast<size_t>(r * f.columns + c)] = pc.video().cell(r, c);
  }
  CursorInfo cur = pc.video().cursor();
  f.cursor_row = cur.row;
  f.cursor_column = cur.column;
  auto [start, end] = pc.video().cursor_shape();
  f.cursor_start = start;
  f.cursor_end = end;
  return f;
}

// The covered word holds the first cell byte low and the second high: 0x1F41 becomes {0x41, 0x1F}.
// Comparing addresses on the active page leaves a pointer cell elsewhere in memory out of it.
Cell cell_as_written(const VirtualPc& pc, int row, int column) {
  const auto covered = pc.mouse().covered();
  if (covered && covered->first == pc.video().cell_address(pc.video().active_page(), row, column)) {
    return {static_cast<uint8_t>(covered->second), static_cast<uint8_t>(covered->second >> 8)};
  }
  return pc.video().cell(row, column);
}

ScreenFrame snapshot_as_written(const VirtualPc& pc) {
  ScreenFrame f = snapshot(pc);
  if (!pc.mouse().covered()) return f;
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.columns; ++c)
      f.cells[static_cast<size_t>(r * f.columns + c)] = cell_as_written(pc, r, c);
  }
  return f;
}

bool ScreenWatch::changed(const VirtualPc& pc) {
  const VideoRamWindow w = pc.video().ram();
  const CursorInfo cur = pc.video().cursor();
  const auto [start, end] = pc.video().cursor_shape();
  const std::array<int, 6> state = {pc.video().mode(), pc.video().active_page(), cur.row,
                                    cur.column,        start,                     end};
  // The sizes must match before std::equal runs, since it reads as many bytes from the window as
  // vram_ holds.
  if (seen_ && state == state_ && vram_.size() == w.size &&
      std::equal(vram_.begin(), vram_.end(), w.bytes)) {
    return false;
  }
  seen_ = true;
  state_ = state;
  vram_.assign(w.bytes, w.bytes + w.size);
  return true;
}

}  // namespace pcbas
