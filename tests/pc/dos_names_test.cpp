#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pcbas {
namespace {

const std::vector<std::string> kNames = {".",      "..",    "FOO",   "FOO.BAR", "README.TXT",
                                         "AB.TXT", "A.TXT", "NOEXT", "AXB.TXB", "ABCDEFGH.IJK"};

std::string matches(std::string_view pattern) {
  std::string out;
  Fcb p = pattern_fcb(pattern);
  for (const auto& n : kNames) {
    if (fcb_matches(p, name_fcb(n))) out += (out.empty() ? "" : " ") + n;
  }
  return out;
}

struct PatternCase {
  const char* pattern;
  const char* expected;
};

class PatternMatch : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternMatch, MatchesAsDosDoes) {
  EXPECT_EQ(matches(GetParam().pattern), GetParam().expected) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatternMatch,
    testing::Values(
        PatternCase{"*.*", ". .. FOO FOO.BAR README.TXT AB.TXT A.TXT NOEXT AXB.TXB ABCDEFGH.IJK"},
        PatternCase{"????????.???",
                    ". .. FOO FOO.BAR README.TXT AB.TXT A.TXT NOEXT AXB.TXB ABCDEFGH.IJK"},
        PatternCase{"*", ". .. FOO NOEXT"},      // no extension only
        PatternCase{"A*B.TXT", "AB.TXT A.TXT"},  // same as A*.TXT
        PatternCase{"A*.TXT", "AB.TXT A.TXT"}, PatternCase{"FOO.", "FOO"},
        PatternCase{"FOO", "FOO"}, PatternCase{"foo.bar", "FOO.BAR"},  // upper-cased first
        PatternCase{"?OO*", "FOO"}, PatternCase{"F?O.*", "FOO FOO.BAR"},
        PatternCase{"*.T*", "README.TXT AB.TXT A.TXT AXB.TXB"},
        PatternCase{"*.TX?", "README.TXT AB.TXT A.TXT AXB.TXB"},
        PatternCase{"A?.TXT", "AB.TXT A.TXT"},             // '?' matches the padding
        PatternCase{"ABCDEFGHXYZ.IJKLM", "ABCDEFGH.IJK"},  // fields cut to 8 and 3
        PatternCase{"AB*.TXT", "AB.TXT"}, PatternCase{".", "."}, PatternCase{"..", ".."},
        PatternCase{"", ""}, PatternCase{"NOMATCH.*", ""}));

struct ShortCase {
  std::vector<std::string> host;
  std::vector<std::string> expected;
};

class ShortNames : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortNames, AreDeterministic) {
  const auto& c = GetParam();
  EXPECT_EQ(short_names(c.host), c.expected);
  // The same folder listed in another order maps every name the same way.
  std::vector<std::string> reversed(c.host.rbegin(), c.host.rend());
  std::vector<std::string> expected_reversed(c.expected.rbegin(), c.expected.rend());
  EXPECT_EQ(short_names(reversed), expected_reversed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortNames,
    testing::Values(ShortCase{{"readme.txt", "NOEXT", "a~b.c"}, {"README.TXT", "NOEXT", "A~B.C"}},
                    ShortCase{{"LongFileName.text"}, {"LONGFI~1.TEX"}},
                    ShortCase{{"longname2.txt", "longname1.txt"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
                    // A clash of case: the first in byte order keeps the plain name.
                    ShortCase{{"a.txt", "A.TXT"}, {"A~1.TXT", "A.TXT"}},
                    // A generated name never takes one a host file already has.
                    ShortCase{{"longfile.htm", "LONGFI~1.HTM", "longfile.html"},
                              {"LONGFILE.HTM", "LONGFI~1.HTM", "LONGFI~2.HTM"}},
                    ShortCase{{".gitignore"}, {"GITIGN~1"}},
                    ShortCase{{"my file.txt", "x.y.z", "a+b"}, {"MYFILE~1.TXT", "XY~1.Z", "A_B~1"}},
                    ShortCase{{"\xC3\xA9t\xC3\xA9.txt"}, {"_T_~1.TXT"}},
                    // Byte order where the first eight bytes of two agree.
                    ShortCase{{"prefix12345678b.txt", "prefix12345678a.txt", "q.long.name"},
                              {"PREFIX~2.TXT", "PREFIX~1.TXT", "QLONG~1.NAM"}}));

TEST(PatternValid, ASecondPeriodMakesAnInvalidName) {
  const std::pair<const char*, bool> kCases[] = {
      {"*.*", true},    {"A.B", true},   {"FOO.", true}, {"", true},
      {".", true},      {"..", true},    {"*", true},    {"A.B.C", false},
      {"*.*.*", false}, {"A..B", false}, {"...", false}, {".A.B", false}};
  for (auto [pattern, valid] : kCases) EXPECT_EQ(pattern_valid(pattern), valid) << pattern;
}

// Long names that share a prefix share their numbered families; a folder of 100,000 of
// them is numbered in one pass (a search over the numbers already taken would not end).
TEST(ShortNames, ManySharingAPrefixAreNumberedInByteOrder) {
  std::vector<std::string> host;
  for (int i = 0; i < 100000; ++i) {
    char n[64];
    std::snprintf(n, sizeof n, "a long file name sharing a prefix %06d.text", i);
    host.push_back(n);
  }
  host.push_back("ALO~1000.TEX");  // a plain name the numbering must step over
  auto names = short_names(host);
  EXPECT_EQ(names[0], "ALONGF~1.TEX");
  EXPECT_EQ(names[8], "ALONGF~9.TEX");
  EXPECT_EQ(names[9], "ALONG~10.TEX");
  EXPECT_EQ(names[98], "ALONG~99.TEX");
  EXPECT_EQ(names[99], "ALON~100.TEX");
  EXPECT_EQ(names[998], "ALON~999.TEX");
  EXPECT_EQ(names[999], "ALO~1001.TEX");
  EXPECT_EQ(names[100000], "ALO~1000.TEX");
  EXPECT_EQ(names[99999], "A~100001.TEX");
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(std::count(names.begin(), names.end(), ""), 0);
}

TEST(DosComponent, CutsFieldsAndRefusesWhatDosRefuses) {
  EXPECT_EQ(dos_component("sub"), "SUB");
  EXPECT_EQ(dos_component("LongDirectory.exten"), "LONGDIRE.EXT");
  EXPECT_EQ(dos_component("foo."), "FOO");
  EXPECT_EQ(dos_component("*"), std::nullopt);
  EXPECT_EQ(dos_component("a?b"), std::nullopt);
  EXPECT_EQ(dos_component("c:"), std::nullopt);
  EXPECT_EQ(dos_component("..."), std::nullopt);
  EXPECT_EQ(dos_component(""), std::nullopt);
  EXPECT_EQ(dos_component("a b"), std::nullopt);
}

}  // namespace
}  // namespace pcbas
