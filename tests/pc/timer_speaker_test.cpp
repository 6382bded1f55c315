// Timer channel 2 and port 61h: the registers a program reads back, and the speaker
// event stream beside the port log.
#include "pc/timer_speaker.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

using Kind = SpeakerEvent::Kind;

struct Watcher final : SpeakerObserver {
  void speaker_event(SpeakerEvent e) override { events.push_back(e); }
  void time_passed(uint64_t now) override { times.push_back(now); }
  std::vector<SpeakerEvent> events;
  std::vector<uint64_t> times;
};

TEST(TimerSpeaker, SoundWritesBecomeEventsAtTheirLoggedTimes) {
  VirtualPc pc;
  pc.keep_port_log(true);
  pc.speaker().keep_events(true);
  pc.out(kPortSpeaker, 0x4F);
  pc.in(kPortCgaStatus);  // a retrace read is not a speaker event
  pc.out(kPortTimerMode, 0xB6);
  pc.out(kPortTimer2, 0x97);  // low byte: nothing loaded yet
  pc.out(kPortTimer2, 0x0A);
  pc.out(0x80, 1);  // nor is another port
  const auto& log = pc.port_log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(pc.speaker().events(),
            (std::vector<SpeakerEvent>{{log[0].time_ns, Kind::kControl, 0x4F, 0},
                                       {log[2].time_ns, Kind::kMode, 0xB6, 0},
                                       {log[4].time_ns, Kind::kCount, 0, 2711}}));
  EXPECT_EQ(pc.speaker().port61(), 0x4F);
  EXPECT_EQ(pc.speaker().mode(), 0xB6);
  EXPECT_EQ(pc.speaker().count(), 2711);
  // Reads show the running count, which in mode 3 steps down by two from the divisor.
  pc.out(kPortTimerMode, 0x80);
  const int running = pc.in(kPortTimer2) | pc.in(kPortTimer2) << 8;
  EXPECT_LE(running, 2711);
  EXPECT_EQ(running % 2, 0);
  EXPECT_EQ(pc.speaker().events().size(), 3u);  // latches and reads are not heard
  pc.clear_port_log();
  EXPECT_EQ(pc.speaker().events().size(), 3u);  // the two are apart
  pc.speaker().clear_events();
  EXPECT_TRUE(pc.speaker().events().empty());
}

TEST(TimerSpeaker, ModeCommandsPickTheByteOrder) {
  struct Case {
    uint8_t mode;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> counts;
  };
  const Case cases[] = {
      {0xB6, {0x34, 0x12, 0x78, 0x56}, {0x1234, 0x5678}},  // low then high
      {0x96, {0x34, 0x12}, {0x0034, 0x0012}},              // low byte only
      {0xA6, {0x34, 0x12}, {0x3400, 0x1200}},              // high byte only
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    pc.speaker().keep_events(true);
    pc.out(kPortTimerMode, c.mode);
    for (uint8_t b : c.bytes) pc.out(kPortTimer2, b);
    std::vector<uint16_t> counts;
    for (const auto& e : pc.speaker().events()) {
      if (e.kind == Kind::kCount) counts.push_back(e.count);
    }
    EXPECT_EQ(counts, c.counts) << int{c.mode};
  }
}

TEST(TimerSpeaker, LatchAndOtherChannelsLeaveChannelTwoAlone) {
  VirtualPc pc;
  pc.speaker().keep_events(true);
  pc.out(kPortTimerMode, 0xB6);
  pc.out(kPortTimer2, 0x34);   // half a count
  pc.out(kPortTimerMode, 0x80);  // latch channel 2: no mode change, sequence kept
  pc.out(kPortTimerMode, 0x36);  // channel 0
  pc.out(kPortTimer2, 0x12);
  EXPECT_EQ(pc.speaker().mode(), 0xB6);
  EXPECT_EQ(pc.speaker().count(), 0x1234);
  EXPECT_EQ(pc.speaker().events().size(), 2u);
}

TEST(TimerSpeaker, TheObserverSeesEventsAndTime) {
  VirtualPc pc;
  Watcher w;
  pc.speaker().set_observer(&w);
  pc.out(kPortSpeaker, 3);
  pc.delay_loop(100);
  pc.cpu_work(500);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].value, 3);
  ASSERT_GE(w.times.size(), 3u);
  EXPECT_EQ(w.times.back(), pc.virtual_time_ns());
  EXPECT_EQ(w.times[w.times.size() - 2] + 500, pc.virtual_time_ns());
  pc.speaker().set_observer(nullptr);
  pc.out(kPortSpeaker, 0);
  EXPECT_EQ(w.events.size(), 1u);
}

TEST(TimerSpeaker, TheClickPulsesTheLineAndLeavesThePortAsItWas) {
  VirtualPc pc;
  pc.keep_port_log(true);
  pc.speaker().keep_events(true);
  pc.out(kPortSpeaker, 0x4D);
  pc.clear_port_log();
  pc.speaker().clear_events();
  pc.keyboard().push_key("a");
  EXPECT_TRUE(pc.speaker().events().empty());  // the click is off at first
  pc.kbd_click(1);
  const uint64_t t = pc.virtual_time_ns();
  pc.keyboard().push_key("b");
  EXPECT_EQ(pc.speaker().events(),
            (std::vector<SpeakerEvent>{{t, Kind::kControl, 0x4E, 0},
                                       {t + TimerSpeaker::kClickNs, Kind::kControl, 0x4D, 0}}));
  EXPECT_EQ(pc.virtual_time_ns(), t + TimerSpeaker::kClickNs);
  EXPECT_EQ(pc.speaker().port61(), 0x4D);
  EXPECT_TRUE(pc.port_log().empty());
  EXPECT_EQ(pc.keyboard().pending(), 2u);
}

TEST(TimerSpeaker, TheStreamIsBounded) {
  Board board;
  PortTable ports;
  TimerSpeaker t(board, ports);
  t.keep_events(true);
  for (size_t i = 0; i < TimerSpeaker::kEventLimit + 10; ++i) {
    board.time_ns = i;
    t.port_write(kPortSpeaker, static_cast<uint8_t>(i));
  }
  const auto events = t.events();
  ASSERT_EQ(events.size(), TimerSpeaker::kEventLimit);  // the latest, oldest first
  EXPECT_EQ(events.front().time_ns, 10u);
  EXPECT_EQ(events.back().time_ns, TimerSpeaker::kEventLimit + 9);
  EXPECT_EQ(t.port61(), static_cast<uint8_t>(TimerSpeaker::kEventLimit + 9));
}

}  // namespace
}  // namespace pcbas

// Channel 2 as a program reads it: the counter latch and the read-back command on port
// 43h, the count on port 42h, and port 61h's bits 4 (refresh) and 5 (channel 2's output),
// all going with virtual time. The timer's clock edges fall at n / 1193181 s.
namespace pcbas {
namespace {

constexpr uint8_t kLatch2 = 0x80;
constexpr uint8_t kRefreshBit = 0x10, kOut2Bit = 0x20;

// Channel 2 given a mode and a count at the time the call returns; the count loads at
// the next clock edge. Returns that edge.
uint64_t program(VirtualPc& pc, uint8_t mode_command, uint16_t count, bool gate = true) {
  pc.out(kPortSpeaker, gate ? kPort61Timer2Gate : 0);
  pc.out(kPortTimerMode, mode_command);
  const uint8_t access = mode_command >> 4 & 3;
  if (access != 2) pc.out(kPortTimer2, static_cast<uint8_t>(count));
  if (access != 1) pc.out(kPortTimer2, static_cast<uint8_t>(count >> 8));
  return timer_edge(pc.virtual_time_ns()) + 1;
}

// Passes time until the given edge has come (and no further than the next).
void until_edge(VirtualPc& pc, uint64_t edge) {
  const uint64_t at = (edge * 1'000'000'000 + kTimerClockHz - 1) / kTimerClockHz;
  if (at > pc.virtual_time_ns()) pc.cpu_work(static_cast<uint32_t>(at - pc.virtual_time_ns()));
}

// The count latched now, in two reads; and how many clocks the channel had counted then.
std::pair<uint16_t, uint64_t> latch(VirtualPc& pc, uint64_t load) {
  pc.out(kPortTimerMode, kLatch2);
  const uint64_t k = timer_edge(pc.virtual_time_ns()) - load;
  const uint8_t low = pc.in(kPortTimer2);
  return {static_cast<uint16_t>(low | pc.in(kPortTimer2) << 8), k};
}

TEST(TimerChannel, ClockEdges) {
  EXPECT_EQ(timer_edge(0), 0u);
  EXPECT_EQ(timer_edge(838), 0u);  // a clock is 838.1 ns
  EXPECT_EQ(timer_edge(839), 1u);
  EXPECT_EQ(timer_edge(1'000'000'000), 1193181u);
  EXPECT_EQ(timer_edge(uint64_t{3600} * 24 * 365 * 1'000'000'000), uint64_t{1193181} * 3600 * 24 * 365);
  // The first time at an edge, and the last time before it.
  for (uint64_t edge : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{1193180}, uint64_t{1193181},
                        uint64_t{1193182}, uint64_t{4'000'000'000}, uint64_t{1} << 40,
                        uint64_t{1193181} * 18'000'000'000 + 12345}) {
    const uint64_t t = time_of_edge(edge);
    EXPECT_EQ(timer_edge(t), edge) << edge;
    if (t > 0) {
      EXPECT_EQ(timer_edge(t - 1), edge - 1) << edge;
    }
  }
  EXPECT_EQ(time_of_edge(UINT64_MAX), UINT64_MAX);  // later than time can reach
  // Against the exact product, at times spread over the whole range and on each side of
  // edges, where a rounding would show first.
  const auto exact = [](uint64_t t) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(t) * 1193181 / 1'000'000'000);
  };
  uint64_t x = 88172645463325252u;
  for (int i = 0; i < 100000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const uint64_t t = x >> (x % 40);  // every order of magnitude
    ASSERT_EQ(timer_edge(t), exact(t)) << t;
    const uint64_t at = time_of_edge(exact(t) + 1);
    ASSERT_EQ(timer_edge(at), exact(at)) << at;
    ASSERT_EQ(timer_edge(at - 1), exact(at - 1)) << at;
  }
}

// The running count after k clocks, by mode, as the 8254 counts: modes 0 and 4 down from
// N and on past 0; mode 2 from N to 1 and again; mode 3 by twos from N (made even) in
// each half of the period, an odd N's extra clock in the high half.
TEST(TimerChannel, TheLatchedCountRuns) {
  struct Case {
    uint8_t mode_command;
    uint16_t n;
    uint32_t clocks;
  };
  const Case cases[] = {{0xB0, 1000, 10},  {0xB0, 1000, 999},  {0xB0, 1000, 1500},
                        {0xB8, 300, 250},  {0xB4, 100, 1},     {0xB4, 100, 99},
                        {0xB4, 100, 100},  {0xB4, 100, 250},   {0xB6, 2711, 1},
                        {0xB6, 2711, 1355}, {0xB6, 2711, 1356}, {0xB6, 2711, 2710},
                        {0xB6, 2711, 2711}, {0xB6, 100, 49},    {0xB6, 100, 50},
                        {0xB6, 0, 1},      {0xBE, 64, 40}};
  for (const Case& c : cases) {
    VirtualPc pc;
    const uint64_t load = program(pc, c.mode_command, c.n);
    until_edge(pc, load + c.clocks);
    auto [count, k] = latch(pc, load);
    const uint32_t n = c.n == 0 ? 65536 : c.n;
    uint8_t mode = c.mode_command >> 1 & 7;
    if (mode >= 6) mode = static_cast<uint8_t>(mode - 4);  // 6 and 7 are 2 and 3
    uint32_t want = 0;
    if (mode == 0 || mode == 4) {
      want = static_cast<uint32_t>((n - k % 65536 + 65536) % 65536);
    } else if (mode == 2) {
      want = n - static_cast<uint32_t>(k % n);
    } else {
      const uint32_t high = (n + 1) / 2, c2 = static_cast<uint32_t>(k % n);
      want = (n & ~1u) - 2 * (c2 < high ? c2 : c2 - high);
    }
    EXPECT_EQ(count, static_cast<uint16_t>(want))
        << std::hex << int{c.mode_command} << std::dec << " n " << n << " after " << k;
    if (mode == 2 || mode == 3) {
      EXPECT_LE(count == 0 ? 65536u : count, n);
    }
  }
}

// Port 61h bit 5 is channel 2's output: mode 0 low until the count runs out; mode 3 a
// square wave, high first (the odd count's longer half); a low gate holds mode 3 high.
TEST(TimerChannel, Port61Bit5FollowsTheOutput) {
  auto out2 = [](VirtualPc& pc) { return (pc.in(kPortSpeaker) & kOut2Bit) != 0; };
  {
    VirtualPc pc;
    pc.out(kPortTimerMode, 0xB0);
    EXPECT_FALSE(out2(pc));  // a mode 0 command sets the output low
    const uint64_t load = program(pc, 0xB0, 100);
    until_edge(pc, load + 50);
    EXPECT_FALSE(out2(pc));
    until_edge(pc, load + 101);
    EXPECT_TRUE(out2(pc));
    until_edge(pc, load + 70000);  // and it stays high as the count wraps
    EXPECT_TRUE(out2(pc));
  }
  {
    VirtualPc pc;
    const uint64_t load = program(pc, 0xB6, 101);
    for (uint32_t k : {0u, 50u, 51u, 100u, 101u, 151u, 152u, 202u}) {
      until_edge(pc, load + k);
      const uint64_t at = timer_edge(pc.virtual_time_ns()) - load;
      EXPECT_EQ(out2(pc), at % 101 < 51) << at;
    }
    pc.out(kPortSpeaker, 0);  // the gate low
    EXPECT_TRUE(out2(pc));
    const auto held = latch(pc, load).first;
    pc.cpu_work(100'000);
    EXPECT_EQ(latch(pc, load).first, held);  // and the count holds
  }
}

// A program timing 1 ms by counting the refresh toggles of bit 4: about 66 of them, one
// every 18 clocks (15.1 us).
TEST(TimerChannel, Port61Bit4TogglesWithTheRefresh) {
  VirtualPc pc;
  const uint64_t start = pc.virtual_time_ns();
  uint8_t last = pc.in(kPortSpeaker) & kRefreshBit;
  int toggles = 0;
  std::vector<uint64_t> at;
  for (int polls = 0; toggles < 66 && polls < 100000; ++polls) {
    const uint8_t bit = pc.in(kPortSpeaker) & kRefreshBit;
    if (bit != last) {
      ++toggles;
      at.push_back(pc.virtual_time_ns());
    }
    last = bit;
  }
  ASSERT_EQ(toggles, 66);
  EXPECT_NEAR(static_cast<double>(pc.virtual_time_ns() - start), 1e6, 20'000);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(static_cast<double>(at[i] - at[i - 1]), 15085, 1001);
  // The bits a program wrote are kept beside them.
  pc.out(kPortSpeaker, 0xFE);
  EXPECT_EQ(pc.in(kPortSpeaker) & 0x0F, 0x0E);
  EXPECT_EQ(pc.in(kPortSpeaker) & 0xC0, 0);
}

// The latch holds the count of its moment until both bytes are read; a second latch
// before then is ignored; after a mode command the bytes come in its order.
TEST(TimerChannel, LatchesHoldAndBytesComeInTheirOrder) {
  VirtualPc pc;
  const uint64_t load = program(pc, 0xB4, 5000);
  until_edge(pc, load + 100);
  pc.out(kPortTimerMode, kLatch2);
  until_edge(pc, load + 1000);
  pc.out(kPortTimerMode, kLatch2);  // ignored: the first is not read yet
  const uint16_t first = static_cast<uint16_t>(pc.in(kPortTimer2) | pc.in(kPortTimer2) << 8);
  EXPECT_GE(first, 5000 - 102);
  EXPECT_LE(first, 5000 - 99);
  pc.out(kPortTimerMode, kLatch2);
  const uint16_t second = static_cast<uint16_t>(pc.in(kPortTimer2) | pc.in(kPortTimer2) << 8);
  EXPECT_LE(second, 5000 - 1000);
  // Low byte only, then high byte only.
  program(pc, 0x94, 0x00C8);
  pc.out(kPortTimerMode, kLatch2);
  EXPECT_LE(pc.in(kPortTimer2), 0xC8);
  program(pc, 0xA4, 0x3000);
  pc.out(kPortTimerMode, kLatch2);
  EXPECT_LE(pc.in(kPortTimer2), 0x30);
  // In BCD the count reads in BCD.
  const uint64_t bcd = program(pc, 0xB5, 0x1000);  // 1000
  until_edge(pc, bcd + 7);
  auto [count, k] = latch(pc, bcd);
  const uint32_t v = 1000 - static_cast<uint32_t>(k);
  EXPECT_EQ(count, (v / 100) << 8 | (v / 10 % 10) << 4 | v % 10);
}

// The read-back command (11xxxxxx, channel 2 in bit 3): the status byte (output, null
// count, the control word's bits 5-0) and the count, the status first.
TEST(TimerChannel, ReadBackGivesTheStatusAndTheCount) {
  struct Case {
    const char* what;
    uint8_t command;
    bool with_count;
    bool gate;
    uint8_t status;
  };
  const Case cases[] = {
      {"mode 3, loaded, output high", 0xB6, true, true, 0x80 | 0x36},
      {"mode 0, no count yet", 0xB0, false, true, 0x40 | 0x30},
      {"mode 0, counting, output low", 0xB0, true, true, 0x30},
      {"mode 0, held by the gate", 0xB0, true, false, 0x30},
      {"mode 1, waiting for the gate", 0xB2, true, false, 0x80 | 0x40 | 0x32},
      {"mode 2 BCD, low byte only", 0x95, true, true, 0x80 | 0x15},
  };
  for (const Case& c : cases) {
    VirtualPc pc;
    pc.out(kPortSpeaker, c.gate ? kPort61Timer2Gate : 0);
    pc.out(kPortTimerMode, c.command);
    if (c.with_count) {
      pc.out(kPortTimer2, 0x00);
      if ((c.command >> 4 & 3) == 3) pc.out(kPortTimer2, 0x20);
    }
    pc.cpu_work(2000);
    pc.out(kPortTimerMode, 0xC0 | 0x08);  // status and count of channel 2
    EXPECT_EQ(pc.in(kPortTimer2), c.status) << c.what;
    pc.out(kPortTimerMode, 0xE0 | 0x08);  // status alone
    EXPECT_EQ(pc.in(kPortTimer2), c.status) << c.what;
  }
  // The count after the status; a read-back for channels 0 and 1 only leaves channel 2.
  VirtualPc pc;
  const uint64_t load = program(pc, 0xB4, 1000);
  until_edge(pc, load + 300);
  pc.out(kPortTimerMode, 0xC0 | 0x08);
  const uint64_t k = timer_edge(pc.virtual_time_ns()) - load;
  EXPECT_EQ(pc.in(kPortTimer2), 0x80 | 0x34);
  EXPECT_EQ(pc.in(kPortTimer2) | pc.in(kPortTimer2) << 8, 1000 - static_cast<int>(k));
  pc.out(kPortTimerMode, 0xD0 | 0x06);  // count of channels 0 and 1
  EXPECT_EQ(pc.speaker().mode(), 0xB4);
}

// A count written while mode 3 runs takes over at the end of the half cycle under way,
// as the speaker model hears it: the output keeps its half, then runs at the new count.
TEST(TimerChannel, ANewSquareWaveCountWaitsForTheHalfCycle) {
  VirtualPc pc;
  const uint64_t load = program(pc, 0xB6, 1000);
  until_edge(pc, load + 100);
  pc.out(kPortTimer2, 100);
  pc.out(kPortTimer2, 0);
  auto out2 = [&] { return (pc.in(kPortSpeaker) & kOut2Bit) != 0; };
  until_edge(pc, load + 490);
  EXPECT_TRUE(out2());
  pc.out(kPortTimerMode, 0xE8);
  EXPECT_EQ(pc.in(kPortTimer2) & 0x40, 0x40);  // null count: the new count waits
  until_edge(pc, load + 505);
  EXPECT_FALSE(out2());  // the low half, now of the new count: 50 clocks
  until_edge(pc, load + 560);
  EXPECT_TRUE(out2());
  pc.out(kPortTimerMode, 0xE8);
  EXPECT_EQ(pc.in(kPortTimer2) & 0x40, 0);
  auto [count, k] = latch(pc, load);
  EXPECT_LE(count, 100);
}

// The gate: modes 0 and 4 hold while it is low; mode 1 starts on its rising edge.
TEST(TimerChannel, TheGateHoldsAndTriggers) {
  VirtualPc pc;
  uint64_t load = program(pc, 0xB0, 1000, false);
  until_edge(pc, load + 300);
  EXPECT_EQ(latch(pc, load).first, 1000);  // held from the start
  pc.out(kPortSpeaker, kPort61Timer2Gate);
  // Counting goes on from the first clock after the gate rose.
  const uint64_t resumed = timer_edge(pc.virtual_time_ns()) + 1;
  until_edge(pc, resumed + 200);
  auto [held, k] = latch(pc, resumed);
  EXPECT_EQ(held, 1000 - static_cast<int>(k + 1));
  load = program(pc, 0xB2, 500, false);  // mode 1 waits for the trigger
  until_edge(pc, load + 100);
  EXPECT_EQ(latch(pc, load).first, 500);
  EXPECT_TRUE(pc.in(kPortSpeaker) & kOut2Bit);
  pc.out(kPortSpeaker, kPort61Timer2Gate);
  const uint64_t trigger = timer_edge(pc.virtual_time_ns()) + 1;
  until_edge(pc, trigger + 10);
  EXPECT_FALSE(pc.in(kPortSpeaker) & kOut2Bit);  // low until the count runs out
  until_edge(pc, trigger + 501);
  EXPECT_TRUE(pc.in(kPortSpeaker) & kOut2Bit);
}

// A long pseudo-random run of everything a program can do to channel 2 and port 61h
// (every mode, BCD, each byte order, latches, read-back, the gate, short and long
// pauses, an hour gone by), with every byte read back, every speaker event and the
// end time as one fingerprint. A change to how the timer counts or answers shows here.
uint64_t random_program_print(VirtualPc& pc) {
  pc.speaker().keep_events(true);
  uint64_t x = 0x9E3779B97F4A7C15u;
  auto next = [&x](uint32_t n) {  // xorshift64*, reduced to [0, n)
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return static_cast<uint32_t>((x * 2685821657736338717u >> 32) % n);
  };
  uint64_t hash = 1469598103934665603u;  // FNV-1a over the bytes read
  auto add = [&hash](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211u;
    }
  };
  for (int op = 0; op < 200000; ++op) {
    const uint32_t r = next(100);
    if (r < 10) {
      // A mode command: mostly modes 2 and 3, sometimes any control bits.
      uint8_t c = static_cast<uint8_t>(0x80 | next(64));
      if (next(2) == 0) c = static_cast<uint8_t>(0xB0 | (next(2) == 0 ? 0x06 : 0x04) | next(2));
      pc.out(kPortTimerMode, c);
    } else if (r < 13) {
      pc.out(kPortTimerMode, static_cast<uint8_t>(0xC0 | next(64)));  // read-back
    } else if (r < 16) {
      pc.out(kPortTimerMode, static_cast<uint8_t>(next(4) << 6));  // a latch, any channel
    } else if (r < 40) {
      // A count byte: small counts, audible ones, anything.
      const uint32_t k = next(3);
      pc.out(kPortTimer2, static_cast<uint8_t>(k == 0 ? next(4) : k == 1 ? next(256) : 0x02 + next(8)));
    } else if (r < 50) {
      pc.out(kPortSpeaker, static_cast<uint8_t>(next(256)));
    } else if (r < 65) {
      add(pc.in(kPortTimer2), 1);
    } else if (r < 85) {
      add(pc.in(kPortSpeaker), 1);
    } else if (r < 97) {
      pc.cpu_work(next(4) == 0 ? next(2'000'000) : next(3000));
    } else if (r < 99) {
      pc.delay_loop(next(20'000));
    } else if (next(1000) == 0) {
      pc.delay_loop(3'700'000'000u);  // past an hour: counts of clocks beyond 32 bits
    }
  }
  for (const SpeakerEvent& e : pc.speaker().events()) {
    add(e.time_ns, 8);
    add(static_cast<uint64_t>(e.kind), 1);
    add(e.value, 1);
    add(e.count, 2);
  }
  add(pc.virtual_time_ns(), 8);
  return hash;
}

// The same whether the accesses take the short way (nobody logs them or waits on their
// time) or the general one, with the port log kept or an observer woken at each.
TEST(TimerChannel, EveryReadIsAsItWas) {
  constexpr uint64_t kPrint = 13632237721174009264u;
  {
    VirtualPc pc;
    EXPECT_EQ(random_program_print(pc), kPrint);
  }
  {
    VirtualPc pc;
    pc.keep_port_log(true);
    EXPECT_EQ(random_program_print(pc), kPrint);
    EXPECT_GT(pc.port_log().size(), 100000u);
  }
  {
    VirtualPc pc;
    Watcher watcher;  // wake_ns 0: woken at every access
    pc.speaker().set_observer(&watcher);
    EXPECT_EQ(random_program_print(pc), kPrint);
    pc.speaker().set_observer(nullptr);
    EXPECT_EQ(watcher.events, pc.speaker().events());
    EXPECT_GT(watcher.times.size(), 100000u);
  }
}

}  // namespace
}  // namespace pcbas
