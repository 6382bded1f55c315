// The PC's text screen as pixels: a VGA 8x16 font in code page 437 order and the PC's
// sixteen colours. The window shows these pixels and the card file's pictures are made
// of them, so the two look the same.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/screen_frame.h"

namespace pcbas {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
// 80 columns of 8 pixels, 25 rows of 16; a 40-column cell is 16 pixels wide.
inline constexpr int kRasterWidth = 640;
inline constexpr int kRasterHeight = 400;

// The sixteen text colours, 0xRRGGBB, colour 6 brown as the adapter shows it.
inline constexpr std::array<uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A console font: 256 glyphs of 16 rows of 8 pixels, in code page 437 order.
struct Font {
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
};

// The console fonts tried when none is named, in this order (Debian's console-setup-linux).
std::vector<std::string> default_font_paths();
// Reads a PSF font (gzip-compressed or not) and puts its glyphs in code page 437 order
// through its Unicode table. False, with the reason in error, for anything else.
bool load_font(const std::string& path, Font& font, std::string& error);
// The named font, or with none named the first default that loads. False, with error
// saying what is missing and what to install.
bool find_font(const std::string& named, Font& font, std::string& error);

// What changes with time on a PC screen, fixed for one drawing.
struct RasterLook {
  bool bright_background = false;  // attribute bit 7 as a bright background, not blink
  bool blink_visible = true;       // blinking text is in its visible half of the cycle
  bool cursor_visible = false;     // the cursor is drawn (in its visible half)
  bool operator==(const RasterLook&) const = default;
};

// The scan lines a BIOS cursor shape covers in a 16-line cell, [top, bottom); top ==
// bottom when the shape hides the cursor. Colour modes give the shape in the 8 lines of
// a CGA cell and monochrome in the 14 of an MDA cell, as the BIOS's callers do; larger
// values are taken as lines of the 16.
struct CursorLines {
  int top = 0, bottom = 0;
};
CursorLines cursor_lines(uint8_t start, uint8_t end, bool monochrome);

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// The screen's pixels as colours 0-15 of kPcPalette, kRasterWidth x kRasterHeight row by
// row. It keeps what each cell shows, so a drawing costs only the cells that look
// different.
class TextRaster {
 public:
  explicit TextRaster(const Font& font);

  // Draws the frame as it looks; the rectangles redrawn (none when nothing changed).
  const std::vector<PixelRect>& draw(const ScreenFrame& frame, const RasterLook& look);
  // The next drawing redraws every cell.
  void invalidate();

  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint8_t pixel(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * kRasterWidth + static_cast<size_t>(x)];
  }
  uint32_t rgb(int x, int y) const { return kPcPalette[pixel(x, y) & 15]; }

 private:
  // What a cell shows: the glyph (or none), its colours, its underline and the cursor's
  // lines.
  struct Look {
    uint8_t glyph = 0;
    uint8_t fg = 0, bg = 0;
    bool blank = false;
    bool underline = false;
    int8_t cursor_top = 0, cursor_bottom = 0;
    bool operator==(const Look&) const = default;
  };
  Look look_of(const ScreenFrame& frame, int row, int column, const RasterLook& look,
               const CursorLines& cursor) const;
  void paint(const Look& l, int x0, int y0, int width);

  const Font& font_;
  std::vector<uint8_t> pixels_;
  std::vector<Look> shown_;  // by cell, for the columns shown
  int columns_ = 0, rows_ = 0;
  bool valid_ = false;
  // What was last drawn, and the cells of it that blink.
  ScreenFrame frame_;
  RasterLook look_;
  std::vector<size_t> blinking_;
  std::vector<PixelRect> changed_;
};

}  // namespace pcbas
