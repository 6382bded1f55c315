// The one-row data-entry field editor.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Edits field in place at the cursor's cell, under the compiled picture, until Enter,
// Esc, an unused extended key (option 1) or a click off the text (option 8) ends the
// input. text_length and cursor (1-based) are in-out; attribute is the colour in and the
// exit's detail out; options are the option bits in and the exit code out (0 Enter or
// display only, -1 Esc, -2 other key, a column for a click, -3 an error).
void GETSTRD(Library& lib, StringDescriptor& field, int16_t& text_length, StringDescriptor& picture,
             int16_t& cursor, int16_t& attribute, int16_t& options);

}  // namespace pcbas
