/*
 * Turns timed speaker events into samples and feeds them to an audio sink in two ways. The
 * recorder renders on the caller's thread, straight from virtual time, and passes the samples on
 * in chunks. The live player queues each event at a sample position, and its own thread renders
 * the queue slightly ahead of the real clock and writes the result. The two threads share the
 * queue, the time ties and rendered_ under m_; an event is never queued at a position before
 * rendered_, since that stretch has already been rendered.
 */
#include "host/audio/speaker_output.h"

#include <algorithm>

#include "host/audio/alsa_sink.h"
#include "host/audio/sdl_sink.h"

namespace pcbas {

// --- SpeakerRecorder ---

namespace {
// Bounds what the recorder holds before it hands it on.
constexpr size_t kRecorderChunk = size_t{1} << 15;
constexpr uint64_t kRecorderStepNs = 100'000'000;
}  // namespace

SpeakerRecorder::SpeakerRecorder(AudioSink& sink, uint64_t origin_ns, SpeakerModelOptions options)
    : sink_(sink), origin_(origin_ns), last_ns_(origin_ns), model_(options) {}

// Leftover samples are written here, so the sink must outlive the recorder. The sink's own
// finish() is called only from finish().
SpeakerRecorder::~SpeakerRecorder() { flush(); }

void SpeakerRecorder::flush() {
  if (!buf_.empty()) sink_.write(buf_);
  buf_.clear();
}

void SpeakerRecorder::speaker_event(SpeakerEvent event) {
  // An event from before origin_ counts as sample 0, and the max below keeps it from moving
  // last_ns_ back.
  const double t = event.time_ns < origin_ ? 0 : model_.samples_of(event.time_ns, origin_);
  last_ns_ = std::max(last_ns_, event.time_ns);
  wake_ns = last_ns_ + kRecorderStepNs;
  if (!model_.wait_count(t, event)) render(t, event);
}

void SpeakerRecorder::render(double t, const SpeakerEvent& event) {
  model_.apply(t, event, buf_);
  if (buf_.size() >= kRecorderChunk) flush();
}

void SpeakerRecorder::time_passed(uint64_t now_ns) {
  // A long pause is rendered as it passes, so the buffer stays small.
  if (now_ns < last_ns_ + kRecorderStepNs) return;
  last_ns_ = now_ns;
  wake_ns = last_ns_ + kRecorderStepNs;
  model_.render_to(model_.samples_of(now_ns, origin_), buf_);
  if (buf_.size() >= kRecorderChunk) flush();
}

void SpeakerRecorder::finish(uint64_t now_ns) {
  if (now_ns > origin_) model_.render_to(model_.samples_of(now_ns, origin_), buf_);
  flush();
  sink_.finish();
}

// --- LiveSpeaker ---

LiveSpeaker::LiveSpeaker(std::unique_ptr<AudioSink> sink, SpeakerModelOptions options)
    : sink_(std::move(sink)), model_(options) {
  // Started in the body, when every member that run() uses has been initialised.
  thread_ = std::thread([this] { run(); });
}

LiveSpeaker::~LiveSpeaker() {
  {
    // Set under the lock, so run() cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

// The times are unsigned, so the smaller is taken from the larger and the sign added after. At
// 48000 samples a second, an event 2 ms after base_ns_ lies 96 samples after base_sample_.
double LiveSpeaker::sample_of_virtual(uint64_t ns) const {
  const double d = ns >= base_ns_ ? static_cast<double>(ns - base_ns_)
                                  : -static_cast<double>(base_ns_ - ns);
  return base_sample_ + d * model_.sample_rate() / 1e9;
}

double LiveSpeaker::sample_of_real(Clock::time_point t) const {
  return stream_sample_ +
         std::chrono::duration<double>(t - stream_real_).count() * model_.sample_rate();
}

LiveSpeaker::Clock::time_point LiveSpeaker::real_of_sample(double s) const {
  const std::chrono::duration<double> d((s - stream_sample_) / model_.sample_rate());
  return stream_real_ + std::chrono::duration_cast<Clock::duration>(d);
}

void LiveSpeaker::speaker_event(SpeakerEvent event) {
  std::lock_guard lock(m_);
  if (!active_) {
    // The speaker wakes: tie this moment of virtual time to now.
    active_ = true;
    stream_sample_ = rendered_;
    stream_real_ = Clock::now();
    base_ns_ = event.time_ns;
    base_sample_ = rendered_;
  } else if (sample_of_virtual(event.time_ns) < rendered_) {
    // The machine stood still (or fell behind) while the sound went on: what it does
    // now is heard next.
    base_ns_ = event.time_ns;
    base_sample_ = rendered_;
  }
  queue_.push_back({sample_of_virtual(event.time_ns), event});
  last_paced_ns_ = event.time_ns;
  wake_ns = last_paced_ns_ + kPaceNs;
  cv_.notify_all();
}

void LiveSpeaker::time_passed(uint64_t now_ns) {
  if (now_ns < last_paced_ns_ + kPaceNs) return;
  last_paced_ns_ = now_ns;
  wake_ns = last_paced_ns_ + kPaceNs;
  std::unique_lock lock(m_);
  if (!active_ || stop_) return;
  double s = sample_of_virtual(now_ns);
  if (s < rendered_) {
    base_ns_ = now_ns;
    base_sample_ = rendered_;
    s = rendered_;
  }
  // Holds the machine until the sound of now_ns is at most kLead away: a sample due in 50 ms means
  // a wait of 15 ms, one due in 30 ms none. Falling silent or closing releases it early.
  cv_.wait_until(lock, real_of_sample(s) - kLead, [&] { return stop_ || !active_; });
}

void LiveSpeaker::run() {
  std::unique_lock lock(m_);
  std::vector<int16_t> buf;
  const double rate = model_.sample_rate();
  for (;;) {
    if (!active_) {
      if (stop_) break;
      cv_.wait(lock, [&] { return stop_ || active_; });
      continue;
    }
    const auto now = Clock::now();
    const bool closing = stop_;
    double target = sample_of_real(now + kAhead);
    if (closing) {
      // Closing: everything still queued, then a short tail or until it falls silent.
      const double last = queue_.empty() ? rendered_ : queue_.back().t;
      target = std::max(target, last);
    }
    while (!queue_.empty() && queue_.front().t <= target) {
      model_.apply(queue_.front().t, queue_.front().event, buf);
      queue_.pop_front();
    }
    model_.render_to(target, buf);
    rendered_ = std::max(rendered_, target);
    if (closing) {
      const double end = rendered_ + std::chrono::duration<double>(kTail).count() * rate;
      // Goes on in steps of 10 ms, so that the tail ends soon after the model falls quiet.
      while (!model_.quiet() && rendered_ < end) {
        rendered_ = std::min(end, rendered_ + rate / 100);
        model_.render_to(rendered_, buf);
      }
    }
    const bool silent = queue_.empty() && model_.quiet();
    // The write runs unlocked, so the machine can queue events meanwhile; that is why the queue is
    // tested again before active_ is dropped.
    lock.unlock();
    if (!buf.empty()) sink_->write(buf);
    buf.clear();
    lock.lock();
    if (closing) break;
    if (silent && queue_.empty()) {
      active_ = false;
      cv_.notify_all();
      lock.unlock();
      sink_->idle();
      lock.lock();
      continue;
    }
    cv_.wait_until(lock, now + kTick, [&] { return stop_; });
  }
  lock.unlock();
  sink_->finish();
}

std::unique_ptr<LiveSpeaker> open_live_speaker(std::string& error) {
  // The sink is opened at the model's default rate, because the LiveSpeaker made below takes
  // default options too and the two must agree.
  const int rate = SpeakerModelOptions{}.sample_rate;
  std::string sdl_error;
  AlsaSink::quiet_messages();
  if (SdlAudioSink::available()) {
    if (auto sink = SdlAudioSink::open(rate, sdl_error)) {
      return std::make_unique<LiveSpeaker>(std::move(sink));
    }
  }
  auto sink = AlsaSink::open("default", rate, error);
  if (!sink) {
    if (!sdl_error.empty()) error = sdl_error + "; " + error;
    return nullptr;
  }
  return std::make_unique<LiveSpeaker>(std::move(sink));
}

}  // namespace pcbas
