// The C entry points reach the process-wide library, and ignore null arguments.
#include <gtest/gtest.h>

#include "capi/default_instance.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

class MouseCapi : public ::testing::Test {
 protected:
  // Reloading is followed by a driver reset, which puts the pointer, ranges and show counter back;
  // the counts are cleared afterwards so that this reset is not among them.
  void SetUp() override {
    pcbas_reload();
    int16_t reset = 0;
    default_pc().mouse_reset(reset);
    default_pc().clear_calls();
  }
};

// The steps build on each other: the press is reported at the cell MLOCATIONM set, and MCLEARM
// must move the pointer away from it.
TEST_F(MouseCapi, CallsReachTheDefaultLibrary) {
  int16_t state = -1;
  ::DLXMOUSE(&state);
  EXPECT_EQ(state, -2);
  EXPECT_EQ(default_library().MOUSESTATE, -2);

  int16_t top = 1, left = 1, rows = 25, columns = 80;
  ::MBOUNDM(&top, &left, &rows, &columns);
  // Column 80 is cell 79, and 79 * 8 = 632.
  EXPECT_EQ(default_pc().mouse().max_x, 632);

  int16_t row = 5, column = 10, mode = -1;
  ::MLOCATIONM(&row, &column, &mode);
  EXPECT_EQ(default_pc().mouse().x, 72);

  default_pc().mouse_button(0, true);
  int16_t buttons = 0;
  ::MBUTTONM(&buttons);
  EXPECT_EQ(buttons, 1);

  int16_t count = 0, button = 0, release = 0, cells = 1;
  ::MPRESSRELM(&row, &column, &count, &button, &release, &cells);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 10);

  int16_t show = 1;
  ::MCURSORM(&show);
  EXPECT_EQ(default_pc().mouse().show_counter, 0);

  ::MCLEARM();
  EXPECT_EQ(default_pc().mouse().x, 320);
}

TEST_F(MouseCapi, NullArgumentsDoNothing) {
  // -1 would make DLXMOUSE switch the mouse off and MLOCATIONM move the pointer, so an ignored
  // call differs from one carried out.
  int16_t v = -1;
  ::DLXMOUSE(nullptr);
  ::MCURSORM(nullptr);
  ::MLOCATIONM(&v, nullptr, &v);
  ::MBUTTONM(nullptr);
  ::MPRESSRELM(&v, &v, &v, &v, &v, nullptr);
  ::MBOUNDM(&v, &v, nullptr, &v);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(default_library().MOUSESTATE, -1);
  uint64_t driver_calls = 0;
  // Relies on the mouse services standing together in the enumeration, from reset to vertical
  // range.
  for (int s = static_cast<int>(Service::kMouseReset); s <= static_cast<int>(Service::kMouseYRange);
       ++s) {
    driver_calls += default_pc().calls(static_cast<Service>(s));
  }
  EXPECT_EQ(driver_calls, 0u);
}

}  // namespace
}  // namespace pcbas
