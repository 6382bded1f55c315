/*
 * Renders screen frames with TermRenderer and checks the result, mostly by replaying the bytes in
 * a VtScreen and comparing its cells with the frame. Where the amount or form of the output
 * matters, the bytes themselves are compared, and the style, palette and cursor helpers are also
 * called directly. The renderer remembers what it last sent and sends differences, so outputs
 * meant for one VtScreen must be fed to it in order, with none left out.
 */
#include "host/term/term_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "host/cp437.h"
#include "term/support/vt_screen.h"

namespace pcbas::term {
namespace {

using testing::kIndexed;
using testing::kPalette;
using testing::VtScreen;

// The cells cover 25 rows, while f.rows and the cursor keep the defaults of ScreenFrame.
ScreenFrame blank_frame(int columns = 80, bool mono = false) {
  ScreenFrame f;
  f.columns = columns;
  f.monochrome = mono;
  f.cells.assign(static_cast<size_t>(columns * 25), Cell{' ', 0x07});
  return f;
}

Cell& at(ScreenFrame& f, int r, int c) {
  return f.cells[static_cast<size_t>(r * f.columns + c)];
}

// PC colour numbers have blue in bit 0 and red in bit 2, and ANSI has them the other way round, so
// the table swaps the two and bit 3 is carried over. PC yellow 14 becomes 8 + ansi[6] = 11, the
// index VtScreen stores for SGR 93.
uint32_t colour_as_shown(uint8_t pc, ColourDepth depth) {
  constexpr uint8_t ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (depth == ColourDepth::kTrueColour) return pc_rgb(pc);
  if (depth == ColourDepth::k256) return kPalette | palette256_of(pc);
  return kIndexed | static_cast<uint32_t>((pc & 8) + ansi[pc & 7]);
}

// Every cell the terminal shows matches the frame: glyph, colours, blink, underline.
// shown_rows: how many terminal rows show the screen (a too small terminal keeps its
// last row for a notice).
void expect_shows(const VtScreen& vt, const ScreenFrame& f, const Capabilities& caps,
                  int shown_rows = -1) {
  // A frame of up to 40 columns is shown double width: cell c sits at terminal column 2c, with a
  // blank after it.
  int width = f.columns <= 40 ? 2 : 1;
  int rows = std::min(f.rows, shown_rows < 0 ? vt.rows() : shown_rows),
      cols = std::min(f.columns, vt.columns() / width);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = f.cells[static_cast<size_t>(r * f.columns + c)];
      bool invisible = false;
      Style s = style_of(cell.attr, f.monochrome, caps.blink_as_bright_background, &invisible);
      const testing::VtCell& v = vt.at(r, c * width);
      char32_t glyph = invisible ? U' ' : cp437_table()[cell.ch];
      // A failed ASSERT leaves this helper only, so the calling test still runs its next
      // statements.
      ASSERT_EQ(v.ch, glyph) << "row " << r << " col " << c;
      ASSERT_EQ(v.bg, colour_as_shown(s.bg, caps.colour)) << "row " << r << " col " << c;
      ASSERT_EQ(v.underline, s.underline) << "row " << r << " col " << c;
      // A blank shows neither foreground nor blink, so the renderer may leave those as they were.
      // Background and underline show on a blank too and are compared above.
      if (glyph != U' ') {
        ASSERT_EQ(v.fg, colour_as_shown(s.fg, caps.colour)) << "row " << r << " col " << c;
        ASSERT_EQ(v.blink, s.blink) << "row " << r << " col " << c;
      }
      if (width == 2) {
        ASSERT_EQ(vt.at(r, c * 2 + 1).ch, U' ');
      }
    }
  }
}

struct Config {
  ColourDepth depth;
  bool mono;
  bool bright;
  int columns;
};

class RendererReplay : public ::testing::TestWithParam<Config> {};

// The first frame fills every cell at random, then 40 rounds change up to 29 cells each and replay
// just the differences on the same VtScreen. A cell wrongly taken as unchanged therefore shows up
// as a mismatch in that round. The fixed seed gives the same edits on each run, so a failure can
// be repeated.
TEST_P(RendererReplay, ReplayShowsEveryFrameOfRandomEdits) {
  Config cfg = GetParam();
  Capabilities caps{cfg.depth, cfg.bright};
  TermRenderer renderer(caps);
  VtScreen vt(25, 80);
  std::mt19937 rng(42);
  ScreenFrame f = blank_frame(cfg.columns, cfg.mono);
  for (auto& c : f.cells) c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
  ASSERT_TRUE(vt.feed(renderer.render(f, 25, 80)));
  expect_shows(vt, f, caps);
  for (int frame = 0; frame < 40; ++frame) {
    int edits = static_cast<int>(rng() % 30);
    for (int e = 0; e < edits; ++e) {
      // Mostly blanks and a few attributes, as real screens are.
      Cell cell{rng() % 3 ? uint8_t{' '} : static_cast<uint8_t>(rng()),
                static_cast<uint8_t>(rng() % 2 ? 0x07 : rng())};
      f.cells[rng() % f.cells.size()] = cell;
    }
    f.cursor_row = static_cast<int>(rng() % 25);
    f.cursor_column = static_cast<int>(rng() % static_cast<unsigned>(cfg.columns));
    ASSERT_TRUE(vt.feed(renderer.render(f, 25, 80)));
    expect_shows(vt, f, caps);
    ASSERT_EQ(vt.cursor_row(), f.cursor_row);
    // In double width the cursor moves with its cell: column 39 is shown at 78.
    ASSERT_EQ(vt.cursor_column(), f.cursor_column * (cfg.columns <= 40 ? 2 : 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererReplay,
                         ::testing::Values(Config{ColourDepth::kAnsi16, false, false, 80},
                                           Config{ColourDepth::kTrueColour, false, false, 80},
                                           Config{ColourDepth::k256, false, false, 80},
                                           Config{ColourDepth::kAnsi16, false, true, 80},
                                           Config{ColourDepth::kTrueColour, true, false, 80},
                                           Config{ColourDepth::kAnsi16, false, false, 40}));

TEST(Renderer, UnchangedFrameSendsNothingAndOneCellSendsLittle) {
  TermRenderer r;
  ScreenFrame f = blank_frame();
  // This full paint gives the renderer the state that later frames are compared with.
  r.render(f, 25, 80);
  EXPECT_EQ(r.render(f, 25, 80), "");
  // Row 10, column 10 is 11;11 on the wire. The attribute is the one already in force, so no SGR
  // is needed, and the last motion puts the cursor back at the frame's own position.
  at(f, 10, 10) = {'X', 0x07};
  std::string out = r.render(f, 25, 80);
  // One motion and the character: nothing else goes out.
  EXPECT_EQ(out, "\x1b[11;11HX\x1b[H");
}

TEST(Renderer, SgrChangesOnlyWhatDiffers) {
  TermRenderer r;
  ScreenFrame f = blank_frame();
  r.render(f, 25, 80);
  at(f, 0, 0) = {'A', 0x1E};  // yellow on blue
  at(f, 0, 1) = {'B', 0x1F};  // white on blue: only the foreground changes
  std::string out = r.render(f, 25, 80);
  // 0x1E is foreground 14 on background 1, which is 93 and 44 in ANSI order; 0x1F keeps the 44 and
  // needs just 97.
  EXPECT_NE(out.find("\x1b[93;44mA\x1b[97mB"), std::string::npos) << out;
}

TEST(Renderer, TrueColourUsesThePcPaletteWithBrown) {
  TermRenderer r({ColourDepth::kTrueColour, false});
  ScreenFrame f = blank_frame();
  at(f, 0, 0) = {'b', 0x06};
  std::string out = r.render(f, 25, 80);
  // Colour 6 has half the green of its red, AA5500, where a plain mix would give a dark yellow.
  EXPECT_NE(out.find("38;2;170;85;0"), std::string::npos) << out;
}

// Without truecolour the 256-colour palette still shows the PC's own colours, brown and
// the light ones included, where the terminal's first 16 are its own choice.
TEST(Renderer, ThePaletteOf256HoldsThePcColours) {
  for (uint8_t c = 0; c < 16; ++c) {
    const uint8_t index = palette256_of(c);
    ASSERT_GE(index, 16) << int(c);
    const uint32_t want = pc_rgb(c), got = palette256_rgb(index);
    for (int shift : {16, 8, 0}) {
      const int d =
          static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF);
      // Brown sets the limit: 55 in the PC colour against 5F in entry 130 is a difference of
      // exactly 10.
      EXPECT_LE(std::abs(d), 10) << "colour " << int(c) << " entry " << int(index);
    }
  }
  EXPECT_EQ(palette256_of(6), 130);  // brown: AF5F00
  EXPECT_EQ(palette256_rgb(130), 0xAF5F00u);
  EXPECT_EQ(palette256_rgb(244), 0x808080u);
  TermRenderer r({ColourDepth::k256, false});
  ScreenFrame f = blank_frame();
  at(f, 0, 0) = {'b', 0x6E};  // yellow on brown
  std::string out = r.render(f, 25, 80);
  EXPECT_NE(out.find("38;5;227;48;5;130m"), std::string::npos) << out;
}

TEST(Renderer, ABannerCoversTheLastRowUntilItGoes) {
  TermRenderer r;
  ScreenFrame f = blank_frame();
  // Varied letters in a colour unlike the banner's surroundings make any cell that is not restored
  // fail the comparison.
  for (int c = 0; c < 80; ++c) at(f, 24, c) = {static_cast<uint8_t>('a' + c % 26), 0x1F};
  VtScreen vt(25, 80);
  ASSERT_TRUE(vt.feed(r.render(f, 25, 80)));
  r.set_banner("Set this, then that");
  ASSERT_TRUE(vt.feed(r.render(f, 25, 80)));
  EXPECT_EQ(vt.row_text(24).substr(0, 19), "Set this, then that");
  // The frame has not changed, so the renderer must itself know that the covered row needs
  // painting again.
  r.set_banner("");
  ASSERT_TRUE(vt.feed(r.render(f, 25, 80)));
  expect_shows(vt, f, r.capabilities());
  // Below a screen shorter than the terminal it covers nothing, and goes the same way.
  VtScreen tall(30, 80);
  TermRenderer t;
  ASSERT_TRUE(tall.feed(t.render(f, 30, 80)));
  t.set_banner("Hint");
  ASSERT_TRUE(tall.feed(t.render(f, 30, 80)));
  EXPECT_EQ(tall.row_text(29).substr(0, 4), "Hint");
  expect_shows(tall, f, t.capabilities());
  t.set_banner("");
  ASSERT_TRUE(tall.feed(t.render(f, 30, 80)));
  // No frame row lies here to repaint from, so the banner has to be blanked.
  EXPECT_EQ(tall.row_text(29).substr(0, 4), "    ");
}

// 0x9E has bit 7 set over background 1 and foreground 14. As blink it leaves background 1; as
// brightness it adds 8 and gives 9.
TEST(Renderer, BlinkBitIsBlinkOrBrightBackground) {
  EXPECT_TRUE(style_of(0x9E, false, false).blink);
  EXPECT_EQ(style_of(0x9E, false, false).bg, 1);
  EXPECT_FALSE(style_of(0x9E, false, true).blink);
  EXPECT_EQ(style_of(0x9E, false, true).bg, 9);
}

// Monochrome attributes are not colour pairs: 0x01 and 0x09 mean underline, 0x70 is reverse, and
// 0x00 and 0x88 show nothing. For 0x88 blink is off as well, although bit 7 is set.
TEST(Renderer, MonochromeAttributes) {
  struct Case {
    uint8_t attr;
    bool invisible, underline, blink;
    uint8_t fg, bg;
  };
  const Case cases[] = {
      {0x07, false, false, false, 7, 0}, {0x0F, false, false, false, 15, 0},
      {0x01, false, true, false, 7, 0},  {0x09, false, true, false, 15, 0},
      {0x70, false, false, false, 0, 7}, {0x00, true, false, false, 7, 0},
      {0x88, true, false, false, 7, 0},  {0x87, false, false, true, 7, 0},
  };
  for (const Case& c : cases) {
    bool inv = false;
    Style s = style_of(c.attr, true, false, &inv);
    EXPECT_EQ(inv, c.invisible) << int(c.attr);
    EXPECT_EQ(s.underline, c.underline) << int(c.attr);
    EXPECT_EQ(s.blink, c.blink) << int(c.attr);
    EXPECT_EQ(s.fg, c.fg) << int(c.attr);
    EXPECT_EQ(s.bg, c.bg) << int(c.attr);
  }
}

// Each case checks the shape helper and then what a terminal ends up with. A start line past the
// end line, as in 7, 2, hides the cursor. DECSCUSR 3 is a blinking underline and 1 a blinking
// block.
TEST(Renderer, CursorShapeFollowsScanLines) {
  struct Case {
    uint8_t start, end;
    bool mono;
    CursorShape shape;
    int decscusr;
  };
  const Case cases[] = {
      {6, 7, false, CursorShape::kUnderline, 3},   // BIOS default
      {5, 7, false, CursorShape::kUnderline, 3},   // the editor's insert shape
      {0, 7, false, CursorShape::kBlock, 1},       // the editor's overwrite shape
      {11, 13, true, CursorShape::kUnderline, 3},  // insert shape, monochrome lines
      {0, 13, true, CursorShape::kBlock, 1},      {0x20, 0, false, CursorShape::kHidden, 0},
      {7, 2, false, CursorShape::kHidden, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursor_shape_of(c.start, c.end, c.mono), c.shape)
        << int(c.start) << "," << int(c.end);
    TermRenderer r;
    ScreenFrame f = blank_frame(80, c.mono);
    f.cursor_start = c.start;
    f.cursor_end = c.end;
    VtScreen vt(25, 80);
    ASSERT_TRUE(vt.feed(r.render(f, 25, 80)));
    EXPECT_EQ(vt.cursor_visible(), c.shape != CursorShape::kHidden);
    // Zero marks the hidden cases, where no style is expected.
    if (c.decscusr) {
      EXPECT_EQ(vt.cursor_style(), c.decscusr);
    }
  }
}

TEST(Renderer, SmallTerminalShowsWhatFits) {
  // Each size is too small in at least one direction: 25 by 79 lacks one column, and 3 by 200
  // lacks rows only.
  const std::pair<int, int> sizes[] = {{10, 20}, {1, 1}, {0, 0}, {25, 79}, {3, 200}};
  for (auto [rows, cols] : sizes) {
    TermRenderer r;
    ScreenFrame f = blank_frame();
    for (int c = 0; c < 80; ++c) at(f, 0, c) = {static_cast<uint8_t>('A' + c % 26), 0x07};
    f.cursor_row = 24;
    f.cursor_column = 79;
    std::string out = r.render(f, rows, cols);
    // With no rows the render call just has to return. VtScreen cannot model this size, since its
    // clamps would get an upper bound of -1.
    if (rows == 0) continue;
    VtScreen vt(rows, cols);
    ASSERT_TRUE(vt.feed(out));
    // The last row says what size the screen needs.
    expect_shows(vt, f, r.capabilities(), rows - 1);
    // Asked for after render(), because the text has to fit the terminal size given there, down to
    // a single column.
    const std::string want = r.notice(80, 25);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(vt.row_text(rows - 1).substr(0, want.size()), want);
    // The cursor's cell is off screen here, so the cursor is hidden.
    EXPECT_FALSE(vt.cursor_visible());
  }
}

TEST(Renderer, ResizeRepaintsFromAClearScreen) {
  TermRenderer r;
  ScreenFrame f = blank_frame();
  at(f, 5, 5) = {'Q', 0x4F};
  r.render(f, 25, 80);
  std::string out = r.render(f, 30, 100);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  // This screen never saw the first render, so the second output must paint the whole frame by
  // itself.
  VtScreen vt(30, 100);
  ASSERT_TRUE(vt.feed(out));
  expect_shows(vt, f, r.capabilities());
}

TEST(Renderer, ShortFrameIsRefused) {
  TermRenderer r;
  ScreenFrame f = blank_frame();
  // The frame still claims 80 columns but holds 10 cells; render() gives back nothing instead of
  // indexing past them.
  f.cells.resize(10);
  EXPECT_EQ(r.render(f, 25, 80), "");
}

}  // namespace
}  // namespace pcbas::term
