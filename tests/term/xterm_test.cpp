// The front-end in a real xterm on a virtual X server: keys typed through the X server
// (xdotool) must reach the PC as a PC keyboard gives them, and the lock keys' state
// comes from the X server. xterm runs pcbas-xterm-keys (tests/term/app), which writes down
// the keys it reads. Skips when xterm, Xvfb or xdotool is missing.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"
#include "support/shell.h"

namespace pcbas::term {
namespace {

using test::run;

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class XtermUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xterm", "Xvfb", "xdotool"}) {
      if (run(std::string("command -v ") + tool).empty()) {
        GTEST_SKIP() << tool << " is not installed (scripts/setup-deps.sh installs it as root)";
      }
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], 3);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    out_ = (scratch_ / "keys").string();
  }
  void TearDown() override {
    if (xterm_ > 0) {
      ::kill(xterm_, SIGTERM);
      ::waitpid(xterm_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }
  std::string x(const std::string& cmd) { return run("DISPLAY=" + display_ + " " + cmd); }
  void start_xterm() {
    const char* build = std::getenv("PCBAS_BUILD_DIR");
    const std::string recorder = std::string(build ? build : ".") + "/tests/pcbas-xterm-keys";
    xterm_ = ::fork();
    if (xterm_ == 0) {
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::unsetenv("COLORTERM");
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execlp("xterm", "xterm", "-geometry", "80x25+0+0", "-xrm", "XTerm*allowSendEvents: false",
               "-e", recorder.c_str(), out_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Waits until the recording holds a line that starts with text.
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
      if (line.rfind("ready", 0) != 0) v.push_back(line);
    }
    return v;
  }

  test::ScratchDir scratch_{"xterm"};
  pid_t xvfb_ = -1, xterm_ = -1;
  std::string display_, out_;
};

TEST_F(XtermUnderXvfb, AltCtrlKeypadAndLocksArriveAsOnAPc) {
  start_xterm();
  ASSERT_TRUE(wait_for("ready")) << "xterm did not start the program";
  EXPECT_NE(read_file(out_).find("ready x"), std::string::npos) << "no X lock source";
  std::string window = x("xdotool search --sync --onlyvisible --class xterm | head -1");
  ASSERT_FALSE(window.empty());
  window.pop_back();
  x("xdotool windowfocus --sync " + window + " mousemove --window " + window + " 100 100");
  // Each key, then a marker key, so every step is seen before the next.
  x("xdotool key --delay 150 alt+q ctrl+h BackSpace ctrl+m Return Num_Lock KP_1 KP_Enter "
    "Num_Lock Caps_Lock a Caps_Lock z");
  ASSERT_TRUE(wait_for("2C7A")) << read_file(out_);
  // Key code, and the flags that count for it: the shift keys held, or Caps Lock.
  struct Want {
    uint16_t key;
    uint8_t flags, mask;
  };
  const Want want[] = {
      {0x1000, 0x08, 0x0F},  // Alt+q: Esc-prefixed, not U+00F1
      {0x2308, 0x04, 0x0F},  // Ctrl+H is not Backspace
      {0x0E08, 0x00, 0x0F},  // Backspace
      {0x320D, 0x04, 0x0F},  // Ctrl+M is not Enter
      {0x1C0D, 0x00, 0x0F},  // Enter
      {0x4F31, 0x00, 0x0F},  // keypad 1 with Num Lock: the keypad's scan code and the digit
      {0x1C0D, 0x00, 0x0F},  // keypad Enter
      {0x1E41, 0x40, 0x40},  // Caps Lock, from the X server's indicators
      {0x2C7A, 0x00, 0x40},
  };
  std::vector<std::string> got = keys();
  ASSERT_EQ(got.size(), std::size(want)) << read_file(out_);
  for (size_t i = 0; i < got.size(); ++i) {
    unsigned key = 0, flags = 0;
    ASSERT_EQ(std::sscanf(got[i].c_str(), "%x %x", &key, &flags), 2);
    EXPECT_EQ(key, want[i].key) << i;
    EXPECT_EQ(flags & want[i].mask, want[i].flags) << i << ": " << got[i];
  }
}

}  // namespace
}  // namespace pcbas::term
