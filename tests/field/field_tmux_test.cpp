// The field editor as a person uses it: the field program started in tmux at 80 x 25,
// keys and mouse reports sent in, the pane and its cursor compared with the headless run
// of the same script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/shell.h"

namespace {

using pcbas::test::end_tmux;
using pcbas::test::quote;
using pcbas::test::run;
using pcbas::test::tmux_keys;

// The pane's 25 rows, then its cursor as "cursor ROW COLUMN".
struct Screen {
  std::vector<std::string> rows;
  std::string cursor;
  bool operator==(const Screen&) const = default;
};

std::string app_path() {
  const char* dir = std::getenv("PCBAS_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/tests/pcbas-field-app";
}

class FieldInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    socket_ = "pcbas-field-" + std::to_string(::getpid());
    tmux_ = "tmux -L " + socket_ + " -f /dev/null ";
  }
  void TearDown() override {
    if (!tmux_.empty()) end_tmux(tmux_);
  }

  void start() {
    std::string cmd = quote(app_path()) + "; echo \"exit $?\"; exec sleep 60";
    run(tmux_ + "new-session -d -x 80 -y 25 -s t " + quote("sh -c " + quote(cmd)));
  }
  Screen pane() {
    Screen s;
    s.rows = pcbas::test::text_lines(run(tmux_ + "capture-pane -p -t t"));
    s.rows.resize(25);
    std::string c = run(tmux_ + "display-message -p -t t 'cursor #{cursor_y} #{cursor_x}'");
    while (!c.empty() && c.back() == '\n') c.pop_back();
    s.cursor = c;
    return s;
  }
  Screen headless(const std::string& script) {
    auto lines = pcbas::test::text_lines(run(quote(app_path()) + " --headless " + quote(script)));
    Screen s;
    if (lines.size() < 26) return s;
    s.cursor = lines[25];
    lines.resize(25);
    s.rows = lines;
    return s;
  }
  void send(const std::string& step) { run(tmux_ + "send-keys -t t " + tmux_keys(step)); }

  // Waits, on events the pane shows, until it matches; fails with the last pane seen.
  void expect_screen(const Screen& want) {
    Screen got;
    for (int i = 0; i < 300; ++i) {
      got = pane();
      if (got == want) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (size_t r = 0; r < want.rows.size(); ++r)
      EXPECT_EQ(got.rows[r], want.rows[r]) << "row " << r;
    EXPECT_EQ(got.cursor, want.cursor);
  }
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (run(tmux_ + "capture-pane -p -t t").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string socket_, tmux_;
};

TEST_F(FieldInTmux, TypingShowsAsInTheHeadlessRun) {
  start();
  expect_screen(headless(""));
  // Typed text, Left, Insert on, a character inserted, Del, two word moves, a click on
  // the field (1-based cell 20, 6 is position 8), an insert there, then Enter: the
  // second call shows the exit's arguments under the field.
  const std::vector<std::string> steps = {
      "\"XY\"",       "Left",           "Ins", "z",     "Del", "Ctrl+Left", "Ctrl+Left",
      "press:20,6,0", "release:20,6,0", "Q",   "Enter", "End", "Left"};
  std::string script;
  for (const auto& s : steps) {
    send(s);
    script += s + " ";
    // Each step shows before the next is sent, so the terminal sees them in order.
    expect_screen(headless(script));
  }
  const Screen last = headless(script);
  EXPECT_NE(last.rows[7].find("exit 0"), std::string::npos);
  EXPECT_NE(last.rows[5].find("[Xzllo  bQig world"), std::string::npos) << last.rows[5];
  send("Escape");
  ASSERT_TRUE(wait_for("exit 0"));
}

}  // namespace
