// Data entry as a user works: delete and undo, find, jump, Esc on a card, today's date,
// names as typed, clicks on the keys line; each run headless from the keys given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app_support.h"
#include "cards.h"
#include "options.h"

namespace cards {
namespace {

using test::Folder;

// Three saved cards to start from.
const std::vector<Record> kThree = {
    {"Ada Lovelace", "Engines", "", "", 0, ' ', ""},
    {"Bob Smith", "Bakery", "", "", 0, ' ', "owes rolls"},
    {"Cy Young", "Ballpark", "", "", 0, ' ', ""},
};

struct Screen {
  std::vector<std::string> rows;
  std::string file;
};

Screen run(const std::string& keys, const std::vector<Record>& start = kThree,
           const std::string& more = "") {
  Folder folder("entry");
  if (!start.empty()) folder.write("CARDS.DAT", serialize(start));
  test::Run r = test::run_cards("--headless --folder " + test::quote(folder.path()) +
                                " --clock \"2026-12-25 10:00:00\" " + more + " --keys " +
                                test::quote(keys));
  EXPECT_EQ(r.status, 0) << r.err;
  return {test::lines(r.out), folder.exists("CARDS.DAT") ? folder.read("CARDS.DAT") : ""};
}

// The text of a field from its label on (the frame's characters are UTF-8, so columns
// are counted from the label).
std::string field(const Screen& s, int row, std::string_view label, size_t width) {
  const size_t at = s.rows[static_cast<size_t>(row)].find(label);
  return at == std::string::npos ? "" : s.rows[static_cast<size_t>(row)].substr(at + 12, width);
}
std::string name_row(const Screen& s) { return field(s, 6, "Name", 30); }
std::string title(const Screen& s) {
  const size_t at = s.rows[2].find("\u2551");
  return at == std::string::npos ? "" : s.rows[2].substr(at + 3, 30);
}
std::string message(const Screen& s) { return s.rows[21]; }

std::string padded(std::string s) {
  s.resize(30, '_');
  return s;
}
std::string centred(const std::string& s) {
  std::string out((30 - s.size()) / 2, ' ');
  out += s;
  out.resize(30, ' ');
  return out;
}

TEST(Entry, DeleteAsksAndUndoBringsTheCardBackUntilASave) {
  struct Case {
    const char* keys;
    const char* name;   // on the form afterwards
    const char* title;  // "Card n of m"
    size_t saved;       // cards in the file afterwards
    const char* message;
  };
  const Case cases[] = {
      // Y deletes; the next card comes up in its place.
      {"PgDn F8 y", "Cy Young", "Card 2 of 2", 3, "Card 2 deleted: F9 brings it back"},
      // N and Esc keep it.
      {"PgDn F8 n", "Bob Smith", "Card 2 of 3", 3, ""},
      {"PgDn F8 Esc", "Bob Smith", "Card 2 of 3", 3, ""},
      // Undo puts it back where it was, the last deleted first.
      {"F8 y F8 y F9", "Bob Smith", "Card 1 of 2", 3, "Card 1 is back"},
      {"F8 y F8 y F9 F9", "Ada Lovelace", "Card 1 of 3", 3, "Card 1 is back"},
      // A save ends undo, and writes the file without the card.
      {"F8 y F2 F9", "Bob Smith", "Card 1 of 2", 2,
       "No deleted card to bring back (a save ends undo)"},
      // The last card deleted leaves a new card on the form.
      {"PgDn PgDn F8 y", "", "New card", 3, "Card 3 deleted: F9 brings it back"},
  };
  for (const Case& c : cases) {
    Screen s = run(c.keys);
    EXPECT_EQ(name_row(s), padded(c.name)) << c.keys;
    EXPECT_EQ(title(s), centred(c.title)) << c.keys;
    ParseResult file = parse(s.file);
    EXPECT_EQ(file.records.size(), c.saved) << c.keys;
    EXPECT_NE(message(s).find(c.message), std::string::npos) << c.keys << ": " << message(s);
  }
  // The deleted card is not in the saved file; the others keep their order.
  ParseResult file = parse(run("PgDn F8 y F2").file);
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[0].name, "Ada Lovelace");
  EXPECT_EQ(file.records[1].name, "Cy Young");
}

TEST(Entry, DeleteAndUndoKeepTheListsOrder) {
  // Sorted by name descending (2 twice), Bob deleted from the form and brought back: the
  // list shows the same order again.
  Screen before = run("F3 2 2");
  Screen after = run("F3 2 2 Down Enter F8 y F9 F3");
  for (int row = 5; row < 8; ++row) EXPECT_EQ(after.rows[row], before.rows[row]) << row;
  EXPECT_NE(before.rows[5].find("Cy Young"), std::string::npos) << before.rows[5];
}

TEST(Entry, FindGoesToTheNextCardHoldingTheText) {
  struct Case {
    const char* keys;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"F7 \"bak\" Enter", "Bob Smith", ""},        // letter case aside
      {"F7 \"ROLLS\" Enter", "Bob Smith", ""},      // in the notes
      {"F7 \"ba\" Enter F7 Enter", "Cy Young", ""},  // again: the next one, the text offered
      {"PgDn PgDn F7 \"engines\" Enter", "Ada Lovelace", ""},  // round to the first
      {"F7 \"zebra\" Enter", "Ada Lovelace", "No card holds \"zebra\""},
      {"F7 \"bob\" Esc", "Ada Lovelace", ""},  // Esc: no search
  };
  for (const Case& c : cases) {
    Screen s = run(c.keys);
    EXPECT_EQ(name_row(s), padded(c.name)) << c.keys;
    EXPECT_NE(message(s).find(c.message), std::string::npos) << c.keys << ": " << message(s);
  }
  // On the list the selection moves to the row found, in the list's order.
  Folder folder("find-list");
  folder.write("CARDS.DAT", serialize(kThree));
  test::Run r = test::run_cards("--headless --attributes --folder " + test::quote(folder.path()) +
                                " --keys " + test::quote("F3 F7 \"ballpark\" Enter"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = test::lines(r.out, 50);
  // The attribute rows follow the text; row 7 is the third card's.
  EXPECT_EQ(rows[25 + 7].substr(4, 2), "2F") << rows[25 + 7];
  EXPECT_EQ(rows[25 + 5].substr(4, 2), "1B") << rows[25 + 5];
}

TEST(Entry, JumpGoesToACardNumber) {
  struct Case {
    const char* keys;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"F10 \"3\" Enter", "Cy Young", ""},
      {"F10 \"2\" Enter", "Bob Smith", ""},
      {"F10 \"4\" Enter", "Ada Lovelace", "No card 4: give 1 to 3"},
      {"F10 \"0\" Enter", "Ada Lovelace", "No card 0: give 1 to 3"},
      {"F10 Enter", "Ada Lovelace", "Give a card number, 1 to 3"},
      {"F10 \"2\" Esc", "Ada Lovelace", ""},
      {"F3 F10 \"2\" Enter Enter", "Bob Smith", ""},  // on the list, then opened
  };
  for (const Case& c : cases) {
    Screen s = run(c.keys);
    EXPECT_EQ(name_row(s), padded(c.name)) << c.keys;
    EXPECT_NE(message(s).find(c.message), std::string::npos) << c.keys << ": " << message(s);
  }
}

TEST(Entry, EscUndoesTheCardsEditsThenLeaves) {
  struct Case {
    const char* keys;
    const char* name;
    const char* title;
    bool unsaved;  // "* not saved" on the status line
  };
  const Case cases[] = {
      // An edit of a saved card is put back; nothing is left unsaved.
      {"Ctrl+End \"zed\" Tab Esc", "Ada Lovelace", "Card 1 of 3", false},
      // A new card typed on is taken out again.
      {"F5 \"new one\" Tab Esc", "", "New card", false},
      // Edits of another card before it stay unsaved.
      {"Ctrl+End \"zed\" Tab PgDn Ctrl+End \"yan\" Tab Esc", "Bob Smith", "Card 2 of 3", true},
  };
  for (const Case& c : cases) {
    Screen s = run(c.keys);
    EXPECT_EQ(name_row(s), padded(c.name)) << c.keys;
    EXPECT_EQ(title(s), centred(c.title)) << c.keys;
    EXPECT_EQ(s.rows[23].find("* not saved") != std::string::npos, c.unsaved) << c.keys;
    EXPECT_NE(message(s).find("The card's edits are undone. Esc again leaves"), std::string::npos)
        << c.keys;
  }
  // A second Esc leaves (with the question when cards are unsaved), and the edit never
  // reaches the file.
  Folder folder("esc");
  folder.write("CARDS.DAT", serialize(kThree));
  test::Run r = test::run_cards("--headless --folder " + test::quote(folder.path()) + " --keys " +
                                test::quote("Ctrl+End \"zed\" Tab Esc Esc"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("CARDS.DAT"), serialize(kThree));
  EXPECT_EQ(r.out.find("not saved"), std::string::npos);
}

TEST(Entry, TInTheDateFieldTypesToday) {
  Screen s = run("Tab Tab Tab t Tab");
  EXPECT_EQ(field(s, 12, "Date", 10), "12/25/2026");
  // Elsewhere a T is a T.
  Screen n = run("Tab Ctrl+End \"tt\" Tab");
  EXPECT_EQ(field(n, 8, "Company", 30), padded("tt"));
}

TEST(Entry, NamesGoInProperCaseOnlyWhenTypedInOneCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"ada lovelace", "Ada Lovelace"}, {"ADA LOVELACE", "Ada Lovelace"},
      {"McDonald", "McDonald"},         {"DeShawn jones", "DeShawn jones"},
      {"o'neil-smith", "O'Neil-Smith"}, {"j. r. r. 2nd", "J. R. R. 2nd"},
      // Code page 437's letters are letters (typed as the terminal gives them).
      {"jos\\x82 \\xA4and\\xA3", "Jos\u00e9 \u00d1and\u00fa"},
      {"\\x9Aber", "\u00dcber"},
  };
  for (auto [typed, stored] : cases) {
    Screen s = run(std::string("F5 \"") + typed + "\" Tab", {});
    // The screen is UTF-8: the field's 30 cells are longer in bytes where letters are.
    const std::string want = stored;
    const size_t extra = static_cast<size_t>(std::count_if(
        want.begin(), want.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }));
    EXPECT_EQ(field(s, 6, "Name", 30 + extra), padded(want) + std::string(extra, '_')) << typed;
  }
}

// The amount reads as money, and a sum too large is said so and kept for correction,
// never cut into the cents.
// The accented letters a card takes are written and read back; other bytes past ASCII
// still make a file damaged.
TEST(Entry, AccentedLettersAreKeptInTheFile) {
  const std::vector<Record> cards = {
      {"Jos\x82 \xA5" "and\xA3", "\x9A" "ber \xE1", "", "", 0, ' ', "\x80\x87\x90\xA0"}};
  ParseResult back = parse(serialize(cards));
  ASSERT_EQ(back.kind, ParseResult::Kind::kOk) << back.message;
  EXPECT_EQ(back.records, cards);
  for (const char* odd : {"\x9B", "\xB3", "\x7F", "\xFF"}) {
    EXPECT_EQ(parse(serialize({Record{std::string("a") + odd, "", "", "", 0, ' ', ""}})).kind,
              ParseResult::Kind::kDamaged)
        << static_cast<int>(static_cast<unsigned char>(odd[0]));
  }
}

TEST(Entry, AmountsReadAsMoneyAndTooLargeIsSaid) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* message;
    const char* words;
  };
  const Case cases[] = {
      {"", "__________0.00", "", "zero dollars"},
      {"\"1234.5\"", "______1,234.50", "", "one thousand two hundred and thirty-four"},
      {"\"999999.99\"", "____999,999.99", "", "nine hundred and ninety-nine thousand"},
      {"\"-5\"", "_________-5.00", "", "minus five dollars"},
      {"\"1000000\"", "__1,000,000.00", "Too large: an amount is at most 999,999.99",
       "zero dollars"},
      {"\"123456789012\"", "", "Too large: an amount is at most 999,999.99", "zero dollars"},
  };
  for (const Case& c : cases) {
    Screen s = run(std::string("F5 Tab Tab Tab Tab ") + c.typed + " Tab", {});
    if (*c.shown) {
      EXPECT_EQ(field(s, 14, "Amount", 14), c.shown) << c.typed;
    }
    EXPECT_NE(s.rows[14].find("Amount    $ "), std::string::npos) << s.rows[14];
    EXPECT_NE(message(s).find(c.message), std::string::npos) << c.typed << ": " << message(s);
    EXPECT_NE(s.rows[15].find(c.words), std::string::npos) << c.typed << ": " << s.rows[15];
  }
}

// A message longer than its row wraps between words onto the row above, and the next
// message puts that row back: nothing is cut at column 80.
TEST(Entry, LongMessagesWrapAndTheRowAboveComesBack) {
  Folder folder("wrap");
  std::filesystem::create_directories(folder.path() + "/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD");
  const std::string base = "--headless --folder " + test::quote(folder.path()) +
                           " --file 'AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\NAME.DAT' --keys ";
  std::vector<std::string> s = test::lines(test::run_cards(base + "''").out);
  EXPECT_EQ(s[20], "   A new card file: F2 saves it as");
  EXPECT_EQ(s[21], "   C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\NAME.DAT");
  s = test::lines(test::run_cards(base + test::quote("F10 Esc")).out);
  EXPECT_EQ(s[20].substr(0, 4), " \u2514");  // the form's frame again
  EXPECT_EQ(s[21], "");
}

TEST(Entry, CtrlPPrintsTheCardOrTheListOnPrinterOne) {
  Folder folder("print");
  folder.write("CARDS.DAT", serialize(kThree));
  auto print = [&](const std::string& printer, const std::string& keys) {
    return test::lines(test::run_cards("--headless --folder " + test::quote(folder.path()) +
                                       " " + printer + " --keys " + test::quote(keys))
                           .out);
  };
  const std::string to_file = "--printer " + test::quote(folder.path() + "/lpt1.txt");
  std::vector<std::string> s = print(to_file, "PgDn Ctrl+P");
  EXPECT_NE(s[21].find("Card 2 of 3 printed"), std::string::npos) << s[21];
  std::string page = folder.read("lpt1.txt");
  EXPECT_EQ(page.substr(0, page.find("\r\n")), "Card 2 of 3  (C:\\CARDS.DAT)");
  EXPECT_NE(page.find("\r\nName:       Bob Smith\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\r\nNotes:      owes rolls\r\n\f"), std::string::npos) << page;
  // The list in its order, added after the card.
  s = print(to_file, "F3 2 2 Ctrl+P");
  EXPECT_NE(s[21].find("The list of 3 cards printed"), std::string::npos) << s[21];
  page = folder.read("lpt1.txt");
  const size_t cy = page.find("\r\n3     Cy Young"), ada = page.find("\r\n1     Ada Lovelace");
  EXPECT_TRUE(cy != std::string::npos && ada != std::string::npos && cy < ada) << page;
  // A printer whose output cannot be written: out of paper on the status line, and the
  // message says the print did not go.
  s = print("--printer " + test::quote(folder.path()), "Ctrl+P");
  EXPECT_NE(s[21].find("Not printed in full: out of paper"), std::string::npos) << s[21];
  EXPECT_NE(s[23].find("out of paper"), std::string::npos) << s[23];
  // Without a printer the program says how to give one.
  s = print("", "Ctrl+P");
  EXPECT_NE(s[21].find("No printer: start with --printer FILE"), std::string::npos) << s[21];
  EXPECT_NE(s[23].find("no printer"), std::string::npos) << s[23];
  // A command: its words split here, no shell, the card data never in the command line.
  s = print("--printer-command " +
                test::quote("sh -c 'cat > \"$0\"' " + folder.path() + "/cmd.txt"),
            "Ctrl+P");
  EXPECT_NE(s[21].find("Card 1 of 3 printed"), std::string::npos) << s[21];
}

TEST(Entry, PrinterCommandsAreSplitAsAShellWouldWithoutOne) {
  struct Case {
    const char* line;
    std::vector<std::string> words;  // empty: refused
  };
  const Case cases[] = {
      {"lpr", {"lpr"}},
      {"  lpr  -P   office ", {"lpr", "-P", "office"}},
      {"sh -c 'cat > \"$0\"; rm -rf x' out", {"sh", "-c", "cat > \"$0\"; rm -rf x", "out"}},
      {"a\\ b \"c d\" \"e\\\"f\"", {"a b", "c d", "e\"f"}},
      {"x''y", {"xy"}},
      {"'unclosed", {}},
      {"\"unclosed", {}},
      {"trailing\\", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(split_command(c.line, words), !c.words.empty()) << c.line;
    if (!c.words.empty()) {
      EXPECT_EQ(words, c.words) << c.line;
    }
  }
}

}  // namespace
}  // namespace cards
