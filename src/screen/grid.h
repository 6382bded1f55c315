// Ruled tables drawn straight into text video memory, at once or growing in seven steps,
// and the span of a list of column widths or row heights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// A size list passed by its first element runs to its -1; without one the walk stops
// after this many entries, the most that a 64 KB data segment holds.
inline constexpr size_t kMaxSizeListEntries = 32768;

// Draws a table with its top-left corner at the cursor of the current page. The lists
// end at -1; frame gives sixteen characters in four groups of four (top, body,
// separator and bottom lines: left end, fill, junction, right end), and a frame shorter
// than sixteen draws a space for each missing one. style 0 draws at once, any other
// value grows the table both ways in seven steps, its low byte picking what stays
// fixed: 1 the centre, 2, 4 and 5 the top-right, bottom-left and bottom-right corners,
// anything else (6 to 9 as well) the top-left corner.
void GRID(Library& lib, int16_t& row_heights, int16_t& column_widths, StringDescriptor& frame,
          int16_t& attribute, int16_t& style);

// As above, with lists that also end at the end of their span when no -1 comes first.
void GRID(Library& lib, std::span<const int16_t> row_heights,
          std::span<const int16_t> column_widths, StringDescriptor& frame, int16_t& attribute,
          int16_t& style);

// span := 1 + the sum of (size + 1) over the list, 2 for the empty list (16-bit sums).
void GRIDSPAN(Library& lib, int16_t& sizes, int16_t& span);
void GRIDSPAN(Library& lib, std::span<const int16_t> sizes, int16_t& span);

}  // namespace pcbas
