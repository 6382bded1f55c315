// The speaker heard: the model's PCM from real calls, through the WAV writer and back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "frame/timing.h"
#include "host/audio/audio_sink.h"
#include "host/audio/speaker_model.h"
#include "host/audio/speaker_output.h"
#include "keys/cnfkeys.h"
#include "pc/keyboard.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"
#include "sound/speaker.h"
#include "sound_support.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

using sound_test::read_file;
using sound_test::read_wav;

constexpr int kRate = 48000;

// Frequency from the rising zero crossings between two times (in seconds).
double pitch(const std::vector<int16_t>& s, int rate, double from, double to) {
  const auto a = static_cast<size_t>(from * rate), b = static_cast<size_t>(to * rate);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = a + 1; i < b && i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

// Amplitude of one frequency over a stretch (Goertzel), as a share of full scale.
double level_at(const std::vector<int16_t>& s, int rate, double f, size_t from, size_t n) {
  const double w = 2 * std::numbers::pi * f / rate;
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    // A Hann window keeps the strong fundamental out of the other bins.
    const double win = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    re += win * s[from + i] * std::cos(w * i);
    im -= win * s[from + i] * std::sin(w * i);
  }
  return 2 * std::hypot(re, im) / (n * 0.5) / 32768;
}

// Steps of the speaker line found in the PCM: where the sample-to-sample change stays
// beyond a threshold, with the centroid of the change as the time (in samples).
struct Edge {
  double t;
  bool rising;
};
std::vector<Edge> edges_in(const std::vector<int16_t>& s, double threshold) {
  std::vector<Edge> out;
  double sum = 0, moment = 0;
  int sign = 0;
  for (size_t i = 1; i <= s.size(); ++i) {
    const double d = i < s.size() ? static_cast<double>(s[i]) - s[i - 1] : 0;
    const int here = d > threshold ? 1 : d < -threshold ? -1 : 0;
    if (here != sign && sign != 0) {
      out.push_back({moment / sum - 0.5, sign > 0});
      sum = moment = 0;
    }
    if (here != 0) {
      sum += d;
      moment += d * static_cast<double>(i);
    }
    sign = here;
  }
  return out;
}

class SpeakerSound : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};
  void SetUp() override { pc.speaker().keep_events(true); }

  std::vector<int16_t> render(SpeakerModelOptions options = {}) {
    return render_speaker(pc.speaker().events(), 0, pc.virtual_time_ns(), options);
  }
};

TEST_F(SpeakerSound, SteadyToneThroughAWavFileIs440Hz) {
  int16_t f = 440;
  GLISSANDO(lib, f, f);
  SNDON(lib);
  const double start = pc.virtual_time_ns() / 1e9;
  pc.delay_loop(1'000'000);  // a second
  SNDOFF(lib);
  test::ScratchDir scratch("sound");
  const std::string path = (scratch / "tone.wav").string();
  {
    WavWriter wav(path, kRate);
    ASSERT_TRUE(wav.ok());
    wav.write(render());
  }
  const auto wav = read_wav(path);
  ASSERT_TRUE(wav.ok) << wav.error;
  EXPECT_EQ(wav.rate, kRate);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_NEAR(wav.samples.size(), (start + 1.0) * kRate, 10);
  // Past the high-pass's settling, to the end of the hold.
  const double f0 = pitch(wav.samples, kRate, start + 0.1, start + 0.99);
  EXPECT_NEAR(f0, 440.0, 440.0 * 0.005);
  EXPECT_NEAR(f0, 1193181.0 / 2711, 0.05);
  // And silence once the speaker is off and the cone has settled.
  EXPECT_EQ(render_speaker(pc.speaker().events(), 0, pc.virtual_time_ns() + 200'000'000).back(), 0);
}

TEST_F(SpeakerSound, SweepRisesAllTheWay) {
  int16_t from = 200, to = 2000;
  GLISSANDO(lib, from, to);
  const auto pcm = render();
  std::vector<double> rises;
  for (const Edge& e : edges_in(pcm, 2000)) {
    if (e.rising) rises.push_back(e.t);
  }
  ASSERT_GT(rises.size(), 20u);
  double prev = 1e9;
  for (size_t i = 1; i < rises.size(); ++i) {
    const double period = rises[i] - rises[i - 1];
    // Each period is no longer than the one before (to within the estimate's error).
    EXPECT_LE(period, prev + 0.25) << "period " << i;
    prev = period;
  }
  // From near 200 Hz ...
  EXPECT_GT(rises[1] - rises[0], kRate / 400.0);
  // ... to near 2000 Hz at the end.
  EXPECT_NEAR(kRate / (rises.back() - rises[rises.size() - 2]), 2000, 100);
}

TEST_F(SpeakerSound, AShotIs32ClicksAtTheWaitsSpacing) {
  constexpr uint32_t kWaits[32] = {123, 159, 219, 366, 127, 95,  155, 283, 46,  78,  26,
                                   267, 426, 446, 138, 411, 510, 202, 362, 255, 175, 479,
                                   398, 59,  346, 187, 287, 238, 110, 31,  203, 426};
  int16_t one = 1;
  GUN(lib, one);
  // Finely sampled so that the closest clicks (27 us apart) stand apart.
  SpeakerModelOptions fine;
  fine.sample_rate = 384000;
  const auto edges = edges_in(render(fine), 1000);
  ASSERT_EQ(edges.size(), 32u);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(edges[i].rising, i % 2 == 0) << i;
  for (size_t i = 0; i + 1 < 32; ++i) {
    const double us = (edges[i + 1].t - edges[i].t) / fine.sample_rate * 1e6;
    EXPECT_NEAR(us, (kWaits[i] * kLoopIterationNs + kPortAccessNs) / 1000.0, 0.5) << i;
  }
  // At the output rate the shot is a burst of clicks, then silence.
  const auto pcm = render();
  int loud = 0;
  for (int16_t v : pcm) loud += std::abs(v) > 4000;
  EXPECT_GT(loud, 32);
}

TEST_F(SpeakerSound, HighTonesDoNotAliasIntoNoise) {
  // 1193181 / 108 = 11048 Hz: its 3rd and 5th harmonics fold back to 14856 Hz and
  // 7240 Hz, which a naively sampled square wave has at a third and a fifth of it.
  pc.out(kPortTimerMode, 0xB6);
  pc.out(kPortTimer2, 108);
  pc.out(kPortTimer2, 0);
  SNDON(lib);
  pc.delay_loop(300'000);
  const auto pcm = render();
  const size_t from = kRate / 10, n = 8192;
  ASSERT_GT(pcm.size(), from + n);
  const double f0 = 1193181.0 / 108;
  const double fundamental = level_at(pcm, kRate, f0, from, n);
  EXPECT_GT(fundamental, 0.1);
  for (double alias : {3 * f0 - kRate, 5 * f0 - kRate, 2 * kRate - 7 * f0}) {
    EXPECT_LT(level_at(pcm, kRate, std::abs(alias), from, n), fundamental * 0.03) << alias;
  }
}

TEST_F(SpeakerSound, TheRecorderRendersAsTheMachineRuns) {
  MemorySink sink;
  SpeakerRecorder recorder(sink, pc.virtual_time_ns());
  pc.speaker().set_observer(&recorder);
  int16_t a = 300, b = 900, n = 2;
  GLISSANDO(lib, a, b);
  GUN(lib, n);
  recorder.finish(pc.virtual_time_ns());
  pc.speaker().set_observer(nullptr);
  EXPECT_EQ(sink.data, render());
}

TEST_F(SpeakerSound, KeyClickSoundsOnlyWithTheClickOn) {
  int16_t on = 1, off = 0;
  JRCLICK(lib, on);
  const uint8_t port = pc.speaker().port61();
  pc.keyboard().push_key("a");
  EXPECT_EQ(pc.speaker().port61(), port);  // the program's port is as it was
  const auto clicked = render();
  int loud = 0;
  for (int16_t v : clicked) loud += std::abs(v) > 4000;
  EXPECT_GT(loud, 0);
  EXPECT_GE(pc.virtual_time_ns(), 400'000u);

  JRCLICK(lib, off);
  pc.speaker().clear_events();
  pc.keyboard().push_key("b");
  EXPECT_TRUE(pc.speaker().events().empty());
}

}  // namespace
}  // namespace pcbas
