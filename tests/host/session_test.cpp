#include "host/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcbas/basic_string.hpp"
#include "pc/keyboard.h"
#include "pc/timer_speaker.h"
#include "screen/box.h"
#include "support/pc.h"

namespace pcbas {
namespace {

// Sources answer newest first; one that ends hands the same wait to the one before it,
// and once all have ended the first one attached keeps answering.
TEST(SessionInput, TheNewestSourceAnswersUntilItEnds) {
  Session session;
  VirtualPc& pc = session.pc();
  std::string seen;
  test::InputTap first(session, [&](Idle) {
    seen += 'A';
    return false;
  });
  int second_waits = 0;
  test::InputTap second(session, [&](Idle) {
    seen += 'B';
    if (++second_waits < 3) return true;
    pc.keyboard().push_key("x");
    return false;
  });
  uint16_t key = 0;
  EXPECT_FALSE(pc.kbd_peek(key));
  EXPECT_FALSE(pc.kbd_peek(key));
  EXPECT_TRUE(pc.kbd_peek(key));  // B's last wait gave a key as it ended; A was asked too
  EXPECT_EQ(pc.kbd_read(), 0x2D78);
  EXPECT_EQ(seen, "BBBA");
  EXPECT_EQ(pc.ended_polls(), 0u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);  // both ended: A answers, and the input ends
  EXPECT_EQ(seen, "BBBAA");
  EXPECT_EQ(pc.ended_polls(), 1u);
}

// A program polling only the mouse gives the source one wait per kMousePollsPerWait
// queries, counted across every source; a key poll starts the count again.
TEST(SessionInput, MouseQueriesWaitOnceInSoMany) {
  Session session;
  VirtualPc& pc = session.pc();
  std::vector<Idle> waits;
  test::InputTap tap(session, [&](Idle why) {
    waits.push_back(why);
    return true;
  });
  int16_t b = 0, x = 0, y = 0;
  for (int i = 0; i < 2 * Session::kMousePollsPerWait; ++i) pc.mouse_get_state(b, x, y);
  EXPECT_EQ(waits, (std::vector<Idle>{Idle::kMouse, Idle::kMouse}));
  for (int i = 0; i < Session::kMousePollsPerWait - 1; ++i) pc.mouse_get_state(b, x, y);
  uint16_t key = 0;
  pc.kbd_peek(key);
  for (int i = 0; i < Session::kMousePollsPerWait - 1; ++i) pc.mouse_get_state(b, x, y);
  EXPECT_EQ(waits, (std::vector<Idle>{Idle::kMouse, Idle::kMouse, Idle::kKeyPeek}));
  EXPECT_EQ(pc.ended_polls(), 0u);
}

// Between waits the current source says whether input may still come: a closed one ends
// the input at the next mouse query, unless keys are still waiting.
TEST(SessionInput, AClosedSourceEndsTheInputBetweenWaits) {
  struct Closed final : InputSource {
    bool wait(Idle) override { return false; }
    bool open() const override { return false; }
  } closed;
  Session session;
  VirtualPc& pc = session.pc();
  session.attach_input(closed);
  pc.keyboard().push_key("a");
  int16_t b = 0, x = 0, y = 0;
  pc.mouse_get_state(b, x, y);
  EXPECT_EQ(pc.ended_polls(), 0u);
  pc.kbd_read();
  pc.mouse_get_state(b, x, y);
  EXPECT_EQ(pc.ended_polls(), 1u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  session.detach_input(closed);
}

// A source may leave the session while it waits; the one before it answers after it.
TEST(SessionInput, ASourceMayLeaveWhileItWaits) {
  struct Leaving final : InputSource {
    explicit Leaving(Session& s) : session(s) { session.attach_input(*this); }
    bool wait(Idle) override {
      session.detach_input(*this);
      session.pc().keyboard().push_key("a");
      return true;
    }
    Session& session;
  };
  Session session;
  VirtualPc& pc = session.pc();
  int before = 0;
  test::InputTap first(session, [&](Idle) { return ++before < 0; });
  Leaving leaving(session);
  EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(before, 1);
}

// With no source a key poll meets the end of input at once; mouse queries never do.
TEST(SessionInput, WithoutASourceOnlyKeyPollsEndTheInput) {
  Session session;
  VirtualPc& pc = session.pc();
  int16_t b = 0, x = 0, y = 0;
  for (int i = 0; i < 3 * Session::kMousePollsPerWait; ++i) pc.mouse_get_state(b, x, y);
  EXPECT_EQ(pc.keyboard().pending(), 0u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(pc.ended_polls(), 1u);
}

// Every attached screen sink shows each growth step and each show(); a detached one none.
TEST(SessionScreen, SinksSeeGrowthStepsAndShows) {
  struct Counting final : ScreenSink {
    int shows = 0, steps = 0;
    void show() override { ++shows; }
    void growth_step() override { ++steps; }
  } a, b;
  Session session;
  session.attach_screen(a);
  session.attach_screen(b);
  BasicString frame("ABCDEFGHI");
  int16_t rows = 3, columns = 12, attr = 0x1E, style = 1;
  BOX(session.library(), rows, columns, frame, attr, style);
  session.show();
  session.detach_screen(b);
  session.show();
  EXPECT_EQ(a.steps, 4);
  EXPECT_EQ(b.steps, 4);
  EXPECT_EQ(a.shows, 2);
  EXPECT_EQ(b.shows, 1);
}

// The key filter rewrites each key before it enters the BIOS queue, whoever pushes it;
// the keyboard then takes the key it gave (Ins toggles Insert) and clicks once. It and
// the session's hold on the idle seam outlive a reset of the PC.
TEST(SessionKeys, TheFilterActsBeforeTheQueue) {
  Session session;
  VirtualPc& pc = session.pc();
  session.set_key_filter([](uint16_t key) { return key == 0x2D78 ? uint16_t{0x5200} : key; });
  pc.keyboard().set_shift_flags(0);
  pc.kbd_click(1);
  const uint64_t before = pc.virtual_time_ns();
  pc.keyboard().push_text("xy");
  EXPECT_EQ(pc.virtual_time_ns() - before, 2 * TimerSpeaker::kClickNs);
  EXPECT_EQ(pc.keyboard().shift_flags(), kFlagInsert);
  EXPECT_EQ(pc.kbd_read(), 0x5200);
  EXPECT_EQ(pc.kbd_read(), 0x1579);

  pc.reset();
  std::vector<Idle> waits;
  test::InputTap tap(session, [&](Idle why) {
    waits.push_back(why);
    pc.keyboard().push_key("x");
    return true;
  });
  EXPECT_EQ(pc.kbd_read(), 0x5200);
  EXPECT_EQ(waits, std::vector<Idle>{Idle::kKeyRead});
  session.set_key_filter(nullptr);
  pc.keyboard().push_key("x");
  EXPECT_EQ(pc.kbd_read(), 0x2D78);
}

// A close request is a key the program reads like any other: Esc unless the program
// chose its own, after the keys already typed and through the key filter.
TEST(SessionClose, ARequestIsTheCloseKey) {
  Session session;
  VirtualPc& pc = session.pc();
  pc.keyboard().push_key("a");
  session.request_close();
  EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  session.set_close_key(0x0400);
  EXPECT_EQ(session.close_key(), 0x0400);
  session.set_key_filter([](uint16_t key) { return key == 0x0400 ? uint16_t{0x0500} : key; });
  session.request_close();
  EXPECT_EQ(pc.kbd_read(), 0x0500);
}

// A request made while the ring is full is not dropped: it waits, once however often it
// is made, and is read after the keys already in the ring.
TEST(SessionClose, AFullRingHoldsTheRequest) {
  Session session;
  VirtualPc& pc = session.pc();
  session.set_close_key(0x0400);
  while (pc.keyboard().room() != 0) pc.keyboard().push_key("a");
  session.request_close();
  session.request_close();
  EXPECT_EQ(pc.keyboard().pending(), Keyboard::kRingKeys);
  for (size_t i = 0; i < Keyboard::kRingKeys; ++i) EXPECT_EQ(pc.kbd_read(), 0x1E61);
  EXPECT_EQ(pc.kbd_read(), 0x0400);
  // Only the one request: the next poll meets the end of input.
  EXPECT_EQ(pc.ended_polls(), 0u);
  EXPECT_EQ(pc.kbd_read(), 0x011B);
  EXPECT_EQ(pc.ended_polls(), 1u);
}

}  // namespace
}  // namespace pcbas
