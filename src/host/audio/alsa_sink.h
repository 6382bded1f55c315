// Live sound through ALSA, where the build found it (PCBAS_HAVE_ALSA).
#pragma once

#include <memory>
#include <string>

#include "host/audio/audio_sink.h"

namespace pcbas {

class AlsaSink final : public AudioSink {
 public:
  // Opens a playback device ("default" for the user's own). On failure returns null
  // and says why in error; ALSA's own messages are kept off the terminal.
  static std::unique_ptr<AlsaSink> open(const std::string& device, int sample_rate,
                                        std::string& error);
  ~AlsaSink() override;
  AlsaSink(const AlsaSink&) = delete;
  AlsaSink& operator=(const AlsaSink&) = delete;

  bool write(std::span<const int16_t> samples) override;
  void finish() override;

  // Whether this build can play sound at all.
  static bool available();
  // Keeps ALSA's own messages off the terminal, for this sink and for SDL's audio,
  // which goes through the same ALSA where there is no sound server.
  static void quiet_messages();

 private:
  struct Handle;
  explicit AlsaSink(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> h_;
};

}  // namespace pcbas
