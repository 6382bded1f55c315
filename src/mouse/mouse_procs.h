// The BASIC mouse procedures. Positions are the driver's virtual coordinates or 1-based
// text cells, chosen by a mode argument on each call.
#pragma once

#include <cstdint>

#include "frame/library.h"

namespace pcbas {

// In: -1 switches the library's mouse use off; anything else resets the driver.
// Out: -2 when switched off, else the button count (0 = no driver).
void DLXMOUSE(Library& lib, int16_t& state);

// Nonzero shows the pointer, 0 hides it; shows and hides nest in the driver.
void MCURSORM(Library& lib, int16_t& show);

// mode 0: read x, y; above 0: read the 1-based cell; below 0: move the pointer to the
// 1-based cell given.
void MLOCATIONM(Library& lib, int16_t& row, int16_t& column, int16_t& mode);

// Full-screen ranges and the pointer centred.
void MCLEARM(Library& lib);

// The button bits held now: bit 0 left, 1 right, 2 middle.
void MBUTTONM(Library& lib, int16_t& buttons);

// Press (release 0) or release history of one button: where it last happened, how many
// times since the last such query, and the button bits held now in place of the number.
void MPRESSRELM(Library& lib, int16_t& row, int16_t& column, int16_t& count, int16_t& button,
                int16_t& release, int16_t& cells);

// Confines the pointer to a rectangle of 1-based cells; a top or left of 0 leaves that
// direction alone.
void MBOUNDM(Library& lib, int16_t& top, int16_t& left, int16_t& rows, int16_t& columns);

}  // namespace pcbas
