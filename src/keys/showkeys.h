// The key status display: Insert, Caps Lock, Num Lock and Scroll Lock indicators drawn
// from the keyboard flag byte, and a direct read of those flags.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Redraws the enabled indicators when the display is on and the flag byte changed since
// the last display. Draws through ZAPWRT; the caller has called ZAPINI.
void SHOWKEYS(Library& lib);

// mode 0: switch on and bring up to date; -1: switch off; other: switch on, draw afresh.
void KEYSTATS(Library& lib, int16_t& mode);

// flags in: low byte selects a bit (1 = bit 7 ... 8 = bit 0); out: low byte := the
// flag byte. result := -1 if the selected bit is set, else 0.
void GETKSTATS(Library& lib, int16_t& flags, int16_t& result);

}  // namespace pcbas
