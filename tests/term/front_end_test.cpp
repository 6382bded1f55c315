#include "host/term/front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/scratch.h"
#include "support/shell.h"
#include "host/term/terminfo.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "term/support/vt_screen.h"

namespace pcbas::term {
namespace {

// A front-end on the slave side of a pseudo-terminal; the test is the terminal.
class FrontEndOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{25, 80, 0, 0};
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    front_end_.reset();
    terminal_.reset();
    ::close(master_);
    ::close(slave_);
  }
  // Unless blocking is asked for, each idle turn comes back after 50 ms without input.
  void start(const std::string& terminal_replies = "", FrontEndOptions o = {}, bool block = false) {
    terminal_ = std::make_unique<Terminal>(slave_, slave_);
    ASSERT_TRUE(terminal_->ok());
    type(terminal_replies);
    o.reply_wait_ms = 50;
    if (!block) o.max_wait_ms = 50;
    o.x_locks = false;
    front_end_ = std::make_unique<FrontEnd>(session_, *terminal_, o);
  }
  void type(const std::string& bytes) {
    if (bytes.empty()) return;
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string output() {
    std::string out;
    char buf[65536];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 20) > 0) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Idle turns until the condition holds, at most kTurns of them: each turn waits in
  // poll() for the bytes already written, so a few suffice and the bound only stops a
  // broken front-end.
  static constexpr int kTurns = 40;
  template <class Done>
  bool idle_until(Done done) {
    for (int turn = 0; turn < kTurns && !done(); ++turn) front_end_->idle();
    return done();
  }
  bool idle_until_key() {
    return idle_until([&] { return pc_.keyboard().pending() != 0; });
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  Session session_;
  VirtualPc& pc_ = session_.pc();
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<FrontEnd> front_end_;
};

// What xterm 379 answers at start (recorded): Meta and Alt reset, numeric keypad, then
// Meta set once asked, no win32-input-mode, a truecolour SGR read back, its name and
// type, and its device attributes.
const std::string kXtermReplies =
    "\x1b[?1036;2$y\x1b[?1039;2$y\x1b[?66;2$y\x1b[?1035;1$y\x1b[?1036;1$y\x1b[?9001;0$y"
    "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c"
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// An environment variable set for one test.
class EnvFor {
 public:
  EnvFor(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value, 1);
  }
  ~EnvFor() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Types bytes into the terminal after a while, from a thread of its own, unless it goes
// out of scope first.
class TypeLater {
 public:
  TypeLater(int master, std::string bytes, int ms)
      : thread_([this, master, bytes, ms] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (cancel_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
            return;
          }
          [[maybe_unused]] ssize_t n = ::write(master, bytes.data(), bytes.size());
        }) {}
  ~TypeLater() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cancel_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cancel_;
  bool done_ = false;
  std::thread thread_;
};

// With nothing to do the front-end blocks until input or the program's wake-up: no
// timer of its own wakes it. (A key typed late ends any wait that went wrong.)
TEST_F(FrontEndOnPty, AnIdleTurnBlocksUntilInputOrTheWakeUp) {
  start("\x1b[?62c", {}, true);
  {
    TypeLater rescue(master_, "q", 3000);
    front_end_->wake_at(Clock::now() + std::chrono::milliseconds(40));
    auto t0 = Clock::now();
    EXPECT_TRUE(front_end_->idle());
    EXPECT_GE(ms_since(t0), 39);
    EXPECT_LT(ms_since(t0), 2500);
    EXPECT_EQ(pc_.keyboard().pending(), 0);
  }
  // No wake-up now: only the key ends the wait.
  TypeLater typist(master_, "x", 120);
  auto t0 = Clock::now();
  while (pc_.keyboard().pending() == 0 && ms_since(t0) < 5000) front_end_->idle();
  EXPECT_GE(ms_since(t0), 100);
  EXPECT_EQ(pc_.kbd_read(), 0x2D78);
}

// A program that asked for no wake-up but calls DOS (reads the clock) between polls runs
// again at each timer tick, as the DOS clock changes; once it asks for wake-ups of its
// own, only those count.
TEST_F(FrontEndOnPty, AProgramReadingTheClockIsWokenAtEachTick) {
  start("\x1b[?62c", {}, true);
  {
    TypeLater rescue(master_, "q", 3000);
    pc_.dos_get_time();
    auto t0 = Clock::now();
    front_end_->idle();
    EXPECT_LT(ms_since(t0), 1000);
    EXPECT_EQ(pc_.keyboard().pending(), 0);
  }
  front_end_->wake_at(Clock::now());
  front_end_->idle();  // the wake-up is due at once
  pc_.dos_get_time();
  TypeLater typist(master_, "x", 150);
  auto t0 = Clock::now();
  while (pc_.keyboard().pending() == 0 && ms_since(t0) < 5000) front_end_->idle();
  EXPECT_GE(ms_since(t0), 120);
}

// A terminal that never answers holds the first screen only briefly; one that answers
// late still has its answers taken.
TEST_F(FrontEndOnPty, RepliesThatComeLateStillCount) {
  auto t0 = Clock::now();
  start();
  EXPECT_LT(ms_since(t0), 1000);
  EXPECT_FALSE(front_end_->answered());
  EXPECT_FALSE(front_end_->kitty());
  front_end_->render();
  output();
  type("\x1bP1$r48:2:1:2:3m\x1b\\\x1b[?0u\x1b[?62;c");
  ASSERT_TRUE(idle_until([&] { return front_end_->answered(); }));
  EXPECT_TRUE(front_end_->kitty());
  EXPECT_TRUE(front_end_->truecolour());
  std::string out = output();
  EXPECT_NE(out.find(kKittyFlags), std::string::npos);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);  // drawn again in truecolour
  EXPECT_NE(out.find("48;2;"), std::string::npos);
  type("\x1b[97;65u");  // and keys come in the kitty protocol
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x1E41);
}

// win32-input-mode is asked for only where the terminal knows the mode, and always
// reset on the way out.
TEST_F(FrontEndOnPty, Win32InputModeWhereTheTerminalHasIt) {
  start("\x1b[?9001;2$y\x1b[?61;6;7;22;23;24;28;32;42c");
  EXPECT_TRUE(front_end_->win32_input());
  EXPECT_STREQ(front_end_->lock_source(), "win32");
  EXPECT_NE(output().find("\x1b[?9001h"), std::string::npos);
  type("\x1b[65;30;97;1;160;1_\x1b[65;30;97;0;160;1_");  // 'a' with Caps and Num Lock
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x1E61);
  EXPECT_EQ(pc_.keyboard().shift_flags() & (kFlagCaps | kFlagNum | kFlagScroll),
            kFlagCaps | kFlagNum);
  front_end_.reset();
  terminal_.reset();
  EXPECT_NE(output().find("\x1b[?9001l"), std::string::npos);
}

TEST_F(FrontEndOnPty, XtermWithoutWin32InputModeIsNotAskedForIt) {
  start(kXtermReplies);
  EXPECT_FALSE(front_end_->win32_input());
  EXPECT_STREQ(front_end_->terminal(), "xterm");
  EXPECT_EQ(output().find("\x1b[?9001h"), std::string::npos);
}

// The application keypad only where it leaves every keypad key readable.
TEST_F(FrontEndOnPty, TheKeypadModeIsAskedForByTerminal) {
  struct Case {
    const char* term;
    std::string replies;
    const char* name;
    bool keypad;
  };
  const Case cases[] = {
      {"xterm", kXtermReplies, "xterm", true},
      {"rxvt-unicode-256color", "\x1b[?1036;0$y\x1b[>85;95;0c\x1b[?1;2c", "rxvt", false},
      {"st-256color", "\x1b[?6c", "st", true},
      {"alacritty", "\x1b[>0;1700;1c\x1b[?6c", "alacritty", false},
      {"xterm-256color", "\x1b[?62c", "", false},
  };
  for (const Case& c : cases) {
    EnvFor term("TERM", c.term);
    start(c.replies);
    EXPECT_STREQ(front_end_->terminal(), c.name) << c.term;
    const std::string out = output();
    EXPECT_EQ(out.find("\x1b=") != std::string::npos, c.keypad) << c.term;
    front_end_.reset();
    terminal_.reset();
    output();
  }
}

TEST_F(FrontEndOnPty, StKeypadArrowsAndSilentTruecolour) {
  EnvFor term("TERM", "st-256color");
  EnvFor colorterm("COLORTERM", "");
  start("\x1b[?6c");
  EXPECT_TRUE(front_end_->truecolour());
  type("\x1bOr");  // keypad Down in application mode
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x5000);
}

TEST_F(FrontEndOnPty, TwoHundredFiftySixColoursWhereTerminfoHasThem) {
  EnvFor term("TERM", "xterm-256color");
  EnvFor colorterm("COLORTERM", "");
  start("\x1b[?62c");
  EXPECT_EQ(front_end_->colour(), ColourDepth::k256);
  pc_.video().set_mode(3);
  front_end_->render();
  EXPECT_NE(output().find("48;5;16"), std::string::npos);
}

// Behind tmux, Alt with a terminal that sets bit 7 arrives as an accented letter alone
// in a read: the key stays (it may be one), and the last row says once what fixes it
// until the next key.
TEST_F(FrontEndOnPty, AnAccentedLetterAloneBehindTmuxShowsTheFixOnce) {
  EnvFor locale("LC_ALL", "C.UTF-8");
  start("\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c");
  EXPECT_STREQ(front_end_->terminal(), "tmux");
  front_end_->render();
  output();
  type("\xc3\xa1");
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x00A0);
  EXPECT_NE(front_end_->hint().find("metaSendsEscape"), std::string::npos);
  front_end_->render();
  testing::VtScreen vt(25, 80);
  std::string out = output();
  ASSERT_TRUE(vt.feed(out.substr(out.find("\x1b["))));
  EXPECT_NE(vt.row_text(24).find("metaSendsEscape"), std::string::npos);
  type("b");
  ASSERT_TRUE(idle_until_key());
  pc_.kbd_read();
  front_end_->render();
  ASSERT_TRUE(vt.feed(output()));
  EXPECT_EQ(vt.row_text(24).find("metaSendsEscape"), std::string::npos);
  type("\xc3\xa9");  // once only
  ASSERT_TRUE(idle_until_key());
  front_end_->render();
  ASSERT_TRUE(vt.feed(output()));
  EXPECT_EQ(vt.row_text(24).find("metaSendsEscape"), std::string::npos);
}

// A lone byte with bit 7 from a terminal in a UTF-8 locale is Alt with the key.
TEST_F(FrontEndOnPty, ALoneMetaByteIsAlt) {
  EnvFor locale("LC_ALL", "C.UTF-8");
  start("\x1b[?62c");
  type("\xf1");  // Alt+q
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x1000);
  EXPECT_FALSE(front_end_->hint().empty());
}

int g_stops = 0;
void count_stop(int) {
  ++g_stops;
}

// The suspend key stops the program (its SIGTSTP, here caught by the test) and is not
// typed; other keys are.
TEST_F(FrontEndOnPty, TheSuspendKeyStopsTheProgramInsteadOfTyping) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = count_stop;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(::sigaction(SIGTSTP, &sa, &old), 0);
  g_stops = 0;
  FrontEndOptions o;
  o.suspend_key = *bios_code("Ctrl+F12");
  start("\x1b[?62c", o);
  type("\x1b[24;5~x");
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(pc_.kbd_read(), 0x2D78);
  EXPECT_EQ(pc_.keyboard().pending(), 0);
  ::sigaction(SIGTSTP, &old, nullptr);
}

TEST_F(FrontEndOnPty, ModifiersAreHeldWhileTheKeyIsDelivered) {
  start();
  type("\x1b[1;5D");
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagCtrl);
  EXPECT_EQ(pc_.kbd_read(), 0x7300);
  type("x");
  ASSERT_TRUE(idle_until_key());
  EXPECT_FALSE(pc_.keyboard().shift_flags() & kFlagCtrl);
  EXPECT_EQ(pc_.kbd_read(), 0x2D78);
}

TEST_F(FrontEndOnPty, LoneEscArrivesAfterItsWait) {
  start();
  type("\x1b");
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x011B);
}

TEST_F(FrontEndOnPty, InsTogglesInsert) {
  start();
  type("\x1b[2~");
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagInsert);
  EXPECT_EQ(pc_.kbd_read(), 0x5200);
}

TEST_F(FrontEndOnPty, MouseReportsMoveAndPressTheDriver) {
  struct Case {
    uint8_t mode;
    std::string report;
    int16_t x, y, buttons;
  };
  const Case cases[] = {
      {3, "\x1b[<0;11;6M", 80, 40, 1},
      {3, "\x1b[<2;80;25M", 632, 192, 2},
      {1, "\x1b[<0;21;6M", 160, 40, 1},      // 40 columns: two terminal cells a PC cell
      {3, "\x1b[<0;200;100M", 632, 192, 1},  // beyond the screen: held at its edge
  };
  start();
  for (const Case& c : cases) {
    pc_.video().set_mode(c.mode);
    int16_t count = 0;
    pc_.mouse_reset(count);
    // As a program reads the buttons: through the driver, whose reads let the release
    // after a press through.
    auto held = [&] {
      int16_t b = 0, x = 0, y = 0;
      pc_.mouse_get_state(b, x, y);
      return b;
    };
    type(c.report);
    idle_until([&] { return held() != 0; });
    MouseDriverState m = pc_.mouse().state();
    EXPECT_EQ(m.x, c.x) << c.report.substr(1);
    EXPECT_EQ(m.y, c.y) << c.report.substr(1);
    EXPECT_EQ(m.buttons, c.buttons) << c.report.substr(1);
    type(c.report.substr(0, c.report.size() - 1) + "m");
    idle_until([&] { return held() == 0; });
    EXPECT_EQ(pc_.mouse().state().buttons, 0);
    EXPECT_EQ(pc_.mouse().state().presses[c.buttons == 2 ? 1 : 0], 1);
    EXPECT_EQ(pc_.mouse().state().releases[c.buttons == 2 ? 1 : 0], 1);
  }
}

TEST_F(FrontEndOnPty, KittyLockStatesReachTheFlagByte) {
  start("\x1b[?0u\x1b[?62c");
  EXPECT_TRUE(front_end_->kitty());
  EXPECT_NE(output().find("\x1b[>13u"), std::string::npos);
  type("\x1b[97;65u");  // 'a' with Caps Lock on
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagCaps);
  EXPECT_EQ(pc_.kbd_read(), 0x1E41);
}

TEST_F(FrontEndOnPty, WithoutKittyTheLockFlagsKeepTheirState) {
  start("\x1b[?62c");
  EXPECT_FALSE(front_end_->kitty());
  pc_.keyboard().set_shift_flag(kFlagCaps, true);
  type("a");
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagCaps);
}

TEST_F(FrontEndOnPty, ScreenIsShownAndShrinkingTheTerminalRedraws) {
  start();
  uint8_t text[] = "Hello";
  VideoRamWindow w = pc_.video_ram();
  for (int i = 0; i < 5; ++i) {
    w.bytes[0xB8000 - w.base + 2 * (3 * 80 + 10 + i)] = text[i];
    w.bytes[0xB8000 - w.base + 2 * (3 * 80 + 10 + i) + 1] = 0x1E;
  }
  front_end_->render();
  testing::VtScreen vt(25, 80);
  std::string out = output();
  // Drop the mode set-up ahead of the frame; the model knows only what frames use.
  ASSERT_TRUE(vt.feed(out.substr(out.find("\x1b[0;"))));
  EXPECT_EQ(vt.row_text(3).substr(10, 5), "Hello");
  winsize small{5, 12, 0, 0};
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &small), 0);
  front_end_->render();
  std::string again = output();
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  testing::VtScreen tiny(5, 12);
  ASSERT_TRUE(tiny.feed(again.substr(again.find("\x1b[0;"))));
  EXPECT_EQ(tiny.row_text(3), "          He");
}

TEST_F(FrontEndOnPty, TerminalModesAreGivenBack) {
  start();
  front_end_.reset();
  terminal_.reset();
  termios after{};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  std::string out = output();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos);
  EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1006h"));
  EXPECT_NE(out.find("\x1b[?1006l"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?2004l"), std::string::npos);
}

TEST_F(FrontEndOnPty, XtermKeyModesAreSetAndPutBack) {
  start(kXtermReplies);
  EXPECT_FALSE(front_end_->kitty());
  EXPECT_TRUE(front_end_->truecolour());  // from the colour query's reply
  std::string out = output();
  for (const char* want : {"\x1b[?1036$p", "\x1b[?1036h\x1b[?1039h", "\x1b[>4;2m", "\x1b="}) {
    EXPECT_NE(out.find(want), std::string::npos) << want + 1;
  }
  // The modes in force are asked for before any is changed.
  for (const char* mode : {"1036", "1039", "66", "1035"}) {
    const std::string query = std::string("\x1b[?") + mode + "$p";
    EXPECT_LT(out.find(query), out.find("\x1b[?1036h")) << mode;
  }
  EXPECT_LT(out.find("\x1b[?1036$p"), out.find("\x1b="));
  // Replies are no keys.
  EXPECT_EQ(pc_.keyboard().pending(), 0);
  front_end_.reset();
  terminal_.reset();
  out = output();
  for (const char* want : {"\x1b[?1036l\x1b[?1039l", "\x1b[>4m", "\x1b>\x1b[?1035h"}) {
    EXPECT_NE(out.find(want), std::string::npos) << want + 1;
  }
}

TEST_F(FrontEndOnPty, PreviousModesArePutBackAsTheyWere) {
  start(
      "\x1b[?1036;1$y\x1b[?1039;2$y\x1b[?66;1$y\x1b[?1035;2$y\x1b[?1036;1$y\x1b[>41;379;0c"
      "\x1b[?62c");
  front_end_.reset();
  terminal_.reset();
  std::string out = output();
  const std::string back = out.substr(out.rfind("\x1b[?2004l"));
  EXPECT_NE(back.find("\x1b[?1036h\x1b[?1039l\x1b="), std::string::npos);
  EXPECT_EQ(back.find("1035h"), std::string::npos);  // it was off before
}

TEST_F(FrontEndOnPty, ATerminalThatKeepsMetaGivesAltFromTheMetaBit) {
  start("\x1b[?1036;2$y\x1b[?1039;2$y\x1b[?1036;2$y\x1b[?62c");
  type("\xc3\xb1");  // Alt+q with bit 7, as UTF-8
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagAlt);
  EXPECT_EQ(pc_.kbd_read(), 0x1000);
}

TEST_F(FrontEndOnPty, TruecolourCanBeForcedOff) {
  FrontEndOptions o;
  o.colour = ColourDepth::kAnsi16;
  start(kXtermReplies, o);
  EXPECT_FALSE(front_end_->truecolour());
}

TEST_F(FrontEndOnPty, APasteWithNoEndLetsKeysThroughAgain) {
  start();
  type("\x1b[200~ab");
  ASSERT_TRUE(idle_until_key());
  // The paste ended when no byte came for a while: Esc is a key again.
  for (int i = 0; i < 100 && pc_.keyboard().pending() < 2; ++i) front_end_->idle();
  ASSERT_EQ(pc_.keyboard().pending(), 2);
  EXPECT_EQ(pc_.kbd_read(), 0x1E61);
  EXPECT_EQ(pc_.kbd_read(), 0x3062);
  type("\x1b");
  ASSERT_TRUE(idle_until_key());
  EXPECT_EQ(pc_.kbd_read(), 0x011B);
}

TEST_F(FrontEndOnPty, KittyScrollLockKeyTogglesItsFlag) {
  start("\x1b[?0u\x1b[?62c");
  ASSERT_TRUE(front_end_->kitty());
  EXPECT_STREQ(front_end_->lock_source(), "kitty");
  type("\x1b[57359u");
  for (int i = 0; i < 100 && !(pc_.keyboard().shift_flags() & kFlagScroll); ++i) front_end_->idle();
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagScroll);
  type("\x1b[57358u");  // Caps Lock's own press turns it on
  for (int i = 0; i < 100 && !(pc_.keyboard().shift_flags() & kFlagCaps); ++i) front_end_->idle();
  EXPECT_TRUE(pc_.keyboard().shift_flags() & kFlagCaps);
  EXPECT_EQ(pc_.keyboard().pending(), 0);
}

// The screen is video memory as it stands: the driver's pointer is in it, shown once.
TEST_F(FrontEndOnPty, ThePointerShowsAsTheDriverDrewItInVideoMemory) {
  start();
  int16_t buttons = 0;
  pc_.mouse_reset(buttons);
  pc_.mouse_show();
  pc_.mouse().move(8 * 10, 8 * 3);  // column 10, row 3
  EXPECT_EQ(pc_.video().cell(3, 10).attr, 0x70);
  front_end_->render();
  std::string out = output();
  testing::VtScreen vt(25, 80);
  ASSERT_TRUE(vt.feed(out.substr(out.find("\x1b[0;"))));
  // Grey on black inverted: black on grey.
  EXPECT_EQ(vt.at(3, 10).bg, vt.at(3, 11).fg);
  EXPECT_NE(vt.at(3, 10).bg, vt.at(3, 11).bg);
  pc_.mouse_hide();
  EXPECT_EQ(pc_.video().cell(3, 10).attr, 0x07);
  front_end_->render();
  ASSERT_TRUE(vt.feed(output()));
  EXPECT_EQ(vt.at(3, 10).bg, vt.at(3, 11).bg);
}

// A paste longer than the BIOS ring arrives whole, in order: the rest waits in the
// front-end while the program reads what the ring holds.
TEST_F(FrontEndOnPty, APasteLongerThanTheRingArrivesWhole) {
  start();
  pc_.speaker().keep_events(true);
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 26);
  type("\x1b[200~" + text + "\x1b[201~");
  std::string got;
  size_t most = 0;
  for (int turn = 0; turn < 400 && got.size() < text.size(); ++turn) {
    front_end_->idle();
    most = std::max(most, pc_.keyboard().pending());
    // The program reads a few keys at a time, slower than they come.
    for (int i = 0; i < 3 && pc_.keyboard().pending() != 0; ++i) {
      got += static_cast<char>(pc_.kbd_read() & 0xFF);
    }
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(most, Keyboard::kRingKeys);
  EXPECT_TRUE(pc_.speaker().events().empty());  // never a full ring's beep
}

TEST_F(FrontEndOnPty, ASmallTerminalSaysWhatItNeedsAndKeepsTheExitHint) {
  FrontEndOptions o;
  o.exit_hint = "Esc leaves";
  winsize small{20, 60, 0, 0};
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &small), 0);
  start("", o);
  front_end_->render();
  std::string out = output();
  testing::VtScreen vt(20, 60);
  ASSERT_TRUE(vt.feed(out.substr(out.find("\x1b[0;"))));
  EXPECT_EQ(vt.row_text(19).substr(0, 10), "Esc leaves");
  EXPECT_NE(vt.row_text(19).find("80x25"), std::string::npos);
}

}  // namespace
}  // namespace pcbas::term

namespace pcbas::term {
namespace {

// Terminfo entries of our own, compiled with tic: RGB or Tc says truecolour, colors the
// palette's size.
TEST(Terminfo, ColoursAndTruecolourFromTheEntry) {
  if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "tic is not installed";
  test::ScratchDir scratch("terminfo");
  const std::string dir = (scratch / "terminfo").string(), src = (scratch / "entries.src").string();
  FILE* f = std::fopen(src.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "pcbas-rgb|truecolour test entry,\n\tRGB,\n\tuse=xterm,\n"
      "pcbas-tc|tmux-style test entry,\n\tTc,\n\tuse=xterm,\n"
      "pcbas-256|256 colours,\n\tcolors#256,\n\tuse=xterm,\n",
      f);
  std::fclose(f);
  ASSERT_EQ(std::system(("tic -x -o " + test::quote(dir) + " " + test::quote(src) + " 2>/dev/null")
                           .c_str()),
            0);
  const char* old_term = std::getenv("TERM");
  const std::string saved = old_term ? old_term : "";
  ::setenv("TERMINFO", dir.c_str(), 1);
  struct Case {
    const char* term;
    bool truecolour;
    int colours;
  };
  const Case cases[] = {{"pcbas-rgb", true, 8},
                        {"pcbas-tc", true, 8},
                        {"pcbas-256", false, 256},
                        {"xterm", false, 8},
                        {"no-such-terminal", false, 0}};
  for (const Case& c : cases) {
    ::setenv("TERM", c.term, 1);
    const TerminfoColour got = terminfo_colour();
    EXPECT_EQ(got.truecolour, c.truecolour) << c.term;
    if (std::string(c.term) != "xterm") {
      EXPECT_EQ(got.colours, c.colours) << c.term;
    }
  }
  // Not an entry, or cut short: nothing, and nothing read out of bounds.
  const std::string junk[] = {"", "\x1a\x01", std::string(12, '\xff'), "\x1a\x01\x05"};
  for (const std::string& j : junk) {
    EXPECT_FALSE(terminfo_entry_colour(j).truecolour);
    EXPECT_EQ(terminfo_entry_colour(j).colours, 0);
  }
  FILE* e = std::fopen((dir + "/p/pcbas-rgb").c_str(), "rb");
  ASSERT_NE(e, nullptr);
  std::string whole;
  for (int c; (c = std::fgetc(e)) != EOF;) whole += static_cast<char>(c);
  std::fclose(e);
  ASSERT_TRUE(terminfo_entry_colour(whole).truecolour);
  for (size_t cut = 0; cut < whole.size(); ++cut) terminfo_entry_colour(whole.substr(0, cut));
  ::setenv("TERM", "../x/xterm", 1);  // a path is no terminal name
  EXPECT_FALSE(terminfo_colour().truecolour);
  ::unsetenv("TERMINFO");
  if (old_term) ::setenv("TERM", saved.c_str(), 1);
}

TEST(ColourReply, TruecolourOnlyWhenTheColourComesBack) {
  EXPECT_TRUE(colour_reply_is_truecolour("1$r0;48;2;1;2;3m"));
  EXPECT_TRUE(colour_reply_is_truecolour("1$r48:2::1:2:3m"));
  EXPECT_TRUE(colour_reply_is_truecolour("1$r48:2:0:1:2:3m"));
  EXPECT_FALSE(colour_reply_is_truecolour("1$r0;48;5;16m"));  // the nearest of 256
  EXPECT_FALSE(colour_reply_is_truecolour("0$r"));            // not understood
  EXPECT_FALSE(colour_reply_is_truecolour("1$r0;48;2;1;2m"));
}

}  // namespace
}  // namespace pcbas::term
