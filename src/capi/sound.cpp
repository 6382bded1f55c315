// The speaker's sound from C, for the current session: live, into a WAV file, or into
// the caller's function. The speaker effects' entries are in entries.cpp.
#include <memory>
#include <span>
#include <string>

#include "capi/barrier.h"
#include "capi/sessions.h"
#include "host/audio/audio_sink.h"
#include "host/audio/speaker_model.h"
#include "host/audio/speaker_output.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {
namespace {

static_assert(SpeakerModelOptions{}.sample_rate == PCBAS_SOUND_RATE);

// Hands the samples to the caller's function as they are rendered.
class FunctionSink final : public AudioSink {
 public:
  FunctionSink(PcbasSoundSink sink, void* data) : sink_(sink), data_(data) {}
  bool write(std::span<const int16_t> samples) override {
    if (!samples.empty()) sink_(samples.data(), static_cast<int>(samples.size()), data_);
    return true;
  }

 private:
  PcbasSoundSink sink_;
  void* data_;
};

// Renders the speaker into sink from now on, in place of what was there.
void record_into(pcbas_session& s, std::unique_ptr<AudioSink> sink) {
  auto recorder = std::make_unique<SpeakerRecorder>(*sink, s.pc().virtual_time_ns());
  s.stop_sound();
  s.sound.sink = std::move(sink);
  s.sound.recorder = std::move(recorder);
  s.session.set_sound(s.sound.recorder.get());
}

}  // namespace
}  // namespace pcbas::capi

using pcbas::capi::guarded_status;
using pcbas::capi::guarded_value;

extern "C" {

int pcbas_sound(int on) noexcept {
  return guarded_value("pcbas_sound", 0, [&](pcbas_session& s) {
    if (on == 0) {
      s.stop_sound();
      return 0;
    }
    if (s.sound.live) return 1;
    std::string error;
    std::unique_ptr<pcbas::LiveSpeaker> speaker = pcbas::open_live_speaker(error);
    if (!speaker) {
      // Not a failure of the calls: they go on, silent and at machine speed. Whatever
      // output was in force stays.
      throw pcbas::capi::Refusal(PCBAS_ERROR_NO_SOUND, error);
    }
    s.stop_sound();
    s.sound.live = std::move(speaker);
    s.session.set_sound(s.sound.live.get());
    return 1;
  });
}

int pcbas_sound_wav(const char* path) noexcept {
  if (path == nullptr) {
    pcbas::capi::record_failure("pcbas_sound_wav", PCBAS_ERROR_NULL_ARGUMENT);
    return PCBAS_ERROR_NULL_ARGUMENT;
  }
  return guarded_status("pcbas_sound_wav", [&](pcbas_session& s) {
    auto wav = std::make_unique<pcbas::WavWriter>(path, PCBAS_SOUND_RATE);
    if (!wav->ok()) throw pcbas::capi::Refusal(PCBAS_ERROR_IO, std::string("cannot write ") + path);
    pcbas::capi::record_into(s, std::move(wav));
    return int{PCBAS_OK};
  });
}

int pcbas_sound_samples(PcbasSoundSink sink, void* data) noexcept {
  return guarded_status("pcbas_sound_samples", [&](pcbas_session& s) {
    if (sink == nullptr) {
      s.stop_sound();
    } else {
      pcbas::capi::record_into(s, std::make_unique<pcbas::capi::FunctionSink>(sink, data));
    }
    return int{PCBAS_OK};
  });
}

}  // extern "C"
