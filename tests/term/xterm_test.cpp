// The front-end in real terminals (xterm, rxvt-unicode) on a virtual X server: keys typed
// through the X server (xdotool) must reach the PC as a PC keyboard gives them, and the
// lock keys' state comes from the X server. The terminal runs pcbas-xterm-keys
// (tests/term/app), which writes down the keys it reads. Skips when the terminal, Xvfb or
// xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"
#include "support/shell.h"
#include "support/x_display.h"

namespace pcbas::term {
namespace {

using test::run;

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TerminalUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (run(std::string("command -v ") + tool).empty()) {
        GTEST_SKIP() << tool << " is not installed (scripts/setup-deps.sh installs it as root)";
      }
    }
    display_ = std::make_unique<test::VirtualDisplay>("1024x768x24");
    ASSERT_TRUE(display_->ok()) << "Xvfb did not start";
    out_ = (scratch_ / "keys").string();
  }
  void TearDown() override {
    if (terminal_ > 0) {
      ::kill(terminal_, SIGTERM);
      ::waitpid(terminal_, nullptr, 0);
    }
  }
  std::string x(const std::string& cmd) { return display_->x(cmd); }
  // Starts the terminal (its program, window class and options) running the recorder;
  // false when the terminal is not installed.
  bool start(const char* program, const char* window_class, std::vector<std::string> options) {
    if (run(std::string("command -v ") + program).empty()) return false;
    const char* build = std::getenv("PCBAS_BUILD_DIR");
    const std::string recorder = std::string(build ? build : ".") + "/tests/pcbas-xterm-keys";
    terminal_ = ::fork();
    if (terminal_ == 0) {
      ::setenv("DISPLAY", display_->name().c_str(), 1);
      ::unsetenv("COLORTERM");
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      options.insert(options.begin(), program);
      for (const std::string& a : {std::string("-geometry"), std::string("80x25+0+0"),
                                   std::string("-e"), recorder, out_}) {
        options.push_back(a);
      }
      std::vector<char*> argv;
      for (std::string& a : options) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(program, argv.data());
      ::_exit(127);
    }
    EXPECT_TRUE(wait_for("ready")) << program << " did not start the program";
    window_ = x(std::string("xdotool search --sync --onlyvisible --class ") + window_class +
                " | head -1");
    EXPECT_FALSE(window_.empty());
    if (!window_.empty()) window_.pop_back();
    x("xdotool windowfocus --sync " + window_ + " mousemove --window " + window_ + " 100 100");
    return true;
  }
  // Waits until the recording holds text.
  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string s = read_file(out_);
      if (s.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::vector<std::string> keys() {
    std::vector<std::string> v;
    std::istringstream in(read_file(out_));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ready", 0) != 0 && line.rfind("locks", 0) != 0) v.push_back(line);
    }
    return v;
  }

  // Key code, and the flags that count for it: the shift keys held, or a lock.
  struct Want {
    uint16_t key;
    uint8_t flags, mask;
  };
  // Types the xdotool keys and then z, and compares what the PC read. A key's flags are
  // its own; the "locks" lines of changes while waiting are left out.
  void expect_keys(const std::string& xdotool_keys, std::vector<Want> want) {
    // Each key a while after the last, so every step is seen before the next.
    x("xdotool key --delay 150 " + xdotool_keys + " z");
    ASSERT_TRUE(wait_for("2C7A")) << read_file(out_);
    want.push_back({0x2C7A, 0x00, 0x00});
    std::vector<std::string> got = keys();
    ASSERT_EQ(got.size(), want.size()) << read_file(out_);
    for (size_t i = 0; i < got.size(); ++i) {
      unsigned key = 0, flags = 0;
      ASSERT_EQ(std::sscanf(got[i].c_str(), "%x %x", &key, &flags), 2);
      EXPECT_EQ(key, want[i].key) << i << ": " << got[i];
      EXPECT_EQ(flags & want[i].mask, want[i].flags) << i << ": " << got[i];
    }
  }

  test::ScratchDir scratch_{"xterm"};
  pid_t terminal_ = -1;
  std::unique_ptr<test::VirtualDisplay> display_;
  std::string out_, window_;
};

TEST_F(TerminalUnderXvfb, XtermAltCtrlKeypadAndLocksArriveAsOnAPc) {
  if (!start("xterm", "xterm", {"-xrm", "XTerm*allowSendEvents: false"})) {
    GTEST_SKIP() << "xterm is not installed (scripts/setup-deps.sh installs it as root)";
  }
  EXPECT_NE(read_file(out_).find("ready x xterm"), std::string::npos) << "no X lock source";
  expect_keys(
      "alt+q ctrl+h BackSpace ctrl+m Return alt+Down KP_End Num_Lock KP_1 KP_Enter ctrl+KP_7 "
      "Num_Lock Caps_Lock a shift+a Caps_Lock",
      {
          {0x1000, 0x08, 0x0F},  // Alt+q: Esc-prefixed, not U+00F1
          {0x2308, 0x04, 0x0F},  // Ctrl+H is not Backspace
          {0x0E08, 0x00, 0x0F},  // Backspace
          {0x320D, 0x04, 0x0F},  // Ctrl+M is not Enter
          {0x1C0D, 0x00, 0x0F},  // Enter
          {0xA000, 0x08, 0x0F},  // Alt+Down
          {0x4FE0, 0x00, 0x0F},  // keypad End without Num Lock: xterm sends the grey End's
          {0x4F31, 0x00, 0x0F},  // keypad 1 with Num Lock: the keypad's scan code and the digit
          {0xE00D, 0x00, 0x0F},  // keypad Enter
          {0x7700, 0x04, 0x0F},  // Ctrl+keypad 7 with Num Lock: the keypad's Ctrl+Home
          {0x1E41, 0x40, 0x40},  // Caps Lock, from the X server's indicators
          {0x1E61, 0x42, 0x42},  // Shift with Caps Lock: the small letter
      });
}

// The X server says when an indicator changes: the flags follow a lock key pressed while
// the program waits, before any other key comes.
TEST_F(TerminalUnderXvfb, LockKeysShowWhileTheProgramWaits) {
  if (!start("xterm", "xterm", {})) {
    GTEST_SKIP() << "xterm is not installed (scripts/setup-deps.sh installs it as root)";
  }
  x("xdotool key Caps_Lock");
  EXPECT_TRUE(wait_for("locks 40")) << read_file(out_);
  x("xdotool key Num_Lock");
  EXPECT_TRUE(wait_for("locks 60")) << read_file(out_);
  x("xdotool key Caps_Lock Num_Lock");
  EXPECT_TRUE(wait_for("locks 00")) << read_file(out_);
  expect_keys("", {});
}

TEST_F(TerminalUnderXvfb, RxvtShiftCtrlAndAltForms) {
  if (!start("urxvt", "URxvt", {})) {
    GTEST_SKIP() << "urxvt is not installed (scripts/setup-deps.sh installs rxvt-unicode as root)";
  }
  EXPECT_NE(read_file(out_).find("rxvt"), std::string::npos);
  expect_keys(
      "alt+Down alt+F1 shift+F3 ctrl+F1 shift+Up ctrl+Left shift+Home ctrl+Delete KP_End KP_Down "
      "alt+Escape Num_Lock KP_1 Num_Lock",
      {
          {0xA000, 0x08, 0x0F},  // Alt+Down: Esc before the whole sequence
          {0x6800, 0x08, 0x0F},  // Alt+F1
          {0x5600, 0x02, 0x0F},  // Shift+F3: F13's number
          {0x5E00, 0x04, 0x0F},  // Ctrl+F1: the ^ suffix
          {0x48E0, 0x02, 0x0F},  // Shift+Up: CSI a
          {0x73E0, 0x04, 0x0F},  // Ctrl+Left: SS3 d
          {0x47E0, 0x02, 0x0F},  // Shift+Home: the $ suffix
          {0x93E0, 0x04, 0x0F},  // Ctrl+Del
          {0x4FE0, 0x00, 0x0F},  // keypad End: no application keypad asked of rxvt, so
          {0x50E0, 0x00, 0x0F},  // keypad Down: as the grey keys
          {0x0100, 0x08, 0x0F},  // Alt+Esc
          {0x0231, 0x00, 0x0F},  // keypad 1 with Num Lock: rxvt sends the digit alone
      });
}

}  // namespace
}  // namespace pcbas::term
