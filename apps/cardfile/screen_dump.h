// The screen of a headless run as attributes, and as a PNG picture drawn with a VGA
// 8x16 console font in the PC's palette (its text the session gives as it is).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "families.h"

namespace cards {

// One row of two hex digits per cell (background, foreground) per screen row.
std::string screen_attributes(pcbas::Session& session);

// A console font: 256 glyphs of 16 rows of 8 pixels, in code page 437 order.
struct Font {
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};
// The console fonts tried when none is named, in this order.
std::vector<std::string> default_font_paths();
// Reads a PSF font (gzip-compressed or not) and puts its glyphs in code page 437 order
// through its Unicode table. Empty error on success.
bool load_font(const std::string& path, Font& font, std::string& error);

// The PNG file of the screen: 8x16 pixels a cell, blinking cells shown as their
// background (blink on: bright backgrounds off), the mouse pointer as the driver drew
// it into video memory, as the terminal shows it.
std::string screen_png(pcbas::Session& session, const Font& font);

}  // namespace cards
