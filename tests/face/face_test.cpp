// The C++ face as a program uses it, through pcbas/pcbas.hpp alone.
#include <pcbas/pcbas.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(Face, ProceduresTakeBasicVariables) {
  pcbas::Session session;
  pcbas::Library& lib = session.library();

  pcbas::BasicString name("ada lovelace");
  int16_t upper = 1;
  pcbas::CASESTR(lib, name, upper);
  EXPECT_EQ(name.str(), "ADA LOVELACE");

  // Arrays from their first element, whatever holds them.
  std::vector<int16_t> numbers = {3, -1, 5, 0, 2};
  // The -1 ends up after 5 because the order is that of unsigned words, where -1 is 0xFFFF.
  int16_t count = 5, ascending = 1;
  pcbas::BSORTN(lib, count, numbers, ascending);
  EXPECT_EQ(numbers, (std::vector<int16_t>{0, 2, 3, 5, -1}));
  // All four strings are four characters long, "fig" by a trailing space that the sort must keep.
  pcbas::BasicStringArray fruits{"pear", "fig ", "kiwi", "appl"};
  count = 4;
  pcbas::BSORTS(lib, count, fruits, ascending);
  EXPECT_EQ(fruits.strs(), (std::vector<std::string>{"appl", "fig ", "kiwi", "pear"}));

  std::array<int16_t, 3> widths = {10, 5, -1};
  int16_t span = 0;
  pcbas::GRIDSPAN(lib, widths, span);
  EXPECT_EQ(span, 18);

  // The caller provides the room: the procedure fills the 55 spaces and sets spelled to the length
  // used, so left() cuts off the rest.
  pcbas::BasicString words = pcbas::BasicString::spaces(55);
  int16_t number = 1234, spelled = 0, cardinal = 0;
  pcbas::SPELLNUMBER(lib, number, words, spelled, cardinal);
  EXPECT_EQ(words.left(spelled), "one thousand two hundred and thirty-four");
}

TEST(Face, ServicesTakePlainValues) {
  pcbas::Session session;
  pcbas::Library& lib = session.library();
  pcbas::ZAPINI(lib);
  const std::string text = "Hello";
  pcbas::ZAPWRT(lib, 1, 2, static_cast<uint16_t>(text.size()),
                reinterpret_cast<const uint8_t*>(text.data()), 0x1E);
  // ZAPWRT counts rows and columns from 0 and cell() from 1, so (1, 2) there is (2, 3) here. The
  // cell holds the attribute in the high byte and the character in the low one, here 0x1E48.
  EXPECT_EQ(session.cell(2, 3), 0x1E00 | 'H');
  EXPECT_EQ(pcbas::TESTCHAR(lib, 'q', 'U').store, 'Q');
  EXPECT_EQ(pcbas::XUPCASEX(lib, 'a'), 'A');
  // ACTIVET() gives a reference into this session's library, so the assignment changes its state;
  // the shared session must still read 0 below.
  lib.ACTIVET() = 1;
  EXPECT_EQ(pcbas::CHKTEMP(lib, '$'), 1);
  EXPECT_EQ(pcbas::Session::shared().library().ACTIVET(), 0) << "the default session's own";
}

TEST(Face, SessionsKeepToThemselves) {
  pcbas::Session a, b;
  // Both clocks are set before either date is read, so a clock shared between sessions would show
  // the second date for both.
  a.set_clock(1992, 9, 30, 9, 5, 7);
  b.set_clock(2001, 1, 1, 0, 0, 0);
  auto date = [](pcbas::Session& s) {
    pcbas::BasicString text = pcbas::BasicString::spaces(30);
    int16_t count = 0, form = 0;
    pcbas::DATESTR(s.library(), text, count, form);
    return text.left(count);
  };
  EXPECT_EQ(date(a), "Wednesday, September 30, 1992");
  EXPECT_EQ(date(b), "Monday, January 1, 2001");
  a.locate(3, 4);
  // Nine characters, three for each line of the box: top, middle and bottom. With rows 1 and
  // columns 3 as the inside size, the top line comes out five wide, "+---+".
  pcbas::BasicString frame("+-+| |+-+");
  int16_t rows = 1, columns = 3, attribute = 0x1F, style = 0;
  pcbas::BOX(a.library(), rows, columns, frame, attribute, style);
  EXPECT_EQ(a.cell(3, 4), 0x1F00 | '+');
  EXPECT_NE(b.cell(3, 4), 0x1F00 | '+');
  const pcbas::ScreenCells cells = a.screen_cells();
  EXPECT_EQ(cells.rows, 25);
  EXPECT_EQ(cells.columns, 80);
  // screen_cells() counts from 0, so this is the cell that locate(3, 4) chose.
  EXPECT_EQ(cells.ch(2, 3), '+');
  EXPECT_EQ(cells.attr(2, 3), 0x1F);
  EXPECT_NE(a.screen_text().find("+---+"), std::string::npos);
}

TEST(Face, FailuresThrow) {
  pcbas::Session session;
  try {
    session.locate(0, 1);
    // Reached only if the call above returns instead of throwing.
    ADD_FAILURE() << "no throw";
  } catch (const pcbas::Error& e) {
    EXPECT_EQ(e.code(), PCBAS_ERROR_INVALID_ARGUMENT);
    EXPECT_STREQ(e.what(), "pcbas_locate: invalid argument: outside the screen");
  }
  try {
    // Steps are counted through the whole script, not per line: Enter is step 1, the quoted text
    // step 2, and F13 step 3 although it is second on its line.
    pcbas::StepScript bad("Enter\n\"ok\" F13");
    ADD_FAILURE() << "no throw";
  } catch (const pcbas::Error& e) {
    EXPECT_STREQ(e.what(), "line 2, step 3: unknown key 'F13'");
  }
}

// A run from a script ends where the script does: the call that polls past it throws.
TEST(Face, InputEndsWhereTheScriptDoes) {
  pcbas::Session session;
  session.set_end_of_input(pcbas::EndOfInput::kFail);
  // The script holds a single key, so the first getkey() takes it and the second finds the input
  // at its end.
  session.play(pcbas::StepScript("x"));
  EXPECT_EQ(session.getkey() & 0xFF, 'x');
  EXPECT_THROW(session.getkey(), pcbas::InputEnded);
  // Until then Esc: a loop that waits for a key always ends.
  session.set_end_of_input(pcbas::EndOfInput::kEsc);
  // Scan code 0x01 and character 0x1B, the Esc key.
  EXPECT_EQ(session.getkey(), 0x011B);
}

TEST(Face, KeysGoThroughTheFilter) {
  pcbas::Session session;
  // Turns 'a' into 0x3062, scan code 0x30 with 'b', and passes other keys through. The filter's
  // whole word is what getkey() returns.
  session.set_key_filter([](uint16_t key) -> uint16_t { return (key & 0xFF) == 'a' ? 0x3062 : key; });
  session.play(pcbas::StepScript("\"ac\""));
  EXPECT_EQ(session.getkey(), 0x3062);
  EXPECT_EQ(session.getkey() & 0xFF, 'c');
  // A null filter removes the replacement, so the next 'a' arrives as itself.
  session.set_key_filter(nullptr);
  session.play(pcbas::StepScript("a"));
  EXPECT_EQ(session.getkey() & 0xFF, 'a');
}

TEST(Face, SoundGoesToAFunction) {
  pcbas::Session session;
  std::vector<int16_t> samples;
  session.send_sound([&](std::span<const int16_t> s) { samples.insert(samples.end(), s.begin(), s.end()); });
  int16_t from = 500, to = 1500;
  pcbas::GLISSANDO(session.library(), from, to);
  session.sound_off();
  // 1000 steps of 20 us: 20 ms of sound at 48 kHz, and something in it.
  EXPECT_GE(samples.size(), 900u);
  // Fails only if every sample is zero. The bound of 900 above leaves some room below the exact
  // 960, which is 48000 * 0.02.
  EXPECT_NE(std::count(samples.begin(), samples.end(), int16_t{0}), static_cast<long>(samples.size()));
}

// dos_name() puts a name in upper case and cuts the extension to three characters, and gives no
// value for a wildcard or an empty name. short_names() answers in the order of its input:
// "README.TXT" comes last yet keeps its name, because 'R' (0x52) sorts before 'r' (0x72), and
// "readme.txt" gets the ~1. The long name loses its spaces and is cut to six letters before ~1.
TEST(Face, DosNames) {
  EXPECT_EQ(pcbas::dos_name("cards.dat"), "CARDS.DAT");
  EXPECT_EQ(pcbas::dos_name("longname.text"), "LONGNAME.TEX");
  EXPECT_FALSE(pcbas::dos_name("*.dat").has_value());
  EXPECT_FALSE(pcbas::dos_name("").has_value());
  // The first in byte order keeps a name two host names share but for case.
  EXPECT_EQ(pcbas::short_names({"readme.txt", "Long File Name.text", "README.TXT"}),
            (std::vector<std::string>{"README~1.TXT", "LONGFI~1.TEX", "README.TXT"}));
}

}  // namespace
