// Live sound through SDL's audio, which reaches PulseAudio, PipeWire and ALSA alike,
// where the build found SDL2 (PCBAS_HAVE_SDL).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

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
  // Once what is queued has played, the device stops; after kRest without sound it
  // closes (the next sound opens it again), so a silent speaker costs nothing: a
  // stopped SDL device still plays silence on a thread of its own, every buffer.
  void idle() override;
  static constexpr std::chrono::milliseconds kRest{1000};
  // Whether the device is playing now, not stopped.
  bool playing() const;

  // Whether this build can play sound through SDL at all.
  static bool available();

 private:
  explicit SdlAudioSink(uint32_t device, int sample_rate);
  // With m_ held.
  void drain(int max_ms);
  void finish_locked();
  bool playing_locked() const;
  void close_at_rest();

  mutable std::mutex m_;
  std::condition_variable rest_;
  uint32_t device_;  // 0 while closed at rest
  int rate_;
  bool resting_ = true;  // stopped since rest_since_ (opened stopped, it rests from the start)
  bool stop_ = false;
  std::chrono::steady_clock::time_point rest_since_;
  std::thread closer_;
};

}  // namespace pcbas
