#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

TEST(MouseDriver, ResetRestoresDefaults) {
  for (int16_t report : {2, 3, -1}) {
    VirtualPc pc;
    pc.mouse().set_button_report(report);
    pc.mouse_x_range(100, 200);
    pc.mouse_y_range(10, 20);
    pc.mouse_show();
    pc.mouse().button(0, true);  // held through the reset
    pc.mouse().button(1, true);
    pc.mouse().button(1, false);
    int16_t buttons = 0;
    pc.mouse_reset(buttons);
    EXPECT_EQ(buttons, report);
    MouseDriverState m = pc.mouse().state();
    EXPECT_EQ(std::make_pair(m.x, m.y), std::make_pair(int16_t{320}, int16_t{100}));
    EXPECT_EQ(std::make_pair(m.min_x, m.max_x), std::make_pair(int16_t{0}, int16_t{639}));
    EXPECT_EQ(std::make_pair(m.min_y, m.max_y), std::make_pair(int16_t{0}, int16_t{199}));
    EXPECT_EQ(m.show_counter, -1);
    EXPECT_EQ(m.buttons, 1);
    EXPECT_EQ(m.presses, (std::array<uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(m.releases, (std::array<uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(m.release_x[1], 0);  // where the last release was is forgotten too
  }
}

TEST(MouseDriver, ShowAndHideNest) {
  VirtualPc pc;
  int16_t b = 0;
  pc.mouse_reset(b);
  pc.mouse_show();
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
  pc.mouse_show();  // already visible: no credit kept
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
  pc.mouse_hide();
  pc.mouse_hide();
  EXPECT_EQ(pc.mouse().state().show_counter, -2);
  pc.mouse_show();
  EXPECT_EQ(pc.mouse().state().show_counter, -1);  // still hidden
  for (int i = 0; i < 40000; ++i) pc.mouse_hide();
  EXPECT_EQ(pc.mouse().state().show_counter, INT16_MIN);
}

TEST(MouseDriver, PositionStaysInsideTheRanges) {
  VirtualPc pc;
  int16_t b = 0;
  pc.mouse_reset(b);
  pc.mouse_set_position(-5, 30000);  // and in a text mode to the top left of the cell
  EXPECT_EQ(std::make_pair(pc.mouse().state().x, pc.mouse().state().y), std::make_pair(int16_t{0}, int16_t{192}));
  pc.mouse_x_range(300, 100);  // swapped
  pc.mouse_y_range(50, 60);    // pulls the pointer in
  MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(std::make_pair(m.min_x, m.max_x), std::make_pair(int16_t{100}, int16_t{300}));
  EXPECT_EQ(std::make_pair(m.x, m.y), std::make_pair(int16_t{100}, int16_t{60}));
  pc.mouse().move(INT16_MAX, INT16_MIN);
  int16_t x = 0, y = 0;
  pc.mouse_get_state(b, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{300}, int16_t{50}));
  pc.mouse_x_range(INT16_MIN, INT16_MAX);
  pc.mouse_set_position(INT16_MIN, 0);
  EXPECT_EQ(pc.mouse().state().x, INT16_MIN);
}

// The cell a position falls in goes with the mode's virtual units per cell, both ways.
TEST(MouseDriver, CellUnderThePointerFollowsTheMode) {
  struct Case {
    uint8_t mode;
    int16_t x, y;
    std::pair<int, int> cell;
  };
  for (const Case& c : {Case{3, 639, 199, {24, 79}}, Case{3, 8, 15, {1, 1}}, Case{1, 16, 8, {1, 1}},
                        Case{1, 639, 199, {24, 39}}, Case{7, 72, 80, {10, 9}}}) {
    VirtualPc pc;
    pc.video().set_mode(c.mode);
    int16_t b = 0;
    pc.mouse_reset(b);
    pc.mouse_set_position(c.x, c.y);
    EXPECT_EQ(pc.mouse().cell(), c.cell) << "mode " << int{c.mode};
    pc.mouse().move_to_cell(c.cell.first, c.cell.second);
    EXPECT_EQ(pc.mouse().cell(), c.cell) << "mode " << int{c.mode} << " after the move";
  }
}

TEST(MouseDriver, PressAndReleaseCountersClearWhenRead) {
  VirtualPc pc;
  int16_t b = 0;
  pc.mouse_reset(b);
  pc.mouse().move(8, 16);
  pc.mouse().button(0, true);
  pc.mouse().button(0, true);  // no change: not a press
  pc.mouse().button(0, false);
  pc.mouse().move(24, 32);
  pc.mouse().button(0, true);
  pc.mouse().button(2, true);
  int16_t buttons = 0, count = 0, x = 0, y = 0;
  pc.mouse_press_info(0, buttons, count, x, y);
  EXPECT_EQ(buttons, 0b101);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{24}, int16_t{32}));
  pc.mouse_press_info(0, buttons, count, x, y);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{24}, int16_t{32}));  // last press kept
  pc.mouse_release_info(0, buttons, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{8}, int16_t{16}));
  pc.mouse_press_info(2, buttons, count, x, y);
  EXPECT_EQ(count, 1);
}

TEST(MouseDriver, UnknownButtonsReportStateAndClearNothing) {
  VirtualPc pc;
  int16_t b = 0;
  pc.mouse_reset(b);
  pc.mouse().button(1, true);
  pc.mouse().button(7, true);  // no such button
  for (int16_t button : std::initializer_list<int16_t>{3, -1, INT16_MIN, INT16_MAX}) {
    int16_t buttons = 0, count = 99, x = 0, y = 0;
    pc.mouse_press_info(button, buttons, count, x, y);
    EXPECT_EQ(buttons, 0b10);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{320}, int16_t{100}));
    count = 99;
    pc.mouse_release_info(button, buttons, count, x, y);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(pc.mouse().state().presses[1], 1);
}

TEST(MouseDriver, WithoutADriverEveryCallLeavesItsOutputs) {
  VirtualPc pc;
  pc.mouse().set_present(false);
  int16_t buttons = 0;
  pc.mouse_reset(buttons);
  EXPECT_EQ(buttons, 0);
  int16_t b = -7, x = -8, y = -9, count = -10;
  pc.mouse_get_state(b, x, y);
  pc.mouse_press_info(0, b, count, x, y);
  pc.mouse_release_info(1, b, count, x, y);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(x, -8);
  EXPECT_EQ(y, -9);
  EXPECT_EQ(count, -10);
  pc.mouse_show();
  pc.mouse_x_range(5, 6);
  pc.mouse_set_position(0, 0);
  EXPECT_FALSE(pc.mouse().state().present);
  EXPECT_EQ(pc.mouse().state().show_counter, -1);
  EXPECT_EQ(pc.mouse().state().max_x, 639);
  EXPECT_EQ(pc.calls(Service::kMouseGetState), 1u);
}

}  // namespace
}  // namespace pcbas

// The text pointer in video memory and the functions past 8, against the published
// driver interface.
namespace pcbas {
namespace {

struct Word {
  uint8_t ch, attr;
  bool operator==(const Word&) const = default;
};

Word at(const VirtualPc& pc, int row, int column, int page = 0) {
  const Cell c = pc.video().cell_on_page(page, row, column);
  return {c.ch, c.attr};
}

void put(VirtualPc& pc, int row, int column, Word w, int page = 0) {
  const uint16_t off = static_cast<uint16_t>(page * 4096 + 2 * (row * 80 + column));
  pc.poke8(kColourTextSeg, off, w.ch);
  pc.poke8(kColourTextSeg, static_cast<uint16_t>(off + 1), w.attr);
}

class MousePointer : public ::testing::Test {
 protected:
  void SetUp() override {
    int16_t buttons = 0;
    pc.mouse_reset(buttons);  // the pointer hidden at (320, 100): row 12, column 40
    put(pc, 12, 40, kUnder);
    put(pc, 0, 0, kCorner);
  }
  static constexpr Word kUnder{'A', 0x1E}, kCorner{'C', 0x07};
  // The default pointer: the attribute ANDed with 77h and XORed with 77h.
  static constexpr Word kUnderShown{'A', 0x61}, kCornerShown{'C', 0x70};
  VirtualPc pc;
};

TEST_F(MousePointer, ShownAsTheDefaultMasksMakeItAndPutBack) {
  EXPECT_EQ(at(pc, 12, 40), kUnder);
  pc.mouse_show();
  EXPECT_EQ(at(pc, 12, 40), kUnderShown);
  pc.mouse_hide();
  EXPECT_EQ(at(pc, 12, 40), kUnder);
  pc.mouse_hide();
  pc.mouse_show();  // hides and shows nest: still hidden
  EXPECT_EQ(at(pc, 12, 40), kUnder);
  pc.mouse_show();
  EXPECT_EQ(at(pc, 12, 40), kUnderShown);
  pc.mouse_show();  // already shown: drawn once, not twice
  EXPECT_EQ(at(pc, 12, 40), kUnderShown);
  // Moving (by the hand, by function 4, by a range) takes it along.
  pc.mouse().move_to_cell(0, 0);
  EXPECT_EQ(at(pc, 12, 40), kUnder);
  EXPECT_EQ(at(pc, 0, 0), kCornerShown);
  pc.mouse_set_position(320, 100);
  EXPECT_EQ(at(pc, 0, 0), kCorner);
  EXPECT_EQ(at(pc, 12, 40), kUnderShown);
  pc.mouse_y_range(0, 7);
  EXPECT_EQ(at(pc, 12, 40), kUnder);
  EXPECT_EQ(at(pc, 0, 40).attr, 0x70);
  // Within its cell it stays as it is; a reset takes it away.
  pc.mouse().move(323, 5);
  EXPECT_EQ(at(pc, 0, 40).attr, 0x70);
  int16_t buttons = 0;
  pc.mouse_reset(buttons);
  EXPECT_EQ(at(pc, 0, 40).attr, 0x07);
}

// A program that writes under the pointer keeps what it wrote when the pointer goes.
TEST_F(MousePointer, ACellWrittenUnderThePointerKeepsItsNewContent) {
  pc.mouse_show();
  put(pc, 12, 40, {'B', 0x2F});
  pc.mouse().move_to_cell(0, 0);
  EXPECT_EQ(at(pc, 12, 40), (Word{'B', 0x2F}));
  EXPECT_EQ(at(pc, 0, 0), kCornerShown);
  put(pc, 0, 0, {'D', 0x4E});
  pc.mouse_hide();
  EXPECT_EQ(at(pc, 0, 0), (Word{'D', 0x4E}));
  // A mode set clears the screen; the pointer drawn before leaves nothing behind.
  pc.mouse_show();
  pc.video().set_mode(3);
  pc.mouse().move_to_cell(5, 5);
  EXPECT_EQ(at(pc, 0, 0), (Word{' ', 0x07}));
  EXPECT_EQ(at(pc, 5, 5), (Word{' ', 0x70}));
}

// 0Ah: a software pointer of the program's masks, or the hardware cursor, which the
// driver sets through the video BIOS and does not draw into memory.
TEST_F(MousePointer, TextPointerMasks) {
  struct Case {
    uint16_t type, screen, pointer;
    Word shown;
  };
  const Case cases[] = {
      {0, 0x77FF, 0x7700, kUnderShown},
      {0, 0x0000, 0x0F18, {0x18, 0x0F}},  // an arrow, white on black
      {0, 0xFFFF, 0x8000, {'A', 0x9E}},   // blink added
      {0, 0xF0FF, 0x0F00, {'A', 0x1F}},   // the foreground made white
      {1, 6, 7, kUnder},                  // the hardware cursor
  };
  for (const Case& c : cases) {
    pc.mouse_text_pointer(c.type, c.screen, c.pointer);
    pc.mouse_show();
    EXPECT_EQ(at(pc, 12, 40), c.shown) << std::hex << c.screen << " " << c.pointer;
    pc.mouse_hide();
    EXPECT_EQ(at(pc, 12, 40), kUnder);
  }
  EXPECT_EQ(pc.video().cursor_shape(), (std::pair<uint8_t, uint8_t>{6, 7}));
  // Changing the masks of a pointer in view draws it again with them.
  pc.mouse_text_pointer(0, 0x77FF, 0x7700);
  pc.mouse_show();
  pc.mouse_text_pointer(0, 0x00FF, 0x4F00);
  EXPECT_EQ(at(pc, 12, 40), (Word{'A', 0x4F}));
  EXPECT_EQ(pc.calls(Service::kMouseTextPointer), 7u);
}

// 0Bh and 0Fh: the hand's moves in mickeys, 8 per 8 units across and 16 per 8 down at
// first; a query starts the counters again; function 4 moves no mouse.
TEST_F(MousePointer, MotionCountersAndTheMickeyRatio) {
  int16_t x = 99, y = 99;
  pc.mouse_motion(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{0}, int16_t{0}));
  pc.mouse().move(336, 108);  // 16 right, 8 down
  pc.mouse().move(330, 108);  // 6 back
  pc.mouse_set_position(0, 0);
  pc.mouse_motion(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{10}, int16_t{16}));
  pc.mouse_motion(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{0}, int16_t{0}));
  pc.mouse_mickey_ratio(16, 4);
  pc.mouse_mickey_ratio(0, 8);  // not a ratio: ignored
  pc.mouse_mickey_ratio(8, -1);
  pc.mouse().move(3, 4);  // 3 units at 2 mickeys each; 4 at a half, from (0, 0)
  pc.mouse_motion(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t{6}, int16_t{2}));
  EXPECT_EQ(pc.mouse().state().mickeys_per_8_x, 16);
  // A move past the range still moves the mouse; the counters wrap as 16-bit words.
  pc.mouse().move(INT16_MAX, INT16_MIN);
  pc.mouse_motion(x, y);
  EXPECT_EQ(x, static_cast<int16_t>(static_cast<uint16_t>((INT16_MAX - 3) * 2)));
  EXPECT_EQ(pc.mouse().state().x, 639);
}

// 10h: the pointer hides while it is in the area, as function 2 would; function 1
// clears the area and shows it again.
TEST_F(MousePointer, AnExclusionAreaHidesThePointerUntilTheNextShow) {
  pc.mouse_show();
  pc.mouse_exclusion_area(0, 0, 100, 50);  // away from the pointer
  EXPECT_EQ(at(pc, 12, 40), kUnderShown);
  pc.mouse().move(40, 20);  // into it
  EXPECT_EQ(pc.mouse().state().show_counter, -1);
  EXPECT_EQ(at(pc, 2, 5).attr, 0x07);
  pc.mouse().move(320, 100);  // out again: still hidden
  EXPECT_EQ(at(pc, 12, 40), kUnder);
  pc.mouse_show();
  EXPECT_EQ(at(pc, 12, 40), kUnderShown);
  pc.mouse().move(40, 20);  // the area is gone
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
  // Corners the wrong way round; the pointer already in the area when it is set.
  pc.mouse_exclusion_area(100, 50, 0, 0);
  EXPECT_EQ(pc.mouse().state().show_counter, -1);
  EXPECT_EQ(pc.mouse().state().exclude_left, 0);
  EXPECT_EQ(pc.mouse().state().exclude_bottom, 50);
}

// 13h, 1Ah and 1Bh keep the speeds a program sets (1Ah's in 1 to 100).
TEST_F(MousePointer, SensitivityAndDoubleSpeed) {
  int16_t x = 0, y = 0, t = 0;
  pc.mouse_get_sensitivity(x, y, t);
  EXPECT_EQ(std::make_tuple(x, y, t), std::make_tuple(int16_t{50}, int16_t{50}, int16_t{50}));
  pc.mouse_set_sensitivity(10, 200, -5);
  pc.mouse_get_sensitivity(x, y, t);
  EXPECT_EQ(std::make_tuple(x, y, t), std::make_tuple(int16_t{10}, int16_t{100}, int16_t{1}));
  EXPECT_EQ(pc.mouse().state().double_speed, 64);
  pc.mouse_double_speed(300);
  EXPECT_EQ(pc.mouse().state().double_speed, 300);
  pc.mouse_double_speed(0);
  EXPECT_EQ(pc.mouse().state().double_speed, 64);
  int16_t buttons = 0;
  pc.mouse_reset(buttons);
  pc.mouse_get_sensitivity(x, y, t);
  EXPECT_EQ(x, 50);
}

// 1Dh and 1Eh: the pointer is drawn on the display page the program names.
TEST_F(MousePointer, TheDisplayPage) {
  put(pc, 12, 40, kUnder, 1);
  pc.mouse_show();
  pc.mouse_set_page(1);
  EXPECT_EQ(at(pc, 12, 40, 0), kUnder);
  EXPECT_EQ(at(pc, 12, 40, 1), kUnderShown);
  int16_t page = -1;
  pc.mouse_get_page(page);
  EXPECT_EQ(page, 1);
  pc.mouse_set_page(8);  // no such page
  pc.mouse_set_page(-1);
  pc.mouse_get_page(page);
  EXPECT_EQ(page, 1);
  int16_t buttons = 0;
  pc.mouse_reset(buttons);  // back to page 0, hidden
  EXPECT_EQ(at(pc, 12, 40, 1), kUnder);
  pc.mouse_get_page(page);
  EXPECT_EQ(page, 0);
}

// 21h, 24h and 2Ah: a reset that answers FFFFh and the button count, the driver's
// version and mouse type, and the show counter with the hot spot.
TEST_F(MousePointer, SoftwareResetVersionAndHotSpot) {
  for (int16_t report : {2, 3, -1}) {
    pc.mouse().set_button_report(report);
    pc.mouse_show();
    pc.mouse_text_pointer(0, 0, 0x0F18);
    int16_t status = 0x21, buttons = 0;
    pc.mouse_software_reset(status, buttons);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(buttons, report);
    EXPECT_EQ(at(pc, 12, 40), kUnder);
    EXPECT_EQ(pc.mouse().state().screen_mask, 0x77FF);
  }
  uint16_t version = 0;
  uint8_t type = 0, irq = 99;
  pc.mouse_version(version, type, irq);
  EXPECT_EQ(version, 0x0705);
  EXPECT_EQ(type, kMouseTypePs2);
  EXPECT_EQ(irq, 0);
  int16_t counter = 0, hx = -9, hy = -9, kind = 0;
  pc.mouse_hide();
  pc.mouse_hot_spot(counter, hx, hy, kind);
  EXPECT_EQ(counter, -2);
  EXPECT_EQ(std::make_pair(hx, hy), std::make_pair(int16_t{0}, int16_t{0}));
  EXPECT_EQ(kind, kMouseTypePs2);
}

// Function 4 in the text modes puts the pointer at the top left of the cell holding
// the point; in the graphics modes, where a cell is a pixel, anywhere.
TEST(MouseDriver, SetPositionSnapsToTheCellInTextModes) {
  struct Case {
    uint8_t mode;
    int16_t x, y, want_x, want_y;
  };
  for (const Case& c : {Case{3, 77, 35, 72, 32}, Case{3, 639, 199, 632, 192}, Case{7, 9, 9, 8, 8},
                        Case{1, 77, 35, 64, 32}, Case{0, 15, 7, 0, 0}, Case{6, 77, 35, 77, 35},
                        Case{4, 77, 35, 77, 35}, Case{0x13, 77, 35, 77, 35}}) {
    VirtualPc pc;
    pc.video().set_mode(c.mode);
    int16_t b = 0;
    pc.mouse_reset(b);
    pc.mouse_set_position(c.x, c.y);
    EXPECT_EQ(std::make_pair(pc.mouse().state().x, pc.mouse().state().y),
              std::make_pair(c.want_x, c.want_y))
        << "mode " << int{c.mode};
  }
  // A range starting inside a cell keeps the pointer at its start, in that cell.
  VirtualPc pc;
  pc.mouse_x_range(100, 200);
  pc.mouse_set_position(101, 50);
  EXPECT_EQ(pc.mouse().state().x, 100);
}

// In a graphics mode the text pointer is not drawn into memory.
TEST(MouseDriver, NoTextPointerInGraphicsModes) {
  VirtualPc pc;
  pc.video().set_mode(4);
  int16_t b = 0;
  pc.mouse_reset(b);
  const std::vector<uint8_t> before(pc.memory().begin(), pc.memory().end());
  pc.mouse_show();
  pc.mouse().move(10, 10);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pc.memory().begin()));
}

// Without a driver each of the functions past 8 leaves its outputs as preset.
TEST(MouseDriver, WithoutADriverTheNewerFunctionsLeaveTheirOutputs) {
  VirtualPc pc;
  pc.mouse().set_present(false);
  int16_t a = 11, b = 12, c = 13, d = 14;
  pc.mouse_motion(a, b);
  pc.mouse_get_sensitivity(a, b, c);
  pc.mouse_get_page(a);
  pc.mouse_software_reset(a, b);
  pc.mouse_hot_spot(a, b, c, d);
  uint16_t version = 15;
  uint8_t type = 16, irq = 17;
  pc.mouse_version(version, type, irq);
  EXPECT_EQ(std::make_tuple(a, b, c, d), std::make_tuple(int16_t{11}, int16_t{12}, int16_t{13}, int16_t{14}));
  EXPECT_EQ(std::make_tuple(version, type, irq), std::make_tuple(uint16_t{15}, uint8_t{16}, uint8_t{17}));
  const std::vector<uint8_t> before(pc.memory().begin(), pc.memory().end());
  pc.mouse_text_pointer(1, 3, 4);
  pc.mouse_exclusion_area(0, 0, 10, 10);
  pc.mouse_set_page(1);
  pc.mouse_show();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pc.memory().begin()));
}

}  // namespace
}  // namespace pcbas
