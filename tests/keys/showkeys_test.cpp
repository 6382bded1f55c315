/*
 * Checks the drawing of the key indicators by SHOWKEYS and KEYSTATS, and the reading of shift
 * flags by GETKSTATS. Tests set the virtual keyboard's flags, call a routine and compare the top
 * screen rows. KEYSTATS switches the display on or off and may draw at once; SHOWKEYS draws only
 * while it is on and the flags differ from those last displayed. Many tests first fill cells with
 * '#', so that a cell that was drawn can be told from one left alone.
 */
#include "keys/showkeys.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/keyboard.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "support/pc.h"

namespace pcbas {
namespace {

// All four on, at the places they have at load.
constexpr char kAllOn[] = " INSERT CAPS NUM     SCROLL ";

class ShowKeys : public ::testing::Test {
 protected:
  // Declared before lib, which is built on it and must be destroyed first.
  VirtualPc pc;
  Library lib{pc};

  void keystats(int16_t mode) { KEYSTATS(lib, mode); }
  // 28 columns reach the end of the Scroll label at its load position, 20 + 8.
  std::string top(int columns = 28) const { return test::text_at(pc, 0, 0, columns); }
  void mark_top(int row = 0) {
    for (int c = 0; c < 40; ++c) {
      // A text cell takes two bytes, character first, so only characters change: row 2, column 5
      // is at 2 * (160 + 5) = 330.
      pc.poke8(kColourTextSeg, static_cast<uint16_t>(2 * (row * 80 + c)), '#');
    }
  }
  // Whether indicator i shows its label (second cell holds the label's second letter).
  bool shown(int i) const {
    // The first cell would not tell, as the load labels begin with a space and the fill is a space
    // too.
    const KeyIndicator& k = lib.KEYTABLE[i];
    return pc.video().cell(k.row, k.column + 1).ch == k.label[1];
  }
};

TEST_F(ShowKeys, OffAtLoadAndReadsNothing) {
  // Every indicator's flag is set, so a display that was on would have something to draw.
  pc.keyboard().set_shift_flags(0xF0);
  SHOWKEYS(lib);
  EXPECT_EQ(top(), std::string(28, ' '));
  EXPECT_EQ(pc.calls(Service::kKbdFlags), 0u);
}

TEST_F(ShowKeys, DrawsLabelsInOrderLaterCoveringEarlier) {
  pc.keyboard().set_shift_flags(kFlagInsert | kFlagCaps | kFlagNum | kFlagScroll);
  keystats(1);
  EXPECT_EQ(top(), kAllOn);
  EXPECT_EQ(lib.KEYLAST, 0xF0);
  EXPECT_EQ(pc.video().cell(0, 1).attr, 0x07);
}

TEST_F(ShowKeys, DrawsFillsWithTheOffAttribute) {
  for (int i = 0; i < 4; ++i) {
    lib.KEYTABLE[i].fill = static_cast<uint8_t>('1' + i);
    lib.KEYTABLE[i].off_attribute = static_cast<uint8_t>(0x10 + i);
  }
  pc.keyboard().set_shift_flags(kFlagAlt);  // every indicator off, but the flags are not 0
  keystats(1);
  // Insert spans columns 0 to 7, but Caps starts at 7, leaving seven 1s; Num starts at 12 over the
  // last cell of Caps, leaving five 2s. Columns 17 to 19 belong to no indicator.
  EXPECT_EQ(top(), std::string("1111111") + "22222" + "33333" + "   " + "44444444");
  EXPECT_EQ(pc.video().cell(0, 6).attr, 0x10);
  EXPECT_EQ(pc.video().cell(0, 7).attr, 0x11);  // Caps covers Insert's last cell
  EXPECT_EQ(pc.video().cell(0, 12).attr, 0x12);
  EXPECT_EQ(pc.video().cell(0, 27).attr, 0x13);
}

struct ShiftCase {
  uint8_t flags;
  bool insert, caps, num, scroll;
};

class ShiftInversion : public ShowKeys, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftInversion, OnlyCapsAndNumAreInverted) {
  const ShiftCase c = GetParam();
  pc.keyboard().set_shift_flags(c.flags);
  keystats(1);
  EXPECT_EQ(shown(0), c.insert);
  EXPECT_EQ(shown(1), c.caps);
  EXPECT_EQ(shown(2), c.num);
  EXPECT_EQ(shown(3), c.scroll);
}

// Holding both Shift keys inverts once, not twice: with Num Lock set, Caps shows and Num does not.
INSTANTIATE_TEST_SUITE_P(
    Flags, ShiftInversion,
    ::testing::Values(ShiftCase{kFlagCaps, false, true, false, false},
                      ShiftCase{kFlagCaps | kFlagLeftShift, false, false, true, false},
                      ShiftCase{kFlagRightShift, false, true, true, false},
                      ShiftCase{kFlagNum | kFlagLeftShift | kFlagRightShift, false, true, false,
                                false},
                      ShiftCase{0xF0 | kFlagLeftShift, true, false, false, true},
                      ShiftCase{kFlagInsert | kFlagScroll | kFlagCtrl, true, false, false, true}));

TEST_F(ShowKeys, ModeZeroDrawsOnlyWhenFlagsChanged) {
  pc.keyboard().set_shift_flags(0xF0);
  keystats(1);
  mark_top();
  // Drops the reading made by the first display, so the count covers only the next two calls.
  pc.clear_calls();
  keystats(0);
  SHOWKEYS(lib);
  EXPECT_EQ(top(), std::string(28, '#'));
  EXPECT_EQ(pc.calls(Service::kKbdFlags), 2u);  // one reading per call, nothing else

  keystats(1);  // afresh; cells between indicators are not drawn
  EXPECT_EQ(top(), " INSERT CAPS NUM ### SCROLL ");
}

// Ctrl belongs to no indicator, yet pressing or releasing it changes the flag byte, and the whole
// byte is what gets compared.
TEST_F(ShowKeys, AnyFlagChangeRedrawsTheSameContent) {
  pc.keyboard().set_shift_flags(kFlagCaps);
  keystats(0);
  mark_top();
  pc.keyboard().set_shift_flag(kFlagCtrl, true);
  SHOWKEYS(lib);
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(top(8), std::string(7, ' ') + ' ');
  // Marked again so that the redraw on release is seen apart from the one on press.
  mark_top();
  pc.keyboard().set_shift_flag(kFlagCtrl, false);
  SHOWKEYS(lib);
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(pc.video().cell(0, 0).ch, ' ');
}

// Mode 1 acts as if the last displayed flags were 0, so a reading of 0 counts as no change, though
// the display is now on.
TEST_F(ShowKeys, ModeOneWithFlagsZeroDrawsNothing) {
  mark_top();
  keystats(1);
  EXPECT_EQ(top(), std::string(28, '#'));
  EXPECT_EQ(lib.KEYACTIVE, 0xFF);
}

// Switching off neither erases the labels nor forgets the last flags, 0xF0. Mode 0 later reads 0,
// sees a difference and draws the fills.
TEST_F(ShowKeys, SwitchedOffKeepsLabelsAndStopsUpdates) {
  pc.keyboard().set_shift_flags(0xF0);
  keystats(7);
  keystats(-1);
  EXPECT_EQ(lib.KEYACTIVE, 0);
  pc.keyboard().set_shift_flags(0);
  pc.clear_calls();
  SHOWKEYS(lib);
  EXPECT_EQ(top(), kAllOn);
  EXPECT_EQ(pc.calls(Service::kKbdFlags), 0u);
  keystats(0);  // on again: the flags changed since the last display
  EXPECT_EQ(top(), std::string(28, ' '));
}

TEST_F(ShowKeys, ClearMaskBitLeavesCellsAlone) {
  lib.KEYMASK = 0x0B;  // Num Lock not drawn
  mark_top();
  pc.keyboard().set_shift_flags(0xF0);
  keystats(1);
  // With Num left out, Caps keeps its last cell at column 12, and columns 13 to 19 stay marked.
  EXPECT_EQ(top(), std::string(" INSERT CAPS ") + "#######" + " SCROLL ");
}

TEST_F(ShowKeys, KeystatsPicksTheAdapterFirst) {
  pc.video().set_monochrome_equipment(true);
  pc.video().set_mode(7);
  pc.keyboard().set_shift_flags(kFlagCaps);
  // The adapter must be chosen before the drawing, or the label would miss the monochrome segment.
  keystats(1);
  EXPECT_EQ(lib.ZSEG, kMonoTextSeg);
  EXPECT_TRUE(shown(1));
}

TEST_F(ShowKeys, StoredLengthNeverPassesTheLabel) {
  lib.KEYTABLE[0].length = 200;
  lib.KEYTABLE[3].length = 255;
  lib.KEYTABLE[3].row = 2;
  lib.KEYTABLE[3].column = 0;
  // Only indicators 1 and 4 are drawn; Caps and Num would otherwise cover the cells past the
  // Insert label.
  lib.KEYMASK = 0x09;
  mark_top();
  mark_top(2);
  pc.keyboard().set_shift_flags(kFlagInsert);
  keystats(1);
  // A length of 200 is cut to the 15 bytes a label holds, so column 15 keeps its mark.
  EXPECT_EQ(top(16), " INSERT        #");
  EXPECT_EQ(test::text_at(pc, 2, 0, 16), std::string(15, ' ') + '#');
}

struct Selector {
  uint8_t flags;
  int16_t in;
  int16_t out;
  int16_t result;
};

class GetKStats : public ShowKeys, public ::testing::WithParamInterface<Selector> {};

TEST_P(GetKStats, TestsOneBitAndReturnsTheByte) {
  const Selector s = GetParam();
  pc.keyboard().set_shift_flags(s.flags);
  int16_t flags = s.in, result = 123;
  GETKSTATS(lib, flags, result);
  EXPECT_EQ(flags, s.out);
  EXPECT_EQ(result, s.result);
}

// Selector 2 tests 0x80 >> 1 = 0x40. Selector 0 tests no bit, so its result is 0 even with all
// flags set.
INSTANTIATE_TEST_SUITE_P(
    Selectors, GetKStats,
    ::testing::Values(Selector{kFlagCaps, 2, 0x40, -1}, Selector{0xFF, 0, 0xFF, 0},
                      Selector{kFlagCaps, 0, 0x40, 0},
                      Selector{kFlagCaps, 0x1202, 0x1240, -1},  // high byte kept
                      Selector{kFlagCaps, -254, -192, -1},      // 0xFF02 -> 0xFF40
                      Selector{kFlagInsert, 1, 0x80, -1}, Selector{0x7F, 1, 0x7F, 0},
                      Selector{kFlagRightShift, 8, 0x01, -1}, Selector{0xFE, 8, 0xFE, 0},
                      // Past bit 0 only zeros are shifted out.
                      Selector{0xFF, 9, 0xFF, 0}, Selector{0xFF, 255, 0xFF, 0}));

TEST_F(ShowKeys, GetKStatsSelectsEachBit) {
  for (int s = 1; s <= 8; ++s) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (s - 1));
    // The two bytes have only this bit set and only this bit clear: for s = 3, 0x20 and 0xDF.
    for (uint8_t byte : {bit, static_cast<uint8_t>(~bit)}) {
      pc.keyboard().set_shift_flags(byte);
      int16_t flags = static_cast<int16_t>(s), result = 5;
      GETKSTATS(lib, flags, result);
      EXPECT_EQ(result, byte == bit ? -1 : 0) << s << " " << int{byte};
      EXPECT_EQ(flags, byte);
    }
  }
  EXPECT_EQ(top(), std::string(28, ' '));  // never draws
}

}  // namespace
}  // namespace pcbas
