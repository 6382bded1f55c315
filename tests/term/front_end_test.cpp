#include "term/front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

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
  void start(const std::string& terminal_replies = "") {
    terminal_ = std::make_unique<Terminal>(slave_, slave_);
    ASSERT_TRUE(terminal_->ok());
    type(terminal_replies);
    FrontEndOptions o;
    o.kitty_query_timeout_ms = 50;
    front_end_ = std::make_unique<FrontEnd>(pc_, *terminal_, o);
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
    return idle_until([&] { return pc_.pending_keys() != 0; });
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  VirtualPc pc_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<FrontEnd> front_end_;
};

TEST_F(FrontEndOnPty, ModifiersAreHeldWhileTheKeyIsDelivered) {
  start();
  type("\x1b[1;5D");
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.shift_flags() & kFlagCtrl);
  EXPECT_EQ(pc_.kbd_read(), 0x7300);
  type("x");
  ASSERT_TRUE(idle_until_key());
  EXPECT_FALSE(pc_.shift_flags() & kFlagCtrl);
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
  EXPECT_TRUE(pc_.shift_flags() & kFlagInsert);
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
    pc_.set_video_mode(c.mode);
    int16_t count = 0;
    pc_.mouse_reset(count);
    type(c.report);
    idle_until([&] { return pc_.mouse().buttons != 0; });
    MouseDriverState m = pc_.mouse();
    EXPECT_EQ(m.x, c.x) << c.report.substr(1);
    EXPECT_EQ(m.y, c.y) << c.report.substr(1);
    EXPECT_EQ(m.buttons, c.buttons) << c.report.substr(1);
    type(c.report.substr(0, c.report.size() - 1) + "m");
    idle_until([&] { return pc_.mouse().buttons == 0; });
    EXPECT_EQ(pc_.mouse().buttons, 0);
    EXPECT_EQ(pc_.mouse().presses[c.buttons == 2 ? 1 : 0], 1);
    EXPECT_EQ(pc_.mouse().releases[c.buttons == 2 ? 1 : 0], 1);
  }
}

TEST_F(FrontEndOnPty, KittyLockStatesReachTheFlagByte) {
  start("\x1b[?0u\x1b[?62c");
  EXPECT_TRUE(front_end_->kitty());
  EXPECT_NE(output().find("\x1b[>13u"), std::string::npos);
  type("\x1b[97;65u");  // 'a' with Caps Lock on
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.shift_flags() & kFlagCaps);
  EXPECT_EQ(pc_.kbd_read(), 0x1E41);
}

TEST_F(FrontEndOnPty, WithoutKittyTheLockFlagsKeepTheirState) {
  start("\x1b[?62c");
  EXPECT_FALSE(front_end_->kitty());
  pc_.set_shift_flag(kFlagCaps, true);
  type("a");
  ASSERT_TRUE(idle_until_key());
  EXPECT_TRUE(pc_.shift_flags() & kFlagCaps);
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

}  // namespace
}  // namespace pcbas::term
