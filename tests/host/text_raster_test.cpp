// The text screen as pixels: glyphs, colours, blink, the cursor's shape, monochrome
// attributes, only changed cells drawn again, and PSF fonts read into code page 437
// order.
#include "host/text_raster.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame/platform.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

// Glyph b has the bits of b on every line, so a pixel tells the glyph drawn there.
Font pattern_font() {
  Font f;
  for (int b = 0; b < 256; ++b) f.glyphs[static_cast<size_t>(b)].fill(static_cast<uint8_t>(b));
  return f;
}

ScreenFrame frame(int columns = 80, bool mono = false) {
  ScreenFrame f;
  f.columns = columns;
  f.monochrome = mono;
  f.cells.assign(static_cast<size_t>(columns) * 25, Cell{' ', 0x07});
  f.cursor_start = 0x20;  // hidden
  return f;
}

Cell& at(ScreenFrame& f, int row, int column) {
  return f.cells[static_cast<size_t>(row * f.columns + column)];
}

// The colours of the cell's 8 (or 16) pixels on a line.
std::string line_of(const TextRaster& r, int row, int column, int line, int width = 8) {
  std::string s;
  for (int x = 0; x < width; ++x) {
    s += "0123456789ABCDEF"[r.pixel(column * width + x, row * 16 + line)];
  }
  return s;
}

TEST(CursorLines, ShapesOfEachAdapterInSixteenLines) {
  struct Case {
    uint8_t start, end;
    bool mono;
    int top, bottom;
  };
  const Case cases[] = {
      {6, 7, false, 12, 16},    // the colour BIOS's underline
      {0, 7, false, 0, 16},     // a block
      {4, 7, false, 8, 16},     // half
      {11, 12, true, 12, 14},   // the monochrome underline
      {0, 13, true, 0, 16},
      {13, 15, false, 13, 16},  // lines of a 16-line cell as they are
      {0x20, 7, false, 0, 0},   // bit 5: no cursor
      {7, 6, false, 0, 0},      // start below end: none
      {0x1F, 0x1F, false, 0, 0},  // below the cell: none
  };
  for (const Case& c : cases) {
    const CursorLines l = cursor_lines(c.start, c.end, c.mono);
    EXPECT_EQ(l.top == l.bottom ? 0 : l.top, c.top) << int{c.start} << "-" << int{c.end};
    EXPECT_EQ(l.top == l.bottom ? 0 : l.bottom, c.bottom) << int{c.start} << "-" << int{c.end};
  }
}

TEST(TextRaster, CellsInTheirColoursBlinkAndBrightBackgrounds) {
  const Font font = pattern_font();
  TextRaster r(font);
  ScreenFrame f = frame();
  at(f, 0, 0) = {0xF0, 0x1E};  // yellow on blue
  at(f, 0, 1) = {0xF0, 0x9E};  // the same, blinking
  r.draw(f, {});
  EXPECT_EQ(line_of(r, 0, 0, 5), "EEEE1111");
  EXPECT_EQ(line_of(r, 0, 1, 5), "EEEE1111") << "blinking text in its visible half";
  r.draw(f, {.blink_visible = false});
  EXPECT_EQ(line_of(r, 0, 0, 5), "EEEE1111");
  EXPECT_EQ(line_of(r, 0, 1, 5), "11111111") << "and in the other half: its background";
  r.draw(f, {.bright_background = true, .blink_visible = false});
  EXPECT_EQ(line_of(r, 0, 1, 5), "EEEE9999") << "bit 7 as a bright background never blinks";
  EXPECT_EQ(r.rgb(0, 0), 0xFFFF55u);
  EXPECT_EQ(r.rgb(7, 0), 0x0000AAu);
}

TEST(TextRaster, TheCursorInItsShapeAndTheCellsColour) {
  const Font font = pattern_font();
  TextRaster r(font);
  ScreenFrame f = frame();
  at(f, 3, 4) = {0, 0x4A};  // light green on red, no glyph
  f.cursor_row = 3;
  f.cursor_column = 4;
  f.cursor_start = 6;
  f.cursor_end = 7;
  r.draw(f, {.cursor_visible = true});
  EXPECT_EQ(line_of(r, 3, 4, 11), "44444444");
  EXPECT_EQ(line_of(r, 3, 4, 12), "AAAAAAAA");
  EXPECT_EQ(line_of(r, 3, 4, 15), "AAAAAAAA");
  // In the other half of its blink, on a blinking cell's hidden half: the cursor stays.
  at(f, 3, 4).attr = 0xCA;
  r.draw(f, {.blink_visible = false, .cursor_visible = true});
  EXPECT_EQ(line_of(r, 3, 4, 14), "AAAAAAAA");
  r.draw(f, {.blink_visible = false, .cursor_visible = false});
  EXPECT_EQ(line_of(r, 3, 4, 14), "44444444");
  // A cursor off the screen draws nothing and costs nothing.
  f.cursor_row = 30;
  const std::vector<PixelRect> none = r.draw(f, {.blink_visible = false, .cursor_visible = true});
  EXPECT_TRUE(none.empty());
}

TEST(TextRaster, MonochromeAttributes) {
  const Font font = pattern_font();
  TextRaster r(font);
  ScreenFrame f = frame(80, true);
  at(f, 0, 0) = {0xFF, 0x00};  // invisible
  at(f, 0, 1) = {0xF0, 0x70};  // reverse
  at(f, 0, 2) = {0x0F, 0x01};  // underline
  at(f, 0, 3) = {0xF0, 0x0F};  // intense
  at(f, 0, 4) = {0xF0, 0x87};  // blinking
  r.draw(f, {.blink_visible = false});
  EXPECT_EQ(line_of(r, 0, 0, 3), "00000000");
  EXPECT_EQ(line_of(r, 0, 1, 3), "00007777");
  EXPECT_EQ(line_of(r, 0, 2, 3), "00007777");
  EXPECT_EQ(line_of(r, 0, 2, 14), "77777777") << "the underline";
  EXPECT_EQ(line_of(r, 0, 3, 3), "FFFF0000");
  EXPECT_EQ(line_of(r, 0, 4, 3), "00000000");
}

TEST(TextRaster, FortyColumnsAreTwicePixelsWide) {
  const Font font = pattern_font();
  TextRaster r(font);
  ScreenFrame f = frame(40);
  at(f, 24, 39) = {0xC3, 0x70};
  r.draw(f, {});
  EXPECT_EQ(line_of(r, 24, 39, 0, 16), "0000777777770000");
}

TEST(TextRaster, OnlyChangedCellsAreDrawnAgain) {
  const Font font = pattern_font();
  TextRaster r(font);
  ScreenFrame f = frame();
  EXPECT_EQ(r.draw(f, {}), (std::vector<PixelRect>{{0, 0, 640, 400}})) << "the first drawing";
  EXPECT_TRUE(r.draw(f, {}).empty());
  // Two cells apart on one row, and the same columns on the next rows: one rectangle
  // each row's span, rows over the same columns merged.
  at(f, 2, 3).ch = 'a';
  at(f, 2, 6).ch = 'b';
  at(f, 3, 3).ch = 'c';
  at(f, 3, 6).ch = 'd';
  at(f, 10, 0).attr = 0x70;
  EXPECT_EQ(r.draw(f, {}),
            (std::vector<PixelRect>{{24, 32, 32, 32}, {0, 160, 8, 16}}));
  // The cursor coming into view, and moving: the cells it leaves and enters.
  f.cursor_start = 6;
  f.cursor_end = 7;
  f.cursor_row = 1;
  f.cursor_column = 1;
  EXPECT_EQ(r.draw(f, {.cursor_visible = true}), (std::vector<PixelRect>{{8, 16, 8, 16}}));
  f.cursor_column = 2;
  EXPECT_EQ(r.draw(f, {.cursor_visible = true}), (std::vector<PixelRect>{{8, 16, 16, 16}}));
  // Another mode: everything again.
  ScreenFrame wide = frame(40);
  EXPECT_EQ(r.draw(wide, {}), (std::vector<PixelRect>{{0, 0, 640, 400}}));
  r.invalidate();
  EXPECT_EQ(r.draw(wide, {}), (std::vector<PixelRect>{{0, 0, 640, 400}}));
  // A frame with fewer cells than its size says is refused, not read past.
  wide.cells.resize(10);
  EXPECT_TRUE(r.draw(wide, {}).empty());
}

TEST(TextRaster, ABlinkRedrawsOnlyWhatBlinks) {
  const Font font = pattern_font();
  TextRaster r(font);
  ScreenFrame f = frame();
  at(f, 1, 2).attr = 0x87;
  at(f, 1, 3).attr = 0x87;
  at(f, 20, 70).attr = 0xF1;
  f.cursor_start = 6;
  f.cursor_end = 7;
  f.cursor_row = 10;
  f.cursor_column = 40;
  r.draw(f, {.blink_visible = true, .cursor_visible = true});
  EXPECT_EQ(r.draw(f, {.blink_visible = false, .cursor_visible = true}),
            (std::vector<PixelRect>{{16, 16, 16, 16}, {560, 320, 8, 16}}));
  EXPECT_EQ(r.draw(f, {.blink_visible = false, .cursor_visible = false}),
            (std::vector<PixelRect>{{320, 160, 8, 16}}));
  EXPECT_EQ(line_of(r, 10, 40, 15), "00700000") << "the blank's glyph, no cursor line";
  EXPECT_TRUE(r.draw(f, {.blink_visible = false, .cursor_visible = false}).empty());
  // Bright backgrounds: every blinking cell looks different.
  EXPECT_EQ(r.draw(f, {.bright_background = true}),
            (std::vector<PixelRect>{{16, 16, 16, 16}, {560, 320, 8, 16}}));
}

// A PSF version 1 font of 256 8x16 glyphs, glyph g filled with g, with a Unicode table.
std::string psf(const std::vector<std::vector<uint16_t>>& table) {
  std::string s = {'\x36', '\x04', table.empty() ? '\x00' : '\x02', '\x10'};
  for (int g = 0; g < 256; ++g) s += std::string(16, static_cast<char>(g));
  for (const auto& entry : table) {
    for (uint16_t v : entry) {
      s += static_cast<char>(v & 0xFF);
      s += static_cast<char>(v >> 8);
    }
    s += "\xFF\xFF";
  }
  return s;
}

class FontFile : public ::testing::Test {
 protected:
  const std::string& write(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    return path_;
  }
  test::ScratchDir scratch_{"font"};
  std::string path_ = (scratch_ / "font.psf").string();
};

TEST_F(FontFile, GlyphsGoInCodePage437Order) {
  // Glyph 1 is 'A'; glyph 2 is e-acute (82h), with a sequence after FFFEh that must not
  // count as the character; glyph 3 is the question mark, for characters with none.
  std::vector<std::vector<uint16_t>> table(256);
  table[1] = {'A'};
  table[2] = {0x00E9, 0xFFFE, 0x0065, 0x0301};
  table[3] = {'?'};
  table[4] = {' '};
  table[5] = {0x0065};
  Font font;
  std::string error;
  ASSERT_TRUE(load_font(write(psf(table)), font, error)) << error;
  EXPECT_EQ(font.glyphs['A'][0], 1);
  EXPECT_EQ(font.glyphs[0x82][0], 2);
  EXPECT_EQ(font.glyphs['e'][0], 5) << "e is its own glyph, not the sequence's";
  EXPECT_EQ(font.glyphs['B'][0], 3) << "none: the question mark";
  EXPECT_EQ(font.glyphs[0][0], 4) << "byte 0 shows as a blank";
  // Without a table the glyphs are taken in their order.
  ASSERT_TRUE(load_font(write(psf({})), font, error)) << error;
  EXPECT_EQ(font.glyphs[0xB3][0], 0xB3);
}

TEST_F(FontFile, OtherFilesAreRefusedWithTheirReason) {
  Font font;
  std::string error;
  EXPECT_FALSE(load_font(write("not a font"), font, error));
  EXPECT_NE(error.find("not a PSF version 1 font"), std::string::npos) << error;
  std::string tall = psf({});
  tall[3] = 14;
  EXPECT_FALSE(load_font(write(tall), font, error));
  EXPECT_NE(error.find("not an 8x16 font"), std::string::npos) << error;
  EXPECT_FALSE(load_font(write(psf({}).substr(0, 100)), font, error)) << "cut short";
  EXPECT_FALSE(find_font(path_ + ".missing", font, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_EQ(error.find("console-setup-linux"), std::string::npos) << "a font was named";
}

}  // namespace
}  // namespace pcbas
