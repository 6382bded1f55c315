/*
 * Checks SETL and SETR, which copy a string into a destination of fixed length, to the left or
 * right edge, and fill the rest with spaces. The run helper serves both, as they take the same
 * arguments, and confirms that the source and the destination's length survive. A table covers
 * ordinary text; separate tests cover shared, longest, negative and null strings.
 */
#include "text/setl.h"

#include <gtest/gtest.h>

#include <string>

#include "pcbas/basic_string.hpp"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

struct JustifyCase {
  std::string source;
  int width;
  std::string left, right;
};

class JustifyTest : public ::testing::TestWithParam<JustifyCase> {
 protected:
  VirtualPc pc;
  Library lib{pc};

  template <class F>
  std::string run(F proc, const std::string& source, int width) {
    BasicString src(source);
    // Filled with # so that a byte the call failed to write cannot pass for padding.
    BasicString dst = BasicString::spaces(width, '#');
    proc(lib, src, dst);
    EXPECT_EQ(src.str(), source);
    EXPECT_EQ(dst.desc().length, width);
    return dst.str();
  }
};

TEST_P(JustifyTest, AlignsAndPads) {
  const JustifyCase& c = GetParam();
  EXPECT_EQ(run(SETL, c.source, c.width), c.left);
  EXPECT_EQ(run(SETR, c.source, c.width), c.right);
}

// SETL drops leading spaces; SETR drops only trailing ones. Text too long loses its end in both,
// so "  abc  " at width 3 gives "abc" on the left but "  a" on the right. Tabs and zero bytes
// count as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, JustifyTest,
    ::testing::Values(
        JustifyCase{"  abc  ", 10, "abc       ", "       abc"},
        JustifyCase{"  abc  ", 3, "abc", "  a"}, JustifyCase{"  abcdef  ", 4, "abcd", "  ab"},
        JustifyCase{"a b", 5, "a b  ", "  a b"}, JustifyCase{" x", 1, "x", " "},
        JustifyCase{"", 5, "     ", "     "}, JustifyCase{"    ", 5, "     ", "     "},
        JustifyCase{"\tabc", 6, "\tabc  ", "  \tabc"},
        JustifyCase{std::string("\0ab", 3), 4, std::string("\0ab ", 4), std::string(" \0ab", 4)},
        JustifyCase{"abc", 0, "", ""}, JustifyCase{"abc", 3, "abc", "abc"}));

TEST_F(JustifyTest, SameStringAsBothBecomesSpaces) {
  BasicString s("  hello  ");
  SETL(lib, s, s);
  // The text is lost, as if the destination were cleared before the source is read.
  EXPECT_EQ(s.str(), std::string(9, ' '));
  BasicString t("world");
  SETR(lib, t, t);
  EXPECT_EQ(t.str(), std::string(5, ' '));
}

TEST_F(JustifyTest, LongestSourceIntoShortDestination) {
  std::string long_text(32767, 'z');
  // Marks the front: keeping the last three bytes would give "zzz".
  long_text[0] = 'a';
  EXPECT_EQ(run(SETL, long_text, 3), "azz");
  EXPECT_EQ(run(SETR, long_text, 3), "azz");
  EXPECT_EQ(run(SETR, "ab", 32767), std::string(32765, ' ') + "ab");
}

TEST_F(JustifyTest, NegativeLengthsCountAsEmpty) {
  uint8_t src_bytes[] = {'a', 'b'};
  uint8_t dst_bytes[] = {'#', '#'};
  StringDescriptor src{-2, src_bytes};
  StringDescriptor dst{-2, dst_bytes};
  SETL(lib, src, dst);
  SETR(lib, src, dst);
  EXPECT_EQ(dst_bytes[0], '#');
  BasicString wide = BasicString::spaces(3, '#');
  SETL(lib, src, wide);
  EXPECT_EQ(wide.str(), "   ");
  StringDescriptor null_src{4, nullptr};
  SETR(lib, null_src, wide);
  EXPECT_EQ(wide.str(), "   ");
}

}  // namespace
}  // namespace pcbas
