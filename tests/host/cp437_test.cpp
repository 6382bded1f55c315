/*
 * Checks the code page 437 table against iconv for bytes 80h to FFh, its UTF-8 forms, and the way
 * back from Unicode to a byte.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace pcbas {
namespace {

TEST(Cp437, UpperHalfMatchesIconv) {
  // UTF-32LE adds no byte order mark, so the four output bytes are just the code point, comparable
  // as char32_t on a little-endian host.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* ip = &in;
    char* op = reinterpret_cast<char*>(&out);
    // iconv moves the pointers and counts it is given, so each byte starts with fresh ones.
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(cp437_table()[static_cast<size_t>(b)], out) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437, ControlCodesShowTheirPcSymbols) {
  EXPECT_EQ(cp437_utf8(0x01), "\u263A");
  EXPECT_EQ(cp437_utf8(0x0D), "\u266A");
  EXPECT_EQ(cp437_utf8(0x1F), "\u25BC");
  EXPECT_EQ(cp437_utf8(0x7F), "\u2302");
  EXPECT_EQ(cp437_utf8(0x00), " ");
  EXPECT_EQ(cp437_utf8('A'), "A");
}

TEST(Cp437, UnicodeMapsBackForTypedText) {
  for (int b = 0x20; b < 256; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(cp437_from_unicode(cp437_table()[static_cast<size_t>(b)]), b);
  }
  EXPECT_FALSE(cp437_from_unicode(U'\u263A'));  // a control glyph is no typed character
  EXPECT_FALSE(cp437_from_unicode(U'\u4E2D'));
}

TEST(Cp437, Utf8OfEveryGlyphDecodesToItsCodePoint) {
  for (int b = 0; b < 256; ++b) {
    std::string expect;
    append_utf8(expect, cp437_table()[static_cast<size_t>(b)]);
    EXPECT_EQ(cp437_utf8(static_cast<uint8_t>(b)), expect) << b;
  }
  std::string s;
  // A surrogate has no valid UTF-8 form, so U+FFFD takes its place.
  append_utf8(s, 0xD800);
  EXPECT_EQ(s, "\uFFFD");
}

}  // namespace
}  // namespace pcbas
