// The PC speaker as sound: timer channel 2 and port 61h replayed from their events into
// 16-bit mono PCM. Channel 2 runs as the timer does in mode 3 (a square wave, a new
// count taking effect at the next half cycle, the gate restarting it); the speaker line
// is channel 2's output ANDed with bit 1 of port 61h, so with the gate off the line
// follows bit 1 and each flip is a click. Every step of the line is band-limited with a
// cubic B-spline (a four-sample BLEP), which also stands in for the cone's roll-off, and
// a 20 Hz high-pass takes out the steady push the cone does not hold. It knows no sink.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "frame/speaker_events.h"

namespace pcbas {

struct SpeakerModelOptions {
  int sample_rate = 48000;
  double gain = 12000;      // sample value of a line step, before the high-pass
  double dc_block_hz = 20;  // high-pass corner
};

class SpeakerModel {
 public:
  explicit SpeakerModel(SpeakerModelOptions options = {});

  int sample_rate() const { return options_.sample_rate; }
  // Samples lag the line by this much: the band-limiting kernel's half width.
  static constexpr int kLatencySamples = 2;

  // Times are in samples from the start, as a real number. Renders every sample whose
  // time is at or before t and appends them to out.
  void render_to(double t, std::vector<int16_t>& out);
  // Renders up to t, then applies the event there. An event for a time already
  // rendered is applied at the next sample.
  void apply(double t, const SpeakerEvent& event, std::vector<int16_t>& out) {
    if (!wait_count(t, event)) apply_anew(t, event, out);
  }
  // A count written while the wave runs waits for the end of the half cycle and changes
  // nothing heard before: when no edge is due first, that is all it does, and this takes
  // it and says so. A sweep's every step.
  bool wait_count(double t, const SpeakerEvent& event) {
    if (event.kind != SpeakerEvent::Kind::kCount || !(t <= count_waits_to_)) return false;
    pending_ = event.count == 0 ? 65536u : event.count;
    return true;
  }

  // The index of the next sample to be rendered.
  uint64_t next_sample() const { return next_; }
  // The line is steady and the output has settled to silence: rendering on would give
  // only zeros until the next event.
  bool quiet() const;

  // Virtual nanoseconds from an origin to samples.
  double samples_of(uint64_t ns, uint64_t origin_ns) const {
    return static_cast<double>(ns - origin_ns) * per_ns_;
  }

 private:
  bool square_mode() const { return (mode_ & 3) == kTimerModeSquareWave; }  // 3 and 7
  bool gated() const { return (port61_ & kPort61Timer2Gate) != 0; }
  void apply_anew(double t, const SpeakerEvent& event, std::vector<int16_t>& out);
  void note_waiting();
  // A tone far above hearing, rendered as its mean level.
  bool too_fast() const { return count_ < least_audible_; }
  static uint32_t least_audible_count(double clock);
  bool toggling() const { return square_mode() && counting_ && gated() && !too_fast(); }
  double line() const;
  void edges_to(double t, std::vector<int16_t>& out);
  void step_to(double t, double value, std::vector<int16_t>& out);
  void emit_to(double t, std::vector<int16_t>& out);
  void restart(double t);
  double half_cycle() const;

  SpeakerModelOptions options_;
  double per_ns_;
  double clock_;  // samples per timer clock
  double dc_pole_;
  uint32_t least_audible_;

  // Channel 2 and port 61h.
  uint8_t port61_ = 0;
  uint8_t mode_ = kTimerModeSquareWave;
  bool counting_ = false;
  uint32_t count_ = 65536;
  uint32_t pending_ = 0;  // a count waiting for the next half cycle; 0 for none
  bool out_ = true;       // channel 2's output
  double next_edge_ = 0;

  // The band-limited line: its level from the next sample on, and the corrections the
  // last edges still owe the next samples.
  double level_;
  static constexpr int kRing = 8;
  double owed_[kRing] = {};
  uint64_t next_ = 0;
  uint64_t last_edge_sample_ = 0;
  // Up to this time a count written only waits for the next edge (none is due before).
  double count_waits_to_ = -std::numeric_limits<double>::infinity();
  double dc_x_ = 0, dc_y_ = 0;
};

// Renders a stream from from_ns to to_ns. Events before from_ns set the state at the
// start; later ones play at their times.
std::vector<int16_t> render_speaker(std::span<const SpeakerEvent> events, uint64_t from_ns,
                                    uint64_t to_ns, SpeakerModelOptions options = {});

}  // namespace pcbas
