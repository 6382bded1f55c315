/*
 * Checks case conversion done in place, on whole strings (CASESTR), on a stretch counted from 1
 * (CASERANGE), on raw bytes (CONVERT) and on single characters (XUPCASEX, XLOCASEX). The fixture
 * supplies a virtual PC and a library, and its casestr helper checks on each call that descriptor
 * and mode come back unchanged. The range cases inherit that fixture and run one test body over a
 * table of starts, counts and modes. Where a whole byte table is compared, the C library's own
 * character functions give the expected answer.
 */
#include "text/casestr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "pcbas/basic_string.hpp"
#include "frame/char_ranges.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

class CaseTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};

  std::string casestr(const std::string& text, int16_t mode) {
    BasicString s(text);
    // Copied before the call, so a conversion that resized the string or moved it to other bytes
    // would show up, even if the text came out right.
    const StringDescriptor before = s.desc();
    const int16_t mode_before = mode;
    CASESTR(lib, s, mode);
    EXPECT_EQ(s.desc().length, before.length);
    EXPECT_EQ(s.desc().address, before.address);
    EXPECT_EQ(mode, mode_before);
    return s.str();
  }
};

// Byte i holds the value i, so results built in the same order line up by index, the zero byte
// included.
std::string all_bytes() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[i] = static_cast<char>(i);
  return s;
}

TEST_F(CaseTest, CasestrConvertsEachMode) {
  EXPECT_EQ(casestr("Hello, World! 123", 0), "hello, world! 123");
  EXPECT_EQ(casestr("Hello, World! 123", 1), "HELLO, WORLD! 123");
  EXPECT_EQ(casestr("Hello, World! 123", 2), "hELLO, wORLD! 123");
}

TEST_F(CaseTest, OnlyTheAsciiLettersChange) {
  // The C locale's tolower and toupper touch exactly the 26 letters each way.
  const std::string all = all_bytes();
  std::string lower, upper, swapped;
  // Reading each byte as unsigned char matters: tolower and toupper are undefined for negative
  // values other than EOF, which bytes from 128 up could become as plain char.
  for (unsigned char c : all) {
    lower += static_cast<char>(std::tolower(c));
    upper += static_cast<char>(std::toupper(c));
    swapped += static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  }
  EXPECT_EQ(casestr(all, 0), lower);
  EXPECT_EQ(casestr(all, 1), upper);
  EXPECT_EQ(casestr(all, 2), swapped);
  // Mode 2 is its own inverse, so swapping twice must give back every byte value.
  EXPECT_EQ(casestr(casestr(all, 2), 2), all);
}

// The opt-in extension converts code page 437's letters as well; CONVERT never does.
TEST_F(CaseTest, CodePageLettersWhenTheExtensionIsOn) {
  const std::string word = "\x82t\x82 \x90T\x90 \xA4\xA5 \xA0\xE1 \x9B";  // été ÉTÉ ñÑ áß ¢
  // é and É are bytes 82 and 90, ñ and Ñ are A4 and A5. Code page 437 has no capital for á or ß,
  // and ¢ is no letter, so those three bytes stay put in every mode.
  lib.cp437_letters = true;
  EXPECT_EQ(casestr(word, 0), "\x82t\x82 \x82t\x82 \xA4\xA4 \xA0\xE1 \x9B");
  EXPECT_EQ(casestr(word, 1), "\x90T\x90 \x90T\x90 \xA5\xA5 \xA0\xE1 \x9B");
  EXPECT_EQ(casestr(word, 2), "\x90T\x90 \x82t\x82 \xA5\xA4 \xA0\xE1 \x9B");
  BasicString s(word);
  int16_t start = 1, count = 1, upper = 1;
  // The switch reaches CASERANGE too: only position 1 goes from 82 to 90, and the t after it stays
  // small.
  CASERANGE(lib, s, start, count, upper);
  EXPECT_EQ(s.str().substr(0, 2), "\x90t");
  std::string bytes = word;
  CONVERT(1, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()));
  EXPECT_EQ(bytes, "\x82T\x82 \x90T\x90 \xA4\xA5 \xA0\xE1 \x9B");
  // Off (the default), only ASCII changes.
  lib.cp437_letters = false;
  // Here bytes still holds what CONVERT made of the word, so this also ties CASESTR with the
  // switch off to CONVERT in mode 1.
  EXPECT_EQ(casestr(word, 1), bytes);
}

TEST_F(CaseTest, CasestrRefusesBadModes) {
  // The whole 16-bit value counts: 256 and -32768 both have a low byte of 0, and would pass for
  // mode 0 and give "hello" if only that byte were read.
  for (int16_t mode : {3, 255, 256, -1, -32768, 32767}) {
    EXPECT_EQ(casestr("Hello", mode), "Hello") << mode;
  }
}

TEST_F(CaseTest, CasestrLeavesEmptyAndNegativeLengthsAlone) {
  EXPECT_EQ(casestr("", 1), "");
  // A negative length counts as empty: the bytes behind it are not the string's.
  uint8_t bytes[] = {'a', 'b', 'c'};
  StringDescriptor s{-3, bytes};
  int16_t mode = 1;
  CASESTR(lib, s, mode);
  EXPECT_EQ(std::string(bytes, bytes + 3), "abc");
  StringDescriptor null_text{5, nullptr};
  // There are no bytes to compare afterwards. Returning at all is the check, so the null address
  // has to be noticed before the length of 5 is acted on.
  CASESTR(lib, null_text, mode);
}

struct RangeCase {
  int16_t start, count, mode;
  const char* expected;
};

class CaseRangeTest : public CaseTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CaseRangeTest, ConvertsOnlyARangeInsideTheString) {
  // A copy, so that comparing it with before shows whether the call wrote to its arguments.
  RangeCase c = GetParam();
  BasicString s("abcdef");
  const RangeCase before = c;
  CASERANGE(lib, s, c.start, c.count, c.mode);
  EXPECT_EQ(s.str(), c.expected);
  EXPECT_EQ(c.start, before.start);
  EXPECT_EQ(c.count, before.count);
  EXPECT_EQ(c.mode, before.mode);
  EXPECT_EQ(s.desc().length, 6);
}

// A range converts only if it lies wholly inside the six letters: 4 with 3 ends on letter 6 and
// converts, 5 with 3 would end on 7 and changes nothing, not even e and f. In the last case start
// plus count is 65534, which wraps to -2 in a signed 16-bit sum and could then look like a range
// that fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseRangeTest,
    ::testing::Values(RangeCase{2, 3, 1, "aBCDef"}, RangeCase{4, 3, 1, "abcDEF"},
                      RangeCase{1, 6, 2, "ABCDEF"}, RangeCase{6, 1, 1, "abcdeF"},
                      RangeCase{5, 3, 1, "abcdef"},  // one past the end
                      RangeCase{7, 1, 1, "abcdef"}, RangeCase{0, 3, 1, "abcdef"},
                      RangeCase{2, 0, 1, "abcdef"}, RangeCase{2, 3, 3, "abcdef"},
                      RangeCase{2, 3, -1, "abcdef"}, RangeCase{-1, 3, 1, "abcdef"},
                      RangeCase{-32768, 32767, 1, "abcdef"}, RangeCase{3, -1, 1, "abcdef"},
                      RangeCase{2, 32767, 1, "abcdef"}, RangeCase{32767, 32767, 1, "abcdef"}));

TEST_F(CaseTest, CaserangeReachesTheLastByteOfTheLongestString) {
  BasicString s = BasicString::spaces(32767, 'q');
  int16_t start = 32767, count = 1, mode = 1;
  // Start 32767 is index 32766, the last byte. Start plus count is 32768, one more than int16_t
  // holds, so the bounds check must not be done in that type.
  CASERANGE(lib, s, start, count, mode);
  EXPECT_EQ(s.data()[32766], 'Q');
  EXPECT_EQ(s.data()[32765], 'q');
}

TEST(CaseServices, FoldOneCharacter) {
  EXPECT_EQ(XUPCASEX('a'), 'A');
  EXPECT_EQ(XUPCASEX('A'), 'A');
  EXPECT_EQ(XUPCASEX('1'), '1');
  // The brace follows z in ASCII; below, @ comes just before A and [ just after Z, so these catch
  // a range that is one too wide.
  EXPECT_EQ(XUPCASEX('{'), '{');
  EXPECT_EQ(XUPCASEX(0xE1), 0xE1);
  EXPECT_EQ(XLOCASEX('Z'), 'z');
  EXPECT_EQ(XLOCASEX('z'), 'z');
  EXPECT_EQ(XLOCASEX('@'), '@');
  EXPECT_EQ(XLOCASEX('['), '[');
}

TEST(CaseServices, ConvertIgnoresABadModeAndNoBytes) {
  uint8_t b[] = {'a', 'B'};
  CONVERT(3, b, 2);
  CONVERT(1, nullptr, 2);
  CONVERT(1, b, 0);
  EXPECT_EQ(b[0], 'a');
  EXPECT_EQ(b[1], 'B');
}

TEST(CharRanges, MatchTheCLocaleClasses) {
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<uint8_t>(i);
    // The C functions may return any nonzero value for yes, hence the comparison with 0 before
    // matching a bool.
    EXPECT_EQ(in_range(CHARRANGES[kDigitRange], b), std::isdigit(i) != 0) << i;
    EXPECT_EQ(in_range(CHARRANGES[kUpperRange], b), std::isupper(i) != 0) << i;
    EXPECT_EQ(in_range(CHARRANGES[kLowerRange], b), std::islower(i) != 0) << i;
    EXPECT_EQ(in_range(CHARRANGES[kPrintableRange], b), std::isprint(i) != 0) << i;
  }
}

}  // namespace
}  // namespace pcbas
