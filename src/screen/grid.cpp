#include "screen/grid.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/figure.h"
#include "screen/zapwrt.h"

namespace pcbas {

namespace {

constexpr int kGrowthSteps = 7;
constexpr int16_t kEndOfList = -1;

enum LineKind { kTop, kBody, kSeparator, kBottom };

// The entries before the closing -1, or all of them when none comes.
std::span<const int16_t> entries_of(std::span<const int16_t> list) {
  return list.first(
      static_cast<size_t>(std::find(list.begin(), list.end(), kEndOfList) - list.begin()));
}

std::span<const int16_t> entries_from(const int16_t& first) {
  const int16_t* p = &first;
  size_t n = 0;
  while (n < kMaxSizeListEntries && p[n] != kEndOfList) ++n;
  return {p, n};
}

uint16_t span_of(std::span<const int16_t> entries) {
  uint16_t total = 1;
  for (int16_t size : entries) total = static_cast<uint16_t>(total + size + 1);
  return total == 1 ? 2 : total;
}

// The visible part of a line: its first `left` characters, then the `right` characters
// that end it at position `width`, no more than a line holds.
struct Visible {
  uint32_t left_end;     // out[0, left_end) = line[0, left_end)
  uint32_t right_begin;  // out[left_end, length) = line[right_begin, ...)
  uint32_t length;
};

Visible visible_of(uint8_t width, uint8_t left, uint8_t right) {
  Visible v;
  v.length = std::min<uint32_t>(left + right, kStrSize);
  v.left_end = std::min<uint32_t>(left, v.length);
  v.right_begin = static_cast<uint32_t>(width - right);
  return v;
}

// Every kind of line has the same layout, so the visible part is laid out once as the
// position of each character in its group of four (left end, fill, junction, right
// end); only the line positions shown are made.
void lay_out(std::span<const int16_t> widths, const Visible& v, uint8_t* out) {
  const uint64_t right_end = v.right_begin + (v.length - v.left_end);
  const uint64_t stop = std::max<uint64_t>(v.left_end, right_end);
  auto put = [&](uint64_t at, uint64_t count, uint8_t c) {
    uint64_t lo = at, hi = std::min<uint64_t>(at + count, v.left_end);
    if (lo < hi) std::memset(out + lo, c, hi - lo);
    lo = std::max<uint64_t>(at, v.right_begin);
    hi = std::min<uint64_t>(at + count, right_end);
    if (lo < hi) std::memset(out + v.left_end + (lo - v.right_begin), c, hi - lo);
  };
  uint64_t at = 0;
  put(at++, 1, 0);
  for (size_t j = 0; j < widths.size() && at < stop; ++j) {
    const uint16_t w = as_unsigned(widths[j]);
    put(at, w, 1);
    at += w;
    if (j + 1 < widths.size()) put(at++, 1, 2);
  }
  if (at < stop) put(at, 1, 3);
}

void draw_grid(Library& lib, uint8_t row, uint8_t column, std::span<const int16_t> heights,
               std::span<const int16_t> widths, const Visible& v, uint8_t height,
               const std::array<uint8_t, 16>& f, uint8_t attribute) {
  std::array<uint8_t, kStrSize> layout{};
  lay_out(widths, v, layout.data());
  std::array<std::array<uint8_t, kStrSize>, 4> lines{};
  for (int k = kTop; k <= kBottom; ++k) {
    for (uint32_t i = 0; i < v.length; ++i) lines[k][i] = f[4 * k + (layout[i] & 3)];
  }

  // Lines are written from STR; a kind is copied in only when it changes, and only as
  // far as the line goes, so the rest of STR keeps what it held.
  int in_str = -1;
  auto write = [&](int kind, uint8_t at_row) {
    if (kind != in_str) {
      std::copy_n(lines[kind].begin(), v.length, lib.STR.begin());
      in_str = kind;
    }
    ZAPWRT(lib, at_row, column, static_cast<uint16_t>(v.length), lib.STR.data(), attribute);
  };

  write(kTop, row);
  const int limit = height - 2;
  int written = 0;
  for (size_t i = 0; i < heights.size() && written < limit; ++i) {
    const uint16_t h = as_unsigned(heights[i]);
    for (uint32_t k = 0; k < h && written < limit; ++k) {
      write(kBody, static_cast<uint8_t>(row + 1 + written++));
    }
    if (i + 1 < heights.size() && written < limit) {
      write(kSeparator, static_cast<uint8_t>(row + 1 + written++));
    }
  }
  write(kBottom, static_cast<uint8_t>(row + 1 + written));
}

}  // namespace

void GRID(Library& lib, std::span<const int16_t> row_heights,
          std::span<const int16_t> column_widths, StringDescriptor& frame, int16_t& attribute,
          int16_t& style) {
  ZAPINI(lib);
  Platform& pc = lib.pc();

  const auto f = frame_chars<16>(frame);

  const auto heights = entries_of(row_heights);
  const auto widths = entries_of(column_widths);
  // The visible parts and the height are 8-bit counts.
  const uint8_t full_width = static_cast<uint8_t>(span_of(widths));
  const uint8_t full_height = static_cast<uint8_t>(span_of(heights));
  const uint8_t kind = low_byte(style);
  const uint8_t attr = low_byte(attribute);

  int steps = 1;
  uint8_t left = full_width, right = 0, height = full_height;
  uint8_t left_step = 0, right_step = 0, height_step = 0;
  if (style != 0) {
    steps = kGrowthSteps;
    const uint8_t q = full_width / kGrowthSteps, r = full_width % kGrowthSteps;
    left = static_cast<uint8_t>(r - r / 2);
    right = r / 2;
    left_step = static_cast<uint8_t>(q - q / 2);
    right_step = q / 2;
    height = full_height % kGrowthSteps;
    height_step = full_height / kGrowthSteps;
  }

  for (int step = 0; step < steps; ++step) {
    left = static_cast<uint8_t>(left + left_step);
    right = static_cast<uint8_t>(right + right_step);
    height = static_cast<uint8_t>(height + height_step);
    if (height < 2) continue;

    const CursorInfo cursor = pc.video_get_cursor(pc.video_get_mode().page);
    const int dw = full_width - (left + right);
    const int dh = full_height - height;
    int x = cursor.column, y = cursor.row;
    if (style != 0) anchor_corner(kind, dw, dh, x, y);
    draw_grid(lib, static_cast<uint8_t>(y), static_cast<uint8_t>(x), heights, widths,
              visible_of(full_width, left, right), height, f, attr);
    lib.pc().growth_step();
  }
}

void GRID(Library& lib, int16_t& row_heights, int16_t& column_widths, StringDescriptor& frame,
          int16_t& attribute, int16_t& style) {
  GRID(lib, entries_from(row_heights), entries_from(column_widths), frame, attribute, style);
}

void GRIDSPAN(Library&, std::span<const int16_t> sizes, int16_t& span) {
  span = static_cast<int16_t>(span_of(entries_of(sizes)));
}

void GRIDSPAN(Library& lib, int16_t& sizes, int16_t& span) {
  GRIDSPAN(lib, entries_from(sizes), span);
}

}  // namespace pcbas
