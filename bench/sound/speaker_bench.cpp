// Rendering the speaker: 10 s of tone sweeps and 10 s of gun shots into 48 kHz PCM,
// reported as seconds of audio per second of CPU ("x_realtime"). The point-sampled
// square wave below is the baseline: the same events with no band-limiting at all.
// The whole way, 60 s of sweeps go from the calls through the model into a WAV file,
// against SoX synthesising a 60 s square-wave sweep into a WAV file (its CPU time).
// For figures that hold still: taskset -c 3 bench_sound --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/audio/audio_sink.h"
#include "host/audio/speaker_model.h"
#include "host/audio/speaker_output.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"
#include "sound/speaker.h"
#include "support/scratch.h"

extern char** environ;

namespace pcbas {
namespace {

constexpr uint64_t kTenSeconds = 10'000'000'000;

enum class Kind { kSweeps, kShots };

// The events of 10 s of sweeps up and down 200-2000 Hz, or of shots.
struct Recording {
  std::vector<SpeakerEvent> events;
  uint64_t end_ns;
};

Recording record(Kind kind) {
  VirtualPc pc;
  pc.speaker().keep_events(true);
  Library lib(pc);
  std::vector<SpeakerEvent> events;
  while (pc.virtual_time_ns() < kTenSeconds) {
    if (kind == Kind::kSweeps) {
      int16_t lo = 200, hi = 2000;
      GLISSANDO(lib, lo, hi);
      GLISSANDO(lib, hi, lo);
    } else {
      int16_t shots = 10;
      GUN(lib, shots);
    }
    const auto& e = pc.speaker().events();
    events.insert(events.end(), e.begin(), e.end());
    pc.speaker().clear_events();
  }
  return {std::move(events), pc.virtual_time_ns()};
}

void report(benchmark::State& state, const Recording& r) {
  const double seconds = static_cast<double>(r.end_ns) / 1e9;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Render(benchmark::State& state) {
  const Recording r = record(static_cast<Kind>(state.range(0)));
  for (auto _ : state) {
    auto pcm = render_speaker(r.events, 0, r.end_ns);
    benchmark::DoNotOptimize(pcm.data());
  }
  report(state, r);
}
BENCHMARK(BM_Render)->ArgName("shots")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: the speaker line sampled at each sample time, nothing more.
std::vector<int16_t> point_sampled(const std::vector<SpeakerEvent>& events, uint64_t end_ns) {
  std::vector<int16_t> out;
  out.reserve(end_ns * 48 / 1'000'000 + 1);
  uint8_t port = 0;
  uint32_t count = 65536;
  double phase_start = 0;
  size_t next = 0;
  const double per_ns = 48000 / 1e9, clock = 48000.0 / 1193181;
  for (uint64_t j = 0; static_cast<double>(j) <= end_ns * per_ns; ++j) {
    while (next < events.size() && events[next].time_ns * per_ns <= static_cast<double>(j)) {
      const SpeakerEvent& e = events[next++];
      if (e.kind == SpeakerEvent::Kind::kControl) port = e.value;
      if (e.kind == SpeakerEvent::Kind::kCount) {
        count = e.count ? e.count : 65536;
        phase_start = e.time_ns * per_ns;
      }
    }
    bool high = (port & 2) != 0;
    if (high && (port & 1)) {
      const double period = count * clock;
      const double p = (static_cast<double>(j) - phase_start) / period;
      high = p - static_cast<uint64_t>(p) < 0.5;
    }
    out.push_back(high ? 12000 : 0);
  }
  return out;
}

void BM_PointSampledBaseline(benchmark::State& state) {
  const Recording r = record(static_cast<Kind>(state.range(0)));
  for (auto _ : state) {
    auto pcm = point_sampled(r.events, r.end_ns);
    benchmark::DoNotOptimize(pcm.data());
  }
  report(state, r);
}
BENCHMARK(BM_PointSampledBaseline)->ArgName("shots")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole way: the calls on a machine, rendered into a buffer as they run.
void BM_CallsAndRender(benchmark::State& state) {
  uint64_t rendered_ns = 0;
  for (auto _ : state) {
    VirtualPc pc;
    Library lib(pc);
    MemorySink sink;
    SpeakerRecorder recorder(sink, 0);
    pc.speaker().set_observer(&recorder);
    while (pc.virtual_time_ns() < kTenSeconds / 2) {
      int16_t lo = 200, hi = 2000;
      GLISSANDO(lib, lo, hi);
    }
    while (pc.virtual_time_ns() < kTenSeconds) {
      int16_t shots = 10;
      GUN(lib, shots);
    }
    recorder.finish(pc.virtual_time_ns());
    pc.speaker().set_observer(nullptr);
    rendered_ns = pc.virtual_time_ns();
    benchmark::DoNotOptimize(sink.data.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(rendered_ns) / 1e9 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CallsAndRender)->Unit(benchmark::kMillisecond);

constexpr uint64_t kSixtySeconds = 60'000'000'000;

// Resident size in kB, from /proc/self/status.
long resident_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// 60 s of GLISSANDO up and down 200-2000 Hz through the calls, the model and a WAV
// file; rss_growth_kb is what the process grew by from 5 s of sound in to the end.
void BM_GlissandoToWav(benchmark::State& state) {
  test::ScratchDir dir("bench-wav");
  const std::string path = dir.str() + "/sweep.wav";
  long rss_before = 0, rss_after = 0;
  for (auto _ : state) {
    VirtualPc pc;
    Library lib(pc);
    WavWriter wav(path, SpeakerModelOptions{}.sample_rate);
    SpeakerRecorder recorder(wav, 0);
    pc.speaker().set_observer(&recorder);
    while (pc.virtual_time_ns() < kSixtySeconds) {
      int16_t lo = 200, hi = 2000;
      GLISSANDO(lib, lo, hi);
      GLISSANDO(lib, hi, lo);
      if (rss_before == 0 && pc.virtual_time_ns() >= kSixtySeconds / 12) rss_before = resident_kb();
    }
    recorder.finish(pc.virtual_time_ns());
    pc.speaker().set_observer(nullptr);
    if (rss_after == 0) rss_after = resident_kb();
  }
  state.counters["x_realtime"] = benchmark::Counter(
      60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rss_growth_kb"] = static_cast<double>(rss_after - rss_before);
}
BENCHMARK(BM_GlissandoToWav)->Unit(benchmark::kMillisecond);

// The baseline: SoX writing a 60 s square-wave sweep over the same range to a WAV file,
// timed by the CPU the child used.
void BM_SoxSweepToWavBaseline(benchmark::State& state) {
  test::ScratchDir dir("bench-sox");
  const std::string path = dir.str() + "/sweep.wav";
  std::vector<std::string> args = {"sox", "-V1", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1",
                                   path, "synth", "60", "square", "200-2000"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("sox is not installed (apt-get install sox): no baseline");
      break;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(WIFEXITED(status) && WEXITSTATUS(status) == 127
                              ? "sox is not installed (apt-get install sox): no baseline"
                              : "sox failed");
      break;
    }
    const auto secs = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    state.SetIterationTime(secs(usage.ru_utime) + secs(usage.ru_stime));
  }
  state.counters["x_realtime"] = benchmark::Counter(
      60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoxSweepToWavBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pcbas
