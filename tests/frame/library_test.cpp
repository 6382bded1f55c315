/*
 * Checks the start values of a library's public data, their return after a reload, and the lengths
 * and layout of string descriptors. The first test builds its own library on a fresh PC; the
 * reload test changes the shared default one.
 */
#include "frame/library.h"

#include <gtest/gtest.h>

#include <string>

#include "capi/sessions.h"
#include "frame/basic.h"
#include "pcbas/basic_string.hpp"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

// The length bounds the copy, so the label needs no terminating zero.
std::string label(const KeyIndicator& k) {
  return std::string(reinterpret_cast<const char*>(k.label), k.length);
}

TEST(Library, StartsInLoadTimeState) {
  VirtualPc pc;
  Library lib(pc);
  EXPECT_EQ(lib.MOUSESTATE, -1);
  EXPECT_EQ(lib.ZSEG, 0);
  EXPECT_EQ(lib.ZWAIT, 0);
  EXPECT_EQ(lib.ACTIVET, 0);
  EXPECT_EQ(lib.KEYMASK, 0x0F);
  EXPECT_EQ(lib.KEYLAST, 0);
  EXPECT_EQ(lib.KEYACTIVE, 0);
  EXPECT_EQ(label(lib.KEYTABLE[0]), " INSERT ");
  EXPECT_EQ(label(lib.KEYTABLE[1]), " CAPS ");
  EXPECT_EQ(label(lib.KEYTABLE[2]), " NUM ");
  EXPECT_EQ(label(lib.KEYTABLE[3]), " SCROLL ");
  // Neighbouring indicators share one cell, and it is blank in both labels.
  for (int i = 0; i < 2; ++i) {
    const auto& a = lib.KEYTABLE[i];
    const auto& b = lib.KEYTABLE[i + 1];
    // " INSERT " is 8 long: at column c its last blank is at c + 7, where " CAPS " must start.
    ASSERT_EQ(a.column + a.length - 1, b.column);
    EXPECT_EQ(a.label[a.length - 1], ' ');
    EXPECT_EQ(b.label[0], ' ');
  }
}

TEST(Library, ReloadRestoresTheDefaultLibrary) {
  Library& lib = default_library();
  // Values unlike the load-time ones, so the checks fail unless the reload writes them.
  lib.MOUSESTATE = 3;
  lib.KEYMASK = 0;
  lib.KEYTABLE[2].row = 9;
  pcbas_reload();
  EXPECT_EQ(lib.MOUSESTATE, -1);
  EXPECT_EQ(lib.KEYMASK, 0x0F);
  EXPECT_EQ(lib.KEYTABLE[2].row, 0);
  EXPECT_EQ(&lib.pc(), static_cast<Platform*>(&default_pc()));
}

TEST(BasicStrings, OwnExactlyTheirLength) {
  BasicString s = BasicString::spaces(5);
  EXPECT_EQ(s.desc().length, 5);
  EXPECT_EQ(s.str(), "     ");
  BasicStringArray a{"pear", "", "fig"};
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].length, 0);
  EXPECT_EQ(a.str(2), "fig");
  // Descriptors lie side by side, as a BASIC array passes them.
  EXPECT_EQ(&a[1], &a[0] + 1);
}

TEST(BasicStrings, NegativeLengthReadsAsEmpty) {
  unsigned char byte = 'x';
  // Taken as an unsigned size, -5 would run far past this one byte.
  StringDescriptor d{-5, &byte};
  EXPECT_EQ(length_of(d), 0);
  EXPECT_TRUE(bytes_of(d).empty());
}

}  // namespace
}  // namespace pcbas
