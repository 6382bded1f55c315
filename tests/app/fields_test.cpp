// The form's fields and the list's order, apart from the screens.
#include "fields.h"

#include <gtest/gtest.h>

#include "list_sort.h"
#include "ui.h"

namespace cards {
namespace {

// GoogleTest builds a new fixture for each test, so clock settings and field contents never carry
// over from one test to the next.
class CardFields : public ::testing::Test {
 protected:
  pcbas::Session session_;
  // Bound from session_ during construction, so it must stay declared after session_.
  pcbas::Library& lib_ = session_.library();
};

// The status line's clock shows minutes, so it asks to be run again at the next one.
TEST_F(CardFields, TheClockAsksForTheNextMinute) {
  Ui ui(session_);
  std::vector<int> asked;
  // Records each requested delay in place of a real timer.
  ui.wake_in = [&](int ms) { asked.push_back(ms); };
  struct Case {
    int hour, minute, second, hundredths, want;
  };
  // The wait is what is left of the minute, in milliseconds: at 15.25 seconds, 60000 - 15250 =
  // 44750. Exactly on the minute it is a full 60000, not 0.
  const Case cases[] = {{9, 30, 15, 25, 44750}, {9, 30, 0, 0, 60000}, {23, 59, 59, 99, 10}};
  for (const auto& c : cases) {
    session_.set_clock(2026, 12, 22, c.hour, c.minute, c.second, c.hundredths);
    // Without this, a delay left from the previous case could satisfy the checks below.
    asked.clear();
    ui.status_line("x");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), c.want) << c.minute << ":" << c.second;
  }
}

TEST_F(CardFields, ACardGoesIntoTheFieldsAndComesBackTheSame) {
  // The extremes matter here: a wholly empty card, a leap day, and 99999999 cents, which is
  // 999,999.99.
  const Record cards[] = {
      {"Ada Lovelace", "Analytical Engines", "5551234567", "12/10/1815", 123450, 'Y', "first"},
      {"", "", "", "", 0, ' ', ""},
      {"X", "Y", "0000000000", "02/29/2000", 99999999, 'N', std::string(60, 'n')},
  };
  for (const Record& r : cards) {
    FieldSet fields(lib_);
    fields.load(lib_, r);
    Record back;
    // store() moves one field per call and returns an empty string on success, so every index must
    // be visited before back can equal r.
    for (size_t i = 0; i < kFields.size(); ++i) EXPECT_EQ(fields.store(lib_, i, back), "") << i;
    EXPECT_EQ(back, r);
  }
  FieldSet fields(lib_);
  fields.load(lib_, cards[0]);
  EXPECT_EQ(fields.all[kPhone].str(), "(555) 123-4567");
}

TEST_F(CardFields, RefusesWhatACardCannotHold) {
  FieldSet fields(lib_);
  Record r{"Ann", "", "5551234567", "01/02/2003", 0, ' ', ""};
  fields.load(lib_, r);
  // Overwrites the field's characters directly, with no padding or length check, so a text must
  // fill the picture exactly: 14 characters for the phone, 10 for the date.
  auto set = [&](FieldIndex f, std::string_view text) {
    std::copy(text.begin(), text.end(), fields.all[f].text.address);
  };
  set(kPhone, "(555) 12 -    ");
  EXPECT_NE(fields.store(lib_, kPhone, r), "");
  set(kDate, "02/30/2024");
  EXPECT_NE(fields.store(lib_, kDate, r), "");
  // The card keeps what it had.
  EXPECT_EQ(r.phone, "5551234567");
  EXPECT_EQ(r.date, "01/02/2003");
  set(kDate, "__/__/____");
  // A date picture with only blanks is accepted and clears the stored date, unlike an impossible
  // date, which leaves it alone.
  EXPECT_EQ(fields.store(lib_, kDate, r), "");
  EXPECT_EQ(r.date, "");
}

TEST_F(CardFields, NamesInProperCaseAndSumsInWords) {
  // Letters inside a word are lowered too, and a space, hyphen or apostrophe starts a new capital.
  EXPECT_EQ(proper_case(lib_, "aDA lovelace-byron o'neil"), "Ada Lovelace-Byron O'Neil");
  EXPECT_EQ(amount_in_words(lib_, 123450),
            "one thousand two hundred and thirty-four dollars and fifty cents");
  // Both units turn singular at one.
  EXPECT_EQ(amount_in_words(lib_, 101), "one dollar and one cent");
  EXPECT_EQ(amount_in_words(lib_, 6553500),
            "sixty-five thousand five hundred and thirty-five dollars");
  // Past what SPELLNUMBER takes, in thousands and the rest, up to the largest sum the
  // field holds; negative sums too.
  const std::pair<int64_t, std::string_view> larger[] = {
      {6553600, "sixty-five thousand five hundred and thirty-six dollars"},
      {10000000, "one hundred thousand dollars"},
      {10005000, "one hundred thousand and fifty dollars"},
      {12345670,
       "one hundred and twenty-three thousand four hundred and fifty-six dollars "
       "and seventy cents"},
      {kMaxCents,
       "nine hundred and ninety-nine thousand nine hundred and ninety-nine dollars "
       "and ninety-nine cents"},
      {-kMaxCents,
       "minus nine hundred and ninety-nine thousand nine hundred and ninety-nine "
       "dollars and ninety-nine cents"},
      {-7000001, "minus seventy thousand dollars and one cent"},
  };
  for (auto [cents, words] : larger) EXPECT_EQ(amount_in_words(lib_, cents), words) << cents;
}

TEST_F(CardFields, TheListSortsByEveryColumnKeepingEqualOnesInOrder) {
  // Names and companies differ in case, and cards 0 and 2 share an amount and a flag, so ties show
  // up in several columns.
  std::vector<Record> r = {
      {"bob", "Zeta", "5550000002", "01/01/2000", 500, 'Y', ""},
      {"Amy", "alpha", "", "12/31/1999", -100, 'N', ""},
      {"carl", "Alpha", "5550000001", "", 500, 'Y', ""},
      {"amy", "beta", "5550000003", "01/01/2000", 0, ' ', ""},
  };
  struct Case {
    size_t column;
    bool descending;
    // Indexes into r, in the order the list shows them.
    std::vector<size_t> order;
  };
  // Column 0 is the file's own order. Descending reverses the keys but not the ties: amount
  // descending gives 0, 2, 3, 1, with 0 still ahead of 2. Dates compare by year first, so
  // 12/31/1999 precedes 01/01/2000, and empty values come first when ascending.
  const Case cases[] = {
      {0, false, {0, 1, 2, 3}}, {0, true, {3, 2, 1, 0}},
      {1, false, {1, 3, 0, 2}},  // case does not count; equal names keep their order
      {1, true, {2, 0, 1, 3}},  {2, false, {1, 2, 3, 0}},
      {3, false, {1, 2, 0, 3}}, {4, false, {2, 1, 0, 3}},
      {4, true, {0, 3, 1, 2}},  {5, false, {1, 3, 0, 2}},
      {5, true, {0, 2, 3, 1}},  {6, false, {3, 1, 0, 2}},
      {6, true, {0, 2, 1, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted_order(lib_, r, c.column, c.descending), c.order)
        << c.column << " " << c.descending;
  }
  EXPECT_TRUE(sorted_order(lib_, {}, 1, false).empty());
}

}  // namespace
}  // namespace cards
