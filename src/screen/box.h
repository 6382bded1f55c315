// Framed boxes drawn straight into text video memory, at once or growing in five steps.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Draws a box of rows x columns inner cells with its top-left corner at the cursor of
// the current page. frame gives the nine corner, edge and fill characters; a frame
// shorter than nine draws a space for each missing one. style 0 draws at once, any
// other value grows the box in five steps, its low byte picking what stays fixed: 1 the
// centre, 2, 4 and 5 the top-right, bottom-left and bottom-right corners, 6 and 7 the
// top and bottom edges (the width full from the start), 8 and 9 the left and right
// edges (the height full), anything else the top-left corner.
void BOX(Library& lib, int16_t& rows, int16_t& columns, StringDescriptor& frame, int16_t& attribute,
         int16_t& style);

}  // namespace pcbas
