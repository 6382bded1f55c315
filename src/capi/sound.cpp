// Live sound for the default PC; the speaker effects' entries are in entries.cpp.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "capi/barrier.h"
#include "capi/default_instance.h"
#include "host/audio/speaker_output.h"
#include "pcbas/pcbas.h"

namespace {

int switch_sound(int on) {
  pcbas::DefaultInstance& d = pcbas::default_instance();
  auto& speaker = d.speaker;
  if (on == 0) {
    d.session.set_sound(nullptr);
    speaker.reset();
    return 0;
  }
  if (!speaker) {
    static bool told = false;
    std::string error;
    speaker = pcbas::open_live_speaker(error);
    if (!speaker) {
      // Said once; the program goes on, silent and at machine speed.
      if (!told) std::fprintf(stderr, "pcbas: no sound (%s); going on silently\n", error.c_str());
      told = true;
      return 0;
    }
    d.session.set_sound(speaker.get());
  }
  return 1;
}

}  // namespace

extern "C" int pcbas_sound(int on) noexcept {
  try {
    const int playing = switch_sound(on);
    pcbas::capi::record_success();
    return playing;
  } catch (const std::exception& e) {
    // No thread or no memory for the output: go on without sound, as with no device.
    pcbas::capi::record_failure("pcbas_sound", PCBAS_ERROR_INTERNAL, e.what());
    return 0;
  }
}
