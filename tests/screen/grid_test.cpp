/*
 * Checks the tables GRID draws and the sizes GRIDSPAN adds up on an emulated PC, by reading back
 * screen cells and attributes. A table is a list of row heights and one of column widths, each
 * ended by -1 or by the length of a span. The fixture draws at the cursor of one machine, while
 * draw_table builds a new machine per call, so that two styles can be compared byte for byte.
 * Other styles than 0 unfold the table in steps; a hook set before the call counts them and copies
 * the screen at each, and the growth tests hold those copies against lines built by full_line.
 */
#include "screen/grid.h"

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

using List = std::vector<int16_t>;

// Sixteen different letters, so a cell on the screen tells which frame character drew it. They go
// in fours of left end, fill, column joint and right end: ABCD for the top, EFGH for a row's body,
// IJKL between rows, MNOP for the bottom.
constexpr char kFrame[] = "ABCDEFGHIJKLMNOP";

// Adds the end mark to a copy, so that even an empty list has an element 0 to pass by reference.
List terminated(List l) {
  l.push_back(-1);
  return l;
}

// The whole line of a table, as style 0 builds it before the 80-character limit.
std::string full_line(const char* four, const List& widths) {
  // Widths {3, 4} with ABCD give A, BBB, C, BBBB, D: ten cells. Widths must not be negative here,
  // since the cast to size_t would make them huge.
  std::string s(1, four[0]);
  for (size_t j = 0; j < widths.size(); ++j) {
    s += std::string(static_cast<size_t>(widths[j]), four[1]);
    if (j + 1 < widths.size()) s += four[2];
  }
  return s + four[3];
}

class Grid : public ::testing::Test {
 protected:
  // lib is built on pc, so pc has to be declared first: members are constructed in this order and
  // destroyed in reverse.
  VirtualPc pc;
  Library lib{pc};
  BasicString frame{kFrame};

  void grid(const List& heights, const List& widths, int16_t style, int16_t attribute = 0x1E) {
    // GRID gets only the first elements and walks on from there, so both vectors must live until
    // it returns.
    List h = terminated(heights), w = terminated(widths);
    GRID(lib, h[0], w[0], frame, attribute, style);
  }
  std::string text_at(int row, int column, int count) const {
    return test::text_at(pc, row, column, count);
  }
};

struct SpanCase {
  List list;  // as passed, with its -1
  int16_t span;
};

class GridSpan : public ::testing::TestWithParam<SpanCase> {};

// The span starts as 7F7Fh so that a call which stores nothing cannot pass. Both ways of passing
// the list must give 1 for the first line plus size + 1 for each entry: {10, 5} is 1 + 11 + 6 =
// 18.
TEST_P(GridSpan, SumsEachSizeAndItsLine) {
  VirtualPc pc;
  Library lib(pc);
  List list = GetParam().list;
  int16_t span = 0x7F7F;
  GRIDSPAN(lib, list[0], span);
  EXPECT_EQ(span, GetParam().span);
  span = 0x7F7F;
  GRIDSPAN(lib, std::span<const int16_t>(list), span);
  EXPECT_EQ(span, GetParam().span);
}

// An empty list gives 2, not 1, for the two outer lines. Entries after a -1 do not count: {4, -1,
// 9, -1} is 1 + 5 = 6. Two sizes of 32767 add up to 65537, which is 1 in 16 bits and also comes
// out as 2.
INSTANTIATE_TEST_SUITE_P(Lists, GridSpan,
                         ::testing::Values(SpanCase{{-1}, 2}, SpanCase{{10, 5, -1}, 18},
                                           SpanCase{{0, -1}, 2}, SpanCase{{3, 4, -1}, 10},
                                           SpanCase{{0, 0, -1}, 3}, SpanCase{{4, -1, 9, -1}, 6},
                                           SpanCase{{32767, 32767, -1}, 2}));

TEST(GridSpanBounds, StopsAtTheEndOfTheListItIsGiven) {
  VirtualPc pc;
  Library lib(pc);
  // There is no -1 here, so the length of the span has to end the walk.
  const List open = {10, 5};
  int16_t span = 0;
  GRIDSPAN(lib, std::span<const int16_t>(open), span);
  EXPECT_EQ(span, 18);
  // A list passed by its first element is walked no further than a data segment holds.
  List endless(kMaxSizeListEntries + 100, 0);
  GRIDSPAN(lib, endless[0], span);
  // Each 0 adds 1 for its line, so the sum tells how many entries were read; 100 more were there.
  EXPECT_EQ(span, static_cast<int16_t>(1 + kMaxSizeListEntries));
}

TEST_F(Grid, DrawsEveryKindOfLineAtTheCursor) {
  pc.video_set_cursor(0, 2, 5);
  // The table is 10 wide (1 + 4 + 5) and 5 high (1 + 2 + 2). Reading 12 cells from column 4, and
  // rows 1 and 7, also shows the blank border around it. Only the low byte of 171Eh reaches the
  // cells as their attribute.
  grid({1, 1}, {3, 4}, 0, 0x171E);
  EXPECT_EQ(text_at(1, 4, 12), std::string(12, ' '));
  EXPECT_EQ(text_at(2, 4, 12), " ABBBCBBBBD ");
  EXPECT_EQ(text_at(3, 4, 12), " EFFFGFFFFH ");
  EXPECT_EQ(text_at(4, 4, 12), " IJJJKJJJJL ");
  EXPECT_EQ(text_at(5, 4, 12), " EFFFGFFFFH ");
  EXPECT_EQ(text_at(6, 4, 12), " MNNNONNNNP ");
  EXPECT_EQ(text_at(7, 4, 12), std::string(12, ' '));
  EXPECT_EQ(pc.video().cell(4, 9), (Cell{'K', 0x1E}));
  EXPECT_EQ(pc.video().cell(6, 14).attr, 0x1E);
  EXPECT_EQ(pc.video().cell(6, 15).attr, 0x07);
  // Drawing starts at the cursor but leaves it where it was.
  EXPECT_EQ(pc.video().cursor().row, 2);
  EXPECT_EQ(pc.video().cursor().column, 5);
}

// Each line is built in STR, which ends holding the bottom line and nothing past it.
TEST_F(Grid, LeavesStrPastTheLineAlone) {
  for (int16_t style : {0, 1, 3}) {
    lib.STR.fill('z');
    grid({1, 1}, {3, 4}, style);
    // Ten characters of the line and 70 z make up the 80 of STR. Styles 1 and 3 unfold, yet must
    // end with the same line in it as style 0.
    EXPECT_EQ(std::string(lib.STR.begin(), lib.STR.begin() + 11), "MNNNONNNNPz") << style;
    EXPECT_EQ(std::count(lib.STR.begin(), lib.STR.end(), 'z'), 70) << style;
  }
}

TEST_F(Grid, EmptyListsDrawTheFourCorners) {
  grid({}, {}, 0);
  EXPECT_EQ(text_at(0, 0, 3), "AD ");
  EXPECT_EQ(text_at(1, 0, 3), "MP ");
  EXPECT_EQ(text_at(2, 0, 3), "   ");
}

TEST_F(Grid, RowOfHeightZeroKeepsItsSeparators) {
  // The middle row has no body line, so the separators above and below it meet: 1 + 2 + 1 + 2 = 6
  // lines, then a blank one.
  grid({1, 0, 1}, {2}, 0);
  const char* expected[] = {"ABBD", "EFFH", "IJJL", "IJJL", "EFFH", "MNNP", "    "};
  for (int r = 0; r < 7; ++r) EXPECT_EQ(text_at(r, 0, 4), expected[r]) << r;
}

TEST_F(Grid, ListsEndAtTheirMinusOneOrTheirSpan) {
  // The 5 and the 9 after the -1 must not be drawn. The second call passes spans without an end
  // mark, ten rows lower, and has to give the same picture.
  List heights = {1, -1, 5}, widths = {3, -1, 9};
  int16_t attr = 0x1E, style = 0;
  GRID(lib, heights[0], widths[0], frame, attr, style);
  const List open_heights = {1}, open_widths = {3};
  pc.video_set_cursor(0, 10, 0);
  GRID(lib, open_heights, open_widths, frame, attr, style);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(text_at(r, 0, 6), text_at(10 + r, 0, 6)) << r;
  }
  EXPECT_EQ(text_at(1, 0, 6), "EFFFH ");
  EXPECT_EQ(text_at(3, 0, 6), "      ");
}

TEST_F(Grid, UsesOnlyTheFrameStringsOwnBytes) {
  // Seven characters end inside the body's four, so H and those after it show as blanks. These
  // cells still belong to the table: its bottom right corner at (4, 4) has the attribute.
  BasicString shorter("ABCDEFG");
  List h = {1, 1, -1}, w = {1, 1, -1};
  int16_t attr = 0x1E, style = 0;
  GRID(lib, h[0], w[0], shorter, attr, style);
  EXPECT_EQ(text_at(0, 0, 5), "ABCBD");
  EXPECT_EQ(text_at(1, 0, 5), "EFGF ");
  EXPECT_EQ(text_at(2, 0, 5), "     ");
  EXPECT_EQ(pc.video().cell(4, 4).attr, 0x1E);
}

TEST_F(Grid, LinesKeepTheirFirstEightyCharacters) {
  // The line would be 102 cells; cut at 80 it loses its right end and does not run on into the
  // next row.
  grid({}, {100}, 0);
  EXPECT_EQ(text_at(0, 0, 80), "A" + std::string(79, 'B'));
  EXPECT_EQ(text_at(1, 0, 80), "M" + std::string(79, 'N'));
  EXPECT_EQ(text_at(2, 0, 1), " ");
}

struct Table {
  List heights, widths;
  uint8_t cursor_row, cursor_column;
};

// Draws t on a new machine and returns its video memory, so calls share no state. Either pointer
// may be null. The hook fills both results from inside GRID and so has to be set before the call.
std::vector<uint8_t> draw_table(const Table& t, int16_t style, int* steps = nullptr,
                                std::vector<std::vector<std::string>>* shots = nullptr) {
  VirtualPc pc;
  Library lib(pc);
  pc.video_set_cursor(0, t.cursor_row, t.cursor_column);
  test::on_growth_step(pc, [&] {
    if (steps) ++*steps;
    if (shots) shots->push_back(pc.video().screen_rows());
  });
  BasicString frame(kFrame);
  List h = terminated(t.heights), w = terminated(t.widths);
  int16_t attr = 0x1E;
  GRID(lib, h[0], w[0], frame, attr, style);
  return test::video_bytes(pc);
}

class GridStyles : public ::testing::TestWithParam<Table> {};

TEST_P(GridStyles, FinalScreenEqualsStyleZero) {
  const auto expected = draw_table(GetParam(), 0);
  for (int16_t style : {1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 256, 518, -1}) {
    int steps = 0;
    EXPECT_TRUE(draw_table(GetParam(), style, &steps) == expected) << "style " << style;
    // Only an upper limit; the growth tests ask for exactly 7.
    EXPECT_LE(steps, 7);
  }
}

// Among these are a table running off the bottom right corner, sizes of 0, a height of -3, which
// is not the end mark, and a table of 288 lines (1 + 7 * 41) starting at row 20.
INSTANTIATE_TEST_SUITE_P(
    Tables, GridStyles,
    ::testing::Values(Table{{1, 1}, {3, 4}, 2, 5}, Table{{}, {}, 0, 0},
                      Table{{1, 1, 1, 1, 1}, {10, 10, 11}, 3, 20},
                      Table{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {8, 8, 8, 8, 8, 8, 8, 8}, 1, 2},
                      Table{{0}, {2}, 24, 78}, Table{{3, 0, 2}, {0, 0, 5}, 10, 10},
                      Table{{2}, {76}, 0, 0}, Table{{-3}, {3}, 5, 5},
                      Table{{40, 40, 40, 40, 40, 40, 40}, {1}, 20, 40}));

// Past 80 cells a line keeps its first 80, so the tails of the smaller tables that
// reach past them stay; the last step still covers every row of style 0's table.
TEST(GridWide, LastStepRedrawsEveryRowOfStyleZero) {
  for (const Table& t : {Table{{1, 1}, {50, 49}, 2, 0}, Table{{2}, {-5}, 1, 0}}) {
    int16_t height = 0;
    List h = terminated(t.heights);
    VirtualPc pc;
    Library lib(pc);
    GRIDSPAN(lib, h[0], height);
    // The window begins at B0000h, so colour text starts 8000h into it, and a row is 160 bytes.
    // Heights {1, 1} span 5, so rows 2 to 6 are compared, with the cells beside the table.
    auto rows_of = [&](const std::vector<uint8_t>& window) {
      return std::vector<uint8_t>(window.begin() + 0x8000 + 160 * t.cursor_row,
                                  window.begin() + 0x8000 + 160 * (t.cursor_row + height));
    };
    const auto expected = rows_of(draw_table(t, 0));
    for (int16_t style = 1; style <= 9; ++style) {
      EXPECT_TRUE(rows_of(draw_table(t, style)) == expected) << "style " << style;
    }
  }
}

TEST(GridGrowth, StylesThreeAndSixToNineUnfoldAlike) {
  const Table t{{2, 1, 3}, {4, 9, 6}, 4, 10};
  std::vector<std::vector<std::string>> expected;
  draw_table(t, 3, nullptr, &expected);
  ASSERT_EQ(expected.size(), 7u);
  // 256 unfolds too, although its low byte is 0: only a style that is 0 as a whole is drawn at
  // once.
  for (int16_t style : {6, 7, 8, 9, 10, 256}) {
    std::vector<std::vector<std::string>> shots;
    draw_table(t, style, nullptr, &shots);
    EXPECT_EQ(shots, expected) << "style " << style;
  }
}

// 35 cells wide, style 1: the visible width is 5, 10, ... 35, its first 3, 6, ... 21
// characters and its last 2, 4, ... 14, centred on the whole table.
TEST(GridGrowth, CentreStyleShowsBothEndsOfEachLine) {
  const Table t{{1, 1, 1, 1, 1}, {10, 10, 11}, 3, 20};
  const std::string top = full_line("ABCD", t.widths);
  const std::string body = full_line("EFGH", t.widths);
  const std::string separator = full_line("IJKL", t.widths);
  const std::string bottom = full_line("MNOP", t.widths);
  ASSERT_EQ(top.size(), 35u);
  std::vector<std::vector<std::string>> shots;
  draw_table(t, 1, nullptr, &shots);
  ASSERT_EQ(shots.size(), 7u);
  for (int k = 1; k <= 7; ++k) {
    const auto& screen = shots[static_cast<size_t>(k - 1)];
    // 35 columns are 7 * 5, and of each 5 added 3 go left and 2 right. 11 lines are 7 * 1 + 4; the
    // 4 left over show from the first step, hence 4 + k.
    const int left = 3 * k, right = 2 * k, height = 4 + k;  // the height grows 5 ... 11
    // Half of what is still hidden, rounded up, lies before the visible part: at k = 2, dw = 25
    // and dh = 5 give column 20 + 13 and row 3 + 3.
    const int dw = 35 - 5 * k, dh = 11 - height;
    const int row = 3 + (dh + 1) / 2, column = 20 + (dw + 1) / 2;
    auto shown = [&](const std::string& line) {
      return line.substr(0, static_cast<size_t>(left)) +
             line.substr(static_cast<size_t>(35 - right)) + " ";
    };
    const size_t width = static_cast<size_t>(left + right + 1);
    EXPECT_EQ(screen[row].substr(column, width), shown(top)) << k;
    // Lines are taken from the table's top, body at odd m and separator at even m. The bottom line
    // closes them at each height, at k = 2 straight after a separator.
    for (int m = 1; m < height - 1; ++m) {
      EXPECT_EQ(screen[row + m].substr(column, width), shown(m % 2 ? body : separator)) << k;
    }
    EXPECT_EQ(screen[row + height - 1].substr(column, width), shown(bottom)) << k;
    EXPECT_EQ(screen[row - 1].substr(column, width), std::string(width, ' ')) << k;
  }
}

struct Anchor {
  int16_t style;
  int row, column;  // top-left of the first table drawn, from the cursor
};

class GridAnchors : public ::testing::TestWithParam<Anchor> {};

// Widths 10, 10, 11 (35 cells) and heights 3, 3 (9 lines): the first step shows 5 cells
// of 3 lines, its first 3 characters and its last 2, placed by the style's anchor.
TEST_P(GridAnchors, FirstStepStandsAtTheAnchor) {
  const Anchor& a = GetParam();
  std::vector<std::vector<std::string>> shots;
  draw_table({{3, 3}, {10, 10, 11}, 2, 30}, a.style, nullptr, &shots);
  ASSERT_EQ(shots.size(), 7u);
  const auto& first = shots[0];
  std::string all;
  for (const auto& r : first) all += r;
  // A table has one A, so a single A on the screen means that only one table was drawn.
  EXPECT_EQ(std::count(all.begin(), all.end(), 'A'), 1);
  EXPECT_EQ(first[2 + a.row].substr(30 + a.column, 5), "ABBBD");
  EXPECT_EQ(first[3 + a.row].substr(30 + a.column, 5), "EFFFH");
  EXPECT_EQ(first[4 + a.row].substr(30 + a.column, 5), "MNNNP");
}

// The first step hides 30 of 35 columns and 6 of 9 lines. Style 1 puts half of these before the
// visible part, and 2 to 5 choose a corner. 260 is 104h and is placed by its low byte, like 4.
INSTANTIATE_TEST_SUITE_P(Styles, GridAnchors,
                         ::testing::Values(Anchor{1, 3, 15}, Anchor{2, 0, 30}, Anchor{3, 0, 0},
                                           Anchor{4, 6, 0}, Anchor{5, 6, 30}, Anchor{6, 0, 0},
                                           Anchor{260, 6, 0}, Anchor{-1, 0, 0}));

// 38 cells: q = 5 and r = 3, so the first step shows 2 + 3 characters on the left and
// 1 + 2 on the right.
TEST(GridGrowth, LargerHalfOfEachShareGoesLeft) {
  const Table t{{}, {3, 28, 3}, 0, 0};
  const std::string top = full_line("ABCD", t.widths);
  std::vector<std::vector<std::string>> shots;
  draw_table(t, 3, nullptr, &shots);
  ASSERT_EQ(shots.size(), 7u);
  // Step k shows 5k + 3 cells: 5 left and 3 right here, then 8 and 5.
  EXPECT_EQ(shots[0][0].substr(0, 9), top.substr(0, 5) + top.substr(35) + " ");
  EXPECT_EQ(shots[1][0].substr(0, 14), top.substr(0, 8) + top.substr(33) + " ");
}

// A width of 5 and a height of 3 are less than the 7 steps, so q is 0 and the whole size is
// remainder, shown at once. The seven steps still take place.
TEST(GridGrowth, NarrowTableShowsItsWholeWidthFromTheFirstStep) {
  std::vector<std::vector<std::string>> shots;
  draw_table({{1}, {3}, 0, 0}, 3, nullptr, &shots);
  ASSERT_EQ(shots.size(), 7u);
  for (const auto& screen : shots) {
    EXPECT_EQ(screen[0].substr(0, 6), "ABBBD ");
    EXPECT_EQ(screen[1].substr(0, 6), "EFFFH ");
    EXPECT_EQ(screen[2].substr(0, 6), "MNNNP ");
  }
}

}  // namespace
}  // namespace pcbas
