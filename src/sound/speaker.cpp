/*
 * Makes sounds in two ways: SETTONE and GLISSANDO let timer channel 2 drive the speaker at a
 * divided clock rate, while GUN toggles the speaker bit itself with timed waits. GLISSANDO and GUN
 * save port 61h on entry and write it back at the end.
 */
#include "sound/speaker.h"

#include "frame/timing.h"

namespace pcbas {

namespace {

constexpr uint16_t kGunSeed = 0x140;
constexpr uint16_t kGunIncrement = 0x9248;
constexpr int kGunEdges = 32;
constexpr uint32_t kGunPause = 0x4000;
// A sweep step holds SETTONE's five port accesses at most.
static_assert(kSweepStepNs >= 5 * kPortAccessNs);

uint8_t speaker_off(uint8_t v) { return static_cast<uint8_t>(v & ~kSpeakerBits); }

uint16_t rotate_right3(uint16_t v) { return static_cast<uint16_t>((v >> 3) | (v << 13)); }

}  // namespace

void SNDON(Library& lib) {
  Platform& pc = lib.pc();
  pc.out(kPortSpeaker, static_cast<uint8_t>(pc.in(kPortSpeaker) | kSpeakerBits));
}

void SNDOFF(Library& lib) {
  Platform& pc = lib.pc();
  pc.out(kPortSpeaker, speaker_off(pc.in(kPortSpeaker)));
}

int SETTONE(Library& lib, uint16_t frequency) {
  if (frequency < kLowestTone) return 0;
  Platform& pc = lib.pc();
  const auto divisor = static_cast<uint16_t>(kTimerClockHz / frequency);
  // One read of port 61h and the two divisor bytes; switching on adds two more. For 440 Hz the
  // divisor is 2711, sent as 0x97, then 0x0A.
  int accesses = 3;
  const uint8_t port = pc.in(kPortSpeaker);
  if ((port & kSpeakerBits) == 0) {
    pc.out(kPortSpeaker, static_cast<uint8_t>(port | kSpeakerBits));
    pc.out(kPortTimerMode, kTimer2SquareWave);
    accesses += 2;
  }
  pc.out(kPortTimer2, static_cast<uint8_t>(divisor));
  pc.out(kPortTimer2, static_cast<uint8_t>(divisor >> 8));
  return accesses;
}

void GLISSANDO(Library& lib, int16_t& start, int16_t& end) {
  Platform& pc = lib.pc();
  const int32_t from = start, to = end;
  const uint8_t saved = pc.in(kPortSpeaker);
  // With both bits clear, the first tone SETTONE accepts also sends the mode command.
  pc.out(kPortSpeaker, speaker_off(saved));
  const int32_t step = from <= to ? 1 : -1;
  for (int32_t f = from;; f += step) {
    // Each step takes the same time, whatever SETTONE found to do.
    const int accesses = SETTONE(lib, static_cast<uint16_t>(f));
    pc.cpu_work(static_cast<uint32_t>(kSweepStepNs - static_cast<uint64_t>(accesses) * kPortAccessNs));
    // Tested after the tone, so equal ends still play one step.
    if (f == to) break;
  }
  SNDOFF(lib);
  pc.out(kPortSpeaker, saved);
}

void GUN(Library& lib, int16_t& shots) {
  const uint16_t n = as_unsigned(shots);
  if (n == 0) return;
  Platform& pc = lib.pc();
  const uint8_t saved = pc.in(kPortSpeaker);
  for (uint16_t shot = 0; shot < n; ++shot) {
    // The same seed every time, so every shot sounds alike.
    uint16_t seed = kGunSeed;
    uint8_t work = speaker_off(pc.in(kPortSpeaker));
    for (int edge = 0; edge < kGunEdges; ++edge) {
      // The timer gate stays closed; 32 toggles make 16 pulses and end with the bit low.
      work ^= kPort61SpeakerData;
      pc.out(kPortSpeaker, work);
      seed = rotate_right3(static_cast<uint16_t>(seed + kGunIncrement));
      // Waits run from 10 to 511. The first seed becomes 0x1271, whose low nine bits, 0x071, give
      // 0x7B, or 123.
      pc.delay_loop((seed & 0x1FFu) | 0x0Au);
    }
    pc.out(kPortSpeaker, speaker_off(work));
    pc.delay_loop(kGunPause);
  }
  pc.out(kPortSpeaker, saved);
}

}  // namespace pcbas
