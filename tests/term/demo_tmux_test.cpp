// The demo as a person uses it: started in tmux at 80 x 25, keys and mouse reports sent
// in, the pane compared cell for cell with the headless run of the same script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::string> lines_trimmed(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
    start = end + 1;
  }
  while (lines.size() < 25) lines.emplace_back();
  lines.resize(25);
  return lines;
}

std::string demo_path() {
  const char* dir = std::getenv("PCBAS_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/apps/pcbas-demo";
}

// What tmux sends for a script step: a key name of its own, or literal bytes.
std::string tmux_keys(const std::string& step) {
  int col = 0, row = 0, b = 0;
  auto literal = [](const std::string& s) { return "-l " + quote(s); };
  auto sgr = [&](int code, char final_byte) {
    return literal("\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" +
                   std::to_string(row) + final_byte);
  };
  if (std::sscanf(step.c_str(), "mouse:%d,%d", &col, &row) == 2) return sgr(35, 'M');
  if (std::sscanf(step.c_str(), "press:%d,%d,%d", &col, &row, &b) == 3) {
    return sgr(b == 0 ? 0 : b == 1 ? 2 : 1, 'M');
  }
  if (std::sscanf(step.c_str(), "release:%d,%d,%d", &col, &row, &b) == 3) {
    return sgr(b == 0 ? 0 : b == 1 ? 2 : 1, 'm');
  }
  if (step.size() == 1) return literal(step);
  static const std::pair<const char*, const char*> names[] = {
      {"Enter", "Enter"},        {"Tab", "Tab"},          {"Shift+Tab", "BTab"},
      {"Backspace", "BSpace"},   {"Ins", "IC"},           {"Del", "DC"},
      {"PgUp", "PPage"},         {"PgDn", "NPage"},       {"Ctrl+Left", "C-Left"},
      {"Ctrl+Right", "C-Right"}, {"Ctrl+Home", "C-Home"}, {"Ctrl+End", "C-End"},
      {"Ctrl+Backspace", "C-h"},
  };
  for (auto [from, to] : names) {
    if (step == from) return to;
  }
  if (step.rfind("Ctrl+", 0) == 0 && step.size() == 6) {
    return std::string("C-") + static_cast<char>(std::tolower(step[5]));
  }
  if (step.rfind("Alt+", 0) == 0 && step.size() == 5) {
    return std::string("M-") + static_cast<char>(std::tolower(step[4]));
  }
  return step;  // F1..F12, Up, Down, Left, Right, Home, End: the same names
}

class DemoInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    socket_ = "pcbas-term-" + std::to_string(::getpid()) + "-" + info->name();
    tmux_ = "tmux -L " + socket_ + " -f /dev/null ";
  }
  void TearDown() override {
    if (!tmux_.empty()) run(tmux_ + "kill-server 2>/dev/null");
  }

  void start() {
    // A shell stays after the demo, so the pane keeps its modes and tells the exit status.
    std::string cmd = quote(demo_path()) + "; echo \"exit $?\"; exec sleep 60";
    run(tmux_ + "new-session -d -x 80 -y 25 -s t " + quote("sh -c " + quote(cmd)));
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
    return lines_trimmed(run(quote(demo_path()) + " --headless --keys " + quote(script)));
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

  std::string socket_, tmux_;
};

TEST_F(DemoInTmux, KeysAndMouseShowAsInTheHeadlessRun) {
  start();
  expect_screen(headless(""));
  EXPECT_EQ(format("#{alternate_on}#{mouse_sgr_flag}#{mouse_any_flag}"), "111");
  const std::string script =
      "a Z 7 ! Enter Tab Shift+Tab Backspace Ctrl+Backspace Ctrl+A Alt+X F1 F10 F12 Up Down "
      "Left Right Home End PgUp PgDn Del Ctrl+Left Ctrl+Right Ctrl+Home Ctrl+End Ins "
      "mouse:12,7 press:12,7,0 release:12,7,0 press:40,20,1 release:41,20,1 mouse:80,25 q";
  std::string steps = script;
  size_t at = 0;
  while (at < steps.size()) {
    size_t end = steps.find(' ', at);
    if (end == std::string::npos) end = steps.size();
    send(steps.substr(at, end - at));
    at = end + 1;
  }
  expect_screen(headless(script));
  send("Escape");
  ASSERT_TRUE(wait_for_exit("exit 0"));
  expect_terminal_given_back();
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

// Every signal whose default action ends the program gives the terminal back first,
// then ends it as the signal would (the shell sees 128 + the signal's number).
TEST_F(DemoInTmux, EndingSignalsOtherThanTermGiveTheTerminalBack) {
  const std::pair<const char*, int> signals[] = {{"USR1", 138}, {"ALRM", 142}, {"PROF", 155}};
  const std::string first = socket_;
  for (auto [name, status] : signals) {
    // A server of its own for each signal.
    run(tmux_ + "kill-server 2>/dev/null");
    socket_ = first + "-" + name;
    tmux_ = "tmux -L " + socket_ + " -f /dev/null ";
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
  run(tmux_ + "new-session -d -x 80 -y 25 -s t " +
      quote("env PS1='$ ' bash --norc --noprofile -i"));
  send("-l " + quote(demo_path()));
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
