// The C entry points reach the process-wide library, and ignore null arguments.
#include <gtest/gtest.h>

#include "capi/default_instance.h"
#include "frame/basic_strings.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

TEST(FieldCapi, CallsReachTheDefaultLibrary) {
  pcbas_reload();
  VirtualPc& pc = default_pc();
  pc.set_shift_flags(0);
  pc.clear_keys();
  int16_t o = 0, i = 0, fill = '.', tab = 2;
  BasicString brackets("");
  ::CNFGSD(&o, &i, &fill, &tab, &brackets.desc());
  EXPECT_EQ(default_library().editor.fill, '.');
  // CNFGSD writes through its pointers: o goes in as 0 and comes back as 13.
  EXPECT_EQ(o, 13);

  pc.video_set_cursor(0, 3, 4);
  pc.push_text("ab");
  pc.push_key("Enter");
  BasicString field("      "), picture("");
  int16_t length = 0, cursor = 0, attribute = 0x1F, options = 0;
  ::GETSTRD(&field.desc(), &length, &picture.desc(), &cursor, &attribute, &options);
  // The fill set through CNFGSD reaches the other entry point: two letters typed into six spaces
  // leave four dots.
  EXPECT_EQ(field.str(), "ab....");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(options, 0);
  EXPECT_EQ(pc.cell(3, 4).ch, 'a');
  EXPECT_EQ(pc.cell(3, 4).attr, 0x1F);
}

TEST(FieldCapi, NullArgumentsAreIgnored) {
  // The library outlives a test, and the one above sets tab width 2; without the reload, the width
  // of 1 expected below would depend on the order of the tests.
  pcbas_reload();
  default_pc().clear_keys();
  BasicString field("ab"), picture("");
  int16_t v = 0;
  ::GETSTRD(nullptr, &v, &picture.desc(), &v, &v, &v);
  ::GETSTRD(&field.desc(), &v, &picture.desc(), &v, &v, nullptr);
  ::CNFGSD(&v, &v, &v, nullptr, &field.desc());
  ::CNFGSD(&v, &v, &v, &v, nullptr);
  EXPECT_EQ(field.str(), "ab");
  // v is 0, so a call that took its tab argument would leave 0 here.
  EXPECT_EQ(default_library().editor.tab_width, 1);
}

}  // namespace
}  // namespace pcbas
