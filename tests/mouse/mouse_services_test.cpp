/*
 * Runs the mouse routines against a simulated PC. A test sets the video mode or the state of the
 * mouse driver on a VirtualPc, calls a routine through the Library bound to it, then checks the
 * returned value, the driver's ranges and pointer, or how many service calls were made. MOUSESTATE
 * in the Library carries the driver's status from one call to the next. Google Test builds a new
 * fixture for each test and each parameter row, so no mode, range or state leaks between them.
 */
#include "mouse/mouse_services.h"

#include <gtest/gtest.h>

#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

class MouseServices : public ::testing::Test {
 protected:
  // Must stay declared before lib: members are built in this order, and lib is constructed from
  // pc.
  VirtualPc pc;
  Library lib{pc};
};

// A driver point x, y and the zero-based cell it must fall in for that mode.
struct Conversion {
  uint8_t mode;
  uint16_t x, y;
  uint16_t column, row;
};

class CursorConversion : public MouseServices, public ::testing::WithParamInterface<Conversion> {};

TEST_P(CursorConversion, VirtualPointToCell) {
  const Conversion c = GetParam();
  pc.video().set_mode(c.mode);
  const CellPos cell = CURSORM(lib, c.x, c.y);
  EXPECT_EQ(cell.column, c.column);
  EXPECT_EQ(cell.row, c.row);
}

// The divisor depends on the mode: in mode 3, 639 / 8 gives column 79, in mode 0, 639 / 16 gives
// 39, and in mode 4, 639 / 2 gives 319. Rows divide by 8 in text modes and by 1 in the graphics
// modes here. In the last row 0xFFF8 is 65528, and 65528 / 8 is 8191.
INSTANTIATE_TEST_SUITE_P(
    Modes, CursorConversion,
    ::testing::Values(Conversion{3, 0, 0, 0, 0}, Conversion{3, 7, 7, 0, 0},
                      Conversion{3, 632, 192, 79, 24}, Conversion{3, 639, 199, 79, 24},
                      Conversion{1, 16, 15, 1, 1}, Conversion{0, 639, 199, 39, 24},
                      Conversion{7, 639, 199, 79, 24}, Conversion{6, 639, 199, 639, 199},
                      Conversion{4, 639, 199, 319, 199}, Conversion{5, 3, 1, 1, 1},
                      Conversion{8, 639, 199, 639, 199}, Conversion{0x13, 639, 199, 639, 199},
                      // Unsigned division: a negative driver x is large.
                      Conversion{3, 0xFFF8, 0, 8191, 0}));

// The reverse of Conversion: a cell and the driver point of its top left corner, so column 79 in
// mode 3 gives 632, not 639.
struct Corner {
  uint8_t mode;
  uint16_t column, row;
  uint16_t x, y;
};

class VirtualConversion : public MouseServices, public ::testing::WithParamInterface<Corner> {};

TEST_P(VirtualConversion, CellToTopLeftPoint) {
  const Corner c = GetParam();
  pc.video().set_mode(c.mode);
  const VirtualPoint p = VIRTUALM(lib, c.column, c.row);
  EXPECT_EQ(p.x, c.x);
  EXPECT_EQ(p.y, c.y);
}

// The wrapping row works out as 4097 * 16 = 65552, less 65536 leaves 16, and 8193 * 8 = 65544
// leaves 8.
INSTANTIATE_TEST_SUITE_P(Modes, VirtualConversion,
                         ::testing::Values(Corner{3, 79, 24, 632, 192}, Corner{1, 39, 24, 624, 192},
                                           Corner{4, 319, 199, 638, 199},
                                           Corner{0x13, 300, 150, 300, 150},
                                           // Only the low 16 bits of the product are kept.
                                           Corner{0, 4097, 8193, 16, 8}));

TEST_F(MouseServices, ZeroCoordinatesNeedNoMode) {
  pc.clear_calls();
  const CellPos cell = CURSORM(lib, 0, 0);
  EXPECT_EQ(cell.column, 0);
  EXPECT_EQ(cell.row, 0);
  EXPECT_EQ(pc.calls(Service::kVideoGetMode), 0u);
}

// Guards against caching the cell width in the Library: the same x of 16 is column 2 with 8-unit
// cells and column 1 after the switch to mode 1.
TEST_F(MouseServices, ModeIsAskedOnEveryCall) {
  EXPECT_EQ(CURSORM(lib, 16, 8).column, 2);
  pc.video().set_mode(1);
  EXPECT_EQ(CURSORM(lib, 16, 8).column, 1);
  EXPECT_EQ(VIRTUALM(lib, 1, 1).x, 16);
  pc.video().set_mode(6);
  EXPECT_EQ(VIRTUALM(lib, 1, 1).x, 1);
}

TEST_F(MouseServices, CellSizeFollowsTheTables) {
  for (uint8_t mode = 0; mode < 8; ++mode) {
    // Modes 0 to 7 index the tables directly; 0x13 below lies beyond them and must give a cell of
    // 1 by 1. The int{mode} in the messages prints a number, where a uint8_t would print as a
    // character.
    pc.video().set_mode(mode);
    EXPECT_EQ(CELLSIZEM(lib, CELLWIDTH), CELLWIDTH[mode]) << int{mode};
    EXPECT_EQ(CELLSIZEM(lib, CELLHEIGHT), CELLHEIGHT[mode]) << int{mode};
  }
  pc.video().set_mode(0x13);
  EXPECT_EQ(CELLSIZEM(lib, CELLWIDTH), 1);
  EXPECT_EQ(CELLSIZEM(lib, CELLHEIGHT), 1);
}

// The upper bound is the start of the last cell, not its far edge: 79 * 8 = 632 and 9 * 8 = 72.
TEST_F(MouseServices, RangesInCells) {
  XBOUNDM(lib, 0, 79);
  YBOUNDM(lib, 5, 9);
  const MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(m.min_x, 0);
  EXPECT_EQ(m.max_x, 632);
  EXPECT_EQ(m.min_y, 40);
  EXPECT_EQ(m.max_y, 72);
}

TEST_F(MouseServices, RangesUseTheLowByteOfCellNumbers) {
  // Cells are one unit wide and high in mode 6, so the driver's ranges show the truncated cell
  // numbers directly: 256 + 44 = 300 keeps 44, and 0xFF03 keeps 3.
  pc.video().set_mode(6);
  XBOUNDM(lib, 256 + 44, 512 + 54);
  YBOUNDM(lib, 0xFF00 + 3, 0x0100 + 9);
  MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(m.min_x, 44);
  EXPECT_EQ(m.max_x, 54);
  EXPECT_EQ(m.min_y, 3);
  EXPECT_EQ(m.max_y, 9);
  // The largest product, 255 cells of 16 units, still fits.
  pc.video().set_mode(0);
  XBOUNDM(lib, 255, 255);
  m = pc.mouse().state();
  EXPECT_EQ(m.min_x, 4080);
  EXPECT_EQ(m.max_x, 4080);
}

TEST_F(MouseServices, ResetM2RestoresRangesAndLeavesThePointer) {
  XBOUNDM(lib, 10, 20);
  YBOUNDM(lib, 3, 4);
  // The point lies inside both ranges, x 80 to 160 and y 24 to 32, so they give no reason to move
  // it.
  pc.mouse().move(100, 30);
  RESETM2(lib);
  const MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(m.min_x, 0);
  EXPECT_EQ(m.max_x, 639);
  EXPECT_EQ(m.min_y, 0);
  EXPECT_EQ(m.max_y, 199);
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 30);
}

TEST_F(MouseServices, ResetMCentresThePointer) {
  XBOUNDM(lib, 0, 9);
  pc.mouse().move(8, 8);
  RESETM(lib);
  const MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(m.max_x, 639);
  const CellPos cell = CURSORM(lib, static_cast<uint16_t>(m.x), static_cast<uint16_t>(m.y));
  // Cell 40, 12 covers x 320 to 327 and y 96 to 103, so any point in that block passes.
  EXPECT_EQ(cell.column, 40);
  EXPECT_EQ(cell.row, 12);
}

struct ResetReport {
  bool present;
  int16_t report;
  int16_t expected;
};

class Overide : public MouseServices, public ::testing::WithParamInterface<ResetReport> {};

TEST_P(Overide, StoresTheCountAsReported) {
  const ResetReport r = GetParam();
  pc.mouse().set_present(r.present);
  pc.mouse().set_button_report(r.report);
  // Starts from the switched-off state, so the checks also prove that OVERIDEM resets the driver
  // regardless and overwrites -2.
  lib.MOUSESTATE = -2;
  EXPECT_EQ(OVERIDEM(lib), r.expected);
  EXPECT_EQ(lib.MOUSESTATE, r.expected);
  EXPECT_EQ(pc.calls(Service::kMouseReset), 1u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Overide,
                         ::testing::Values(ResetReport{true, 2, 2}, ResetReport{true, 3, 3},
                                           ResetReport{true, -1, -1}, ResetReport{false, 2, 0}));

// One row of the state table: the state before, the driver, and what one check does.
struct Check {
  int16_t state;
  bool present;
  int16_t report;
  int16_t result;
  uint64_t resets;
  uint64_t range_calls;  // of each direction
};

class Dovadem : public MouseServices, public ::testing::WithParamInterface<Check> {};

TEST_P(Dovadem, FollowsTheStateTable) {
  const Check c = GetParam();
  pc.mouse().set_present(c.present);
  pc.mouse().set_button_report(c.report);
  lib.MOUSESTATE = c.state;
  // Drops calls made during setup, so the counts below belong to DOVADEM alone.
  pc.clear_calls();
  EXPECT_EQ(DOVADEM(lib), c.result);
  EXPECT_EQ(lib.MOUSESTATE, c.result);
  EXPECT_EQ(pc.calls(Service::kMouseReset), c.resets);
  EXPECT_EQ(pc.calls(Service::kMouseXRange), c.range_calls);
  EXPECT_EQ(pc.calls(Service::kMouseYRange), c.range_calls);
  EXPECT_EQ(pc.calls(Service::kMouseSetPosition), 0u);
}

// Only state -1 leads to a reset, and the ranges are set only when the resulting state is
// positive.
INSTANTIATE_TEST_SUITE_P(
    States, Dovadem,
    ::testing::Values(Check{-1, true, 2, 2, 1, 1},    // first use: reset, then ranges
                      Check{-1, false, 2, 0, 1, 0},   // no driver answers
                      Check{-1, true, -1, -1, 1, 0},  // driver reports -1: untested still
                      Check{0, true, 2, 0, 0, 0},     // no calls
                      Check{-2, true, 2, -2, 0, 0},   // switched off: no calls
                      Check{2, true, 2, 2, 0, 1},     // ranges only
                      Check{3, true, 3, 3, 0, 1}));

TEST_F(MouseServices, DovademUndoesRangesAndLeavesThePointer) {
  lib.MOUSESTATE = 2;
  XBOUNDM(lib, 5, 9);
  YBOUNDM(lib, 2, 3);
  pc.mouse().move(50, 20);
  EXPECT_EQ(DOVADEM(lib), 2);
  const MouseDriverState m = pc.mouse().state();
  EXPECT_EQ(m.min_x, 0);
  EXPECT_EQ(m.max_x, 639);
  EXPECT_EQ(m.min_y, 0);
  EXPECT_EQ(m.max_y, 199);
  EXPECT_EQ(m.x, 50);
  EXPECT_EQ(m.y, 20);
}

TEST_F(MouseServices, SwitchedOffSurvivesEveryCheck) {
  lib.MOUSESTATE = -2;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DOVADEM(lib), -2);
  EXPECT_EQ(pc.calls(Service::kMouseReset), 0u);
  // Expects 2 without setting a report, so it relies on the simulated driver's default.
  EXPECT_EQ(OVERIDEM(lib), 2);  // the only way out
  EXPECT_EQ(DOVADEM(lib), 2);
}

// MOUSESTATE is not set here: the first reset depends on a new Library starting at -1, and the
// later ones on -1 being stored again.
TEST_F(MouseServices, DriverReportingMinusOneIsResetOnEveryCheck) {
  pc.mouse().set_button_report(-1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DOVADEM(lib), -1);
  EXPECT_EQ(pc.calls(Service::kMouseReset), 3u);
  EXPECT_EQ(pc.calls(Service::kMouseXRange), 0u);
}

TEST_F(MouseServices, TextCellIsOneBasedUnlessModeIsZero) {
  MousePosition p = TEXTCELLM(lib, 639, 199, 0);
  EXPECT_EQ(p.x_or_column, 639);
  EXPECT_EQ(p.y_or_row, 199);
  // Any nonzero mode selects cells: 639 / 8 + 1 = 80 and 199 / 8 + 1 = 25. The value 256 has a
  // zero low byte, so it fails if only that byte is tested.
  for (int16_t mode : {int16_t{1}, int16_t{-1}, int16_t{256}}) {
    p = TEXTCELLM(lib, 639, 199, mode);
    EXPECT_EQ(p.x_or_column, 80) << mode;
    EXPECT_EQ(p.y_or_row, 25) << mode;
  }
  p = TEXTCELLM(lib, 0, 0, 1);
  EXPECT_EQ(p.x_or_column, 1);
  EXPECT_EQ(p.y_or_row, 1);
}

}  // namespace
}  // namespace pcbas
