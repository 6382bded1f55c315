#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                    ShortCase{{"\xC3\xA9t\xC3\xA9.txt"}, {"_T_~1.TXT"}}));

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
