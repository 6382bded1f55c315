// The program run headless, as a script or a test drives it: its screen, its data file
// and its options.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_support.h"
#include "cards.h"
#include "families.h"

namespace cards {
namespace {

namespace fs = std::filesystem;
using test::Folder;
using test::run_cards;

TEST(Headless, EntersThreeCardsSortsOpensEditsAndSaves) {
  Folder folder("three");
  test::Run r = run_cards("--headless --folder " + test::quote(folder.path()) +
                          " --clock \"2026-12-22 09:30:00\" --script " +
                          test::quote(test::source_dir() + "/tests/app/three_cards.script"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> screen = test::lines(r.out);
  // The list sorted by name put Grace third; she was opened and her amount changed.
  EXPECT_EQ(screen[2], "                        ║         Card 2 of 3          ║");
  EXPECT_EQ(screen[6],
            " │  Name        Grace Hopper__________________                                │");
  EXPECT_EQ(screen[14],
            " │  Amount    $ ________250.00                                                │");
  EXPECT_EQ(screen[15],
            " │              two hundred and fifty dollars                                 │");
  EXPECT_EQ(screen[23].substr(0, 12), " Card 2 of 3");
  // The clock set for the run, on the right of the status line.
  EXPECT_EQ(screen[23].substr(40), "   no printer  Tue, Dec 22, 2026  09:30");
  std::string body =
      "PCBAS CARD FILE 1\n3\n"
      "Ada Lovelace\tAnalytical Engines\t5551234567\t12/10/1815\t1234.50\tY\tfirst card\n"
      "Grace Hopper\tUS Navy\t5559876543\t12/09/1906\t250.00\tN\tsecond\n"
      "Charles Babbage\tDifference Engines\t\t12/26/1791\t5.00\t\t\n";
  char end[20];
  std::snprintf(end, sizeof end, "END %08X\n", crc32(body));
  EXPECT_EQ(folder.read("CARDS.DAT"), body + end);
  // Nothing else is left in the folder.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CARDS.DAT"});
}

TEST(Headless, ADamagedFileIsNamedAndNeverWritten) {
  Folder folder("damaged");
  std::string good = serialize({Record{"Ada", "", "", "", 0, ' ', ""}});
  std::string damaged = good.substr(0, good.size() - 3);
  folder.write("CARDS.DAT", damaged);
  test::Run r = run_cards("--headless --folder " + test::quote(folder.path()) + " --keys ''");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("C:\\CARDS.DAT is damaged: cut short. Read-only: 1 card whole; bad line 4"),
            std::string::npos)
      << r.out;
  // Typing a card and saving it is refused, with the reason, and the file stays.
  r = run_cards("--headless --folder " + test::quote(folder.path()) + " --keys '\"Bob\" F2'");
  EXPECT_NE(r.out.find("Not saved: C:\\CARDS.DAT is damaged"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("CARDS.DAT"), damaged);
  // A file of something else altogether is refused as such.
  folder.write("LETTER.DAT", "Dear Sir,\n");
  r = run_cards("--headless --folder " + test::quote(folder.path()) +
                " --file letter.dat --keys 'F2'");
  EXPECT_NE(r.out.find("C:\\LETTER.DAT is not a card file"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("LETTER.DAT"), "Dear Sir,\n");
}

TEST(Headless, EscAsksBeforeUnsavedCardsAreLost) {
  Folder folder("esc");
  std::string dir = " --headless --folder " + test::quote(folder.path());
  // A first Esc on a card undoes its edits, so the card is left for a new one (F5)
  // first. Esc, then "go back": the card is still there.
  test::Run r = run_cards(dir + " --keys '\"Zoe\" F5 Esc Esc'");
  EXPECT_NE(r.out.find("New card (1 in the file)  * not saved"), std::string::npos) << r.out;
  EXPECT_FALSE(folder.exists("CARDS.DAT"));
  r = run_cards(dir + " --keys '\"Zoe\" F5 Esc'");
  EXPECT_NE(r.out.find("Save them to C:\\CARDS.DAT before leaving?"), std::string::npos) << r.out;
  // Y saves, then leaves.
  r = run_cards(dir + " --keys '\"Zoe\" F5 Esc y'");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(folder.read("CARDS.DAT").find("\nZoe\t"), std::string::npos);
  // A long file name still leaves the question inside its box.
  const std::pair<const char*, const char*> long_names[] = {
      {"SUB\\LONGNAME.DAT", "Save them to C:\\SUB\\LONGNAME.DAT first?"},
      {"SUB\\DEEPER\\STILL\\LONGNAME.DAT", "Save them to the card file first?"},
  };
  for (auto [name, question] : long_names) {
    r = run_cards(dir + " --file " + test::quote(name) + " --keys '\"Zoe\" F5 Esc'");
    std::vector<std::string> screen = test::lines(r.out);
    std::string inside = "  " + std::string(question);
    inside.resize(50, ' ');
    EXPECT_NE(screen[11].find("\xE2\x95\x91" + inside + "\xE2\x95\x91"), std::string::npos)
        << r.out;
  }
}

TEST(Headless, AttributesOnRequest) {
  Folder folder("attrs");
  test::Run r =
      run_cards("--headless --attributes --folder " + test::quote(folder.path()) + " --keys ''");
  std::vector<std::string> rows = test::lines(r.out, 50);
  // The top row is black on grey; the name field, being edited, white on cyan.
  EXPECT_EQ(rows[25].substr(0, 4), "7070");
  EXPECT_EQ(rows[25 + 6].substr(2 * 16, 4), "3F3F");
}

TEST(Options, HelpErrorsAndRefusals) {
  Folder folder("options");
  folder.write("steps.txt", "Enter\n");
  struct Case {
    std::string args;
    int status;
    std::string says;  // on standard error, or standard output for --help
  };
  const Case cases[] = {
      {"--help", 0, "usage: pcbas-cards"},
      {"--frobnicate", 2, "unknown option --frobnicate"},
      {"--folder /no/such/folder --headless", 2, "/no/such/folder: no such folder"},
      {"--headless --script " + test::quote(folder.path()), 2, "is a folder, not a script"},
      {"--headless --script /no/such/script", 2, "no such file"},
      {"--headless --keys 'Enter Frobnicate'", 2, "line 1, step 2"},
      {"--keys Enter", 2, "need --headless"},
      {"--script " + test::quote(folder.path() + "/steps.txt"), 2, "need --headless"},
      {"--headless --clock tomorrow", 2, "--clock"},
      {"--headless --folder", 2, "--folder needs a value"},
      {"--colours 88", 2, "16, 256 or truecolour"},
      {"--suspend-key Frobnicate", 2, "--suspend-key: not a key name"},
      {"--suspend-key z", 2, "--suspend-key: not a key name"},
      {"--scale 2", 2, "need --window"},
      {"--window --headless", 2, "one or the other"},
      {"--window --scale 9", 2, "--scale: a whole number from 1 to 8"},
      {"--window --fit round", 2, "--fit: whole or monitor"},
      // Without a display the window cannot open, and says so.
      {"--window --no-sound --folder " + test::quote(folder.path()), 1, "--window: "},
  };
  // No display for the window to open on.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  for (const Case& c : cases) {
    test::Run r = run_cards(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos)
        << c.args << ": " << r.err;
  }
}

}  // namespace
}  // namespace cards

namespace cards {
namespace {

// Every page of the tour comes up, with its keys tried, and the tour goes back to the
// form it was started from.
TEST(Headless, TheTourShowsEveryPageAndGoesBack) {
  test::Folder folder("tour");
  const char* const titles[] = {"Boxes: BOX",
                                "Tables: GRID and GRIDSPAN",
                                "Key status:",
                                "Mouse:",
                                "Case and justification:",
                                "Sorting:",
                                "Numbers in words:",
                                "Pictures:",
                                "Date and time:",
                                "Speaker:",
                                "The machine:",
                                "Keys as the BIOS gives them"};
  std::string keys = "F6";
  for (size_t page = 0; page < std::size(titles); ++page) {
    test::Run r = run_cards("--headless --clock '2026-12-22 09:30:00' --folder " +
                            test::quote(folder.path()) + " --keys " + test::quote(keys));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(titles[page]), std::string::npos) << keys << "\n" << r.out;
    keys += " Space c b h f Up + * r a PgDn";
  }
  test::Run r = run_cards("--headless --folder " + test::quote(folder.path()) + " --keys " +
                          test::quote(keys + " Esc"));
  EXPECT_NE(r.out.find("Telephone"), std::string::npos) << r.out;
  // The numbers page counts with the keys.
  r = run_cards("--headless --folder " + test::quote(folder.path()) +
                " --keys 'F6 PgUp PgUp PgUp PgUp PgUp PgUp Up Up +'");
  EXPECT_NE(r.out.find("2093 cardinal: two thousand and ninety-three"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace cards

namespace cards {
namespace {

// F4: a directory of C: chosen, then a card file in it opened; a file that is not a
// card file is refused there and the cards in hand stay.
TEST(Headless, TheFilesScreenOpensAnotherCardFile) {
  test::Folder folder("files");
  std::filesystem::create_directory(folder.path() + "/sub");
  folder.write("CARDS.DAT", serialize({Record{"Ann", "", "", "", 0, ' ', ""}}));
  folder.write("sub/OTHER.DAT", serialize({Record{"Zed", "Far Away", "", "", 0, ' ', ""}}));
  folder.write("sub/NOTES.TXT", "not cards\n");
  std::string base = "--headless --folder " + test::quote(folder.path()) + " --keys ";
  test::Run r = run_cards(base + "'F4 Tab Down Enter Enter'");
  std::vector<std::string> screen = test::lines(r.out);
  EXPECT_NE(screen[0].find("C:\\SUB\\OTHER.DAT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zed"), std::string::npos) << r.out;
  // NOTES.TXT comes after the card files.
  r = run_cards(base + "'F4 Tab Down Enter Down Enter'");
  EXPECT_NE(r.out.find("C:\\SUB\\NOTES.TXT is refused: not a card file"), std::string::npos)
      << r.out;
  r = run_cards(base + "'F4 Tab Down Enter Down Enter Esc'");
  EXPECT_NE(r.out.find("Ann"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("sub/NOTES.TXT"), "not cards\n");
}

}  // namespace
}  // namespace cards

namespace cards {
namespace {

// F1: every line of the help stands inside its box, whose right edge stays whole.
TEST(Headless, TheHelpFitsItsBox) {
  test::Folder folder("help");
  test::Run r = run_cards("--headless --folder " + test::quote(folder.path()) + " --keys F1");
  std::vector<std::string> screen = test::lines(r.out);
  for (int row = 3; row <= 19; ++row) {
    const std::string& line = screen[static_cast<size_t>(row)];
    EXPECT_EQ(line.substr(0, 7), "    \xE2\x95\x91") << row;
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line.substr(line.size() - 3), "\xE2\x95\x91") << row << ": " << line;
  }
}

// The amount in words, past the 65,535 that SPELLNUMBER takes, over two rows when long.
TEST(Headless, LargeSumsAreSpelledInFull) {
  test::Folder folder("sums");
  test::Run r = run_cards("--headless --folder " + test::quote(folder.path()) +
                          " --keys '\"x\" Tab Tab Tab Tab \"999999.99\" Tab'");
  std::vector<std::string> screen = test::lines(r.out);
  EXPECT_EQ(
      screen[14],
      " \xE2\x94\x82  Amount    $ ____999,999.99                                                "
      "\xE2\x94\x82");
  EXPECT_EQ(screen[15],
            " \xE2\x94\x82              nine hundred and ninety-nine thousand nine hundred and"
            "        \xE2\x94\x82");
  EXPECT_EQ(screen[16],
            " \xE2\x94\x82              ninety-nine dollars and ninety-nine cents"
            "                     \xE2\x94\x82");
}

// The key status page: Ins switches Insert once per press, and the top row shows it;
// O lays the indicators out the other way round, and leaving the tour puts them back.
TEST(Headless, TheKeyPageSwitchesInsertAndTheOrder) {
  test::Folder folder("keys");
  std::string base = "--headless --folder " + test::quote(folder.path()) + " --keys ";
  struct Case {
    const char* keys;
    const char* insert;  // what the page shows for Insert
    size_t ins_at;       // where " INS" stands on the top row, or npos
  };
  const Case cases[] = {
      {"F6 PgDn PgDn", "off", std::string::npos},
      {"F6 PgDn PgDn Ins", "on", 57},
      {"F6 PgDn PgDn Ins Ins", "off", std::string::npos},
      {"F6 PgDn PgDn Ins o", "on", 74},
      {"F6 PgDn PgDn Ins o o", "on", 57},
      {"F6 PgDn PgDn Ins o PgDn", nullptr, 57},
  };
  for (const Case& c : cases) {
    test::Run r = run_cards(base + test::quote(c.keys));
    std::vector<std::string> screen = test::lines(r.out);
    if (c.insert) {
      EXPECT_EQ(screen[6], std::string("    Insert        ") + c.insert) << c.keys;
    }
    EXPECT_EQ(screen[0].find(" INS"), c.ins_at) << c.keys << "\n" << screen[0];
  }
}

}  // namespace
}  // namespace cards
