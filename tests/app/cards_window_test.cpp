// The card file in its window on a virtual X server, as a user has it: typed cards, and
// the close box asking before unsaved cards are lost. Skips where SDL, Xvfb or xdotool
// cannot be had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app_support.h"
#include "host/window/window.h"
#include "support/x_display.h"

namespace cards {
namespace {

class CardsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pcbas::window::Window::available()) GTEST_SKIP() << "built without SDL2 (libsdl2-dev)";
    const std::string missing = pcbas::test::missing_x_tools();
    if (!missing.empty()) GTEST_SKIP() << "no " << missing;
    display_ = std::make_unique<pcbas::test::VirtualDisplay>();
    if (!display_->ok()) GTEST_SKIP() << "Xvfb did not start";
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void start(const test::Folder& folder, const char* scale = "0") {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      pcbas::test::leave_out_other_libraries_leaks();
      ::setenv("DISPLAY", display_->name().c_str(), 1);
      const std::string path = test::cards_path();
      if (std::string(scale) == "0") {
        ::execl(path.c_str(), "pcbas-cards", "--window", "--no-sound", "--folder",
                folder.path().c_str(), static_cast<char*>(nullptr));
      } else {
        ::execl(path.c_str(), "pcbas-cards", "--window", "--no-sound", "--scale", scale,
                "--folder", folder.path().c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    window_ = display_->find_window("Card File");
    ASSERT_NE(window_, 0u) << "no window";
    // Keys go to the window only once it has the focus.
    display_->x("timeout 10 xdotool windowfocus --sync " + std::to_string(window_));
  }
  void keys(const std::string& xdotool) {
    display_->x("xdotool " + xdotool);
    // What the program makes of them shows before the next keys come.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The program's exit status once it has left by itself, -1 if it is still running.
  int left_within(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  std::unique_ptr<pcbas::test::VirtualDisplay> display_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
};

TEST_F(CardsWindow, TheCloseBoxAsksBeforeUnsavedCardsAreLost) {
  test::Folder folder("window");
  start(folder);
  keys("type 'ada lovelace'");
  ASSERT_TRUE(display_->send_close(window_));
  EXPECT_EQ(left_within(500), -1) << "it asks first";
  keys("key Escape");  // back to the card
  ASSERT_TRUE(display_->send_close(window_));
  keys("key y");
  EXPECT_EQ(left_within(5000), 0);
  EXPECT_NE(folder.read("CARDS.DAT").find("\nAda Lovelace\t"), std::string::npos);
  // With nothing unsaved it leaves at once.
  start(folder);
  ASSERT_TRUE(display_->send_close(window_));
  EXPECT_EQ(left_within(5000), 0);
}

// A click on "Esc Quit" acts however short it is (a press and its release in one batch
// of events); pressed there and let go elsewhere, it does nothing.
TEST_F(CardsWindow, AClickOnTheKeysLineActsWhateverItsLength) {
  test::Folder folder("click");
  start(folder, "1");
  const std::string w = std::to_string(window_);
  // Row 22, column 75 at 8 x 16 pixels a cell.
  keys("mousemove --window " + w + " 604 360 mousedown 1 mousemove --window " + w +
       " 100 100 mouseup 1");
  EXPECT_EQ(left_within(500), -1) << "let go elsewhere";
  keys("mousemove --window " + w + " 604 360 click 1");
  EXPECT_EQ(left_within(5000), 0);
}

}  // namespace
}  // namespace cards
