#include "sound/speaker.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/timing.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

struct Access {
  uint16_t port;
  uint8_t value;
  bool write;
  bool operator==(const Access&) const = default;
};

// Port 61h keeps bits 0-3 as written; bits 4 and 5 read the refresh toggle and channel
// 2's output, which change with time, so the port's accesses are compared on the four.
uint8_t kept(uint16_t port, uint8_t value) {
  return port == kPortSpeaker ? value & 0x0F : value;
}

Access r(uint16_t port, uint8_t value) { return {port, kept(port, value), false}; }
Access w(uint16_t port, uint8_t value) { return {port, kept(port, value), true}; }

// The waits of one shot, in order, as the noise source gives them.
constexpr uint32_t kShotWaits[32] = {123, 159, 219, 366, 127, 95,  155, 283, 46,  78,  26,
                                     267, 426, 446, 138, 411, 510, 202, 362, 255, 175, 479,
                                     398, 59,  346, 187, 287, 238, 110, 31,  203, 426};

class Speaker : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};
  void SetUp() override {
    pc.keep_port_log(true);
    pc.speaker().keep_events(true);
  }

  // Port 61h as a program left it, with the log then cleared.
  void preset(uint8_t port61) {
    pc.out(kPortSpeaker, port61);
    pc.clear_port_log();
    pc.speaker().clear_events();
  }
  std::vector<Access> accesses() const {
    std::vector<Access> v;
    for (const auto& e : pc.port_log()) v.push_back({e.port, kept(e.port, e.value), e.write});
    return v;
  }
  std::vector<PortEvent> writes_to(uint16_t port) const {
    std::vector<PortEvent> v;
    for (const auto& e : pc.port_log()) {
      if (e.write && e.port == port) v.push_back({e.time_ns, e.port, kept(e.port, e.value), true});
    }
    return v;
  }
  uint8_t port61() const { return kept(kPortSpeaker, pc.speaker().port61()); }
  // The divisors loaded into channel 2, in order.
  std::vector<uint16_t> divisors() const {
    std::vector<uint16_t> v;
    const auto t = writes_to(kPortTimer2);
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
      v.push_back(static_cast<uint16_t>(t[i].value | t[i + 1].value << 8));
    }
    return v;
  }
  void sweep(int16_t from, int16_t to) { GLISSANDO(lib, from, to); }
  void gun(int16_t n) { GUN(lib, n); }
};

TEST_F(Speaker, OnAndOffChangeOnlyTheLowTwoBits) {
  for (uint8_t before : {0x00, 0x01, 0x02, 0x03, 0xFC, 0x4D, 0xFF}) {
    preset(before);
    SNDON(lib);
    SNDOFF(lib);
    const uint8_t on = before | 3, off = before & 0xFC;
    EXPECT_EQ(accesses(), (std::vector<Access>{r(0x61, before), w(0x61, on), r(0x61, on),
                                               w(0x61, off)}))
        << int{before};
  }
}

// What a routine writes to port 61h is what it read there, but for the two low bits.
TEST_F(Speaker, WritesKeepTheBitsTheyRead) {
  preset(0x0C);
  SNDON(lib);
  int16_t from = 440, to = 441, shots = 1;
  GLISSANDO(lib, from, to);
  GUN(lib, shots);
  SNDOFF(lib);
  uint8_t read = 0;
  int writes = 0;
  for (const auto& e : pc.port_log()) {
    if (e.port != kPortSpeaker) continue;
    if (!e.write) {
      read = e.value;
    } else {
      EXPECT_EQ(e.value & 0xFC, read & 0xFC) << writes;
      ++writes;
    }
  }
  EXPECT_GT(writes, 36);
}

TEST_F(Speaker, EqualEndsSetOneDivisorAndPutThePortBack) {
  preset(0x4C);
  sweep(440, 440);
  // 1193181 / 440 = 2711 = 0A97h.
  EXPECT_EQ(accesses(), (std::vector<Access>{r(0x61, 0x4C), w(0x61, 0x4C), r(0x61, 0x4C),
                                             w(0x61, 0x4F), w(0x43, 0xB6), w(0x42, 0x97),
                                             w(0x42, 0x0A), r(0x61, 0x4F), w(0x61, 0x4C),
                                             w(0x61, 0x4C)}));
  EXPECT_EQ(pc.speaker().count(), 2711);
}

TEST_F(Speaker, SweepsSetTheirDivisorsInOrder) {
  struct Case {
    int16_t from, to;
    std::vector<uint16_t> divisors;
  };
  const Case cases[] = {
      {10, 20, {62799, 59659}},  // 18 Hz and below are passed over
      {1000, 998, {1193, 1194, 1195}},
      {20, 18, {59659, 62799}},
      {30, 10, {39772, 41144, 42613, 44191, 45891, 47727, 49715, 51877, 54235, 56818, 59659, 62799}},
      {-1, -1, {18}},  // taken as 65535 Hz
  };
  for (const auto& c : cases) {
    preset(0);
    sweep(c.from, c.to);
    EXPECT_EQ(divisors(), c.divisors) << c.from << " to " << c.to;
    // The mode command goes out once, when the first tone switches the speaker on.
    EXPECT_EQ(writes_to(kPortTimerMode).size(), 1u) << c.from << " to " << c.to;
    EXPECT_EQ(port61(), 0);
  }
}

TEST_F(Speaker, SkippedStepsKeepTheLastToneSoundingUntilTheEnd) {
  preset(0);
  sweep(30, 10);
  const auto ports = writes_to(kPortSpeaker);
  // Off, on with the first tone, then nothing until the closing off and restore.
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[1].value, 3);
  const auto timer = writes_to(kPortTimer2);
  EXPECT_GT(ports[2].time_ns, timer.back().time_ns + 9 * kSweepStepNs);
}

TEST_F(Speaker, EveryStepTakesTheSameTime) {
  preset(0);
  sweep(1000, 995);
  // Each step starts by reading port 61h; the first also switches the speaker on.
  std::vector<uint64_t> starts;
  for (const auto& e : pc.port_log()) {
    if (!e.write && e.port == kPortSpeaker) starts.push_back(e.time_ns);
  }
  ASSERT_EQ(starts.size(), 1 + 6 + 1u);
  for (size_t i = 2; i < 8; ++i) EXPECT_EQ(starts[i] - starts[i - 1], kSweepStepNs) << i;
  preset(0);
  const uint64_t start = pc.virtual_time_ns();
  sweep(1, 18);  // nothing to set, but the steps still take their time
  EXPECT_TRUE(divisors().empty());
  EXPECT_GE(pc.virtual_time_ns() - start, 18 * kSweepStepNs);
}

TEST_F(Speaker, SweepAfterOnLeavesTheSpeakerOnAtTheLastTone) {
  preset(0x30);
  SNDON(lib);
  sweep(500, 600);
  EXPECT_EQ(port61(), 0x03);
  EXPECT_EQ(pc.speaker().count(), 1193181 / 600);
  EXPECT_EQ(divisors().size(), 101u);
  EXPECT_EQ(writes_to(kPortTimerMode).size(), 1u);
}

TEST_F(Speaker, OneShotIs32EdgesAtTheNoiseSourcesWaits) {
  preset(0xFD);
  gun(1);
  const auto ports = writes_to(kPortSpeaker);
  ASSERT_EQ(ports.size(), 34u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(ports[i].value, i % 2 == 0 ? 0x0E : 0x0C) << i;
    // Each wait, plus the next write's own bus cycle.
    EXPECT_EQ(ports[i + 1].time_ns - ports[i].time_ns,
              kShotWaits[i] * kLoopIterationNs + kPortAccessNs)
        << i;
  }
  EXPECT_EQ(ports[32].value, 0x0C);
  EXPECT_EQ(ports[33].value, 0x0D);
  EXPECT_EQ(ports[33].time_ns - ports[32].time_ns, 16384 * kLoopIterationNs + kPortAccessNs);
  uint32_t total = 0;
  for (uint32_t v : kShotWaits) total += v;
  EXPECT_EQ(total, 7633u);
}

TEST_F(Speaker, EveryShotSoundsTheSame) {
  preset(0);
  gun(3);
  const auto ports = writes_to(kPortSpeaker);
  ASSERT_EQ(ports.size(), 3 * 33 + 1u);
  for (int i = 0; i < 33; ++i) {
    for (int shot = 1; shot < 3; ++shot) {
      EXPECT_EQ(ports[shot * 33 + i].value, ports[i].value);
      if (i > 0) {
        EXPECT_EQ(ports[shot * 33 + i].time_ns - ports[shot * 33 + i - 1].time_ns,
                  ports[i].time_ns - ports[i - 1].time_ns);
      }
    }
  }
}

TEST_F(Speaker, NoShotsTouchNothing) {
  preset(0x03);
  const uint64_t t = pc.virtual_time_ns();
  gun(0);
  EXPECT_TRUE(pc.port_log().empty());
  EXPECT_EQ(pc.virtual_time_ns(), t);
}

// -1 is 65535 shots; headless only virtual time passes, so this is quick.
TEST_F(Speaker, MinusOneIs65535Shots) {
  preset(0x03);
  const uint64_t t = pc.virtual_time_ns();
  gun(-1);
  const uint64_t per_shot = (7633 + 16384) * kLoopIterationNs + 34 * kPortAccessNs;
  EXPECT_EQ(pc.virtual_time_ns() - t, 65535 * per_shot + 2 * kPortAccessNs);
  EXPECT_EQ(port61(), 0x03);
  EXPECT_EQ(kept(kPortSpeaker, pc.port_log().back().value), 0x03);
  // The logs stay bounded however long it ran.
  EXPECT_LE(pc.port_log().size(), size_t{1} << 20);
  EXPECT_LE(pc.speaker().events().size(), size_t{1} << 20);
}

}  // namespace
}  // namespace pcbas
