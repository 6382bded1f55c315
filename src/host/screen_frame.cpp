#include "host/screen_frame.h"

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

ScreenFrame snapshot_with_pointer(const VirtualPc& pc) {
  ScreenFrame f = snapshot(pc);
  MouseDriverState m = pc.mouse().state();
  if (!m.present || m.show_counter < 0) return f;
  auto [row, col] = pc.mouse().cell();
  if (col < 0 || row < 0 || col >= f.columns || row >= f.rows) return f;
  Cell& c = f.cells[static_cast<size_t>(row * f.columns + col)];
  // The driver's default text pointer: screen mask 77FFh, pointer mask 7700h.
  c.attr = static_cast<uint8_t>((c.attr & 0x77) ^ 0x77);
  return f;
}

}  // namespace pcbas
