// The C entry points reach the process-wide library, and ignore null arguments.
#include <gtest/gtest.h>

#include "capi/default_instance.h"
#include "frame/basic_strings.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

class KeysCapi : public ::testing::Test {
 protected:
  // The default library and PC outlive each test, so state left by an earlier one is cleared here;
  // the call counts go last, so they start from zero.
  void SetUp() override {
    pcbas_reload();
    default_pc().set_shift_flags(0);
    default_pc().clear_calls();
  }
  // Bound before SetUp runs, so the tests rely on the reload keeping the same library object.
  Library& lib = default_library();
};

TEST_F(KeysCapi, CallsReachTheDefaultLibrary) {
  default_pc().set_shift_flags(kFlagCaps);
  int16_t flags = 2, result = 0;
  ::GETKSTATS(&flags, &result);
  EXPECT_EQ(result, -1);

  BasicString label("Caps");
  int16_t row = 2, column = 3, on = 0x70, fill = '.', off = 0x07, number = 2;
  ::CNFKEYS(&row, &column, &label.desc(), &on, &fill, &off, &number);
  EXPECT_EQ(lib.KEYTABLE[1].length, 4);

  // One zero variable fills the remaining list places, and the first 0 ends the list.
  int16_t first = 2, none = 0, gap = 0;
  ::KEYORDER(&row, &column, &first, &none, &none, &none, &gap);
  EXPECT_EQ(lib.KEYTABLE[1].column, 2);

  int16_t mode = 1;
  ::KEYSTATS(&mode);
  EXPECT_EQ(lib.KEYACTIVE, 0xFF);
  // Caps Lock is still set from the start of the test, so the label is drawn, not the fill.
  EXPECT_EQ(default_pc().cell(1, 2).ch, 'C');

  int16_t click = 1;
  ::JRCLICK(&click);
  EXPECT_EQ(default_pc().keyboard_click(), std::optional<bool>(true));
}

TEST_F(KeysCapi, NullArgumentsDoNothing) {
  // With 1 everywhere the calls would have visible effects if a null were let through: KEYSTATS
  // would switch the display on, for example.
  int16_t v = 1;
  BasicString label("x");
  ::KEYSTATS(nullptr);
  ::GETKSTATS(&v, nullptr);
  ::GETKSTATS(nullptr, &v);
  ::CNFKEYS(&v, &v, nullptr, &v, &v, &v, &v);
  ::CNFKEYS(&v, &v, &label.desc(), &v, &v, &v, nullptr);
  ::KEYORDER(&v, &v, &v, &v, &v, nullptr, &v);
  ::JRCLICK(nullptr);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(lib.KEYACTIVE, 0);
  EXPECT_EQ(lib.KEYTABLE[0].column, kInitialKeyTable[0].column);
  EXPECT_EQ(lib.KEYTABLE[0].length, kInitialKeyTable[0].length);
  EXPECT_EQ(default_pc().calls(Service::kKbdClick), 0u);
  EXPECT_EQ(default_pc().calls(Service::kKbdFlags), 0u);
}

}  // namespace
}  // namespace pcbas
