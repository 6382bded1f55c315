#include "host/script_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "support/pc.h"

namespace pcbas {
namespace {

// A step each time a key poll finds the keyboard empty, then Esc for ever after.
TEST(Player, FeedsAStepPerWaitThenEsc) {
  test::ScriptedPc s("a mouse:3,1 \"bc\" press:3,1,0");
  VirtualPc& pc = s.pc;
  uint16_t k = 0;
  ASSERT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_FALSE(pc.kbd_peek(k));  // the mouse step: still no key
  EXPECT_EQ(pc.mouse().state().x, 16);
  EXPECT_EQ(s.player.remaining(), 2u);
  EXPECT_EQ(pc.kbd_read(), 0x3062);  // a read takes steps until a key comes
  EXPECT_EQ(pc.kbd_read(), 0x2E63);
  EXPECT_EQ(pc.mouse().state().buttons, 0);
  EXPECT_EQ(pc.kbd_read(), 0x011B);  // the press, then the end: Esc
  EXPECT_EQ(pc.mouse().state().buttons, 1);
  EXPECT_EQ(s.player.remaining(), 0u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
}

// The usual loop (a key poll, then the mouse) sees each mouse step before the next.
TEST(Player, EditorLoopSeesEveryPress) {
  test::ScriptedPc s("press:5,2,0 release:5,2,0 press:9,2,1 release:9,2,1 Enter");
  VirtualPc& pc = s.pc;
  std::vector<int16_t> buttons_seen;
  for (int pass = 0; pass < 100; ++pass) {
    uint16_t k = 0;
    if (pc.kbd_peek(k)) {
      if (pc.kbd_read() == 0x1C0D) break;
      continue;
    }
    int16_t b = 0, x = 0, y = 0;
    pc.mouse_get_state(b, x, y);
    buttons_seen.push_back(b);
  }
  EXPECT_EQ(buttons_seen, (std::vector<int16_t>{1, 0, 2, 0}));
  EXPECT_EQ(pc.ended_polls(), 0u);
}

// A program that polls only the mouse still moves through the script, and at its end
// finds Esc waiting.
TEST(Player, MouseOnlyPollingMovesOn) {
  test::ScriptedPc s("mouse:2,1 press:2,1,0");
  VirtualPc& pc = s.pc;
  int polls = 0;
  int16_t b = 0, x = 0, y = 0;
  while (b == 0 && polls < 1000) {
    pc.mouse_get_state(b, x, y);
    ++polls;
  }
  EXPECT_EQ(b, 1);
  EXPECT_EQ(polls, 2 * Session::kMousePollsPerWait);
  EXPECT_EQ(pc.keyboard().pending(), 0u);
  for (int i = 0; i < Session::kMousePollsPerWait; ++i) pc.mouse_get_state(b, x, y);
  EXPECT_EQ(pc.keyboard().pending(), 1u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
}

TEST(Player, CanFailAtTheEnd) {
  test::ScriptedPc s("x", true);
  VirtualPc& pc = s.pc;
  EXPECT_EQ(pc.kbd_read(), 0x2D78);
  EXPECT_THROW(pc.kbd_read(), InputEnded);
}

// A player goes from the session's input when it goes; the source attached before it
// answers again.
TEST(Player, GivesTheInputBackWhenDone) {
  Session session;
  VirtualPc& pc = session.pc();
  int calls = 0;
  test::InputTap before(session, [&](Idle) { return ++calls < 3; });
  {
    ScriptPlayer player(session, parse_steps("a").steps);
    EXPECT_EQ(pc.kbd_read(), 0x1E61);
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(calls, 3);
}

// A text longer than the BIOS ring arrives whole: what does not fit waits for the
// program to read what is there.
TEST(Player, ALongTextArrivesWhole) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += static_cast<char>('a' + i % 26);
  test::ScriptedPc s("\"" + text + "\" Enter", true);
  VirtualPc& pc = s.pc;
  pc.speaker().keep_events(true);
  std::string got;
  for (uint16_t key = pc.kbd_read(); key != 0x1C0D; key = pc.kbd_read()) {
    got += static_cast<char>(key & 0xFF);
    EXPECT_LE(pc.keyboard().pending(), Keyboard::kRingKeys);
  }
  EXPECT_EQ(got, text);
  EXPECT_TRUE(pc.speaker().events().empty());  // never a full ring's beep
}

// Keys wait while the ring is full, and the steps after them with them; a program that
// reads them at last gets every one, in order.
TEST(Player, KeysWaitWhileTheRingIsFull) {
  std::string script;
  for (int i = 0; i < 20; ++i) script += std::string(1, static_cast<char>('a' + i)) + " ";
  test::ScriptedPc s(script + "press:3,1,0", true);
  VirtualPc& pc = s.pc;
  int16_t b = 0, x = 0, y = 0;
  for (int i = 0; i < 40 * Session::kMousePollsPerWait; ++i) pc.mouse_get_state(b, x, y);
  EXPECT_EQ(pc.keyboard().pending(), Keyboard::kRingKeys);
  EXPECT_EQ(s.player.remaining(), 6u);
  EXPECT_EQ(b, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pc.kbd_read() & 0xFF, 'a' + i);
  pc.mouse_get_state(b, x, y);
  for (int i = 0; i < Session::kMousePollsPerWait && b == 0; ++i) pc.mouse_get_state(b, x, y);
  EXPECT_EQ(b, 1);
}

// A program that never reads its keys does not hold a script up for ever: after
// kStalledWaits waits on a full ring the script ends, and the end of input takes over.
TEST(Player, AFullRingNeverReadEndsTheScript) {
  std::string script;
  for (int i = 0; i < 16; ++i) script += "x ";
  test::ScriptedPc s(script);
  VirtualPc& pc = s.pc;
  int16_t b = 0, x = 0, y = 0;
  EXPECT_THROW(
      for (uint64_t i = 0; i < uint64_t{4} * ScriptPlayer::kStalledWaits * Session::kMousePollsPerWait; ++i) {
        pc.mouse_get_state(b, x, y);
      },
      InputEnded);
  EXPECT_EQ(s.player.remaining(), 1u);
}

}  // namespace
}  // namespace pcbas
