// Numeric fields: (picture source, text passed in, keys) -> (field, text length, cursor)
// at exit, the picture compiled by MAKEPICTURE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "field/picture.h"
#include "field/support/editor_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

// A source that starts with a function byte is taken as compiled already.
std::string compile(Library& lib, const std::string& source) {
  if (!source.empty() && source[0] < ' ') return source;
  BasicString s(source);
  // Starts at -1 so that a call which wrote no code fails the check below.
  int16_t length = 0, code = -1;
  MAKEPICTURE(lib, s, length, code);
  EXPECT_EQ(code, 0) << source;
  // MAKEPICTURE compiles in place and leaves the rest of the source behind the picture, so the
  // string is cut to length: "@N 9999.99" gives 02 1B 04 39 2E 39 39, 7 bytes out of 10.
  return s.str().substr(0, static_cast<size_t>(length));
}

struct NumericCase {
  const char* name;
  std::string source, text;
  std::vector<std::string> keys;
  std::string want;
  int16_t want_length, want_cursor;  // -1: not checked
};

class Numeric : public ::testing::TestWithParam<NumericCase> {
 protected:
  // pc and lib are references into session and the driver is built on it, so session has to be
  // declared first.
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  testing::EditorDriver driver{session};
};

TEST_P(Numeric, ExitGivesTheNormalisedNumber) {
  const NumericCase& c = GetParam();
  std::vector<std::string> steps = c.keys;
  steps.push_back("Enter");
  driver.feed(steps);
  pc.video_set_cursor(0, 4, 20);
  auto r = testing::edit(lib, c.text, 0, compile(lib, c.source), 1, 0x1E, 0);
  EXPECT_FALSE(driver.ran_out());
  EXPECT_EQ(r.options, 0);
  EXPECT_EQ(r.field, c.want);
  // The field is drawn where the cursor was put, at row 4 from column 20, and the screen must show
  // the same text as the returned field.
  EXPECT_EQ(pc.video().screen_rows()[4].substr(20, c.want.size()), c.want);
  if (c.want_length >= 0) {
    EXPECT_EQ(r.text_length, c.want_length);
  }
  if (c.want_cursor >= 0) {
    EXPECT_EQ(r.cursor, c.want_cursor);
  }
  // The numeric set is still in force after the edit, so code that needs the general letters next
  // has to set ACTIVET itself.
  EXPECT_EQ(lib.ACTIVET, 0xFF);
}

// Each case gives picture, passed text, keys, then the expected field, length and cursor. A
// picture with a point keeps it in a fixed place: 1.2345 loses its last decimals, 12345.6 its
// first digit, and in 12345 the point takes the place of the 5. Without a point, untouched text
// moves to the right edge (___42), while typed digits stay where they stand (42___) and leading
// zeros become fill (__7__). A comma shows once digits stand to its left: 1,234.00 but __123.00.
INSTANTIATE_TEST_SUITE_P(
    Worked, Numeric,
    ::testing::Values(
        NumericCase{"Point12_5", "@N 9999.99", "12.5   ", {}, "__12.50", 7, -1},
        NumericCase{"Spaces", "@N 9999.99", "       ", {}, "___0.00", 7, -1},
        NumericCase{"Int123", "@N 9999.99", "123    ", {}, "_123.00", 7, -1},
        NumericCase{"PointOverwrites5", "@N 9999.99", "12345  ", {}, "1234.00", 7, -1},
        NumericCase{"TypedClears", "@N 9999.99", "12.5   ", {"7"}, "___7.00", 7, -1},
        NumericCase{"PointKey", "@N 9999.99", "12.5   ", {"7", ".", "2"}, "___7.20", 7, 7},
        NumericCase{
            "PointFirstClearsDecimals", "@N 9999.99", "12.5   ", {".", "5"}, "__12.50", 7, 7},
        NumericCase{"LeadingZeros", "@N 9999.99", "       ", {"0", "0", "4"}, "___4.00", 7, -1},
        NumericCase{"NineRefusesMinus", "@N 9999.99", "       ", {"-", "1", "2"}, "__12.00", 7, -1},
        NumericCase{"DecimalsShiftedOut", "@N 9999.99", "1.2345 ", {}, "___1.23", 7, -1},
        NumericCase{"IntegerShiftedOut", "@N 9999.99", "12345.6", {}, "2345.60", 7, -1},
        NumericCase{
            "Comma1234", "@N 9,999.99", "        ", {"1", "2", "3", "4"}, "1,234.00", 8, -1},
        NumericCase{"Comma123", "@N 9,999.99", "        ", {"1", "2", "3"}, "__123.00", 8, -1},
        NumericCase{"Comma12", "@N 9,999.99", "        ", {"1", "2"}, "___12.00", 8, -1},
        NumericCase{"CommaPassedIn", "@N 9,999.99", "1234.5  ", {}, "1,234.50", 8, -1},
        NumericCase{"Minus", "@N #99.99", "      ", {"-", "5"}, "_-5.00", 6, -1},
        NumericCase{"Dollars5", "@N $$$,$$9.99", "          ", {"5"}, "$$$$$$5.00", 10, -1},
        NumericCase{"Dollars12345",
                    "@N $$$,$$9.99",
                    "          ",
                    {"1", "2", "3", "4", "5"},
                    "$12,345.00",
                    10,
                    -1},
        NumericCase{"Stars5", "@N ***,**9.99", "          ", {"5"}, "******5.00", 10, -1},
        NumericCase{"NoPointPassedIn", "@N 99999", "42   ", {}, "___42", 5, -1},
        NumericCase{"NoPointFreeLength", "@N 99999", "42   ", {"4", "2"}, "42___", 2, 3},
        NumericCase{"NoPointZeros", "@N 99999", "42   ", {"0", "0", "7"}, "__7__", 3, -1},
        NumericCase{"NoPointKeyGoesToTheEnd",
                    "@N 99999",
                    "     ",
                    {"0", "0", "7", ".", "1"},
                    "__71_",
                    4,
                    5},
        NumericCase{"PointOnTheLastPosition", "@N 999.", "12  ", {"."}, "_12.", 4, 4},
        NumericCase{"FunctionAlone", "\x02", "     ", {}, "____0", 5, -1}),
    [](const ::testing::TestParamInfo<NumericCase>& info) { return std::string(info.param.name); });

// Every exit but the error hands back a normalised number.
TEST(NumericExits, EveryExitNormalises) {
  struct ExitCase {
    std::vector<std::string> keys;
    int16_t options, want_code;
  };
  // options goes in and an exit code comes back in its place. Enter gives 0 and Esc -1; F3 with
  // options 1 gives -2, the click with options 8 gives 41, and options 4 returns 0 without a key.
  const ExitCase cases[] = {
      {{"1", "2", "Enter"}, 0, 0},
      {{"1", "2", "Esc"}, 0, -1},
      {{"1", "2", "F3"}, 1, -2},
      {{"1", "2", "click:40,20"}, 8, 41},
      {{}, 4, 0},
  };
  for (const auto& c : cases) {
    // A new Session per case keeps the keys, screen and settings of one exit out of the next.
    Session session;
    VirtualPc& pc = session.pc();
    Library& lib = session.library();
    testing::EditorDriver driver(session);
    driver.feed(c.keys);
    pc.video_set_cursor(0, 2, 3);
    auto r = testing::edit(lib, "12.5   ", 0, compile(lib, "@N 9999.99"), 1, 0x1E, c.options);
    EXPECT_EQ(r.options, c.want_code);
    // With no key typed, 12.5 is merely completed to 12.50. In the other cases the first digit
    // clears the old number, so 1 and 2 give 12.00.
    EXPECT_EQ(r.field, c.keys.empty() ? "__12.50" : "__12.00");
    EXPECT_EQ(pc.video().screen_rows()[2].substr(3, 7), r.field);
    EXPECT_EQ(r.text_length, 7);
  }
  // The error exit leaves the field as it was.
  VirtualPc pc;
  Library lib(pc);
  // Mode 6 is a graphics mode. The edit answers -3 there and returns without a key, so no driver
  // is set up.
  pc.video().set_mode(6);
  auto r = testing::edit(lib, "12.5   ", 0, compile(lib, "@N 9999.99"), 1, 0x1E, 0);
  EXPECT_EQ(r.options, -3);
  EXPECT_EQ(r.field, "12.5   ");
}

TEST(NumericFill, ADigitFillCharacterShowsAsSpacesInNumericFields) {
  Session session;
  Library& lib = session.library();
  int16_t o = 0, i = 0, fill = '5', tab = -1;
  BasicString none("");
  CNFGSD(lib, o, i, fill, tab, none);
  testing::EditorDriver driver(session);
  driver.feed({"7", "Enter"});
  auto r = testing::edit(lib, "       ", 0, compile(lib, "@N 9999.99"), 1, 7, 0);
  // Shown as it is, the fill would turn 7.00 into 5557.00, which reads as another number.
  EXPECT_EQ(r.field, "   7.00");
  // Ordinary fields keep the digit.
  driver.feed({"Enter"});
  r = testing::edit(lib, "ab   ", 2, "", 1, 7, 0);
  EXPECT_EQ(r.field, "ab555");
}

// A fill character the number would read as its own (a digit, the minus sign, the point)
// must not change the number from one normalisation to the next; fill characters the
// number never reads are shown as they are.
TEST(NumericFill, TheNumberSurvivesEveryFillCharacter) {
  struct FillCase {
    char fill;
    std::string text;
    std::vector<std::string> keys;
    std::string want;
  };
  // Digits, '-' and '.' turn into spaces, because 9994.00 or ---0.00 would read back as something
  // else. '+' and '*' stay visible: ++12.50 still reads back as 12.50.
  const FillCase cases[] = {
      {'-', "       ", {}, "   0.00"},      {'-', "12.5   ", {}, "  12.50"},
      {'.', "12.5   ", {}, "  12.50"},      {'.', "       ", {"1", "2"}, "  12.00"},
      {'0', "12.5   ", {}, "  12.50"},      {'9', "       ", {"4"}, "   4.00"},
      {'+', "12.5   ", {}, "++12.50"},      {'*', "       ", {"7"}, "***7.00"},
      {' ', "12.5   ", {}, "  12.50"},
  };
  for (const FillCase& c : cases) {
    Session session;
    Library& lib = session.library();
    int16_t o = 0, i = 0, fill = c.fill, tab = -1;
    BasicString none("");
    CNFGSD(lib, o, i, fill, tab, none);
    testing::EditorDriver driver(session);
    std::vector<std::string> steps = c.keys;
    steps.push_back("Enter");
    driver.feed(steps);
    auto r = testing::edit(lib, c.text, 0, compile(lib, "@N 9999.99"), 1, 7, 0);
    EXPECT_EQ(r.field, c.want) << c.fill;
    // Handed in again, the number stays what it was.
    driver.feed({"Enter"});
    // Takes the first result as input, fill included, so a fill character read as part of the
    // number would change the field on this second pass.
    auto again = testing::edit(lib, r.field, 7, compile(lib, "@N 9999.99"), 1, 7, 0);
    EXPECT_EQ(again.field, c.want) << c.fill;
  }
}

TEST(NumericBadInput, OddPicturesAndTextsStayInsideTheField) {
  // Two bodies are longer than 255 positions when written out, and the last two are run records:
  // 255 nines and three points. The literal is split after \xff because the 9 would otherwise be
  // read as a further hex digit.
  const std::vector<std::string> bodies = {"",
                                           ".",
                                           ".99",
                                           "99.",
                                           "....",
                                           "$$$",
                                           ",,,",
                                           std::string(255, '9'),
                                           "9,9,9.9.9",
                                           std::string(300, '.'),
                                           "E#*$9.,",
                                           "\x1b\xff"
                                           "9",
                                           "\x1b\x03."};
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  testing::EditorDriver driver(session);
  uint32_t seed = 99;
  for (const auto& body : bodies) {
    for (int length : {1, 2, 5, 10, 80, 254, 255, 256, 600}) {
      std::string text(static_cast<size_t>(length), ' ');
      // The comma operator steps the generator first and then yields its upper bits, so the text
      // holds arbitrary bytes. seed is unsigned, so the multiplication wraps in a defined way, and
      // it runs on from case to case.
      for (auto& ch : text) ch = static_cast<char>(seed = seed * 1103515245 + 12345, seed >> 16);
      driver.feed({"1", ".", "2", "-", "Backspace", "Ctrl+End", "3", ".", "Del", "Enter"});
      pc.video_set_cursor(0, 24, 70);
      // The body goes in behind a function byte without passing through MAKEPICTURE, so shapes
      // that MAKEPICTURE would not produce reach the editor too.
      auto r = testing::edit(lib, text, -1, std::string(1, '\x02') + body, 3, 7, 0);
      EXPECT_EQ(r.options, 0);
      EXPECT_EQ(r.field.size(), static_cast<size_t>(length));
      EXPECT_LE(r.text_length, length);
    }
  }
}

}  // namespace
}  // namespace pcbas
