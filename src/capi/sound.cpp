// C entry points of the speaker effects, and live sound for the default PC.
#include <cstdio>
#include <memory>
#include <string>

#include "capi/default_instance.h"
#include "pcbas/pcbas.h"
#include "sound/audio/speaker_output.h"
#include "sound/speaker.h"

namespace {

std::unique_ptr<pcbas::LiveSpeaker>& live() {
  static std::unique_ptr<pcbas::LiveSpeaker> speaker;
  return speaker;
}

}  // namespace

extern "C" {

void SNDON(void) { pcbas::SNDON(pcbas::default_library()); }

void SNDOFF(void) { pcbas::SNDOFF(pcbas::default_library()); }

void GLISSANDO(int16_t* start, int16_t* end) {
  if (start == nullptr || end == nullptr) return;
  pcbas::GLISSANDO(pcbas::default_library(), *start, *end);
}

void GUN(int16_t* shots) {
  if (shots == nullptr) return;
  pcbas::GUN(pcbas::default_library(), *shots);
}

int pcbas_sound(int on) {
  auto& speaker = live();
  if (on == 0) {
    pcbas::default_pc().set_speaker_observer(nullptr);
    speaker.reset();
    return 0;
  }
  if (!speaker) {
    static bool told = false;
    std::string error;
    speaker = pcbas::open_live_speaker(error);
    if (!speaker) {
      if (!told) std::fprintf(stderr, "pcbas: no sound (%s); going on silently\n", error.c_str());
      told = true;
      return 0;
    }
    pcbas::default_pc().set_speaker_observer(speaker.get());
  }
  return 1;
}

}  // extern "C"
