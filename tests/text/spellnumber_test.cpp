/*
 * Checks SPELLNUMBER, which writes a number in English words into a string of fixed length,
 * against an independent speller and against tables written by hand. cardinal() joins the words
 * and ordinal() reworks the last of them, while SpellTest::spell() makes one library call on a
 * string full of a marker character and hands back that string with the count. The count is the
 * length of the whole text even where the string is too short for it, so the tests judge text and
 * count separately. Marker characters left over show where writing stopped.
 */
#include "text/spellnumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcbas/basic_string.hpp"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

// An independent speller from the plain rules of English.
std::string cardinal_below_100(int n) {
  static const char* const kSmall[] = {"zero",    "one",     "two",       "three",    "four",
                                       "five",    "six",     "seven",     "eight",    "nine",
                                       "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  // The first two entries are never read, since numbers below 20 return before this table is used.
  static const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                      "fifty", "sixty", "seventy", "eighty", "ninety"};
  if (n < 20) return kSmall[n];
  // 42 gives "forty" + "-" + "two"; 40 has no units digit and so gets no hyphen.
  return std::string(kTens[n / 10]) + (n % 10 ? std::string("-") + kSmall[n % 10] : "");
}

// Takes 0 to 99999, because the thousands go through cardinal_below_100(). 12345 collects "twelve
// thousand", "three hundred" and "and forty-five", which are then joined with single spaces.
std::string cardinal(int n) {
  if (n == 0) return "zero";
  std::vector<std::string> words;
  if (n >= 1000) words.push_back(cardinal_below_100(n / 1000) + " thousand");
  if (n % 1000 >= 100) words.push_back(cardinal_below_100(n % 1000 / 100) + " hundred");
  if (n % 100 != 0) {
    // The "and" needs something before it: 1005 ends in "and five", while 5 is just "five".
    // Testing n >= 100 is enough, as such a number has already pushed a thousand or hundred word.
    words.push_back((n >= 100 ? "and " : "") + cardinal_below_100(n % 100));
  }
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The ordinal changes the last word only; the library has no ordinal for 0.
std::string ordinal(int n) {
  if (n == 0) return "";
  std::string s = cardinal(n);
  static const std::pair<const char*, const char*> kIrregular[] = {
      {"one", "first"},    {"two", "second"}, {"three", "third"},   {"five", "fifth"},
      {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};
  for (const auto& [word, ord] : kIrregular) {
    const std::string w = word;
    // Whole last word only: "nineteen" and "ninety" do not end in the word "nine".
    if (ends_with(s, w) && (s.size() == w.size() || s[s.size() - w.size() - 1] == ' ' ||
                            s[s.size() - w.size() - 1] == '-')) {
      // For 21 the match is "one" after a hyphen, so "twenty-one" keeps "twenty-" and gains
      // "first".
      return s.substr(0, s.size() - w.size()) + ord;
    }
  }
  // Only a whole ten still ends in y here: "twenty" loses it and becomes "twentieth".
  if (s.back() == 'y') return s.substr(0, s.size() - 1) + "ieth";
  return s + "th";
}

class SpellTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  // Built from pc, so it must stay declared after it: members are initialised in order of
  // declaration.
  Library lib{pc};

  struct Result {
    std::string text;  // the whole string afterwards
    int16_t count;
  };

  // Makes one call and checks that it leaves the number, the form and the string's length as they
  // were. The fill character marks the positions the call did not write.
  Result spell(int number, int capacity, int16_t form, char fill = '.') {
    // Keeps the low 16 bits, so 65535 is passed as -1 and both must be spelled alike.
    int16_t n = static_cast<int16_t>(number);
    const int16_t n_before = n, form_before = form;
    BasicString s = BasicString::spaces(capacity, fill);
    // No text has this length, so a count the call failed to set would show up.
    int16_t count = -7;
    SPELLNUMBER(lib, n, s, count, form);
    EXPECT_EQ(n, n_before);
    EXPECT_EQ(form, form_before);
    EXPECT_EQ(s.desc().length, capacity);
    return {s.str(), count};
  }
};

TEST(NumWords, SlicesCutTheirWords) {
  EXPECT_EQ(NUMWORDS.size(), 108u);
  const char* ones[] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  // These are stems that take "th", hence "fif", "eigh" and "nin"; first, second and third are
  // whole. The teens and tens below are likewise stems for "teen" and "ty", so 4 is "four" in one
  // and "for" in the other.
  const char* ords[] = {"",    "first", "second", "third", "four",
                        "fif", "six",   "seven",  "eigh",  "nin"};
  const char* teens[] = {"ten", "eleven", "twelve", "thir", "four",
                         "fif", "six",    "seven",  "eigh", "nine"};
  const char* tens[] = {"", "", "twen", "thir", "for", "fif", "six", "seven", "eigh", "nine"};
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(piece_text(ONESWORDS[d]), ones[d]) << d;
    EXPECT_EQ(piece_text(ORDWORDS[d]), ords[d]) << d;
    EXPECT_EQ(piece_text(TEENWORDS[d]), teens[d]) << d;
    EXPECT_EQ(piece_text(TENSWORDS[d]), tens[d]) << d;
  }
  EXPECT_EQ(piece_text(kZeroWord), "zero");
  EXPECT_EQ(piece_text(kTwelfWord), "twelf");
  EXPECT_EQ(piece_text(kHundredWord), " hundred ");
  EXPECT_EQ(piece_text(kThousandWord), " thousand ");
  EXPECT_EQ(piece_text(kAndWord), "and ");
  EXPECT_EQ(piece_text(kTiethWord), "tieth");
  EXPECT_EQ(piece_text(kThWord), "th");
  EXPECT_EQ(piece_text(kTyWord), "ty");
  EXPECT_EQ(piece_text(kTyHyphenWord), "ty-");
  EXPECT_EQ(piece_text(kTeenWord), "teen");
}

struct SpellCase {
  int number;
  const char* cardinal;
  const char* ordinal;
};

class SpellTableTest : public SpellTest, public ::testing::WithParamInterface<SpellCase> {};

// A capacity of 80 is more than the longest text, so nothing is cut here.
TEST_P(SpellTableTest, SpellsBothForms) {
  const SpellCase& c = GetParam();
  const Result card = spell(c.number, 80, 0);
  const std::string want_card = c.cardinal;
  EXPECT_EQ(card.count, static_cast<int16_t>(want_card.size()));
  EXPECT_EQ(card.text.substr(0, want_card.size()), want_card);
  const Result ord = spell(c.number, 80, 1);
  const std::string want_ord = c.ordinal;
  EXPECT_EQ(ord.count, static_cast<int16_t>(want_ord.size()));
  EXPECT_EQ(ord.text.substr(0, want_ord.size()), want_ord);
  // An ordinal leaves no trailing space, so the marker follows it at once. For 0 the expected text
  // is empty and the very first character must be untouched.
  EXPECT_EQ(ord.text[want_ord.size()], '.');
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpellTableTest,
    ::testing::Values(SpellCase{0, "zero", ""}, SpellCase{1, "one", "first"},
                      SpellCase{5, "five", "fifth"}, SpellCase{12, "twelve", "twelfth"},
                      SpellCase{13, "thirteen", "thirteenth"}, SpellCase{20, "twenty", "twentieth"},
                      SpellCase{21, "twenty-one", "twenty-first"},
                      SpellCase{42, "forty-two", "forty-second"},
                      SpellCase{99, "ninety-nine", "ninety-ninth"},
                      SpellCase{100, "one hundred", "one hundredth"},
                      SpellCase{101, "one hundred and one", "one hundred and first"},
                      SpellCase{1000, "one thousand", "one thousandth"},
                      SpellCase{1005, "one thousand and five", "one thousand and fifth"},
                      SpellCase{1100, "one thousand one hundred", "one thousand one hundredth"},
                      SpellCase{10000, "ten thousand", "ten thousandth"},
                      SpellCase{12345, "twelve thousand three hundred and forty-five",
                                "twelve thousand three hundred and forty-fifth"},
                      SpellCase{21000, "twenty-one thousand", "twenty-one thousandth"},
                      SpellCase{65535, "sixty-five thousand five hundred and thirty-five",
                                "sixty-five thousand five hundred and thirty-fifth"},
                      SpellCase{-1, "sixty-five thousand five hundred and thirty-five",
                                "sixty-five thousand five hundred and thirty-fifth"}));

// The piece " hundred " brings its own trailing space, so 100 writes 12 characters but counts 11,
// and the marker starts at the 13th.
TEST_F(SpellTest, WholeTensKeepTheirTrailingSpaceOutOfTheCount) {
  const Result r = spell(100, 80, 0);
  EXPECT_EQ(r.count, 11);
  EXPECT_EQ(r.text.substr(0, 13), "one hundred .");
  EXPECT_EQ(spell(0, 80, 1).text, std::string(80, '.'));
}

// written is what must stand before the markers; count is the length of the uncut text, whatever
// the capacity.
struct CutCase {
  int number;
  int capacity;
  int16_t form;
  const char* written;
  int16_t count;
};

class SpellCutTest : public SpellTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(SpellCutTest, WritesOnlyWholePiecesThatFit) {
  const CutCase& c = GetParam();
  const Result r = spell(c.number, c.capacity, c.form);
  const std::string written = c.written;
  // written must not be longer than capacity in a table row, since the subtraction is unsigned and
  // would wrap.
  EXPECT_EQ(r.text, written + std::string(c.capacity - written.size(), '.'));
  EXPECT_EQ(r.count, c.count);
}

// 1101 at capacity 12 stops after "one", because " thousand " would bring it to 13. 21 at capacity
// 6 gives "twen", as the next piece is "ty-" and not "ty". For 100, the cardinal fits in 11 by
// dropping its last space, but the ordinal needs 12 for "one hundred " and 13 for the "th" that
// replaces the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellCutTest,
    ::testing::Values(CutCase{1101, 12, 0, "one", 32}, CutCase{1101, 13, 0, "one thousand ", 32},
                      CutCase{21, 6, 0, "twen", 10}, CutCase{100, 12, 1, "one hundred ", 13},
                      CutCase{100, 11, 1, "one", 13}, CutCase{100, 13, 1, "one hundredth", 13},
                      CutCase{100, 2, 1, "", 13}, CutCase{100, 0, 1, "", 13},
                      CutCase{1000, 0, 1, "", 14}, CutCase{65535, 0, 0, "", 48},
                      // A count equal to the length means
                      // the whole text is there.
                      CutCase{100, 11, 0, "one hundred", 11},
                      CutCase{1000, 12, 0, "one thousand", 12},
                      CutCase{1100, 24, 0, "one thousand one hundred", 24},
                      CutCase{100, 10, 0, "one", 11}, CutCase{5, 4, 1, "fif", 5},
                      CutCase{5, 2, 1, "", 5}, CutCase{5, 3, 1, "fif", 5}));

TEST_F(SpellTest, FormTestsTheLowByte) {
  // 256 is 0x0100, whose low byte is zero, so it asks for the cardinal; 257 and -1 have a nonzero
  // low byte and ask for the ordinal. "three" and "third" are equally long, so only the text tells
  // them apart.
  EXPECT_EQ(spell(3, 20, 256).count, 5);  // three
  EXPECT_EQ(spell(3, 20, 257).count, 5);  // third
  EXPECT_EQ(spell(3, 20, 257).text.substr(0, 5), "third");
  EXPECT_EQ(spell(3, 20, -1).text.substr(0, 5), "third");
  EXPECT_EQ(spell(3, 20, -256).text.substr(0, 5), "three");
}

TEST_F(SpellTest, EveryNumberMatchesThePlainRules) {
  size_t longest[2] = {0, 0};
  for (int n = 0; n <= 65535; ++n) {
    for (int16_t form : {0, 1}) {
      const std::string want = form ? ordinal(n) : cardinal(n);
      // 55 is exactly the length of the longest ordinal, so no text is cut.
      const Result r = spell(n, 55, form);
      ASSERT_EQ(r.count, static_cast<int16_t>(want.size())) << n << " form " << form;
      ASSERT_EQ(r.text.substr(0, want.size()), want) << n << " form " << form;
      longest[form] = std::max(longest[form], want.size());
    }
  }
  // 23377 reaches both limits: "twenty-three thousand three hundred and seventy-seven" has 53
  // letters, spaces and hyphens, and "seventh" adds two.
  EXPECT_EQ(longest[0], 53u);
  EXPECT_EQ(longest[1], 55u);
}

// Whatever the capacity, what is written is the start of the whole text (the trailing
// space before an ordinal's "th" aside), never more than fits, and more room never
// writes less.
TEST_F(SpellTest, ShortStringsGetAStartOfTheText) {
  for (int n : {0, 7, 13, 40, 100, 119, 1000, 1101, 7300, 12345, 20000, 65535}) {
    for (int16_t form : {0, 1}) {
      const std::string whole = form ? ordinal(n) : cardinal(n);
      size_t previous = 0;
      for (int capacity = 0; capacity <= 56; ++capacity) {
        const Result r = spell(n, capacity, form, '\xFF');
        ASSERT_EQ(r.count, static_cast<int16_t>(whole.size()));
        // When the string is full there is no marker to find, and substr() then takes all of it.
        std::string written = r.text.substr(0, r.text.find('\xFF'));
        ASSERT_GE(written.size(), previous) << n << " " << capacity;
        // Taken before the trailing space is dropped, so that growth is measured on what was
        // really written.
        previous = written.size();
        if (!written.empty() && written.back() == ' ') written.pop_back();
        ASSERT_EQ(whole.compare(0, written.size(), written), 0)
            << n << " form " << form << " capacity " << capacity << ": '" << r.text << "'";
        if (capacity >= static_cast<int>(whole.size())) {
          ASSERT_EQ(written, whole) << n << " form " << form << " capacity " << capacity;
        }
      }
    }
  }
}

TEST_F(SpellTest, NegativeLengthGetsNothing) {
  uint8_t bytes[] = {'#', '#', '#', '#', '#'};
  // Five real bytes stand behind the negative length, so a write that took the length as unsigned
  // would be seen in them. The count is still that of "five".
  StringDescriptor s{-5, bytes};
  int16_t n = 5, count = 0, form = 0;
  SPELLNUMBER(lib, n, s, count, form);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(bytes, bytes + 5), "#####");
  // A null text pointer with a positive length also gets no text, yet the count is set.
  StringDescriptor null_text{80, nullptr};
  SPELLNUMBER(lib, n, null_text, count, form);
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace pcbas
