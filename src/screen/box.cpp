/*
 * Draws a framed box straight into text video memory, one ZAPWRT run per row. BOX calls ZAPINI
 * first, since the runs need the video segment and retrace wait it sets, then works out a size and
 * corner for each step. draw_box builds the top, body and bottom lines in turn in lib.STR,
 * overwriting what it held.
 */
#include "screen/box.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/figure.h"
#include "screen/zapwrt.h"

namespace pcbas {

namespace {

constexpr int kGrowthSteps = 5;

// Builds left, fill x width, right in STR; a line keeps at most its first 80 characters.
uint16_t build_line(Library& lib, uint8_t left, uint8_t fill, uint8_t right, uint8_t width) {
  auto& line = lib.STR;
  const int fills = std::min<int>(width, kStrSize - 1);
  line[0] = left;
  std::memset(line.data() + 1, fill, static_cast<size_t>(fills));
  int length = 1 + fills;
  // With 80 characters to a line, width 78 gives 1 + 78 + 1 = 80; width 79 leaves no place for
  // right.
  if (width + 2 <= kStrSize) line[static_cast<size_t>(length++)] = right;
  return static_cast<uint16_t>(length);
}

void draw_box(Library& lib, uint8_t row, uint8_t column, uint8_t width, uint8_t height,
              const std::array<uint8_t, 9>& f, uint8_t attribute) {
  uint16_t length = build_line(lib, f[0], f[1], f[2], width);
  ZAPWRT(lib, row, column, length, lib.STR.data(), attribute);
  length = build_line(lib, f[3], f[4], f[5], width);
  for (int k = 1; k < height - 1; ++k) {
    ZAPWRT(lib, static_cast<uint8_t>(row + k), column, length, lib.STR.data(), attribute);
  }
  length = build_line(lib, f[6], f[7], f[8], width);
  ZAPWRT(lib, static_cast<uint8_t>(row + height - 1), column, length, lib.STR.data(), attribute);
}

}  // namespace

void BOX(Library& lib, int16_t& rows, int16_t& columns, StringDescriptor& frame, int16_t& attribute,
         int16_t& style) {
  ZAPINI(lib);
  Platform& pc = lib.pc();

  const auto f = frame_chars<9>(frame);

  // Width and height are 8-bit counts.
  const uint8_t full_width = low_byte(columns);
  const uint8_t full_height = static_cast<uint8_t>(rows + 2);
  const uint8_t kind = low_byte(style);
  const uint8_t attr = low_byte(attribute);

  int steps = 1;
  uint8_t width = full_width, height = full_height;
  uint8_t width_step = 0, height_step = 0;
  if (style != 0) {
    steps = kGrowthSteps;
    // Starting from the remainder makes five equal steps end exactly on the full size: 23 columns
    // start at 3 and grow by 4 to 7, 11, 15, 19 and 23.
    width = full_width % kGrowthSteps;
    width_step = full_width / kGrowthSteps;
    height = full_height % kGrowthSteps;
    height_step = full_height / kGrowthSteps;
    if (kind == 6 || kind == 7) {
      width = full_width;
      width_step = 0;
    } else if (kind == 8 || kind == 9) {
      height = full_height;
      height_step = 0;
    }
  }

  for (int step = 0; step < steps; ++step) {
    width = static_cast<uint8_t>(width + width_step);
    height = static_cast<uint8_t>(height + height_step);
    // Top and bottom need a row each. A full height of 5 grows from 0 by 1, so its first step
    // draws nothing.
    if (height < 2) continue;

    const CursorInfo cursor = pc.video_get_cursor(pc.video_get_mode().page);
    // The cells still missing. Both are 0 in the last step, so the finished box has its corner at
    // the cursor whatever the anchor.
    const int dw = full_width - width;
    const int dh = full_height - height;
    int x = cursor.column, y = cursor.row;
    // The boxes that open one way keep the corner of their fixed edge.
    if (style != 0) anchor_corner(kind == 9 ? 2 : kind == 7 ? 4 : kind, dw, dh, x, y);
    draw_box(lib, static_cast<uint8_t>(y), static_cast<uint8_t>(x), width, height, f, attr);
    lib.pc().growth_step();
  }
}

}  // namespace pcbas
