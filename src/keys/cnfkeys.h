// Settings of the key status display (place, label, colours, order) and the BIOS
// keyboard click. None of them draws; the display picks them up when next drawn.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Configures indicator 1-4 (Insert, Caps Lock, Num Lock, Scroll Lock). A row whose low
// byte is 255 switches it off; an empty label changes nothing; a label whose length has
// 255 in its low byte keeps the stored label.
void CNFKEYS(Library& lib, int16_t& row, int16_t& column, StringDescriptor& label,
             int16_t& on_attribute, int16_t& fill, int16_t& off_attribute, int16_t& indicator);

// Places the listed indicators side by side on one row, gap cells apart. A 0 ends the
// list; numbers outside 1-4 are passed over.
void KEYORDER(Library& lib, int16_t& row, int16_t& column, int16_t& first, int16_t& second,
              int16_t& third, int16_t& fourth, int16_t& gap);

// Low byte 0: keyboard click off; otherwise on.
void JRCLICK(Library& lib, int16_t& on);

}  // namespace pcbas
