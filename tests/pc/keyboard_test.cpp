#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "frame/bios_keys.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

struct NameCase {
  const char* name;
  uint16_t code;
};

class KeyNames : public testing::TestWithParam<NameCase> {};

// As the ring holds them, which function 10h gives whole.
TEST_P(KeyNames, QueueTheirBiosCodes) {
  VirtualPc pc;
  ASSERT_TRUE(pc.keyboard().push_key(GetParam().name)) << GetParam().name;
  EXPECT_EQ(pc.kbd_read_extended(), GetParam().code) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    testing::Values(
        NameCase{"Enter", 0x1C0D}, NameCase{"Esc", 0x011B}, NameCase{"Tab", 0x0F09},
        NameCase{"Shift+Tab", 0x0F00}, NameCase{"Backspace", 0x0E08},
        NameCase{"Ctrl+Backspace", 0x0E7F}, NameCase{"F1", 0x3B00}, NameCase{"F10", 0x4400},
        NameCase{"F11", 0x8500}, NameCase{"F12", 0x8600}, NameCase{"Shift+F1", 0x5400},
        NameCase{"Up", 0x48E0}, NameCase{"Down", 0x50E0}, NameCase{"Left", 0x4BE0},
        NameCase{"Right", 0x4DE0}, NameCase{"Home", 0x47E0}, NameCase{"End", 0x4FE0},
        NameCase{"PgUp", 0x49E0}, NameCase{"PgDn", 0x51E0}, NameCase{"Del", 0x53E0},
        NameCase{"Ctrl+Left", 0x73E0}, NameCase{"Ctrl+Right", 0x74E0},
        NameCase{"Ctrl+Home", 0x77E0}, NameCase{"Ctrl+End", 0x75E0}, NameCase{"Ctrl+A", 0x1E01},
        NameCase{"Ctrl+Z", 0x2C1A}, NameCase{"Alt+X", 0x2D00}, NameCase{"a", 0x1E61},
        NameCase{"A", 0x1E41}, NameCase{"1", 0x0231}, NameCase{" ", 0x3920}, NameCase{"?", 0x353F},
        NameCase{"Ins", 0x52E0}, NameCase{"Ctrl+PgUp", 0x84E0}, NameCase{"Ctrl+PgDn", 0x76E0},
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

namespace pcbas {
namespace {

uint16_t bda_word(VirtualPc& pc, uint16_t off) {
  return pc.peek16(kBiosDataSeg, off);
}

// Functions 00h and 01h give what a program for the 84-key keyboard expects; 10h and 11h
// give the ring's words, but a fill-in's F0h. nullopt: 00h and 01h drop the key.
TEST(KeyboardBios, StandardAndExtendedFunctionsTranslateAsTheAtBiosDoes) {
  struct Case {
    uint16_t stored;
    std::optional<uint16_t> standard;
    uint16_t extended;
  };
  const Case cases[] = {
      {0x1E61, 0x1E61, 0x1E61},          // a
      {0x3B00, 0x3B00, 0x3B00},          // F1
      {0x48E0, 0x4800, 0x48E0},          // grey Up
      {0x4800, 0x4800, 0x4800},          // keypad Up
      {0x73E0, 0x7300, 0x73E0},          // Ctrl+grey Left
      {0x84E0, 0x8400, 0x84E0},          // Ctrl+PgUp, the 84-key keyboard's last code
      {0x8DE0, std::nullopt, 0x8DE0},    // Ctrl+Up
      {0x9700, std::nullopt, 0x9700},    // Alt+Home
      {0x8500, std::nullopt, 0x8500},    // F11
      {0x8600, std::nullopt, 0x8600},    // F12
      {0x9400, std::nullopt, 0x9400},    // Ctrl+Tab
      {0xE00D, 0x1C0D, 0xE00D},          // keypad Enter
      {0xE00A, 0x1C0A, 0xE00A},          // Ctrl+keypad Enter
      {0xE02F, 0x352F, 0xE02F},          // keypad /
      {0x0EF0, std::nullopt, 0x0E00},    // Alt+Backspace
      {0x1AF0, std::nullopt, 0x1A00},    // Alt+[
      {0x00F0, 0x00F0, 0x00F0},          // F0h alone: a typed character
      {0x00E0, 0x00E0, 0x00E0},          // so is E0h
      {0x0000, 0x0000, 0x0000},          // Ctrl+Break's word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standard_key(c.stored), c.standard) << std::hex << c.stored;
    EXPECT_EQ(extended_key(c.stored), c.extended) << std::hex << c.stored;
    VirtualPc pc;
    pc.keyboard().push_key(char_of(c.stored), scan_of(c.stored));
    pc.keyboard().push_key("z");
    uint16_t key = 0;
    ASSERT_TRUE(pc.kbd_peek_extended(key));
    EXPECT_EQ(key, c.extended);
    EXPECT_EQ(pc.kbd_read_extended(), c.extended);
    EXPECT_EQ(pc.kbd_read_extended(), 0x2C7A);
    pc.keyboard().push_key(char_of(c.stored), scan_of(c.stored));
    pc.keyboard().push_key("z");
    // A key 01h and 00h drop is taken out of the ring on the way to the next.
    ASSERT_TRUE(pc.kbd_peek(key));
    EXPECT_EQ(key, c.standard.value_or(0x2C7A)) << std::hex << c.stored;
    EXPECT_EQ(pc.keyboard().pending(), c.standard ? 2u : 1u);
    EXPECT_EQ(pc.kbd_read(), c.standard.value_or(0x2C7A));
  }
}

// Keys from the key names arrive through 00h as an old program knows them.
TEST(KeyboardBios, NamedKeysThroughFunction00h) {
  VirtualPc pc;
  for (const char* name : {"Up", "Ctrl+Left", "F11", "Alt+Enter", "PadEnter", "Ctrl+Up", "Del"}) {
    ASSERT_TRUE(pc.keyboard().push_key(name)) << name;
  }
  for (uint16_t want : {0x4800, 0x7300, 0x1C0D, 0x5300}) EXPECT_EQ(pc.kbd_read(), want);
  EXPECT_EQ(pc.keyboard().pending(), 0u);
}

// The ring is the data area's: set up as the BIOS does, and what a program writes there
// is what the BIOS works with.
TEST(KeyboardBios, TheRingIsTheBiosDataAreas) {
  VirtualPc pc;
  EXPECT_EQ(bda_word(pc, kBdaKbdHead), 0x1E);
  EXPECT_EQ(bda_word(pc, kBdaKbdTail), 0x1E);
  EXPECT_EQ(bda_word(pc, kBdaKbdStart), 0x1E);
  EXPECT_EQ(bda_word(pc, kBdaKbdEnd), 0x3E);
  EXPECT_EQ(pc.peek8(kBiosDataSeg, kBdaKbdFlags3) & kFlag3Enhanced, kFlag3Enhanced);
  pc.keyboard().push_text("ab");
  EXPECT_EQ(bda_word(pc, 0x1E), 0x1E61);
  EXPECT_EQ(bda_word(pc, 0x20), 0x3062);
  EXPECT_EQ(bda_word(pc, kBdaKbdTail), 0x22);
  EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_EQ(bda_word(pc, kBdaKbdHead), 0x20);
  // Type-ahead flushed by setting the head to the tail.
  pc.poke16(kBiosDataSeg, kBdaKbdHead, bda_word(pc, kBdaKbdTail));
  EXPECT_EQ(pc.keyboard().pending(), 0u);
  uint16_t key = 0;
  pc.set_idle_hook([](Idle) { return true; });
  EXPECT_FALSE(pc.kbd_peek(key));
  // A key stuffed in by writing it at the tail and moving the tail on.
  const uint16_t tail = bda_word(pc, kBdaKbdTail);
  pc.poke16(kBiosDataSeg, tail, 0x1C0D);
  pc.poke16(kBiosDataSeg, kBdaKbdTail, static_cast<uint16_t>(tail + 2));
  EXPECT_TRUE(pc.kbd_peek(key));
  EXPECT_EQ(key, 0x1C0D);
  EXPECT_EQ(pc.kbd_read(), 0x1C0D);
}

// 15 keys fit; the 16th is dropped with the BIOS's beep, channel 2 left at its divisor.
TEST(KeyboardBios, AFullRingBeepsAndDropsTheKey) {
  VirtualPc pc;
  pc.speaker().keep_events(true);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(pc.keyboard().room(), static_cast<size_t>(15 - i));
    EXPECT_TRUE(pc.keyboard().push_key(static_cast<uint8_t>('a' + i), 0x1E));
  }
  EXPECT_EQ(pc.keyboard().pending(), 15u);
  EXPECT_EQ(pc.keyboard().room(), 0u);
  EXPECT_EQ(bda_word(pc, kBdaKbdTail), 0x3C);  // the next word would be the head's
  EXPECT_TRUE(pc.speaker().events().empty());
  const uint64_t t = pc.virtual_time_ns();
  EXPECT_FALSE(pc.keyboard().push_key("z"));
  EXPECT_EQ(pc.keyboard().push_text("xyz"), 0u);
  EXPECT_EQ(pc.virtual_time_ns() - t, TimerSpeaker::kBeepNs + TimerSpeaker::kBeepQuietNs);
  using Kind = SpeakerEvent::Kind;
  EXPECT_EQ(pc.speaker().events(),
            (std::vector<SpeakerEvent>{{t, Kind::kMode, 0xB6, 0},
                                       {t, Kind::kCount, 0, TimerSpeaker::kBeepDivisor},
                                       {t, Kind::kControl, 0x03, 0},
                                       {t + TimerSpeaker::kBeepNs, Kind::kControl, 0x00, 0}}));
  EXPECT_EQ(pc.speaker().count(), TimerSpeaker::kBeepDivisor);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc.kbd_read(), 0x1E00 | ('a' + i));
  // The ring wraps: 16 more keys go round it, read as they come.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(pc.keyboard().push_key("q"));
    ASSERT_EQ(pc.kbd_read(), 0x1071);
  }
}

// A program may move the ring (here well past the data area, as a bigger buffer), and
// may leave it in any state: the BIOS follows the pointers, word by word, within
// segment 0040h.
TEST(KeyboardBios, AMovedRingAndAnyPointersStayWithinTheSegment) {
  VirtualPc pc;
  pc.poke16(kBiosDataSeg, kBdaKbdStart, 0x1000);
  pc.poke16(kBiosDataSeg, kBdaKbdEnd, 0x1040);
  pc.poke16(kBiosDataSeg, kBdaKbdHead, 0x1000);
  pc.poke16(kBiosDataSeg, kBdaKbdTail, 0x1000);
  EXPECT_EQ(pc.keyboard().room(), 31u);
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(pc.keyboard().push_key("k"));
  EXPECT_FALSE(pc.keyboard().push_key("k"));
  EXPECT_EQ(pc.peek16(kBiosDataSeg, 0x1000), 0x256B);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, 0x103C), 0x256B);
  for (int i = 0; i < 31; ++i) ASSERT_EQ(pc.kbd_read(), 0x256B);
  pc.reset();  // what the ring wrote there is cleared too
  EXPECT_EQ(pc.peek16(kBiosDataSeg, 0x1000), 0);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaKbdStart), 0x1E);
  // Pointers no ring has: odd, outside the ring, start past end, the segment's last word.
  const uint16_t odd[][4] = {{0x1F, 0x31, 0x1E, 0x3E},     {0x00, 0x50, 0x1E, 0x3E},
                             {0x30, 0x30, 0x40, 0x20},     {0xFFFE, 0xFFFE, 0xFFF0, 0xFFFF},
                             {0x1E, 0x1E, 0x1E, 0x1E},     {0x1E, 0x20, 0x00, 0x00}};
  for (const auto& p : odd) {
    VirtualPc pc2;
    pc2.poke16(kBiosDataSeg, kBdaKbdHead, p[0]);
    pc2.poke16(kBiosDataSeg, kBdaKbdTail, p[1]);
    pc2.poke16(kBiosDataSeg, kBdaKbdStart, p[2]);
    pc2.poke16(kBiosDataSeg, kBdaKbdEnd, p[3]);
    pc2.set_end_of_input(VirtualPc::EndOfInput::kFail);
    for (int i = 0; i < 40; ++i) pc2.keyboard().push_key("m");
    uint16_t key = 0;
    for (int i = 0; i < 100 && pc2.keyboard().pending() != 0; ++i) {
      pc2.kbd_peek_extended(key);
      pc2.kbd_read_extended();
    }
    const auto mem = pc2.memory();
    EXPECT_TRUE(std::all_of(mem.begin() + 0x10400, mem.begin() + 0xA0000, [](uint8_t b) { return b == 0; }));
  }
}

// A head that never meets its tail word by word (the tail off the ring's grid) would
// give keys for ever, or, of keys 00h drops, walk for ever: such a ring gives the key at
// its head and then empties, so the wait for a key comes next.
TEST(KeyboardBios, ARingOffItsGridEnds) {
  for (uint16_t word : {0x0000, 0x8500}) {  // a key 00h gives (Ctrl+Break's), one it drops
    VirtualPc pc;
    for (uint16_t at = 0x1E; at < 0x3E; at += 2) pc.poke16(kBiosDataSeg, at, word);
    pc.poke16(kBiosDataSeg, kBdaKbdHead, 0x1E);
    pc.poke16(kBiosDataSeg, kBdaKbdTail, 0x21);
    pc.set_end_of_input(VirtualPc::EndOfInput::kFail);
    uint16_t key = 0;
    try {
      for (int i = 0; i < 3; ++i) pc.kbd_read();
      ADD_FAILURE() << std::hex << word << ": keys for ever";
    } catch (const InputEnded&) {
    }
    EXPECT_THROW(pc.kbd_peek(key), InputEnded);
    EXPECT_THROW(pc.kbd_read_extended(), InputEnded);
  }
}

// 12h: the flags, and the keys held as the data area's other two flag bytes say.
TEST(KeyboardBios, ExtendedShiftFlags) {
  VirtualPc pc;
  pc.keyboard().set_shift_flags(kFlagCaps | kFlagCtrl | kFlagAlt);
  EXPECT_EQ(pc.kbd_flags_extended(), (kFlag2LeftCtrl | kFlag2LeftAlt) << 8 | 0x4C);
  pc.keyboard().set_shift_flag(kFlagCtrl, false);
  EXPECT_EQ(pc.kbd_flags_extended(), kFlag2LeftAlt << 8 | 0x48);
  // SysReq held (0018h bit 2) is bit 7; right Ctrl and Alt come from 0096h.
  pc.poke8(kBiosDataSeg, kBdaKbdFlags2, 0x04 | 0x40);
  pc.poke8(kBiosDataSeg, kBdaKbdFlags3, kFlag3Enhanced | 0x0C);
  EXPECT_EQ(pc.kbd_flags_extended() >> 8, 0x80 | 0x40 | 0x0C);
  EXPECT_EQ(pc.calls(Service::kKbdFlagsExtended), 3u);
}

}  // namespace
}  // namespace pcbas
