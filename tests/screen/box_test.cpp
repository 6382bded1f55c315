#include "screen/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pcbas/basic_string.hpp"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "support/pc.h"

namespace pcbas {
namespace {

class Box : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};
  BasicString frame{"ABCDEFGHI"};

  void box(int16_t rows, int16_t columns, int16_t style, int16_t attribute = 0x1E) {
    BOX(lib, rows, columns, frame, attribute, style);
  }
  std::string text_at(int row, int column, int count) const {
    return test::text_at(pc, row, column, count);
  }
};

TEST_F(Box, DrawsAtTheCursorAndLeavesItThere) {
  pc.video_set_cursor(0, 4, 10);
  lib.STR.fill('z');
  box(2, 3, 0, 0x171E);
  EXPECT_EQ(text_at(4, 9, 7), " ABBBC ");
  EXPECT_EQ(text_at(5, 9, 7), " DEEEF ");
  EXPECT_EQ(text_at(6, 9, 7), " DEEEF ");
  EXPECT_EQ(text_at(7, 9, 7), " GHHHI ");
  EXPECT_EQ(text_at(8, 9, 7), "       ");
  EXPECT_EQ(text_at(3, 9, 7), "       ");
  EXPECT_EQ(pc.video().cell(4, 10).attr, 0x1E);
  EXPECT_EQ(pc.video().cell(7, 14).attr, 0x1E);
  EXPECT_EQ(pc.video().cell(7, 15).attr, 0x07);
  EXPECT_EQ(pc.video().cursor().row, 4);
  EXPECT_EQ(pc.video().cursor().column, 10);
  EXPECT_EQ(lib.ZSEG, kColourTextSeg);
  // The lines were built in STR, which keeps the last one and nothing past it.
  EXPECT_EQ(std::string(lib.STR.begin(), lib.STR.begin() + 6), "GHHHIz");
}

TEST_F(Box, ZeroRowsOrColumnsDrawOnlyTheFrame) {
  box(0, 3, 0);
  EXPECT_EQ(text_at(0, 0, 6), "ABBBC ");
  EXPECT_EQ(text_at(1, 0, 6), "GHHHI ");
  EXPECT_EQ(text_at(2, 0, 6), "      ");
  pc.video_set_cursor(0, 10, 0);
  box(1, 0, 0);
  EXPECT_EQ(text_at(10, 0, 3), "AC ");
  EXPECT_EQ(text_at(11, 0, 3), "DF ");
  EXPECT_EQ(text_at(12, 0, 3), "GI ");
}

TEST_F(Box, LinesKeepTheirFirstEightyCharacters) {
  box(0, 78, 0);
  EXPECT_EQ(text_at(0, 0, 80), "A" + std::string(78, 'B') + "C");
  pc.video_set_cursor(0, 5, 0);
  box(0, 79, 0);
  EXPECT_EQ(text_at(5, 0, 80), "A" + std::string(79, 'B'));
  EXPECT_EQ(text_at(6, 0, 80), "G" + std::string(79, 'H'));
  EXPECT_EQ(text_at(7, 0, 1), " ");  // no right corner spills onto the next row
  pc.video_set_cursor(0, 10, 0);
  box(0, 200, 0);
  EXPECT_EQ(text_at(10, 0, 80), "A" + std::string(79, 'B'));
  EXPECT_EQ(text_at(12, 0, 1), " ");
}

TEST_F(Box, UsesOnlyTheFrameStringsOwnBytes) {
  BasicString longer("ABCDEFGHIXYZ");
  BasicString shorter("ABCD");
  BasicString empty("");
  int16_t rows = 1, columns = 2, attr = 0x1E, style = 0;
  BOX(lib, rows, columns, longer, attr, style);
  EXPECT_EQ(text_at(0, 0, 5), "ABBC ");
  EXPECT_EQ(text_at(1, 0, 5), "DEEF ");
  EXPECT_EQ(text_at(2, 0, 5), "GHHI ");
  // Missing frame characters draw as spaces.
  pc.video_set_cursor(0, 5, 0);
  BOX(lib, rows, columns, shorter, attr, style);
  EXPECT_EQ(text_at(5, 0, 4), "ABBC");
  EXPECT_EQ(text_at(6, 0, 4), "D   ");
  EXPECT_EQ(text_at(7, 0, 4), "    ");
  EXPECT_EQ(pc.video().cell(7, 3).attr, 0x1E);
  pc.video_set_cursor(0, 10, 0);
  empty.desc().length = -3;
  BOX(lib, rows, columns, empty, attr, style);
  EXPECT_EQ(text_at(10, 0, 4), "    ");
  EXPECT_EQ(pc.video().cell(10, 3).attr, 0x1E);
}

TEST_F(Box, DrawsOnThePageOnViewAtItsCursor) {
  pc.video().set_active_page(1);
  pc.video_set_cursor(0, 10, 10);
  pc.video_set_cursor(1, 3, 4);
  box(0, 1, 0);
  EXPECT_EQ(text_at(3, 4, 3), "ABC");
  EXPECT_EQ(pc.video().cell_on_page(0, 10, 10).ch, ' ');
}

TEST_F(Box, FollowsTheMonochromeAdapter) {
  pc.video().set_monochrome_equipment(true);
  pc.video().set_mode(7);
  box(0, 1, 3);
  EXPECT_EQ(lib.ZSEG, kMonoTextSeg);
  EXPECT_EQ(text_at(0, 0, 3), "ABC");
  EXPECT_EQ(pc.peek8(kMonoTextSeg, 0), 'A');
}

// On a CGA whose status port never shows a retrace, a growing full-screen box waits the
// port out once, not once for each of its hundreds of rows.
TEST_F(Box, DeadRetracePortIsWaitedOutOncePerCall) {
  pc.video().set_ega_bios(false);
  pc.video().set_retrace({RetraceScript::Kind::kNever, {}});
  pc.video_set_cursor(0, 0, 0);
  const uint64_t before = pc.virtual_time_ns();
  box(23, 78, 1);
  EXPECT_EQ(lib.ZWAIT, 1);
  EXPECT_EQ(text_at(24, 0, 2), "GH");
  // One wait-out is 65536 readings of 1 us; the box's stores themselves take no time.
  EXPECT_LT(pc.virtual_time_ns() - before, 200'000'000u);
}

struct Size {
  int16_t rows, columns;
  uint8_t cursor_row, cursor_column;
};

class BoxStyles : public ::testing::TestWithParam<Size> {};

// Every style ends on the screen that style 0 draws, for sizes in and out of range.
TEST_P(BoxStyles, FinalScreenEqualsStyleZero) {
  const Size& s = GetParam();
  auto draw = [&](int16_t style, int* steps) {
    VirtualPc pc;
    Library lib(pc);
    pc.video_set_cursor(0, s.cursor_row, s.cursor_column);
    test::on_growth_step(pc, [steps] { ++*steps; });
    BasicString frame("ABCDEFGHI");
    int16_t rows = s.rows, columns = s.columns, attr = 0x1E;
    BOX(lib, rows, columns, frame, attr, style);
    EXPECT_EQ(pc.video().cursor().row, s.cursor_row);
    return test::video_bytes(pc);
  };
  int steps0 = 0;
  const auto expected = draw(0, &steps0);
  EXPECT_LE(steps0, 1);
  for (int16_t style : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255, 256, 262, -1, -32768}) {
    int steps = 0;
    EXPECT_TRUE(draw(style, &steps) == expected) << "style " << style;
    EXPECT_LE(steps, 5) << "style " << style;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoxStyles,
                         ::testing::Values(Size{3, 12, 2, 5}, Size{0, 0, 0, 0}, Size{1, 3, 10, 70},
                                           Size{23, 78, 0, 0}, Size{8, 20, 4, 30},
                                           Size{250, 60, 24, 79}, Size{300, 300, 12, 40},
                                           Size{-1, -1, 5, 5}, Size{-5, -200, 5, 5},
                                           Size{32767, 32767, 0, 0}));

class WideBoxStyles : public ::testing::TestWithParam<Size> {};

// Past 78 columns a line keeps its first 80 cells, so the tails of the smaller boxes
// that reach past them stay; the last step still covers every row of style 0's box.
TEST_P(WideBoxStyles, LastStepRedrawsEveryRowOfStyleZero) {
  const Size& s = GetParam();
  const uint8_t height = static_cast<uint8_t>(s.rows + 2);
  auto draw = [&](int16_t style) {
    VirtualPc pc;
    Library lib(pc);
    pc.video_set_cursor(0, s.cursor_row, 0);
    BasicString frame("ABCDEFGHI");
    int16_t rows = s.rows, columns = s.columns, attr = 0x1E;
    BOX(lib, rows, columns, frame, attr, style);
    // The box's rows, each one whole 80-column row, as far as they lie in video RAM.
    std::vector<uint8_t> rows_of_box;
    for (int k = 0; k < height; ++k) {
      uint32_t at = 160u * static_cast<uint8_t>(s.cursor_row + k);
      for (uint32_t b = at; b < at + 160 && b < 0x8000; ++b) {
        rows_of_box.push_back(pc.peek8(kColourTextSeg, static_cast<uint16_t>(b)));
      }
    }
    return rows_of_box;
  };
  const auto expected = draw(0);
  for (int16_t style = 1; style <= 10; ++style) {
    EXPECT_TRUE(draw(style) == expected) << "style " << style;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WideBoxStyles,
                         ::testing::Values(Size{2, 100, 1, 0}, Size{40, 79, 3, 0},
                                           Size{253, 255, 24, 0}));

// Rows 3, columns 12, style 1: the whole height 5 grows 1, 2, ... 5, so the first step
// draws nothing; the width grows 4, 6, ... 12, each box centred on the whole one.
TEST_F(Box, CentreStyleGrowsThroughTheWorkedSteps) {
  pc.video_set_cursor(0, 5, 20);
  std::vector<std::vector<std::string>> shots;
  test::on_growth_step(pc, [&] { shots.push_back(pc.video().screen_rows()); });
  box(3, 12, 1);
  ASSERT_EQ(shots.size(), 4u);
  // Step 2: 2 lines of 6 inner cells, 2 rows down and 3 columns right.
  EXPECT_EQ(shots[0][7].substr(20, 14), "   ABBBBBBC   ");
  EXPECT_EQ(shots[0][8].substr(20, 14), "   GHHHHHHI   ");
  EXPECT_EQ(shots[0][6].substr(20, 14), std::string(14, ' '));
  EXPECT_EQ(shots[0][9].substr(20, 14), std::string(14, ' '));
  // Step 3: 3 lines of 8, at 1 row down and 2 columns right.
  EXPECT_EQ(shots[1][6].substr(20, 14), "  ABBBBBBBBC  ");
  EXPECT_EQ(shots[1][7].substr(20, 14), "  DEEEEEEEEF  ");
  EXPECT_EQ(shots[1][8].substr(20, 14), "  GHHHHHHHHI  ");
  // Step 5: the whole box.
  EXPECT_EQ(shots[3][5].substr(20, 14), "ABBBBBBBBBBBBC");
  EXPECT_EQ(shots[3][9].substr(20, 14), "GHHHHHHHHHHHHI");
}

struct Anchor {
  int16_t style;
  int row, column;    // top-left of the first box drawn, from the cursor
  int width, height;  // its inner width and whole height
};

class BoxAnchors : public ::testing::TestWithParam<Anchor> {};

// Rows 8, columns 20: the first step that draws holds 2 lines and 4 inner cells,
// placed by the style's anchor.
TEST_P(BoxAnchors, FirstStepStandsAtTheAnchor) {
  const Anchor& a = GetParam();
  VirtualPc pc;
  Library lib(pc);
  pc.video_set_cursor(0, 3, 10);
  std::vector<std::string> first;
  test::on_growth_step(pc, [&] {
    if (first.empty()) first = pc.video().screen_rows();
  });
  BasicString frame("ABCDEFGHI");
  int16_t rows = 8, columns = 20, attr = 0x1E, style = a.style;
  BOX(lib, rows, columns, frame, attr, style);
  ASSERT_FALSE(first.empty());
  std::string all;
  for (const auto& r : first) all += r;
  EXPECT_EQ(std::count(all.begin(), all.end(), 'A'), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), 'I'), 1);
  const int top = 3 + a.row, left = 10 + a.column;
  EXPECT_EQ(first[top].substr(left, a.width + 2), "A" + std::string(a.width, 'B') + "C");
  EXPECT_EQ(first[top + a.height - 1].substr(left, a.width + 2),
            "G" + std::string(a.width, 'H') + "I");
}

INSTANTIATE_TEST_SUITE_P(Styles, BoxAnchors,
                         ::testing::Values(Anchor{1, 4, 8, 4, 2}, Anchor{2, 0, 16, 4, 2},
                                           Anchor{3, 0, 0, 4, 2}, Anchor{4, 8, 0, 4, 2},
                                           Anchor{5, 8, 16, 4, 2}, Anchor{6, 0, 0, 20, 2},
                                           Anchor{7, 8, 0, 20, 2}, Anchor{8, 0, 0, 4, 10},
                                           Anchor{9, 0, 16, 4, 10}, Anchor{262, 0, 0, 20, 2},
                                           Anchor{256, 0, 0, 4, 2}, Anchor{-1, 0, 0, 4, 2}));

TEST_F(Box, SmallBoxIsDrawnWholeAtEveryStep) {
  pc.video_set_cursor(0, 2, 2);
  std::vector<std::vector<std::string>> shots;
  test::on_growth_step(pc, [&] { shots.push_back(pc.video().screen_rows()); });
  box(1, 3, 5);
  ASSERT_EQ(shots.size(), 5u);
  for (const auto& shot : shots) {
    EXPECT_EQ(shot[2].substr(2, 5), "ABBBC");
    EXPECT_EQ(shot[3].substr(2, 5), "DEEEF");
    EXPECT_EQ(shot[4].substr(2, 5), "GHHHI");
  }
}

}  // namespace
}  // namespace pcbas
