#include <gtest/gtest.h>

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
  pc.mouse_set_position(-5, 30000);
  EXPECT_EQ(std::make_pair(pc.mouse().state().x, pc.mouse().state().y), std::make_pair(int16_t{0}, int16_t{199}));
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
