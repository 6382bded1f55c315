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

bool ScreenWatch::changed(const VirtualPc& pc) {
  const VideoRamWindow w = pc.video().ram();
  const CursorInfo cur = pc.video().cursor();
  const auto [start, end] = pc.video().cursor_shape();
  const MouseDriverState m = pc.mouse().state();
  const bool pointer = m.present && m.show_counter >= 0;
  const std::array<int, 9> state = {pc.video().mode(), pc.video().active_page(), cur.row,
                                    cur.column,        start,
                                    end,               pointer,
                                    pointer ? m.x : 0, pointer ? m.y : 0};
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
