/*
 * Checks how CNFKEYS and KEYORDER change the key indicator settings, and how JRCLICK sets the
 * keyboard click. Tests build on a fixture with its own virtual PC and library, call a routine
 * through a small wrapper, then read the KEYTABLE records and KEYMASK bits directly, with
 * kInitialKeyTable as the yardstick for what must stay untouched. One test also calls KEYSTATS,
 * since new settings reach the screen only when the indicators are drawn. Calls number the
 * indicators from 1, while table entries and mask bits count from 0.
 */
#include "keys/cnfkeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pcbas/basic_string.hpp"
#include "keys/showkeys.h"
#include "pc/keyboard.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "support/pc.h"

namespace pcbas {
namespace {

// Compares whole records byte by byte, so label bytes beyond the stored length count as well.
bool same(const KeyIndicator& a, const KeyIndicator& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The stored length bounds the text, not a terminating zero.
std::string label_of(const KeyIndicator& k) {
  return std::string(reinterpret_cast<const char*>(k.label), k.length);
}

class KeySettings : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};

  // Takes the descriptor as it is, so a test can pass a negative length or null text; the numbers
  // come by value so that literals will do.
  void cnf(int16_t row, int16_t column, StringDescriptor& label, int16_t on, int16_t fill,
           int16_t off, int16_t number) {
    CNFKEYS(lib, row, column, label, on, fill, off, number);
  }
  // The string s lives until the inner call returns, so its descriptor stays valid throughout.
  void cnf(int16_t row, int16_t column, std::string_view label, int16_t on, int16_t fill,
           int16_t off, int16_t number) {
    BasicString s(label);
    cnf(row, column, s, on, fill, off, number);
  }
  void order(int16_t row, int16_t column, int16_t a, int16_t b, int16_t c, int16_t d, int16_t gap) {
    KEYORDER(lib, row, column, a, b, c, d, gap);
  }
  bool unchanged() const {
    for (int i = 0; i < 4; ++i) {
      if (!same(lib.KEYTABLE[i], kInitialKeyTable[i])) return false;
    }
    return lib.KEYMASK == 0x0F;
  }
};

TEST_F(KeySettings, ConfiguresOneIndicator) {
  // Starts with no indicator enabled, so the 0x02 below must come from the call itself: number 2
  // sets bit 1.
  lib.KEYMASK = 0;
  cnf(3, 10, "Caps!", 0x1F, '.', 0x70, 2);
  const KeyIndicator& k = lib.KEYTABLE[1];
  EXPECT_EQ(k.row, 2);
  EXPECT_EQ(k.column, 9);
  EXPECT_EQ(label_of(k), "Caps!");
  EXPECT_EQ(k.on_attribute, 0x1F);
  EXPECT_EQ(k.fill, '.');
  EXPECT_EQ(k.off_attribute, 0x70);
  EXPECT_EQ(lib.KEYMASK, 0x02);
  for (int i : {0, 2, 3}) EXPECT_TRUE(same(lib.KEYTABLE[i], kInitialKeyTable[i]));
}

// Row 0x0101 has low byte 1 and is stored as 0; column 0 less 1 wraps to 255. Fill 0x0141 keeps
// 0x41, which is 'A'.
TEST_F(KeySettings, TakesLowBytesAndWrapsFromOne) {
  cnf(0x0101, 0, "x", 0x1234, 0x0141, -1, 1);
  const KeyIndicator& k = lib.KEYTABLE[0];
  EXPECT_EQ(k.row, 0);
  EXPECT_EQ(k.column, 255);
  EXPECT_EQ(k.on_attribute, 0x34);
  EXPECT_EQ(k.fill, 'A');
  EXPECT_EQ(k.off_attribute, 0xFF);
}

// 0x0101 shows that the number is compared whole: its low byte alone would name indicator 1. The
// second call checks that switching off is refused for such numbers too.
TEST_F(KeySettings, UnknownIndicatorChangesNothing) {
  for (int16_t number : {int16_t{0}, int16_t{5}, int16_t{-1}, int16_t{0x0101}}) {
    cnf(2, 2, "label", 0x70, '*', 0x70, number);
    cnf(-1, 2, "label", 0x70, '*', 0x70, number);
    EXPECT_TRUE(unchanged()) << number;
  }
}

// The three row values share the low byte 0xFF, which is what means off. Number 3 clears bit 2, so
// 0x0F becomes 0x0B.
TEST_F(KeySettings, RowMinusOneSwitchesOffAndKeepsTheRecord) {
  cnf(5, 5, "Num", 0x70, '-', 0x07, 3);
  const KeyIndicator before = lib.KEYTABLE[2];
  for (int16_t off_row : {int16_t{-1}, int16_t{255}, int16_t{0x01FF}}) {
    lib.KEYMASK = 0x0F;
    cnf(off_row, 1, "ignored", 0, 0, 0, 3);
    EXPECT_EQ(lib.KEYMASK, 0x0B) << off_row;
    EXPECT_TRUE(same(lib.KEYTABLE[2], before)) << off_row;
  }
}

TEST_F(KeySettings, EmptyLabelChangesNothing) {
  // Bit 0 starts clear, so a call that wrongly went on to enable indicator 1 would show in the
  // mask.
  lib.KEYMASK = 0x0E;
  BasicString empty("");
  cnf(2, 2, empty, 0x70, '*', 0x70, 1);
  StringDescriptor negative{-5, empty.data()};
  cnf(2, 2, negative, 0x70, '*', 0x70, 1);
  StringDescriptor null_text{10, nullptr};
  cnf(2, 2, null_text, 0x70, '*', 0x70, 1);
  EXPECT_EQ(lib.KEYMASK, 0x0E);
  EXPECT_TRUE(same(lib.KEYTABLE[0], kInitialKeyTable[0]));
}

struct LabelCase {
  int length;
  uint8_t stored;
};

class LabelLength : public KeySettings, public ::testing::WithParamInterface<LabelCase> {};

// The label's bytes are exact-size, so a read past them is caught by the sanitizers.
TEST_P(LabelLength, CopiesAtMostFifteen) {
  const LabelCase c = GetParam();
  std::string text(c.length, 'x');
  // Cycling letters make a wrongly copied stretch differ from the expected prefix.
  for (int i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
  cnf(1, 1, text, 0x70, '*', 0x70, 4);
  const KeyIndicator& k = lib.KEYTABLE[3];
  EXPECT_EQ(k.length, c.stored);
  EXPECT_EQ(label_of(k), text.substr(0, c.stored));
}

// Only the length's low byte is looked at.
INSTANTIATE_TEST_SUITE_P(Lengths, LabelLength,
                         ::testing::Values(LabelCase{1, 1}, LabelCase{15, 15}, LabelCase{16, 15},
                                           LabelCase{20, 15}, LabelCase{254, 15}, LabelCase{256, 0},
                                           LabelCase{270, 14}, LabelCase{32766, 15}));

// A low byte of 255 skips only the label copy; position, attributes, fill and mask bit are still
// taken. 511 is 0x01FF, so it behaves the same.
TEST_F(KeySettings, Length255KeepsTheLabelButTakesTheRest) {
  lib.KEYMASK = 0;
  cnf(4, 6, std::string(255, 'z'), 0x4E, '_', 0x1E, 4);
  const KeyIndicator& k = lib.KEYTABLE[3];
  EXPECT_EQ(label_of(k), " SCROLL ");
  EXPECT_EQ(k.row, 3);
  EXPECT_EQ(k.column, 5);
  EXPECT_EQ(k.on_attribute, 0x4E);
  EXPECT_EQ(k.fill, '_');
  EXPECT_EQ(k.off_attribute, 0x1E);
  EXPECT_EQ(lib.KEYMASK, 0x08);
  cnf(4, 6, std::string(511, 'z'), 0x4E, '_', 0x1E, 4);
  EXPECT_EQ(label_of(k), " SCROLL ");
}

TEST_F(KeySettings, ChangesShowOnlyAtTheNextDisplay) {
  pc.keyboard().set_shift_flags(kFlagCaps);
  int16_t mode = 1;
  KEYSTATS(lib, mode);
  cnf(3, 1, "CAPS", 0x70, ' ', 0x07, 2);
  EXPECT_EQ(test::text_at(pc, 2, 0, 4), "    ");
  // The flags have not changed since the first display, so mode 1 is needed here to force the
  // drawing.
  KEYSTATS(lib, mode);
  EXPECT_EQ(test::text_at(pc, 2, 0, 4), "CAPS");
  EXPECT_EQ(pc.video().cell(2, 0).attr, 0x70);
}

struct Columns {
  int16_t column;
  int16_t list[4];
  int16_t gap;
  int expected[4];  // column of indicators 1-4, -1: not moved
};

class KeyOrder : public KeySettings, public ::testing::WithParamInterface<Columns> {};

TEST_P(KeyOrder, PlacesSideBySide) {
  const Columns c = GetParam();
  order(1, c.column, c.list[0], c.list[1], c.list[2], c.list[3], c.gap);
  for (int i = 0; i < 4; ++i) {
    const KeyIndicator& k = lib.KEYTABLE[i];
    if (c.expected[i] < 0) {
      EXPECT_TRUE(same(k, kInitialKeyTable[i])) << i;
    } else {
      EXPECT_EQ(k.column, c.expected[i]) << i;
      EXPECT_EQ(k.row, 0) << i;
    }
  }
}

// Each next place is the last one plus the label length plus the gap, from column - 1. In the
// first case Scroll (8 cells) goes to 0, Num (5) to 9, Caps (6) to 15 and Insert to 22. In the
// last, 250 + 8 = 258 wraps to 2.
INSTANTIATE_TEST_SUITE_P(
    Lists, KeyOrder,
    ::testing::Values(Columns{1, {4, 3, 2, 1}, 1, {22, 15, 9, 0}},
                      Columns{1, {2, 0, 1, 3}, 1, {-1, 0, -1, -1}},  // 0 ends the list
                      Columns{1, {1, 2, 3, 4}, -1, {0, 7, 12, 16}},
                      Columns{1, {5, 1, -1, 2}, 0, {0, 8, -1, -1}},       // passed over, no move
                      Columns{6, {1, 1, 0, 0}, 0, {13, -1, -1, -1}},      // the later place
                      Columns{251, {4, 1, 0, 0}, 0, {2, -1, -1, 250}}));  // within 8 bits

// The indicator is switched off first, to show that moving it does not set its mask bit again.
TEST_F(KeySettings, KeyOrderMovesPositionsOnly) {
  int16_t off = -1;
  cnf(off, 1, "x", 0, 0, 0, 2);
  order(10, 30, 2, 0, 0, 0, 0);
  const KeyIndicator& k = lib.KEYTABLE[1];
  EXPECT_EQ(k.row, 9);
  EXPECT_EQ(k.column, 29);
  EXPECT_EQ(label_of(k), " CAPS ");
  EXPECT_EQ(lib.KEYMASK, 0x0D);
}

// The click setting has no value until the first call. 256 has low byte 0 and means off, while
// 0x0102 has low byte 2 and means on.
TEST_F(KeySettings, JrclickUsesTheLowByte) {
  EXPECT_FALSE(pc.keyboard().click().has_value());
  for (auto [value, on] :
       {std::pair<int16_t, bool>{1, true}, {0, false}, {-1, true}, {256, false}, {0x0102, true}}) {
    int16_t arg = value;
    JRCLICK(lib, arg);
    EXPECT_EQ(pc.keyboard().click(), std::optional<bool>(on)) << value;
    EXPECT_EQ(arg, value);
  }
}

}  // namespace
}  // namespace pcbas
