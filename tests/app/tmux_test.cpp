// The card file as a person uses it: started in tmux at 80 x 25, keys and mouse reports
// sent in, the pane compared cell for cell with the headless run of the same script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"
#include "support/shell.h"

namespace {

using pcbas::test::end_tmux;
using pcbas::test::quote;
using pcbas::test::run;
using pcbas::test::tmux_keys;

// A screen's 25 rows, trailing blanks dropped.
std::vector<std::string> lines_trimmed(const std::string& text) {
  auto lines = pcbas::test::text_lines(text, 25);
  lines.resize(25);
  return lines;
}

// The card file's check sum (CRC-32), for a file written here.
uint32_t cards_crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string demo_path() {
  const char* dir = std::getenv("PCBAS_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/apps/pcbas-cards";
}

// Both runs see the same clock and an empty folder of their own as C:, and both are
// silent (a machine with no sound device says so on the first screen).
const char* const kClock = " --clock '2026-12-22 09:30:00' --no-sound";

class DemoInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    socket_ = "pcbas-cards-" + std::to_string(::getpid()) + "-" + info->name();
    first_socket_ = socket_;
    tmux_ = "tmux -L " + socket_ + " -f /dev/null ";
    live_dir_.emplace("tmux-live");
    live_ = live_dir_->str();
  }
  void TearDown() override {
    if (!tmux_.empty()) end_tmux(tmux_);
  }
  // kill-server returns before the old server has gone: a new session on the same
  // socket can meet it exiting. A second server gets a socket of its own.
  void new_server(const std::string& tag) {
    end_tmux(tmux_);
    socket_ = first_socket_ + "-" + tag;
    tmux_ = "tmux -L " + socket_ + " -f /dev/null ";
  }

  void start(int columns = 80, int rows = 25) {
    // A shell stays after the demo, so the pane keeps its modes and tells the exit status.
    std::string cmd = quote(demo_path()) + " --folder " + quote(live_) + kClock +
                      "; echo \"exit $?\"; exec sleep 60";
    run(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
        " -s t -c " + quote(live_) + " " + quote("sh -c " + quote(cmd)));
  }
  std::string pane() { return run(tmux_ + "capture-pane -p -t t"); }
  std::string format(const std::string& f) {
    std::string s = run(tmux_ + "display-message -p -t t " + quote(f));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void send(const std::string& step) { run(tmux_ + "send-keys -t t " + tmux_keys(step)); }

  // Waits until the pane shows the headless screen; false (with the last pane) at the deadline.
  bool wait_for_screen(const std::vector<std::string>& want, std::vector<std::string>& got) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      got = lines_trimmed(pane());
      if (got == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool wait_for_exit(const std::string& line) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pane().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::vector<std::string> headless(const std::string& script) {
    still_dir_.reset();  // each run starts from an empty folder
    still_dir_.emplace("tmux-headless");
    still_ = still_dir_->str();
    return lines_trimmed(run(quote(demo_path()) + " --headless --folder " + quote(still_) + kClock +
                             " --keys " + quote(script)));
  }
  void expect_screen(const std::vector<std::string>& want) {
    std::vector<std::string> got;
    bool same = wait_for_screen(want, got);
    for (size_t r = 0; r < want.size() && !same; ++r) {
      EXPECT_EQ(got[r], want[r]) << "row " << r;
    }
    EXPECT_TRUE(same);
  }
  void expect_terminal_given_back() {
    EXPECT_EQ(format("#{alternate_on}"), "0");
    EXPECT_EQ(format("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_button_flag}"), "000");
    EXPECT_EQ(format("#{cursor_flag}#{wrap_flag}"), "11");
  }

  void send_all(const std::vector<std::string>& steps) {
    for (const std::string& s : steps) send(s);
  }
  // Waits until the hardware cursor stands on a row (0-based): the program has taken
  // in what was sent before.
  bool wait_for_cursor_row(int row) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (format("#{cursor_y}") == std::to_string(row)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static std::string joined(const std::vector<std::string>& steps) {
    std::string script;
    for (const std::string& s : steps) script += (script.empty() ? "" : " ") + s;
    return script;
  }
  std::string read_file(const std::string& path) {
    return run("cat " + quote(path) + " 2>/dev/null");
  }

  std::optional<pcbas::test::ScratchDir> live_dir_, still_dir_;
  std::string socket_, first_socket_, tmux_, live_, still_;
};

TEST_F(DemoInTmux, FillsTheFormAsInTheHeadlessRun) {
  start();
  expect_screen(headless(""));
  EXPECT_EQ(format("#{alternate_on}#{mouse_sgr_flag}#{mouse_any_flag}"), "111");
  // Name, company, then a click on the amount field, then back with Shift+Tab to the
  // date; Tab moves on; F2 saves.
  const std::vector<std::string> before = {"\"ada lovelace\"",       "Tab",
                                           "\"Analytical Engines\"", "Enter",
                                           "\"5551234567\"",         "press:20,15,0"};
  const std::vector<std::string> after = {
      "release:20,15,0", "\"1234.5\"", "Shift+Tab", "\"12101815\"", "Tab", "Tab", "y", "Tab",
      "\"notes here\"",  "Left",       "Ctrl+Left", "Ins",          "Z",   "F2"};
  // The field editor sees a button while it is held: the release waits until the click
  // has taken the cursor to the amount field's row.
  send_all(before);
  ASSERT_TRUE(wait_for_cursor_row(14));
  send_all(after);
  std::vector<std::string> steps = before;
  steps.insert(steps.end(), after.begin(), after.end());
  expect_screen(headless(joined(steps)));
  EXPECT_EQ(read_file(live_ + "/CARDS.DAT"), read_file(still_ + "/CARDS.DAT"));
  EXPECT_NE(read_file(live_ + "/CARDS.DAT").find("Ada Lovelace\tAnalytical Engines\t5551234567"),
            std::string::npos);
  send("Escape");
  ASSERT_TRUE(wait_for_exit("exit 0"));
  expect_terminal_given_back();
}

TEST_F(DemoInTmux, TheListAndItsSortAsInTheHeadlessRun) {
  start();
  // Keys and mouse reports reach the program by different ways, so each part is sent
  // once the part before it shows.
  const std::vector<std::vector<std::string>> parts = {
      {"\"zed\"", "F5", "\"amy\"", "F5", "\"kim\"", "F3", "2"},
      {"press:10,7,0", "release:10,7,0"},
      {"F3", "2"},
  };
  std::vector<std::string> steps;
  for (const auto& part : parts) {
    send_all(part);
    steps.insert(steps.end(), part.begin(), part.end());
    expect_screen(headless(joined(steps)));
  }
}

// A click on the keys line is a press and a release on one cell: sent at once (the
// quickest click), or held a while, it acts once.
TEST_F(DemoInTmux, ClicksOnTheKeysLineActOnce) {
  start();
  expect_screen(headless(""));
  // F3 List on the form, then F3 Form on the list, each press and release together.
  send_all({"\"amy\"", "F5"});
  expect_screen(headless("\"amy\" F5"));
  send_all({"press:20,23,0", "release:20,23,0"});
  expect_screen(headless("\"amy\" F5 F3"));
  send_all({"press:20,23,0", "release:20,23,0"});
  expect_screen(headless("\"amy\" F5 F3 F3"));
  // Held: nothing until the release, then the list once.
  send("press:20,23,0");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  send("release:20,23,0");
  expect_screen(headless("\"amy\" F5 F3 F3 F3"));
  // F3 Form, then at once pressed on F2 Save and let go on F1 Help: neither of those.
  send_all({"press:20,23,0", "release:20,23,0", "press:12,23,0", "release:3,23,0"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  expect_screen(headless("\"amy\" F5 F3 F3 F3 F3"));
  // Esc Quit: the card is asked about, then N leaves.
  send_all({"press:75,23,0", "release:75,23,0"});
  expect_screen(headless("\"amy\" F5 F3 F3 F3 F3 Esc"));
  send("n");
  ASSERT_TRUE(wait_for_exit("exit 0"));
}

// The program's 24 rows fit an 80x24 terminal whole (the keys line and the status line
// too), and stand in the middle of a larger one, where clicks find them.
TEST_F(DemoInTmux, FitsEightyByTwentyFourAndCentresInALargerTerminal) {
  start(80, 24);
  std::vector<std::string> want = headless("");
  want.resize(24);
  std::vector<std::string> got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  do {
    got = pcbas::test::text_lines(pane(), 24);
    got.resize(24);
  } while (got != want && std::chrono::steady_clock::now() < deadline &&
           (std::this_thread::sleep_for(std::chrono::milliseconds(50)), true));
  EXPECT_EQ(got, want);
  EXPECT_NE(got[22].find("F1 Help"), std::string::npos);
  EXPECT_NE(got[23].find("New card"), std::string::npos);

  new_server("wide");
  start(100, 30);
  // 3 rows down and 10 columns in.
  auto centred = [&](const std::vector<std::string>& screen) {
    std::vector<std::string> lines(30);
    for (size_t r = 0; r < 24; ++r) {
      if (!screen[r].empty()) lines[r + 3] = std::string(10, ' ') + screen[r];
    }
    return lines;
  };
  auto wait_for = [&](const std::vector<std::string>& screen) {
    const std::vector<std::string> expect = centred(screen);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::vector<std::string> seen;
    do {
      seen = pcbas::test::text_lines(pane(), 30);
      seen.resize(30);
      if (seen == expect) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    for (size_t r = 0; r < 30; ++r) EXPECT_EQ(seen[r], expect[r]) << "row " << r;
    return false;
  };
  ASSERT_TRUE(wait_for(headless("")));
  // A click on F3 List where it shows: column 20 + 10, row 23 + 3.
  send_all({"press:30,26,0", "release:30,26,0"});
  EXPECT_TRUE(wait_for(headless("F3")));
}

// Held, PgDn repeats: each repeat moves one card, none lost or doubled.
TEST_F(DemoInTmux, HeldPgDnMovesOneCardARepeat) {
  std::string file = "PCBAS CARD FILE 1\n30\n";
  for (int i = 1; i <= 30; ++i) file += "Card" + std::to_string(i) + "\t\t\t\t0.00\t\t\n";
  char end[20];
  std::snprintf(end, sizeof end, "END %08X\n", cards_crc(file));
  {
    std::FILE* f = std::fopen((live_ + "/CARDS.DAT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs((file + end).c_str(), f);
    std::fclose(f);
  }
  start();
  auto shows = [&](const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(shows("Card 1 of 30"));
  // A keyboard's repeat, 30 a second, while the title box is still growing.
  for (int i = 0; i < 12; ++i) {
    send("PgDn");
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  EXPECT_TRUE(shows("Card 13 of 30")) << pane();
  // And all at once, as a burst of repeats behind a slow link.
  send_all({"PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn"});
  EXPECT_TRUE(shows("Card 23 of 30")) << pane();
}

// Esc leaves the tour at once, even while a page's boxes are still growing (the nine
// boxes of the first page take about three seconds).
TEST_F(DemoInTmux, EscLeavesTheTourDuringItsAnimation) {
  start();
  expect_screen(headless(""));
  run(tmux_ + "set -sg escape-time 10");
  send("F6");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pane().find("Boxes: BOX") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  send("Escape");
  const auto sent = std::chrono::steady_clock::now();
  while (pane().find("Telephone") == std::string::npos &&
         std::chrono::steady_clock::now() - sent < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_NE(pane().find("Telephone"), std::string::npos);
}

// Delete, undo, find and jump from the keyboard, as in the headless run.
TEST_F(DemoInTmux, DeleteFindAndJumpAsInTheHeadlessRun) {
  start();
  const std::vector<std::vector<std::string>> parts = {
      {"\"zed\"", "F5", "\"amy\"", "F5", "\"kim\"", "F5"},
      {"F10", "\"2\"", "Enter"},
      {"F8", "y"},
      {"F9"},
      {"F7", "\"ze\"", "Enter"},
      {"F3", "F7", "\"kim\"", "Enter"},
  };
  std::vector<std::string> steps;
  for (const auto& part : parts) {
    send_all(part);
    steps.insert(steps.end(), part.begin(), part.end());
    expect_screen(headless(joined(steps)));
  }
}

TEST_F(DemoInTmux, SignalsGiveTheTerminalBack) {
  start();
  expect_screen(headless(""));
  std::string shell = format("#{pane_pid}");
  std::string demo = run("cat /proc/" + shell + "/task/" + shell + "/children");
  ASSERT_FALSE(demo.empty());
  run("kill -TERM " + demo);
  // Given back, then ended by the signal itself: the shell sees 128 + 15.
  ASSERT_TRUE(wait_for_exit("exit 143"));
  expect_terminal_given_back();
}

// F4 F7 in a real terminal: the name typed in the box, the cards saved under it, and
// that file in use from then on.
TEST_F(DemoInTmux, SaveAsWritesTheCardsUnderTheNameTyped) {
  start();
  expect_screen(headless(""));
  send_all({"\"Ada\"", "F4"});
  ASSERT_TRUE(wait_for_exit("F7 Save as"));
  send("F7");
  ASSERT_TRUE(wait_for_exit("Save the cards as"));
  send_all({"\"clients\"", "Enter"});
  ASSERT_TRUE(wait_for_exit("1 card saved as C:\\CLIENTS.DAT, the file in use now")) << pane();
  EXPECT_NE(pane().find("Card File C:\\CLIENTS.DAT"), std::string::npos) << pane();
  EXPECT_NE(read_file(live_ + "/CLIENTS.DAT").find("\nAda\t"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(live_ + "/CARDS.DAT"));
  // F2 now saves to the new name.
  send_all({"F2"});
  ASSERT_TRUE(wait_for_exit("1 card saved to C:\\CLIENTS.DAT")) << pane();
}

// Every signal whose default action ends the program gives the terminal back first,
// then ends it as the signal would (the shell sees 128 + the signal's number).
TEST_F(DemoInTmux, EndingSignalsOtherThanTermGiveTheTerminalBack) {
  const std::pair<const char*, int> signals[] = {{"USR1", 138}, {"ALRM", 142}, {"PROF", 155}};
  for (auto [name, status] : signals) {
    new_server(name);
    start();
    expect_screen(headless(""));
    std::string shell = format("#{pane_pid}");
    std::string demo = run("cat /proc/" + shell + "/task/" + shell + "/children");
    ASSERT_FALSE(demo.empty());
    run(std::string("kill -") + name + " " + demo);
    ASSERT_TRUE(wait_for_exit("exit " + std::to_string(status))) << name;
    expect_terminal_given_back();
  }
}

// In a job-control shell the demo has its own process group, so a stop really stops it:
// the shell gets the terminal as it was, and fg gives the demo its screen again.
TEST_F(DemoInTmux, StopGivesTheTerminalBackAndContinueRedraws) {
  run(tmux_ + "new-session -d -x 80 -y 25 -s t -c " + quote(live_) + " " +
      quote("env PS1='$ ' bash --norc --noprofile -i"));
  send("-l " + quote(quote(demo_path()) + " --folder " + quote(live_) + kClock));
  send("Enter");
  expect_screen(headless(""));
  std::string shell = format("#{pane_pid}");
  std::string demo = run("cat /proc/" + shell + "/task/" + shell + "/children");
  ASSERT_FALSE(demo.empty());
  run("kill -TSTP " + demo);
  ASSERT_TRUE(wait_for_exit("Stopped"));
  expect_terminal_given_back();
  EXPECT_EQ(run("ps -o stat= -p " + demo).substr(0, 1), "T");
  send("-l fg");
  send("Enter");
  expect_screen(headless(""));
  EXPECT_EQ(format("#{alternate_on}#{mouse_sgr_flag}"), "11");
  send("Escape");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (format("#{alternate_on}") != "0" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  expect_terminal_given_back();
}

}  // namespace
