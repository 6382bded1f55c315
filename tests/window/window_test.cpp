// The window on a virtual X server: keys typed through the X server (xdotool) reach the
// PC as a PC keyboard gives them, clicks land in their cells, the picture follows the
// window's size, and what the window shows is, pixel for pixel, the library's picture of
// the same screen (pcbas_screen_picture, which the card file's PNG pictures hold). Skips where SDL, Xvfb or xdotool cannot be had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capi/sessions.h"
#include "frame/bios_keys.h"
#include "host/window/window.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pcbas/pcbas.h"
#include "support/scratch.h"
#include "support/x_display.h"

namespace pcbas::window {
namespace {

using Clock = std::chrono::steady_clock;

// The library's picture of a screen: PCBAS_PICTURE_WIDTH x PCBAS_PICTURE_HEIGHT RGB pixels.
struct Picture {
  uint32_t width = PCBAS_PICTURE_WIDTH, height = PCBAS_PICTURE_HEIGHT;
  std::string bytes;
  uint32_t rgb(uint32_t x, uint32_t y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) << 16 |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 2]));
  }
};
constexpr const char* kTitle = "pcbas window test";
constexpr uint16_t kCloseKey = 0x0400;

// Every character in every colour but blinking ones, and a line of text.
void draw_known_screen(VirtualPc& pc) {
  auto put = [&](int cell, uint8_t ch, uint8_t attr) {
    pc.poke8(0xB800, static_cast<uint16_t>(cell * 2), ch);
    pc.poke8(0xB800, static_cast<uint16_t>(cell * 2 + 1), attr);
    pc.poke8(0xB000, static_cast<uint16_t>(cell * 2), ch);
    pc.poke8(0xB000, static_cast<uint16_t>(cell * 2 + 1), attr);
  };
  const int columns = pc.video().text_columns();
  for (int i = 0; i < 256; ++i) {
    put((1 + i / 32) * columns + (i % 32), static_cast<uint8_t>(i),
        static_cast<uint8_t>((i * 7) & 0x7F));
  }
  const std::string text = "pcbas \xC9\xCD\xBB \xB0\xB1\xB2\xDB 0123 AaZz";
  for (size_t i = 0; i < text.size(); ++i)
    put(12 * columns + 2 + static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x1E);
}

volatile sig_atomic_t g_hung_up = 0;
void on_hangup(int) {
  g_hung_up = 1;
  pcbas_end_input_from_signal();
}

// The program in the window, started by the tests below, with the window opened as a C
// program opens one (pcbas_window_open_with on a session of its own) and its screen
// drawn and read through the PC model: what PCBAS_WINDOW_CHILD says it shows ("keys",
// "screen:MODE", "cursor", "steady"; "late" is "keys" that, once it has read a w, stops
// polling for a while), each key it reads (function 10h) with the flags and the
// picture's place, each press of a button with its cell, into PCBAS_WINDOW_OUT; the
// library's picture of the screen (pcbas_screen_picture, what the card file's PNG
// pictures hold) into PCBAS_WINDOW_PICTURE. 's' and 'h' show and hide the mouse
// pointer; the close box ends it, and so does SIGHUP, as a program's handler ends its input.
TEST(WindowChild, Run) {
  const char* mode = std::getenv("PCBAS_WINDOW_CHILD");
  const char* out_path = std::getenv("PCBAS_WINDOW_OUT");
  if (!mode || !out_path) GTEST_SKIP() << "run by the window tests only";
  FILE* out = std::fopen(out_path, "w");
  ASSERT_NE(out, nullptr);
  pcbas_session* c = pcbas_session_new();
  ASSERT_NE(c, nullptr);
  pcbas_session_use(c);
  VirtualPc& pc = c->pc();
  const std::string m = mode;
  if (m.rfind("screen:", 0) == 0) pc.video().set_mode(static_cast<uint8_t>(std::atoi(mode + 7)));
  draw_known_screen(pc);
  pc.video_set_cursor_shape(0x20, 0);
  if (m == "cursor" || m == "steady") {
    pc.video_set_cursor(0, 5, 10);
    pc.video_set_cursor_shape(6, 7);
  }
  ASSERT_EQ(pcbas_set_close_key(kCloseKey), PCBAS_OK);
  PcbasWindowOptions options{};
  options.size = sizeof options;
  options.title = kTitle;
  options.scale = 1;
  if (m == "steady") options.blink_timeout_ms = 1000;
  if (pcbas_window_open_with(&options) != PCBAS_OK) {
    std::fprintf(out, "error %s\n", pcbas_last_error_message());
    std::fclose(out);
    pcbas_session_use(nullptr);
    pcbas_session_free(c);
    return;
  }
  if (const char* path = std::getenv("PCBAS_WINDOW_PICTURE")) {
    std::string rgb(PCBAS_PICTURE_BYTES, '\0');
    ASSERT_EQ(pcbas_screen_picture(reinterpret_cast<uint8_t*>(rgb.data()), PCBAS_PICTURE_BYTES,
                                   nullptr),
              PCBAS_OK)
        << pcbas_last_error_message();
    std::ofstream(path, std::ios::binary) << rgb;
  }
  ::signal(SIGHUP, on_hangup);
  std::fprintf(out, "ready\n");
  std::fflush(out);
  for (;;) {
    uint16_t key = 0;
    if (pc.kbd_peek_extended(key)) {
      key = pc.kbd_read_extended();
      const Area a = c->window->picture();
      std::fprintf(out, "key %04X %02X picture %d %d %d %d\n", key, pc.keyboard().shift_flags(),
                   a.x, a.y, a.w, a.h);
      std::fflush(out);
      if (key == kCloseKey) break;
      if (g_hung_up && key == 0x011B) {
        std::fprintf(out, "ended\n");
        break;
      }
      if ((key & 0xFF) == 's') pc.mouse_show();
      if ((key & 0xFF) == 'h') pc.mouse_hide();
      if (m == "late" && (key & 0xFF) == 'w') std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      continue;
    }
    for (int16_t b = 0; b < 3; ++b) {
      int16_t buttons = 0, count = 0, x = 0, y = 0;
      pc.mouse_press_info(b, buttons, count, x, y);
      if (count > 0) {
        std::fprintf(out, "press %d %d %d\n", b, y / 8, x / 8);
        std::fflush(out);
      }
    }
  }
  std::fclose(out);
  // Freeing the session closes its window.
  pcbas_session_use(nullptr);
  EXPECT_EQ(pcbas_session_free(c), PCBAS_OK);
}

class WindowUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Window::available()) GTEST_SKIP() << "built without SDL2 (libsdl2-dev): no window";
    const std::string missing = test::missing_x_tools();
    if (!missing.empty()) GTEST_SKIP() << "no " << missing;
    if (!find_font("", font_, error_)) GTEST_SKIP() << error_;
    display_ = std::make_unique<test::VirtualDisplay>();
    if (!display_->ok()) GTEST_SKIP() << "Xvfb did not start";
    scratch_ = std::make_unique<test::ScratchDir>("window");
    out_ = (*scratch_ / "keys.out").string();
    picture_ = (*scratch_ / "screen.rgb").string();
  }

  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGTERM);
      ::waitpid(child_, nullptr, 0);
    }
    display_.reset();
  }

  // Starts the program showing what mode says, and waits for its window.
  void start(const std::string& mode) {
    std::remove(out_.c_str());
    child_ = ::fork();
    if (child_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      pcbas::test::leave_out_other_libraries_leaks();
      ::setenv("DISPLAY", display_->name().c_str(), 1);
      ::setenv("PCBAS_WINDOW_CHILD", mode.c_str(), 1);
      ::setenv("PCBAS_WINDOW_OUT", out_.c_str(), 1);
      ::setenv("PCBAS_WINDOW_PICTURE", picture_.c_str(), 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::execl("/proc/self/exe", "window_tests", "--gtest_filter=WindowChild.Run",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_TRUE(wait_for("ready")) << read_out();
    window_ = display_->find_window(kTitle);
    ASSERT_NE(window_, 0u);
    // At the screen's corner, so that every size tried stays on the screen.
    display_->x("xdotool windowmove " + std::to_string(window_) + " 0 0");
    display_->x("xdotool windowfocus " + std::to_string(window_));
    // The window has the keyboard once a key arrives.
    for (int i = 0; i < 50 && !has("key 3920"); ++i) {
      display_->x("xdotool key space");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(wait_for("key 3920")) << read_out();
    seen_ = read_out().size();
  }

  std::string read_out() const {
    std::ifstream f(out_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool has(const std::string& text) const { return read_out().find(text) != std::string::npos; }
  bool wait_for(const std::string& text, int timeout_ms = 10000) const {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < until) {
      if (has(text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The lines recorded since the last call, once one holds text (or the time is up).
  std::vector<std::string> lines_until(const std::string& text) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    std::string all;
    while (Clock::now() < until) {
      all = read_out();
      if (all.find(text, seen_) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines;
    std::istringstream in(all.substr(std::min(seen_, all.size())));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    seen_ = all.size();
    return lines;
  }
  // Sends xdotool arguments, then z; the keys read before the z, "SSCC" each.
  std::vector<std::string> keys_of(const std::string& args) {
    display_->x("xdotool " + args);
    display_->x("xdotool key z");
    std::vector<std::string> keys;
    for (const std::string& l : lines_until("key 2C7A")) {
      if (l.rfind("key 2C7A", 0) == 0) break;
      if (l.rfind("key ", 0) == 0) keys.push_back(l.substr(4, 4));
    }
    return keys;
  }
  // The recorded line of the next key: "key SSCC FF picture X Y W H".
  std::string next_key(const std::string& args) {
    display_->x("xdotool " + args);
    for (const std::string& l : lines_until("key ")) {
      if (l.rfind("key ", 0) == 0) return l;
    }
    return "";
  }

  // The picture's place the program last reported with a key.
  Area picture_now() {
    const std::string l = next_key("key space");
    Area a;
    std::sscanf(l.c_str(), "key %*x %*x picture %d %d %d %d", &a.x, &a.y, &a.w, &a.h);
    return a;
  }
  // Resizes the window and waits until the program has the new size.
  void resize_to(int width, int height) {
    display_->x("xdotool windowsize " + std::to_string(window_) + " " + std::to_string(width) +
                " " + std::to_string(height));
    picture_becomes(fit_picture(width, height, Fit::kWhole));
  }
  // Whether the program reports the picture's place as want within a second or so.
  bool picture_becomes(const Area& want) {
    for (int i = 0; i < 50; ++i) {
      if (picture_now() == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  Picture picture() {
    std::ifstream f(picture_, std::ios::binary);
    Picture p;
    p.bytes.assign(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(p.bytes.size(), size_t{PCBAS_PICTURE_BYTES});
    p.bytes.resize(PCBAS_PICTURE_BYTES);
    return p;
  }

  // How many window pixels differ from the picture scaled by a whole number at (x, y).
  static int differences(const test::Shot& shot, const Picture& pic, int scale, int x0 = 0,
                         int y0 = 0) {
    int wrong = 0;
    for (uint32_t y = 0; y < pic.height * static_cast<uint32_t>(scale); ++y) {
      for (uint32_t x = 0; x < pic.width * static_cast<uint32_t>(scale); ++x) {
        if (shot.at(x0 + static_cast<int>(x), y0 + static_cast<int>(y)) !=
            pic.rgb(x / static_cast<uint32_t>(scale), y / static_cast<uint32_t>(scale))) {
          ++wrong;
        }
      }
    }
    return wrong;
  }

  // Whether the cursor shows in the window now, at row 5 column 10: an underline on its
  // lines 12 to 15 in the colour of the character there (46h: brown); the rest of the
  // window is the picture, which has no cursor.
  bool cursor_shown(const Picture& pic) {
    const test::Shot shot = display_->capture(window_);
    EXPECT_EQ(shot.width, 640);
    int under = 0, elsewhere = 0;
    for (int y = 0; y < 400 && shot.width == 640; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (shot.at(x, y) == pic.rgb(static_cast<uint32_t>(x), static_cast<uint32_t>(y))) continue;
        const bool cursor = x >= 80 && x < 88 && y >= 5 * 16 + 12 && y < 6 * 16;
        ++(cursor ? under : elsewhere);
      }
    }
    EXPECT_EQ(elsewhere, 0);
    if (under == 0) return false;
    EXPECT_EQ(under, 8 * 4);
    EXPECT_EQ(shot.at(80, 5 * 16 + 15), kPcPalette[6]);
    return true;
  }
  // How often the cursor showed and did not in captures over that long.
  // Samples for ms, or until both counts reach enough (a capture takes long on a busy
  // machine, so a blink test waits for its samples rather than for a time).
  std::pair<int, int> watch_cursor(const Picture& pic, int ms, int enough = 0) {
    int on = 0, off = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until && (enough == 0 || on < enough || off < enough)) {
      ++(cursor_shown(pic) ? on : off);
      std::this_thread::sleep_for(std::chrono::milliseconds(37));
    }
    return {on, off};
  }

  Font font_;
  std::string error_;
  std::unique_ptr<test::VirtualDisplay> display_;
  std::unique_ptr<test::ScratchDir> scratch_;
  std::string out_, picture_;
  pid_t child_ = -1;
  unsigned long window_ = 0;
  size_t seen_ = 0;
};

using Keys = std::vector<std::string>;

TEST_F(WindowUnderXvfb, KeysArriveAsAPcKeyboardGivesThem) {
  start("keys");
  struct Case {
    const char* xdotool;
    Keys want;
  };
  const Case cases[] = {
      {"key a shift+a", {"1E61", "1E41"}},
      {"key ctrl+i Tab shift+Tab ctrl+Tab", {"1709", "0F09", "0F00", "9400"}},
      {"key alt+Tab alt+bracketleft", {"A500", "1A00"}},
      {"key ctrl+m Return ctrl+Return", {"320D", "1C0D", "1C0A"}},
      {"key alt+x ctrl+a ctrl+2", {"2D00", "1E01", "0300"}},
      {"key Escape BackSpace ctrl+BackSpace", {"011B", "0E08", "0E7F"}},
      {"key F1 shift+F2 ctrl+F3 alt+F4 F11 F12", {"3B00", "5500", "6000", "6B00", "8500", "8600"}},
      // The grey keys with character E0h, the keypad's with 0.
      {"key Home ctrl+End Prior Next Up Down Left Right Delete",
       {"47E0", "75E0", "49E0", "51E0", "48E0", "50E0", "4BE0", "4DE0", "53E0"}},
      {"key KP_Home KP_Up KP_Begin ctrl+KP_Home", {"4700", "4800", "4C00", "7700"}},
      {"key KP_Divide KP_Multiply KP_Subtract KP_Add KP_Enter alt+KP_Subtract",
       {"E02F", "372A", "4A2D", "4E2B", "E00D", "4A00"}},
      // Alt with the keypad's 6 and 5: character 65.
      {"keydown Alt_L key KP_Right KP_Begin keyup Alt_L", {"0041"}},
      {"keydown Alt_L key KP_End KP_Next KP_Insert keyup Alt_L", {"0082"}},
      // Pause holds the machine until the next key, which is not queued.
      {"key Pause x y", {"1579"}},
      {"key ctrl+Pause", {"0000"}},
      {"key Print ctrl+Print super_L", {"7200"}},
      {"type 'Hi!'", {"2348", "1769", "0221"}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.xdotool), c.want) << c.xdotool;
  // Characters no key of the layout has, as a tool (or an input method) types them.
  // xdotool binds each to a spare key, presses it, waits its delay and binds the key
  // back to nothing; a client that fetches the new map only after that reads no
  // character (a race of the tool, not of ours, and likelier the busier the machine).
  // So the delay is long, and the case is tried three times.
  const Keys want = {"0082", "0081", "009C"};
  Keys got;
  for (int attempt = 0; attempt < 3 && got != want; ++attempt) {
    got = keys_of("type --delay 400 '\xC3\xA9\xC3\xBC\xC2\xA3'");
  }
  EXPECT_EQ(got, want);
}

// Typed while the program does not read, more keys than the BIOS ring's 15: the window
// holds the rest and feeds them as the program reads, so none is lost or reordered.
TEST_F(WindowUnderXvfb, KeysTypedAheadOfAFullRingArriveWhole) {
  start("late");
  const std::string text = "abcdefghijklmnopqrstuvwxy0123456789";  // z ends the record
  Keys want = {"1177"};
  for (char ch : text) {
    char code[5];
    std::snprintf(code, sizeof code, "%04X", bios_code_of_char(static_cast<uint8_t>(ch)));
    want.push_back(code);
  }
  EXPECT_EQ(keys_of("key w type " + text), want);
}

TEST_F(WindowUnderXvfb, ReleasesAndLocksSetTheShiftFlags) {
  start("keys");
  struct Case {
    const char* xdotool;
    const char* want;  // "SSCC FF": the key and the flags when it is read
  };
  const Case cases[] = {
      {"keydown Shift_L key b", "3042 02"},
      {"keydown Shift_R key b", "3042 03"},
      {"keyup Shift_L key b", "3042 01"},
      {"keyup Shift_R key c", "2E63 00"},
      {"keydown Control_R key Home", "77E0 04"},
      {"keyup Control_R key Home", "47E0 00"},
      {"key Caps_Lock a", "1E41 40"},
      {"key Caps_Lock a", "1E61 00"},
      {"key Num_Lock KP_Home", "4737 20"},
      {"key Num_Lock KP_Home", "4700 00"},
      {"key Scroll_Lock a", "1E61 10"},
      {"key Scroll_Lock a", "1E61 00"},
      {"key Insert", "52E0 80"},
      {"key Insert", "52E0 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_key(c.xdotool).substr(4, 7), c.want) << c.xdotool;
  }
}

TEST_F(WindowUnderXvfb, ClicksLandInTheirCellsAtEverySize) {
  start("keys");
  const std::string w = std::to_string(window_);
  struct Case {
    int width, height;  // the window's
    int x, y;           // a click in it
    const char* button;
    const char* want;
  };
  const Case cases[] = {
      {640, 400, 85, 40, "1", "press 0 2 10"},
      {640, 400, 639, 399, "3", "press 1 24 79"},
      {640, 400, 0, 0, "2", "press 2 0 0"},
      {1280, 800, 170, 80, "1", "press 0 2 10"},
      {1000, 700, 180 + 85, 150 + 40, "1", "press 0 2 10"},
      {1000, 700, 10, 10, "1", "press 0 0 0"},  // the border: the picture's nearest edge
  };
  for (const Case& c : cases) {
    resize_to(c.width, c.height);
    display_->x("xdotool mousemove --window " + w + " " + std::to_string(c.x) + " " +
                std::to_string(c.y) + " click " + c.button);
    std::string press;
    for (const std::string& l : lines_until("press ")) {
      if (l.rfind("press ", 0) == 0) press = l;
    }
    EXPECT_EQ(press, c.want) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
  }
}

TEST_F(WindowUnderXvfb, TheWindowShowsThePictureOfTheSameScreen) {
  for (const char* mode : {"screen:3", "screen:1", "screen:7"}) {
    start(mode);
    const Picture pic = picture();
    ASSERT_EQ(pic.width, 640u);
    const test::Shot shot = display_->capture(window_);
    ASSERT_EQ(shot.width, 640) << mode;
    ASSERT_EQ(shot.height, 400) << mode;
    EXPECT_EQ(differences(shot, pic, 1), 0) << mode;
    ::kill(child_, SIGTERM);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
}

TEST_F(WindowUnderXvfb, AResizedWindowShowsWholeMultiplesCentred) {
  start("screen:3");
  const Picture pic = picture();
  struct Case {
    int width, height, scale, x, y;
  };
  for (const Case& c : {Case{1280, 800, 2, 0, 0}, Case{1000, 700, 1, 180, 150}}) {
    resize_to(c.width, c.height);
    ASSERT_EQ(picture_now(), (Area{c.x, c.y, 640 * c.scale, 400 * c.scale}));
    const test::Shot shot = display_->capture(window_);
    ASSERT_EQ(shot.width, c.width);
    EXPECT_EQ(differences(shot, pic, c.scale, c.x, c.y), 0) << c.width << "x" << c.height;
    // The border is black.
    EXPECT_EQ(shot.at(0, 0), 0u);
    EXPECT_EQ(shot.at(c.width - 1, c.height - 1), 0u);
  }
}


TEST_F(WindowUnderXvfb, TheCursorBlinksInItsShape) {
  start("cursor");
  // Within the 10 s the blink goes on after the start.
  const auto [on, off] = watch_cursor(picture(), 6000, 2);
  EXPECT_GE(on, 2);
  EXPECT_GE(off, 2);
}

// Left alone, the cursor stops blinking, shown; a key starts the blink again.
TEST_F(WindowUnderXvfb, TheCursorRestsShownWhenLeftAlone) {
  start("steady");
  const Picture pic = picture();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(watch_cursor(pic, 600).second, 0) << "steady, shown";
  next_key("key space");
  // Within the second the blink goes on after the key.
  EXPECT_GT(watch_cursor(pic, 800, 1).second, 0) << "blinking again";
}

// A signal whose handler ends the input wakes a window at rest, waiting for nothing but
// an event: the program goes on to its end at once.
TEST_F(WindowUnderXvfb, ASignalEndsTheInputOfAWindowAtRest) {
  start("steady");
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  ASSERT_EQ(::kill(child_, SIGHUP), 0);
  EXPECT_TRUE(wait_for("ended", 3000)) << read_out();
}

TEST_F(WindowUnderXvfb, ThePointerShowsWhereTheDriverShowsIt) {
  start("screen:3");
  const Picture pic = picture();
  const std::string w = std::to_string(window_);
  display_->x("xdotool mousemove --window " + w + " 84 52");  // row 3, column 10
  auto changed_cells = [&] {
    std::vector<std::pair<int, int>> cells;
    const test::Shot shot = display_->capture(window_);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        bool same = true;
        for (int y = 0; y < 16 && same; ++y) {
          for (int x = 0; x < 8 && same; ++x) {
            same = shot.at(c * 8 + x, r * 16 + y) ==
                   pic.rgb(static_cast<uint32_t>(c * 8 + x), static_cast<uint32_t>(r * 16 + y));
          }
        }
        if (!same) cells.emplace_back(r, c);
      }
    }
    return cells;
  };
  EXPECT_TRUE(changed_cells().empty()) << "the pointer starts hidden";
  next_key("key s");
  EXPECT_EQ(changed_cells(), (std::vector<std::pair<int, int>>{{3, 10}}));
  next_key("key h");
  EXPECT_TRUE(changed_cells().empty());
}

TEST_F(WindowUnderXvfb, TheCloseBoxReachesTheProgramAsItsCloseKey) {
  start("keys");
  ASSERT_TRUE(display_->send_close(window_));
  const std::vector<std::string> lines = lines_until("key 0400");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(0, 8), "key 0400");
  int status = -1;
  ::waitpid(child_, &status, 0);
  child_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(WindowUnderXvfb, AltEnterSwitchesFullScreen) {
  start("keys");
  EXPECT_EQ(picture_now(), (Area{0, 0, 640, 400}));
  EXPECT_EQ(keys_of("key alt+Return"), Keys{}) << "the window's own key";
  EXPECT_TRUE(picture_becomes({0, 112, 1280, 800})) << "the whole 1280 x 1024 screen";
  keys_of("key alt+Return");
  EXPECT_TRUE(picture_becomes({0, 0, 640, 400})) << next_key("key space");
}

}  // namespace
}  // namespace pcbas::window
