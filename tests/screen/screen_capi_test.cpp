/*
 * Calls BOX, GRID and GRIDSPAN through their C interface, which takes pointers, and checks the
 * results on the shared default machine, which the fixture reloads before each test.
 */
#include <gtest/gtest.h>

#include "capi/default_instance.h"
#include "frame/basic_strings.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

class ScreenCapi : public ::testing::Test {
 protected:
  void SetUp() override {
    pcbas_reload();
    default_pc().set_video_mode(3);
  }
};

TEST_F(ScreenCapi, BoxAndGridDrawOnTheDefaultPc) {
  BasicString frame("ABCDEFGHIJKLMNOP");
  // No inner row and one inner column make a box of 2 by 3 cells, so its last character, I, is at
  // (1, 2).
  int16_t rows = 0, columns = 1, attr = 0x1E, style = 0;
  ::BOX(&rows, &columns, &frame.desc(), &attr, &style);
  EXPECT_EQ(default_pc().cell(0, 0), (Cell{'A', 0x1E}));
  EXPECT_EQ(default_pc().cell(1, 2), (Cell{'I', 0x1E}));

  int16_t heights[] = {-1}, widths[] = {1, -1};
  default_pc().video_set_cursor(0, 5, 0);
  ::GRID(heights, widths, &frame.desc(), &attr, &style);
  EXPECT_EQ(default_pc().cell(5, 1).ch, 'B');
  EXPECT_EQ(default_pc().cell(6, 2).ch, 'P');

  int16_t span = 0;
  ::GRIDSPAN(widths, &span);
  EXPECT_EQ(span, 3);
}

TEST_F(ScreenCapi, NullArgumentsDoNothing) {
  BasicString frame("ABCDEFGHI");
  int16_t n = 1, span = 77;
  int16_t list[] = {4, -1};
  ::BOX(nullptr, &n, &frame.desc(), &n, &n);
  ::BOX(&n, &n, nullptr, &n, &n);
  ::GRID(list, nullptr, &frame.desc(), &n, &n);
  ::GRID(list, list, &frame.desc(), &n, nullptr);
  ::GRIDSPAN(nullptr, &span);
  ::GRIDSPAN(list, nullptr);
  EXPECT_EQ(span, 77);
  EXPECT_EQ(default_pc().cell(0, 0), (Cell{' ', 0x07}));
  // ZSEG is still 0, so none of these calls got as far as setting the screen segment.
  EXPECT_EQ(default_library().ZSEG, 0);
}

}  // namespace
}  // namespace pcbas
