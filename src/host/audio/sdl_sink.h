// Live sound through SDL's audio, which reaches PulseAudio, PipeWire and ALSA alike,
// where the build found SDL2 (PCBAS_HAVE_SDL).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/audio/audio_sink.h"

namespace pcbas {

class SdlAudioSink final : public AudioSink {
 public:
  // Opens the user's default output for 16-bit mono. On failure returns null and says
  // why in error.
  static std::unique_ptr<SdlAudioSink> open(int sample_rate, std::string& error);
  ~SdlAudioSink() override;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;

  // Queues the samples and lets the device play.
  bool write(std::span<const int16_t> samples) override;
  // Waits until what is queued has been played (a second at most).
  void finish() override;
  // Once what is queued has played, the device stops, so a silent speaker costs nothing.
  void idle() override;
  // Whether the device is playing now, not stopped.
  bool playing() const;

  // Whether this build can play sound through SDL at all.
  static bool available();

 private:
  explicit SdlAudioSink(uint32_t device, int sample_rate);
  void drain(int max_ms);
  uint32_t device_;
  int rate_;
};

}  // namespace pcbas
