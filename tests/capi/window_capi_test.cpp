// The window's C calls, the close key and the screen's picture, through pcbas.h alone on
// a session of the test's own; the window itself on a display is tested in
// tests/window.
#include <gtest/gtest.h>
#include <pcbas/pcbas.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Gives each test a session of its own and makes it the current one, so the C calls, which take no
// session argument, act on it and settings do not carry over between tests.
class WindowCalls : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test goes on with a null session.
  void SetUp() override {
    session_ = pcbas_session_new();
    ASSERT_NE(session_, nullptr);
    pcbas_session_use(session_);
  }
  // The session is taken out of use before it is freed, so it is not the current one when it goes.
  void TearDown() override {
    pcbas_session_use(nullptr);
    EXPECT_EQ(pcbas_session_free(session_), PCBAS_OK);
  }
  pcbas_session* session_ = nullptr;
};

// Looks for a part of the last error's message, so a test does not depend on the full wording.
// Check it before another library call can replace the message.
bool says(const char* what) {
  return std::string(pcbas_last_error_message()).find(what) != std::string::npos;
}

TEST_F(WindowCalls, OptionsItCannotUseAreRefused) {
  // Builds options that are zero but for a correct size, then lets the setter spoil one field, so
  // a refusal can be pinned on that field.
  auto with = [](auto set) {
    PcbasWindowOptions o{};
    o.size = sizeof o;
    set(o);
    return o;
  };
  struct Case {
    PcbasWindowOptions options;
    const char* says;
  };
  // The first two rows give a size that is too small and one that is 4 too large; both must be
  // refused.
  const Case cases[] = {
      {with([](PcbasWindowOptions& o) { o.size = 2; }), "size"},
      {with([](PcbasWindowOptions& o) { o.size += 4; }), "size"},
      {with([](PcbasWindowOptions& o) { o.scale = 9; }), "scale"},
      {with([](PcbasWindowOptions& o) { o.fit = 7; }), "fit"},
      {with([](PcbasWindowOptions& o) { o.growth_step_ms = -1; }), "growth"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pcbas_window_open_with(&c.options), PCBAS_ERROR_INVALID_ARGUMENT) << c.says;
    EXPECT_TRUE(says(c.says)) << pcbas_last_error_message();
  }
  EXPECT_EQ(pcbas_window_is_open(), 0);
  // The same call fails in two ways: 10 is a usable step but there is no window, while -1 is
  // refused as an argument even though no window is open.
  EXPECT_EQ(pcbas_window_set_growth_step(10), PCBAS_ERROR_WINDOW);
  EXPECT_EQ(pcbas_window_set_growth_step(-1), PCBAS_ERROR_INVALID_ARGUMENT);
}

TEST_F(WindowCalls, WithoutADisplayTheWindowSaysWhy) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  // The error code is the same whether window support is absent or only a display is, so the
  // message has to tell the two apart.
  const bool available = pcbas_window_available() == 1;
  EXPECT_EQ(pcbas_window_open(), PCBAS_ERROR_WINDOW);
  EXPECT_TRUE(says(available ? "no display" : "libsdl2-dev")) << pcbas_last_error_message();
  EXPECT_EQ(pcbas_window_is_open(), 0);
  pcbas_window_close();  // nothing to close
  EXPECT_EQ(pcbas_last_error(), PCBAS_OK);
}

TEST_F(WindowCalls, TheCloseKeyIsAKeyCode) {
  EXPECT_EQ(pcbas_set_close_key(0x0400), PCBAS_OK);
  // One more than 0xFFFF, the largest 16-bit key code.
  EXPECT_EQ(pcbas_set_close_key(0x10000), PCBAS_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(pcbas_set_close_key(-1), PCBAS_ERROR_INVALID_ARGUMENT);
}

TEST_F(WindowCalls, ThePictureOfTheScreen) {
  std::vector<uint8_t> rgb(PCBAS_PICTURE_BYTES);
  EXPECT_EQ(pcbas_screen_picture(nullptr, PCBAS_PICTURE_BYTES, nullptr), PCBAS_ERROR_NULL_ARGUMENT);
  // One byte short is enough for a refusal.
  EXPECT_EQ(pcbas_screen_picture(rgb.data(), PCBAS_PICTURE_BYTES - 1, nullptr),
            PCBAS_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(pcbas_screen_picture(rgb.data(), PCBAS_PICTURE_BYTES, "/no/such/font.psf"),
            PCBAS_ERROR_NO_FONT);
  EXPECT_TRUE(says("/no/such/font.psf: cannot open")) << pcbas_last_error_message();
  // A cell of light grey on blue; its first line is the glyph's blank top.
  ZAPINI();
  // Row 2 and column 3 count from 0, so with cells 8 wide and 16 high this one covers x 24 to 31
  // and y 32 to 47. In 0x17 the background is 1, blue, and the foreground 7, light grey.
  ZAPWRT(2, 3, 1, reinterpret_cast<const uint8_t*>("A"), 0x17);
  if (pcbas_screen_picture(rgb.data(), PCBAS_PICTURE_BYTES, nullptr) == PCBAS_ERROR_NO_FONT) {
    GTEST_SKIP() << pcbas_last_error_message();
  }
  ASSERT_EQ(pcbas_last_error(), PCBAS_OK);
  auto at = [&](int x, int y) {
    // Three bytes a pixel, row after row: pixel (24, 32) starts at (32 * width + 24) * 3.
    const size_t i = (static_cast<size_t>(y) * PCBAS_PICTURE_WIDTH + static_cast<size_t>(x)) * 3;
    return std::vector<uint8_t>(rgb.begin() + static_cast<long>(i), rgb.begin() + static_cast<long>(i) + 3);
  };
  EXPECT_EQ(at(3 * 8, 2 * 16), (std::vector<uint8_t>{0x00, 0x00, 0xAA}));
  EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0x00, 0x00, 0x00}));
  // The glyph's strokes in the foreground colour somewhere in the cell.
  bool grey = false;
  for (int y = 2 * 16; y < 3 * 16; ++y) {
    for (int x = 3 * 8; x < 4 * 8; ++x) grey = grey || at(x, y) == std::vector<uint8_t>{0xAA, 0xAA, 0xAA};
  }
  EXPECT_TRUE(grey);
}

}  // namespace
