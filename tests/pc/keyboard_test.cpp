#include <gtest/gtest.h>

#include <vector>

#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

struct NameCase {
  const char* name;
  uint16_t code;
};

class KeyNames : public testing::TestWithParam<NameCase> {};

TEST_P(KeyNames, QueueTheirBiosCodes) {
  VirtualPc pc;
  ASSERT_TRUE(pc.keyboard().push_key(GetParam().name)) << GetParam().name;
  EXPECT_EQ(pc.kbd_read(), GetParam().code) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    testing::Values(
        NameCase{"Enter", 0x1C0D}, NameCase{"Esc", 0x011B}, NameCase{"Tab", 0x0F09},
        NameCase{"Shift+Tab", 0x0F00}, NameCase{"Backspace", 0x0E08},
        NameCase{"Ctrl+Backspace", 0x0E7F}, NameCase{"F1", 0x3B00}, NameCase{"F10", 0x4400},
        NameCase{"F11", 0x8500}, NameCase{"F12", 0x8600}, NameCase{"Shift+F1", 0x5400},
        NameCase{"Up", 0x4800}, NameCase{"Down", 0x5000}, NameCase{"Left", 0x4B00},
        NameCase{"Right", 0x4D00}, NameCase{"Home", 0x4700}, NameCase{"End", 0x4F00},
        NameCase{"PgUp", 0x4900}, NameCase{"PgDn", 0x5100}, NameCase{"Del", 0x5300},
        NameCase{"Ctrl+Left", 0x7300}, NameCase{"Ctrl+Right", 0x7400},
        NameCase{"Ctrl+Home", 0x7700}, NameCase{"Ctrl+End", 0x7500}, NameCase{"Ctrl+A", 0x1E01},
        NameCase{"Ctrl+Z", 0x2C1A}, NameCase{"Alt+X", 0x2D00}, NameCase{"a", 0x1E61},
        NameCase{"A", 0x1E41}, NameCase{"1", 0x0231}, NameCase{" ", 0x3920}, NameCase{"?", 0x353F},
        NameCase{"Ins", 0x5200}, NameCase{"Ctrl+PgUp", 0x8400}, NameCase{"Ctrl+PgDn", 0x7600},
        NameCase{"Ctrl+Enter", 0x1C0A}, NameCase{"Shift+F10", 0x5D00}, NameCase{"Ctrl+F1", 0x5E00},
        NameCase{"Ctrl+F10", 0x6700}, NameCase{"Alt+F1", 0x6800}, NameCase{"Alt+F10", 0x7100},
        NameCase{"Shift+F11", 0x8700}, NameCase{"Shift+F12", 0x8800}, NameCase{"Ctrl+F11", 0x8900},
        NameCase{"Ctrl+F12", 0x8A00}, NameCase{"Alt+F11", 0x8B00}, NameCase{"Alt+F12", 0x8C00},
        NameCase{"Alt+1", 0x7800}, NameCase{"Alt+9", 0x8000}, NameCase{"Alt+0", 0x8100}));

TEST(Keyboard, UnknownNamesQueueNothing) {
  VirtualPc pc;
  for (const char* bad : {"", "F0", "F13", "F01", "Bogus", "Ctrl+1", "Alt+", "enter"}) {
    EXPECT_FALSE(pc.keyboard().push_key(bad)) << bad;
  }
  EXPECT_EQ(pc.keyboard().pending(), 0u);
}

TEST(Keyboard, QueueOrderPeekAndText) {
  VirtualPc pc;
  pc.keyboard().push_text("ab\n");
  pc.keyboard().push_key(0x00, 0x3B);
  EXPECT_EQ(pc.keyboard().pending(), 4u);
  uint16_t k = 0;
  ASSERT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(k, 0x1E61);
  ASSERT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(k, 0x1E61);  // still there
  EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_EQ(pc.kbd_read(), 0x3062);
  EXPECT_EQ(pc.kbd_read(), 0x1C0D);
  EXPECT_EQ(pc.kbd_read(), 0x3B00);
  // Headless, with nothing more to come, the PC gives Esc, once for as long as it waits.
  ASSERT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(k, 0x011B);
  EXPECT_EQ(pc.keyboard().pending(), 1u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(pc.ended_polls(), 2u);
}

TEST(Keyboard, TextControlBytesComeFromTheirCtrlKeys) {
  VirtualPc pc;
  pc.keyboard().push_text(std::string_view("\x01\x1c\x1d\x1e\x1f\0\x1b\t", 8));
  // Ctrl+A, Ctrl+\, Ctrl+], Ctrl+6, Ctrl+-, Ctrl+2, Esc, Tab.
  for (uint16_t want : {0x1E01, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F, 0x0300, 0x011B, 0x0F09}) {
    EXPECT_EQ(pc.kbd_read(), want);
  }
}

TEST(Keyboard, InsTogglesInsertWhenItArrives) {
  VirtualPc pc;
  pc.keyboard().set_shift_flags(kFlagCaps);
  pc.keyboard().push_key("Ins");
  EXPECT_EQ(pc.kbd_flags(), kFlagCaps | kFlagInsert);
  pc.keyboard().push_key("Del");
  pc.keyboard().push_key("Ins");
  EXPECT_EQ(pc.kbd_flags(), kFlagCaps);
  EXPECT_EQ(pc.keyboard().pending(), 3u);
  pc.kbd_read();
  EXPECT_EQ(pc.kbd_flags(), kFlagCaps);  // reading does not toggle again
}

TEST(Keyboard, FlagsLiveInTheBiosDataArea) {
  VirtualPc pc;
  pc.keyboard().set_shift_flag(kFlagNum, true);
  pc.keyboard().set_shift_flag(kFlagAlt, true);
  pc.keyboard().set_shift_flag(kFlagAlt, false);
  EXPECT_EQ(pc.peek8(kBiosDataSeg, kBdaKbdFlags), kFlagNum);
  pc.poke8(kBiosDataSeg, kBdaKbdFlags, kFlagScroll);
  EXPECT_EQ(pc.kbd_flags(), kFlagScroll);
  EXPECT_EQ(pc.keyboard().shift_flags(), kFlagScroll);
}

TEST(Keyboard, ClickIsRecorded) {
  VirtualPc pc;
  EXPECT_EQ(pc.keyboard().click(), std::nullopt);
  pc.kbd_click(1);
  EXPECT_EQ(pc.keyboard().click(), true);
  pc.kbd_click(7);  // not a setting: ignored
  EXPECT_EQ(pc.keyboard().click(), true);
  pc.kbd_click(0);
  EXPECT_EQ(pc.keyboard().click(), false);
  EXPECT_EQ(pc.calls(Service::kKbdClick), 3u);
}

TEST(Keyboard, IdleHook) {
  VirtualPc pc;
  int calls = 0;
  pc.set_idle_hook([&](Idle why) {
    EXPECT_TRUE(why == Idle::kKeyPeek || why == Idle::kKeyRead);
    ++calls;
    return calls < 5;
  });
  uint16_t k = 0;
  EXPECT_FALSE(pc.kbd_peek(k));
  EXPECT_EQ(calls, 1);  // a peek waits once
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(calls, 5);  // a read waits until the hook gives up, then the PC gives Esc
  pc.set_idle_hook([&](Idle) {
    pc.keyboard().push_key("Esc");
    return true;
  });
  EXPECT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(k, 0x011B);
  EXPECT_EQ(pc.calls(Service::kKbdPeek), 2u);
  EXPECT_EQ(pc.calls(Service::kKbdRead), 1u);
}

// Every polling service comes to the seam: key polls only when no key waits, every
// mouse query, every countdown loop.
TEST(Keyboard, EveryPollingServiceComesToTheSeam) {
  VirtualPc pc;
  std::vector<Idle> seen;
  pc.set_idle_hook([&](Idle why) {
    seen.push_back(why);
    return true;
  });
  pc.keyboard().push_key("a");
  uint16_t k = 0;
  EXPECT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_TRUE(seen.empty());  // a key was waiting
  int16_t b = 0, x = 0, y = 0, n = 0;
  pc.mouse_get_state(b, x, y);
  pc.mouse_press_info(0, b, n, x, y);
  pc.mouse_release_info(0, b, n, x, y);
  pc.delay_loop(10);
  pc.growth_step();
  EXPECT_FALSE(pc.kbd_peek(k));
  const std::vector<Idle> want = {Idle::kMouse, Idle::kMouse, Idle::kMouse, Idle::kDelay,
                                  Idle::kGrowthStep, Idle::kKeyPeek};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(pc.ended_polls(), 0u);
}

// A mouse query whose hook says no input can come ends the input too, so a program that
// polls only the mouse sees Esc waiting.
TEST(Keyboard, MouseQueryCanEndTheInput) {
  VirtualPc pc;
  pc.set_idle_hook([](Idle) { return false; });
  int16_t b = 0, x = 0, y = 0;
  pc.mouse_get_state(b, x, y);
  pc.mouse_get_state(b, x, y);
  EXPECT_EQ(pc.keyboard().pending(), 1u);  // one Esc, not one per query
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  // Delays and growth steps never end it.
  pc.delay_loop(1);
  pc.growth_step();
  EXPECT_EQ(pc.keyboard().pending(), 0u);
}

TEST(Keyboard, EndOfInputCanFailInstead) {
  VirtualPc pc;
  pc.set_end_of_input(VirtualPc::EndOfInput::kFail);
  pc.keyboard().push_key("x");
  EXPECT_EQ(pc.kbd_read(), 0x2D78);
  uint16_t k = 0;
  EXPECT_THROW(pc.kbd_peek(k), InputEnded);
  EXPECT_THROW(pc.kbd_read(), InputEnded);
}

// A program that ignores the Esc it is given still stops: the PC fails once it has
// been polled long after the end.
TEST(Keyboard, PollingPastTheEndIsBounded) {
  VirtualPc pc;
  uint64_t polls = 0;
  EXPECT_THROW(
      for (;;) {
        pc.kbd_read();
        ++polls;
      },
      InputEnded);
  EXPECT_EQ(polls, kEndedPollLimit);
}

}  // namespace
}  // namespace pcbas
