// What the speaker routines and the key click sound like, fixed: every event they make
// and the PCM rendered from them, as fingerprints. A change to the timer, port 61h or
// the keyboard that alters what is heard, or when, shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/audio/speaker_model.h"
#include "keys/cnfkeys.h"
#include "pc/keyboard.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"
#include "sound/speaker.h"

namespace pcbas {
namespace {

struct Fingerprint {
  uint64_t hash = 1469598103934665603u;  // FNV-1a
  void add(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211u;
    }
  }
};

// The speaker hears bits 0 and 1 of port 61h; the others are the port's own business.
uint64_t events_print(const std::vector<SpeakerEvent>& events) {
  Fingerprint f;
  for (const SpeakerEvent& e : events) {
    f.add(e.time_ns, 8);
    f.add(static_cast<uint64_t>(e.kind), 1);
    f.add(e.kind == SpeakerEvent::Kind::kControl ? e.value & 3 : e.value, 1);
    f.add(e.count, 2);
  }
  return f.hash;
}

uint64_t pcm_print(const std::vector<int16_t>& pcm) {
  Fingerprint f;
  for (int16_t s : pcm) f.add(static_cast<uint16_t>(s), 2);
  return f.hash;
}

TEST(SpeakerUnchanged, EveryRoutineSoundsAsItDid) {
  VirtualPc pc;
  pc.speaker().keep_events(true);
  Library lib{pc};
  int16_t on = 1, off = 0;
  JRCLICK(lib, on);
  for (const char* key : {"a", "Enter", "F1"}) {
    pc.keyboard().push_key(key);
    pc.kbd_read();
  }
  JRCLICK(lib, off);
  SNDON(lib);
  pc.delay_loop(2000);
  SNDOFF(lib);
  int16_t a = 200, b = 2000;
  GLISSANDO(lib, a, b);
  SNDON(lib);
  a = 500, b = 600;
  GLISSANDO(lib, a, b);
  pc.delay_loop(5000);
  SNDOFF(lib);
  a = 30, b = 10;
  GLISSANDO(lib, a, b);
  int16_t shots = 2;
  GUN(lib, shots);
  const auto events = pc.speaker().events();
  const auto pcm = render_speaker(events, 0, pc.virtual_time_ns() + 50'000'000);
  EXPECT_EQ(events.size(), 2006u);
  EXPECT_EQ(pc.virtual_time_ns(), 94'787'000u);
  EXPECT_EQ(events_print(events), 13230311347249605876u);
  EXPECT_EQ(pcm.size(), 6950u);
  EXPECT_EQ(pcm_print(pcm), 8091242579479374609u);
}

}  // namespace
}  // namespace pcbas
