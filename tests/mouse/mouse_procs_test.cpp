/*
 * Checks the mouse procedures against the virtual mouse driver. Tests move the pointer, press
 * buttons or remove the driver, call a procedure, and compare the variables it wrote with the
 * driver's state and its counts of service calls. Positions come in two forms: virtual coordinates
 * as the driver keeps them, and text cells counted from 1. The procedures write results into the
 * variables that brought their inputs, so a test has to set such a variable again before reusing
 * it as input.
 */
#include "mouse/mouse_procs.h"

#include <gtest/gtest.h>

#include "mouse/mouse_services.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

class MouseProcs : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};

  // Adds up the calls of every service from reset to vertical range; this needs them to be
  // contiguous in the enumeration.
  uint64_t driver_calls() const {
    uint64_t n = 0;
    for (int s = static_cast<int>(Service::kMouseReset);
         s <= static_cast<int>(Service::kMouseYRange); ++s) {
      n += pc.calls(static_cast<Service>(s));
    }
    return n;
  }
};

// Only -1 switches the mouse off, and does so without calling the driver. The variable then holds
// -2, so passing it again counts as any other value and resets the driver.
TEST_F(MouseProcs, DlxmouseOffThenOnAgain) {
  int16_t state = -1;
  DLXMOUSE(lib, state);
  EXPECT_EQ(state, -2);
  EXPECT_EQ(lib.MOUSESTATE, -2);
  EXPECT_EQ(driver_calls(), 0u);
  EXPECT_EQ(DOVADEM(lib), -2);

  DLXMOUSE(lib, state);  // now holds -2: resets the driver
  EXPECT_EQ(state, 2);
  EXPECT_EQ(lib.MOUSESTATE, 2);
  EXPECT_EQ(pc.calls(Service::kMouseReset), 1u);
}

// The result is the button count the driver reports, or 0 when no driver is present.
TEST_F(MouseProcs, DlxmouseAnyOtherValueResets) {
  pc.mouse().set_button_report(3);
  int16_t state = 1234;
  DLXMOUSE(lib, state);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(lib.MOUSESTATE, 3);

  pc.mouse().set_present(false);
  state = 0;
  DLXMOUSE(lib, state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(lib.MOUSESTATE, 0);
}

// The pointer is visible only at counter 0, so two hides need two shows. From 0 the counter falls
// to -2, and one show brings it only to -1.
TEST_F(MouseProcs, McursormNestsShowsAndHides) {
  ASSERT_EQ(pc.mouse().state().show_counter, -1);
  int16_t show = -5;  // any nonzero value shows
  MCURSORM(lib, show);
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
  int16_t hide = 0;
  MCURSORM(lib, hide);
  MCURSORM(lib, hide);
  EXPECT_EQ(pc.mouse().state().show_counter, -2);
  show = 1;
  MCURSORM(lib, show);
  EXPECT_EQ(pc.mouse().state().show_counter, -1);  // still hidden
  MCURSORM(lib, show);
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
}

// Even with the library's mouse state off, the calls reach the driver and leave that state as it
// was. Two columns from column 1 end at cell 1, hence 8.
TEST_F(MouseProcs, ProceduresIgnoreTheLibraryState) {
  lib.MOUSESTATE = -2;
  int16_t show = 1, top = 1, left = 1, rows = 2, columns = 2;
  MCURSORM(lib, show);
  MBOUNDM(lib, top, left, rows, columns);
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
  EXPECT_EQ(pc.mouse().state().max_x, 8);
  EXPECT_EQ(lib.MOUSESTATE, -2);
}

struct Reading {
  uint8_t video_mode;
  int16_t x, y;
  int16_t mode;
  int16_t row, column;
};

class Mlocation : public MouseProcs, public ::testing::WithParamInterface<Reading> {};

TEST_P(Mlocation, ReadsThePointer) {
  const Reading r = GetParam();
  pc.video().set_mode(r.video_mode);
  pc.mouse().move(r.x, r.y);
  // 77 is not an expected result in any case, so an output left unwritten is noticed.
  int16_t row = 77, column = 77, mode = r.mode;
  MLOCATIONM(lib, row, column, mode);
  EXPECT_EQ(row, r.row);
  EXPECT_EQ(column, r.column);
  EXPECT_EQ(mode, r.mode);
}

// In mode 3 a cell is 8 by 8 units: 639 / 8 + 1 = 80 and 199 / 8 + 1 = 25. In mode 1 cells are 16
// wide, so 100 gives 7. In mode 6 the position is the coordinate plus one.
INSTANTIATE_TEST_SUITE_P(
    Positions, Mlocation,
    ::testing::Values(Reading{3, 0, 0, 1, 1, 1}, Reading{3, 639, 199, 1, 25, 80},
                      Reading{3, 639, 199, 0, 199, 639}, Reading{3, 100, 50, 0, 50, 100},
                      Reading{1, 100, 50, 7, 7, 7}, Reading{6, 100, 50, 1, 51, 101}));

// Mode -1 sets instead of reading: column 10 becomes (10 - 1) * 8 = 72 and row 5 becomes 32. The
// driver is not asked for its state, and the variables keep their values.
TEST_F(MouseProcs, MlocationSetsThePointerToACell) {
  int16_t row = 5, column = 10, mode = -1;
  MLOCATIONM(lib, row, column, mode);
  EXPECT_EQ(pc.mouse().state().x, 72);
  EXPECT_EQ(pc.mouse().state().y, 32);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 10);
  EXPECT_EQ(pc.calls(Service::kMouseGetState), 0u);
}

// Without a driver the place reads as 0, 0, which in cells becomes 1, 1.
TEST_F(MouseProcs, MlocationWithoutDriverReadsTheTopLeft) {
  pc.mouse().set_present(false);
  int16_t row = 9, column = 9, mode = 0;
  MLOCATIONM(lib, row, column, mode);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
  mode = 1;
  MLOCATIONM(lib, row, column, mode);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 1);
}

// The pointer ends at the middle of the full range, 320 by 100: 320 / 8 + 1 = 41 and 100 / 8 + 1 =
// 13.
TEST_F(MouseProcs, MclearmRestoresRangesAndCentres) {
  int16_t top = 3, left = 3, rows = 2, columns = 2;
  MBOUNDM(lib, top, left, rows, columns);
  MCLEARM(lib);
  const MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(m.min_x, 0);
  EXPECT_EQ(m.max_x, 639);
  EXPECT_EQ(m.min_y, 0);
  EXPECT_EQ(m.max_y, 199);
  int16_t row = 0, column = 0, mode = 1;
  MLOCATIONM(lib, row, column, mode);
  EXPECT_EQ(row, 13);
  EXPECT_EQ(column, 41);
}

// Each held button is one bit: button 0 gives 1 and button 2 gives 4.
TEST_F(MouseProcs, MbuttonmReadsHeldButtons) {
  pc.mouse().button(0, true);
  pc.mouse().button(2, true);
  int16_t buttons = 0;
  MBUTTONM(lib, buttons);
  EXPECT_EQ(buttons, 5);
}

TEST_F(MouseProcs, MbuttonmWithoutDriverReadsNothingHeld) {
  pc.mouse().set_present(false);
  int16_t buttons = 0x7FFF;
  MBUTTONM(lib, buttons);
  EXPECT_EQ(buttons, 0);
}

// The place reported is that of the latest press, not the first and not the release between them.
TEST_F(MouseProcs, MpressrelmReportsAndClearsPresses) {
  pc.mouse().move(100, 50);
  pc.mouse().button(0, true);
  pc.mouse().button(0, false);
  pc.mouse().move(200, 80);
  pc.mouse().button(0, true);  // held from here on
  pc.mouse().button(1, true);

  int16_t row = 0, column = 0, count = 0, button = 0, release = 0, cells = 0;
  MPRESSRELM(lib, row, column, count, button, release, cells);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(button, 3);  // the status bits, not the button number
  EXPECT_EQ(row, 80);
  EXPECT_EQ(column, 200);

  // The call put the status bits into this variable, so the button number must be set again.
  button = 0;
  MPRESSRELM(lib, row, column, count, button, release, cells);
  EXPECT_EQ(count, 0);                   // the driver cleared it
  EXPECT_EQ(pc.mouse().state().presses[1], 1u);  // other buttons keep theirs
}

// Any release value but 0 asks for releases; -1 does so here. Nothing is held any more, so the
// status is 0.
TEST_F(MouseProcs, MpressrelmReleasesInCells) {
  pc.mouse().move(639, 199);
  pc.mouse().button(1, true);
  pc.mouse().button(1, false);
  int16_t row = 0, column = 0, count = 0, button = 1, release = -1, cells = 1;
  MPRESSRELM(lib, row, column, count, button, release, cells);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(button, 0);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(pc.calls(Service::kMouseReleaseInfo), 1u);
  EXPECT_EQ(pc.calls(Service::kMousePressInfo), 0u);
}

TEST_F(MouseProcs, MpressrelmWithoutDriverReportsNoEvent) {
  pc.mouse().set_present(false);
  int16_t row = 9, column = 9, count = 9, button = 0, release = 0, cells = 0;
  MPRESSRELM(lib, row, column, count, button, release, cells);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(button, 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
}

// A number outside 0 to 2 never reaches the driver's press service, so the call reports the
// current place and status with count 0. 256 is not cut to its low byte, which would name button 0
// and clear its history.
TEST_F(MouseProcs, MpressrelmUnknownButtonHasNoHistory) {
  pc.mouse().move(16, 8);
  pc.mouse().button(0, true);
  for (int16_t number : {int16_t{3}, int16_t{-1}, int16_t{256}, int16_t{-32768}}) {
    pc.clear_calls();
    int16_t row = 0, column = 0, count = 9, button = number, release = 0, cells = 1;
    MPRESSRELM(lib, row, column, count, button, release, cells);
    EXPECT_EQ(count, 0) << number;
    EXPECT_EQ(button, 1) << number;  // what is held now
    EXPECT_EQ(row, 2) << number;
    EXPECT_EQ(column, 3) << number;
    EXPECT_EQ(pc.calls(Service::kMousePressInfo), 0u) << number;
  }
  EXPECT_EQ(pc.mouse().state().presses[0], 1u);
}

// BASIC may pass one variable in two places; each input is read before any output that
// could overwrite it, and outputs are written in their fixed order.
TEST_F(MouseProcs, MlocationmReadsTheModeBeforeWritingAndRowLast) {
  pc.mouse().move(639, 199);
  int16_t row = 0, column = 1;  // column doubles as the mode: read in cells
  MLOCATIONM(lib, row, column, column);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(column, 80);
  // With one variable for all three, 1 is read as the mode first; the column would leave 80, but
  // the row overwrites it.
  int16_t same = 1;  // row and column at once: the row is written last
  MLOCATIONM(lib, same, same, same);
  EXPECT_EQ(same, 25);
}

TEST_F(MouseProcs, MpressrelmReadsTheFormAfterTheCountAndStatus) {
  pc.mouse().move(639, 199);
  pc.mouse().button(0, true);
  // The button variable is also the form: it holds the status bits (1) by the time the
  // form is read, so the place comes in cells.
  int16_t row = 0, column = 0, count = 0, button = 0, release = 0;
  MPRESSRELM(lib, row, column, count, button, release, button);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(button, 1);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(column, 80);
  // The count is also the form, and row and column share a variable: no press since,
  // so the count 0 asks for virtual coordinates, and the column is written last.
  int16_t place = 0;
  // Back to the left button, since the variable holds status 1. The count also holds 1 before the
  // call; had the form been read at the start, the place would come in cells, as 80.
  button = 0;
  MPRESSRELM(lib, place, place, count, button, release, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(place, 639);
}

// The sets flags tell whether the range service for that axis must be called; the minima and
// maxima are virtual coordinates.
struct Bounds {
  int16_t top, left, rows, columns;
  bool sets_y, sets_x;
  int16_t min_y, max_y, min_x, max_x;
};

class Mbound : public MouseProcs, public ::testing::WithParamInterface<Bounds> {};

TEST_P(Mbound, ConfinesThePointer) {
  const Bounds b = GetParam();
  int16_t top = b.top, left = b.left, rows = b.rows, columns = b.columns;
  MBOUNDM(lib, top, left, rows, columns);
  const MouseDriverState m = pc.mouse().state();
  // Call counts tell an axis left alone from one set to the range it already had.
  EXPECT_EQ(pc.calls(Service::kMouseYRange), b.sets_y ? 1u : 0u);
  EXPECT_EQ(pc.calls(Service::kMouseXRange), b.sets_x ? 1u : 0u);
  EXPECT_EQ(m.min_y, b.min_y);
  EXPECT_EQ(m.max_y, b.max_y);
  EXPECT_EQ(m.min_x, b.min_x);
  EXPECT_EQ(m.max_x, b.max_x);
}

// The range runs from (start - 1) * 8 to (start + size - 2) * 8: left 5 with 10 columns gives 32
// to 104. An axis given as 0 and 0 keeps its full range.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Mbound,
    ::testing::Values(Bounds{1, 1, 25, 80, true, true, 0, 192, 0, 632},
                      Bounds{0, 5, 0, 10, false, true, 0, 199, 32, 104},
                      Bounds{3, 0, 4, 0, true, false, 16, 40, 0, 639},
                      // Cell 256 (row 257) wraps to cell 0 in the range services.
                      Bounds{257, 0, 2, 0, true, false, 0, 8, 0, 639}));

}  // namespace
}  // namespace pcbas
