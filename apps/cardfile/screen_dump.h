// The screen of a headless run as attributes, and as a PNG picture as the window shows
// it (its text the session gives as it is).
#pragma once

#include <string>

#include "families.h"

namespace cards {

// One row of two hex digits per cell (background, foreground) per screen row.
std::string screen_attributes(pcbas::Session& session);

// The PNG file of the screen as the window shows it (the library's picture of it, drawn
// with font, a PSF console font, or with none named Debian's): blinking text in its
// visible half, no cursor, the mouse pointer as the driver drew it into video memory.
// pcbas::Error when there is no font.
std::string screen_png(pcbas::Session& session, const std::string& font);

}  // namespace cards
