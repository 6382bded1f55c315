// The field editor's settings: cursor shapes, fill character, tab width and brackets.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Each INTEGER sets its setting when acceptable (nonzero shapes and fill character, a tab
// width of 0 to 10) and comes back holding the setting in force; the fill character is
// written into the low byte only. A bracket string sets the left bracket from its first
// character and the right from its second; one character sets the left alone.
void CNFGSD(Library& lib, int16_t& overwrite_shape, int16_t& insert_shape, int16_t& fill,
            int16_t& tab_width, StringDescriptor& brackets);

}  // namespace pcbas
