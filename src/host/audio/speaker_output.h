// Speaker observers that a VirtualPc can be given: one records its sound into a sink as
// fast as the machine runs; the other plays it live, pacing the machine so that each
// sound takes its real duration.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/speaker_events.h"
#include "host/audio/audio_sink.h"
#include "host/audio/speaker_model.h"

namespace pcbas {

// Renders as the events come, from virtual time origin_ns on. Nothing waits.
class SpeakerRecorder final : public SpeakerObserver {
 public:
  SpeakerRecorder(AudioSink& sink, uint64_t origin_ns, SpeakerModelOptions options = {});
  ~SpeakerRecorder() override;
  void speaker_event(SpeakerEvent event) override;
  void time_passed(uint64_t now_ns) override;
  // Renders up to now_ns and hands everything to the sink.
  void finish(uint64_t now_ns);

 private:
  void flush();
  [[gnu::noinline]] void render(double t, const SpeakerEvent& event);
  AudioSink& sink_;
  uint64_t origin_;
  uint64_t last_ns_;
  SpeakerModel model_;
  std::vector<int16_t> buf_;
};

// Plays through a sink on a thread of its own, in real time. While the speaker is
// silent nothing is written and the machine is not held back; once it sounds, virtual
// time is tied to real time and the machine may run at most kLead ahead of what is
// heard. When the machine's virtual time stands still (the program waits for a key),
// the speaker keeps sounding as it was left, and the next event plays at once.
class LiveSpeaker final : public SpeakerObserver {
 public:
  explicit LiveSpeaker(std::unique_ptr<AudioSink> sink, SpeakerModelOptions options = {});
  // Plays what is still owed, then stops.
  ~LiveSpeaker() override;
  LiveSpeaker(const LiveSpeaker&) = delete;
  LiveSpeaker& operator=(const LiveSpeaker&) = delete;

  void speaker_event(SpeakerEvent event) override;
  void time_passed(uint64_t now_ns) override;

  // How far ahead of real time the thread renders into the sink, how often it does,
  // and how far the machine may run ahead of real time (more than the thread, so that
  // its events come before they are due).
  static constexpr std::chrono::milliseconds kAhead{20};
  static constexpr std::chrono::milliseconds kTick{5};
  static constexpr std::chrono::milliseconds kLead{35};
  // What is played after the last event when the output closes, at most.
  static constexpr std::chrono::milliseconds kTail{100};
  // How much virtual time passes between two looks at the pace.
  static constexpr uint64_t kPaceNs = 1'000'000;

 private:
  using Clock = std::chrono::steady_clock;
  struct Queued {
    double t;  // in model samples
    SpeakerEvent event;
  };
  double sample_of_virtual(uint64_t ns) const;
  double sample_of_real(Clock::time_point t) const;
  Clock::time_point real_of_sample(double s) const;
  void run();

  std::unique_ptr<AudioSink> sink_;
  SpeakerModel model_;  // the thread's own
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool active_ = false;
  std::deque<Queued> queue_;
  // Virtual time base_ns_ is model time base_sample_; model time stream_sample_ is
  // heard at stream_real_.
  uint64_t base_ns_ = 0;
  double base_sample_ = 0;
  double stream_sample_ = 0;
  Clock::time_point stream_real_{};
  double rendered_ = 0;  // model time the thread has rendered to
  uint64_t last_paced_ns_ = 0;
  std::thread thread_;
};

// Opens the user's sound output and plays the speaker there: through SDL's audio where
// the build has SDL2, else (or when SDL finds no device) through ALSA. On failure returns
// null and says why in error (no device, or a build without either).
std::unique_ptr<LiveSpeaker> open_live_speaker(std::string& error);

}  // namespace pcbas
