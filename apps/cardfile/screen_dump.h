// The screen of a headless run as text, as attributes, and as a PNG picture drawn with
// the window's VGA 8x16 console font and palette.
#pragma once

#include <string>

#include "host/text_raster.h"
#include "pc/virtual_pc.h"

namespace cards {

// One row of UTF-8 text per screen row.
std::string screen_text(const pcbas::VirtualPc& pc);
// One row of two hex digits per cell (background, foreground) per screen row.
std::string screen_attributes(const pcbas::VirtualPc& pc);

// The PNG file of the screen as the window shows it (the text raster's pixels): blinking
// text in its visible half, no cursor, and the mouse pointer where the driver shows it.
std::string screen_png(const pcbas::VirtualPc& pc, const pcbas::Font& font);

}  // namespace cards
