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
  void speaker_event(const SpeakerEvent& e) override { events.push_back(e); }
  void time_passed(uint64_t now) override { times.push_back(now); }
  std::vector<SpeakerEvent> events;
  std::vector<uint64_t> times;
};

TEST(TimerSpeaker, SoundWritesBecomeEventsAtTheirLoggedTimes) {
  VirtualPc pc;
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
  EXPECT_EQ(pc.in(kPortTimer2), 0x97);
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
  for (size_t i = 0; i < TimerSpeaker::kEventLimit + 10; ++i) {
    board.time_ns = i;
    t.port_write(kPortSpeaker, static_cast<uint8_t>(i));
  }
  EXPECT_LE(t.events().size(), TimerSpeaker::kEventLimit);
  EXPECT_EQ(t.events().back().time_ns, TimerSpeaker::kEventLimit + 9);
  EXPECT_EQ(t.port61(), static_cast<uint8_t>(TimerSpeaker::kEventLimit + 9));
}

}  // namespace
}  // namespace pcbas
