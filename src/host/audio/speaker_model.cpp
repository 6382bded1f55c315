#include "host/audio/speaker_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pcbas {

namespace {

// The step response of a centred cubic B-spline, which is zero before -2 and one after 2.
double bspline_step(double x) {
  if (x <= -2) return 0;
  if (x >= 2) return 1;
  if (x <= -1) {
    const double u = x + 2;
    return u * u * u * u / 24;
  }
  if (x >= 1) {
    const double u = 2 - x;
    return 1 - u * u * u * u / 24;
  }
  const double x3 = x * x * x;
  return 0.5 + 2 * x / 3 - x3 / 3 + (x < 0 ? -x3 * x : x3 * x) / 8;
}

// Rounded to the nearest, ties to even, as nearbyint does in the default rounding mode:
// adding and taking away 1.5 * 2^52 leaves no bits below the units, without a call.
int16_t to_sample(double v) {
  if (v >= 32767) return 32767;
  if (v <= -32768) return -32768;
  constexpr double kRound = 6755399441055744.0;
  return static_cast<int16_t>((v + kRound) - kRound);
}

}  // namespace

SpeakerModel::SpeakerModel(SpeakerModelOptions options)
    : options_(options),
      per_ns_(options.sample_rate / 1e9),
      clock_(static_cast<double>(options.sample_rate) / kTimerClockHz),
      dc_pole_(std::exp(-2 * std::numbers::pi * options.dc_block_hz / options.sample_rate)),
      least_audible_(least_audible_count(clock_)),
      level_(0) {}

// The least count whose period (count * clock_) is half a sample or more: the
// products grow with the count, so comparing counts answers as comparing them would.
uint32_t SpeakerModel::least_audible_count(double clock) {
  uint32_t n = clock > 0 && 0.5 / clock < 65536 ? static_cast<uint32_t>(0.5 / clock) : 65536;
  n = n > 2 ? n - 2 : 0;
  while (n <= 65536 && n * clock < 0.5) ++n;
  return n;
}

double SpeakerModel::line() const {
  if ((port61_ & kPort61SpeakerData) == 0) return 0;
  if (square_mode() && counting_ && gated() && too_fast()) {
    return static_cast<double>((count_ + 1) / 2) / count_;
  }
  return out_ ? 1 : 0;
}

double SpeakerModel::half_cycle() const {
  // Odd counts spend the extra clock high.
  return (out_ ? (count_ + 1) / 2 : count_ / 2) * clock_;
}

void SpeakerModel::restart(double t) {
  // The count loads on the next clock and the output starts its high half.
  out_ = true;
  next_edge_ = t + clock_ + half_cycle();
}

bool SpeakerModel::quiet() const {
  return !toggling() && next_ > last_edge_sample_ &&
         std::fabs(dc_y_ * options_.gain) < 0.5 && dc_x_ == level_;
}

void SpeakerModel::emit_to(double t, std::vector<int16_t>& out) {
  if (static_cast<double>(next_) > t) return;
  const auto end = static_cast<uint64_t>(std::floor(t)) + 1;
  const double gain = options_.gain, pole = dc_pole_;
  double x = dc_x_, y = dc_y_;
  const size_t at = out.size();
  out.resize(at + (end - next_));
  int16_t* o = out.data() + at;
  uint64_t j = next_;
  // The samples the last edges still owe corrections to, and the one after, whose
  // input differs from the last.
  for (; j < end && (j <= last_edge_sample_ || x != level_); ++j) {
    double& owed = owed_[j % kRing];
    const double v = level_ + owed;
    owed = 0;
    y = v - x + pole * y;
    x = v;
    *o++ = to_sample(y * gain);
  }
  // Then the level holds and the high-pass only decays: v - x is zero.
  for (; j < end; ++j) {
    y = pole * y;
    *o++ = to_sample(y * gain);
  }
  // Denormals would slow the long silences down.
  if (std::fabs(y) < 1e-12) y = 0;
  dc_x_ = x;
  dc_y_ = y;
  next_ = end;
}

void SpeakerModel::step_to(double t, double value, std::vector<int16_t>& out) {
  emit_to(t, out);
  const double h = value - level_;
  if (h == 0) return;
  // Every sample up to t is out, so the step reaches only samples from next_ on.
  const double e = std::max(t, static_cast<double>(next_) - 1);
  level_ = value;
  for (uint64_t j = next_; j < next_ + 4; ++j) {
    const double x = static_cast<double>(j) - kLatencySamples - e;
    if (x >= 2) break;
    owed_[j % kRing] += h * (bspline_step(x) - 1);
  }
  last_edge_sample_ = next_ + 3;
}

void SpeakerModel::edges_to(double t, std::vector<int16_t>& out) {
  while (toggling() && next_edge_ < t) {
    const double e = next_edge_;
    out_ = !out_;
    if (pending_ != 0) {
      count_ = pending_;
      pending_ = 0;
    }
    step_to(e, line(), out);
    next_edge_ = e + half_cycle();
  }
}

void SpeakerModel::render_to(double t, std::vector<int16_t>& out) {
  edges_to(t, out);
  emit_to(t, out);
  note_waiting();
}

void SpeakerModel::note_waiting() {
  count_waits_to_ = toggling() && static_cast<double>(next_) - 1 <= next_edge_
                        ? next_edge_
                        : -std::numeric_limits<double>::infinity();
}

void SpeakerModel::apply_anew(double t, const SpeakerEvent& event, std::vector<int16_t>& out) {
  t = std::max(t, static_cast<double>(next_) - 1);
  edges_to(t, out);
  switch (event.kind) {
    case SpeakerEvent::Kind::kControl: {
      const bool was_gated = gated();
      port61_ = event.value;
      if (!gated()) {
        out_ = true;  // a low gate holds the output high
      } else if (!was_gated && counting_) {
        restart(t);
      }
      break;
    }
    case SpeakerEvent::Kind::kMode:
      mode_ = static_cast<uint8_t>((event.value & kTimerModeMask) >> kTimerModeShift);
      counting_ = false;
      pending_ = 0;
      out_ = true;
      break;
    case SpeakerEvent::Kind::kCount: {
      const uint32_t n = event.count == 0 ? 65536u : event.count;
      if (toggling()) {
        pending_ = n;  // takes over at the end of this half cycle; the line is as it was
        note_waiting();
        return;
      } else {
        count_ = n;
        counting_ = true;
        pending_ = 0;
        if (gated()) restart(t);
      }
      break;
    }
  }
  step_to(t, line(), out);
  note_waiting();
}

std::vector<int16_t> render_speaker(std::span<const SpeakerEvent> events, uint64_t from_ns,
                                    uint64_t to_ns, SpeakerModelOptions options) {
  SpeakerModel model(options);
  std::vector<int16_t> out;
  for (const SpeakerEvent& e : events) {
    if (e.time_ns > to_ns) break;
    model.apply(e.time_ns < from_ns ? 0 : model.samples_of(e.time_ns, from_ns), e, out);
  }
  if (to_ns > from_ns) model.render_to(model.samples_of(to_ns, from_ns), out);
  return out;
}

}  // namespace pcbas
