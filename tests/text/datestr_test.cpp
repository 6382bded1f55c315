/*
 * Checks the text that DATESTR and TIMESTR write from the DOS clock, and the decimal writer
 * DECIMALOUT on its own. Most tests set the virtual PC's clock first with at, then call the date
 * or time helper, which runs the routine on a string full of a marker character. Marker bytes left
 * over show what the routine did not touch, since neither pads its result. One test leaves the
 * clock of a fresh PC unset and checks only the shape of the text.
 */
#include "text/datestr.h"

#include <gtest/gtest.h>

#include <string>

#include "pcbas/basic_string.hpp"
#include "pc/dos.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

class DateTimeTest : public testing::Test {
 protected:
  // The weekday goes in as 0 for every date, yet the tests expect the true day, such as Wednesday
  // for September 30, 1992. For these dates the name therefore cannot come from that field.
  void at(uint16_t year, uint8_t month, uint8_t day, DosTime time = {12, 0, 0, 0}) {
    pc_.dos().set_clock({year, month, day, 0}, time);
  }
  std::pair<std::string, int16_t> date(int16_t form, int length = 40, char fill = '.') {
    BasicString s = BasicString::spaces(length, fill);
    // Starts at -1, which no case expects, so a call that failed to set the count would be
    // noticed.
    int16_t count = -1, f = form;
    DATESTR(lib_, s, count, f);
    EXPECT_EQ(f, form);
    return {s.str(), count};
  }
  std::string time(int length = 11, char fill = '.') {
    BasicString s = BasicString::spaces(length, fill);
    TIMESTR(lib_, s);
    return s.str();
  }

  VirtualPc pc_;
  Library lib_{pc_};
};

TEST_F(DateTimeTest, LongAndShortForms) {
  struct Case {
    uint16_t year;
    uint8_t month, day;
    std::string long_form, short_form;
  } cases[] = {
      {1992, 9, 30, "Wednesday, September 30, 1992", "Wed, Sep 30, 1992"},
      {2001, 1, 1, "Monday, January 1, 2001", "Mon, Jan 1, 2001"},
      {1980, 1, 1, "Tuesday, January 1, 1980", "Tue, Jan 1, 1980"},
      {2026, 12, 24, "Thursday, December 24, 2026", "Thu, Dec 24, 2026"},
      {2099, 5, 9, "Saturday, May 9, 2099", "Sat, May 9, 2099"},
      {2000, 2, 29, "Tuesday, February 29, 2000", "Tue, Feb 29, 2000"},
      {1999, 7, 4, "Sunday, July 4, 1999", "Sun, Jul 4, 1999"},
      {2024, 6, 14, "Friday, June 14, 2024", "Fri, Jun 14, 2024"},
  };
  for (const auto& c : cases) {
    at(c.year, c.month, c.day);
    // Only 0 picks the long form. 256 has a zero low byte, so it would wrongly give the long text
    // if just that byte were tested.
    for (int16_t form : {0, 1, -1, 256}) {
      const std::string& want = form == 0 ? c.long_form : c.short_form;
      auto [text, count] = date(form);
      EXPECT_EQ(text, want + std::string(40 - want.size(), '.')) << form;
      EXPECT_EQ(count, static_cast<int16_t>(want.size())) << want;
    }
  }
}

// A clock set to what no DOS gives (a C caller's, say) still names a day and a month
// from the tables, never a byte past them.
TEST_F(DateTimeTest, WeekdaysAndMonthsOutOfRangeAreFoldedIn) {
  // All three bad months are expected as January, while weekdays wrap by sevens from Sunday at 0:
  // 200 leaves 4, Thursday, and 255 leaves 3, Wednesday. January 5, 1992 was a Sunday, so those
  // two names show that the given weekday was used and not one worked out from the date.
  struct Case {
    uint8_t month, weekday;
    std::string want;
  } cases[] = {
      {13, 200, "Thursday, January 5, 1992"},
      {0, 7, "Sunday, January 5, 1992"},
      {255, 255, "Wednesday, January 5, 1992"},
  };
  for (const auto& c : cases) {
    pc_.dos().set_clock({1992, c.month, 5, c.weekday}, {12, 0, 0, 0});
    auto [text, count] = date(0);
    EXPECT_EQ(text, c.want + std::string(40 - c.want.size(), '.'));
    EXPECT_EQ(count, static_cast<int16_t>(c.want.size()));
  }
}

TEST_F(DateTimeTest, EveryMonthName) {
  const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
  for (uint8_t m = 1; m <= 12; ++m) {
    at(1992, m, 10);
    auto [text, count] = date(0);
    EXPECT_NE(text.find(std::string(", ") + names[m - 1] + " 10, 1992"), std::string::npos);
    auto [brief, n] = date(7);
    // Three letters of weekday, a comma and a space put the month at index 5. The fourth character
    // checked is the space, so a name cut too late would fail.
    EXPECT_EQ(brief.substr(5, 4), std::string(names[m - 1]).substr(0, 3) + " ");
  }
}

TEST_F(DateTimeTest, StringOfThirtyIsTheLeast) {
  at(1992, 9, 30);
  for (int16_t form : {0, 1}) {
    auto [exact, count] = date(form, 30);
    EXPECT_EQ(count, form == 0 ? 29 : 17);
    EXPECT_EQ(exact.substr(static_cast<size_t>(count)), std::string(30 - count, '.'));
    // The long text here is 29 bytes and the short one 17, so both would fit, but either form
    // demands 30. Below that the count is 0 and no byte is written.
    auto [short_text, zero] = date(form, 29);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(short_text, std::string(29, '.'));
  }
  // Dropping the sign of -30 would give exactly the least length, and -1 read as unsigned is
  // 65535; both must be refused like an empty string.
  for (int16_t length : {0, -1, -30}) {
    BasicString s("abc");
    s.desc().length = length;
    int16_t count = 5, form = 0;
    DATESTR(lib_, s, count, form);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s.desc().length, length);
    // Reads the three bytes directly, because the descriptor's length no longer describes them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data()), 3), "abc");
  }
}

TEST_F(DateTimeTest, TimeAlwaysTwoDigitsEach) {
  struct Case {
    DosTime t;
    std::string want;
  } cases[] = {
      {{9, 5, 7, 3}, "09:05:07.03"},
      {{0, 0, 0, 0}, "00:00:00.00"},
      {{23, 59, 59, 99}, "23:59:59.99"},
      {{12, 10, 30, 50}, "12:10:30.50"},
  };
  for (const auto& c : cases) {
    at(1992, 9, 30, c.t);
    EXPECT_EQ(time(11), c.want);
    EXPECT_EQ(time(12), c.want + ".");
    EXPECT_EQ(time(30, '*'), c.want + std::string(19, '*'));
    // One byte short of the eleven needed, the time is left out entirely and not cut.
    EXPECT_EQ(time(10), std::string(10, '.'));
  }
  BasicString s("xyz");
  // Without its sign this length would be just enough for a time, though only three bytes are
  // there.
  s.desc().length = -11;
  TIMESTR(lib_, s);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data()), 3), "xyz");
}

TEST_F(DateTimeTest, HostClockByDefault) {
  VirtualPc pc;
  Library lib(pc);
  BasicString s = BasicString::spaces(11, '.');
  TIMESTR(lib, s);
  const std::string t = s.str();
  // The hour is not known in advance, so only the separators and the hour's range can be checked.
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
  EXPECT_EQ(t[8], '.');
  const int hour = std::stoi(t.substr(0, 2));
  EXPECT_TRUE(hour >= 0 && hour < 24) << t;
  BasicString d = BasicString::spaces(30);
  int16_t count = 0, form = 0;
  DATESTR(lib, d, count, form);
  EXPECT_GE(count, 20);
  // Every English weekday name ends in "day", so this holds on whatever date the test runs.
  EXPECT_NE(d.str().find("day, "), std::string::npos);
}

TEST(DecimalOut, DigitsAndCount) {
  struct Case {
    uint16_t value;
    bool two;
    std::string want;
  } cases[] = {{0, false, "0"},         {0, true, "00"},      {7, true, "07"},
               {10, true, "10"},        {99, false, "99"},    {100, true, "100"},
               {65535, false, "65535"}, {1992, false, "1992"}};
  for (const auto& c : cases) {
    std::string buf(8, '#');
    TextCursor out{{reinterpret_cast<uint8_t*>(buf.data()), buf.size()}};
    // Starting at 1 leaves a marker in front of the digits and tells the two results apart: for
    // 1992, count is 4 but pos is 5.
    out.pos = 1;
    DECIMALOUT(out, c.value, c.two);
    EXPECT_EQ(buf, "#" + c.want + std::string(7 - c.want.size(), '#'));
    EXPECT_EQ(out.count, c.want.size());
    EXPECT_EQ(out.pos, 1 + c.want.size());
  }
  std::string tiny(2, '#');
  TextCursor out{{reinterpret_cast<uint8_t*>(tiny.data()), tiny.size()}};
  // Five digits into two bytes: the leading ones are kept and the rest dropped.
  DECIMALOUT(out, 12345, false);
  EXPECT_EQ(tiny, "12");
}

}  // namespace
}  // namespace pcbas
