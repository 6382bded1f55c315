// The text procedures through the C ABI.
#include <gtest/gtest.h>

#include <string>

#include "frame/basic_strings.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

TEST(TextCapi, ProceduresRunOnTheDefaultLibrary) {
  BasicString s("Hello");
  int16_t mode = 1;
  CASESTR(&s.desc(), &mode);
  EXPECT_EQ(s.str(), "HELLO");
  // Positions count from 1: three characters from the second turn "HELLO" into "HellO".
  int16_t start = 2, count = 3;
  mode = 0;
  CASERANGE(&s.desc(), &start, &count, &mode);
  EXPECT_EQ(s.str(), "HellO");

  // The source has six characters and the target four, so "ab" fits only because the outer spaces
  // are dropped before it is aligned.
  BasicString src("  ab  "), dst = BasicString::spaces(4, '#');
  SETL(&src.desc(), &dst.desc());
  EXPECT_EQ(dst.str(), "ab  ");
  SETR(&src.desc(), &dst.desc());
  EXPECT_EQ(dst.str(), "  ab");

  // The order is ascending by unsigned value: -1 counts as 65535 and comes last, after 0 and 3.
  int16_t a[] = {3, -1, 0}, n = 3, order = 1;
  BSORTN(&n, a, &order);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[2], -1);
  BasicStringArray strs{"b", "c", "a"};
  BSORTS(&n, &strs[0], &order);
  EXPECT_EQ(strs.strs(), (std::vector<std::string>{"a", "b", "c"}));

  BasicString words = BasicString::spaces(20);
  int16_t number = 21, spelled = 0, form = 1;
  SPELLNUMBER(&number, &words.desc(), &spelled, &form);
  EXPECT_EQ(spelled, 12);
  EXPECT_EQ(words.str().substr(0, 12), "twenty-first");
}

TEST(TextCapi, NullArgumentsDoNothing) {
  BasicString s("abc");
  int16_t v = 1, w = 1, x = 1;
  CASESTR(nullptr, &v);
  CASESTR(&s.desc(), nullptr);
  CASERANGE(&s.desc(), &v, nullptr, &w);
  SETL(nullptr, &s.desc());
  SETR(&s.desc(), nullptr);
  BSORTN(&v, nullptr, &w);
  BSORTS(nullptr, nullptr, &w);
  // SPELLNUMBER would set the count to 3 for "one", so a 7 that survives shows that the null form
  // stopped the call before any output.
  x = 7;
  SPELLNUMBER(&v, &s.desc(), &x, nullptr);
  EXPECT_EQ(s.str(), "abc");
  EXPECT_EQ(x, 7);
}

}  // namespace
}  // namespace pcbas
