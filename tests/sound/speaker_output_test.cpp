// Live sound without sound hardware: ALSA pointed at a configuration of the test's own
// that writes what it is given to a file, and the live output into a buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/audio/alsa_sink.h"
#include "host/audio/audio_sink.h"
#include "host/audio/speaker_model.h"
#include "host/audio/speaker_output.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"
#include "sound/speaker.h"
#include "sound_support.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

using sound_test::read_file;
using sound_test::read_wav;
using sound_test::samples_of;

// ALSA reads ALSA_CONFIG_PATH when it first loads its configuration, and each test runs
// in a process of its own, so setting it here holds for the test.
class AlsaToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AlsaSink::available()) GTEST_SKIP() << "built without ALSA (libasound2-dev)";
    raw_ = (scratch_ / "alsa.raw").string();
    conf_ = (scratch_ / "alsa.conf").string();
    std::ofstream(conf_) << "pcm.!default {\n  type file\n  slave.pcm \"discard\"\n  file \""
                         << raw_ << "\"\n  format \"raw\"\n}\npcm.discard {\n  type null\n}\n";
    setenv("ALSA_CONFIG_PATH", conf_.c_str(), 1);
  }
  void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }
  test::ScratchDir scratch_{"alsa"};
  std::string raw_, conf_;
};

TEST_F(AlsaToFile, WritesTheSamplesTheWavSinkWrites) {
  VirtualPc pc;
  pc.speaker().keep_events(true);
  Library lib(pc);
  int16_t from = 200, to = 2000, shots = 2;
  GLISSANDO(lib, from, to);
  GUN(lib, shots);
  const auto pcm = render_speaker(pc.speaker().events(), 0, pc.virtual_time_ns());
  ASSERT_GT(pcm.size(), 1000u);

  const std::string wav_path = (scratch_ / "sink.wav").string();
  {
    WavWriter wav(wav_path, 48000);
    wav.write(pcm);
  }
  {
    std::string error;
    auto alsa = AlsaSink::open("default", 48000, error);
    ASSERT_TRUE(alsa) << error;
    // In pieces, as the live output writes.
    for (size_t i = 0; i < pcm.size(); i += 960) {
      ASSERT_TRUE(alsa->write(std::span(pcm).subspan(i, std::min<size_t>(960, pcm.size() - i))));
    }
  }
  const auto wav = read_wav(wav_path);
  ASSERT_TRUE(wav.ok) << wav.error;
  EXPECT_EQ(samples_of(read_file(raw_)), wav.samples);
}

TEST_F(AlsaToFile, LiveOutputPlaysTheCallsThroughTheDevice) {
  // ALSA behind SDL's audio, where SDL has no device of its own.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  VirtualPc pc;
  Library lib(pc);
  {
    std::string error;
    auto speaker = open_live_speaker(error);
    ASSERT_TRUE(speaker) << error;
    pc.speaker().set_observer(speaker.get());
    int16_t f = 1000, one = 1;
    GLISSANDO(lib, f, f);
    SNDON(lib);
    pc.delay_loop(100'000);
    SNDOFF(lib);
    GUN(lib, one);
    pc.speaker().set_observer(nullptr);
  }
  unsetenv("SDL_AUDIODRIVER");
  const auto played = samples_of(read_file(raw_));
  int loud = 0;
  for (int16_t v : played) loud += std::abs(v) > 2000;
  // 100 ms of a 1 kHz tone is about 200 loud half cycles' worth of samples, and more.
  EXPECT_GT(loud, 1000);
}

TEST(AlsaDevice, AMissingDeviceSaysWhy) {
  std::string error;
  auto sink = AlsaSink::open("no-such-device-here", 48000, error);
  EXPECT_FALSE(sink);
  EXPECT_FALSE(error.empty());
}

// Hands the samples on to a buffer that outlives the output.
struct Forward final : AudioSink {
  explicit Forward(MemorySink& to) : to(to) {}
  bool write(std::span<const int16_t> samples) override { return to.write(samples); }
  MemorySink& to;
};

TEST(LiveSpeaker, PlaysInRealTimeAndKeepsThePitch) {
  MemorySink memory;
  auto sink = std::make_unique<Forward>(memory);
  MemorySink* heard = &memory;
  VirtualPc pc;
  Library lib(pc);
  auto speaker = std::make_unique<LiveSpeaker>(std::move(sink));
  pc.speaker().set_observer(speaker.get());
  const auto start = std::chrono::steady_clock::now();
  int16_t f = 440;
  GLISSANDO(lib, f, f);
  SNDON(lib);
  pc.delay_loop(300'000);  // 0.3 s of the tone
  SNDOFF(lib);
  const auto took = std::chrono::steady_clock::now() - start;
  pc.speaker().set_observer(nullptr);
  speaker.reset();  // plays what is owed and closes

  // The machine was held back to the sound, less the lead it may keep.
  EXPECT_GE(took, std::chrono::milliseconds(300) - LiveSpeaker::kLead);
  // The tone is all there, at its pitch.
  const auto& s = heard->data;
  size_t first = 0;
  while (first < s.size() && s[first] == 0) ++first;
  ASSERT_LT(first, s.size());
  int crossings = 0;
  double a = -1, b = -1;
  for (size_t i = first + 4800; i + 1 < s.size() && i < first + 14400; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double t = i + static_cast<double>(-s[i]) / (s[i + 1] - s[i]);
      if (a < 0) a = t;
      b = t;
      ++crossings;
    }
  }
  ASSERT_GT(crossings, 10);
  EXPECT_NEAR((crossings - 1) * 48000.0 / (b - a), 440.0, 2.2);
}

TEST(LiveSpeaker, SilenceHoldsNothingBack) {
  auto speaker = std::make_unique<LiveSpeaker>(std::make_unique<MemorySink>());
  VirtualPc pc;
  pc.speaker().set_observer(speaker.get());
  // Ten virtual seconds with the speaker never sounding pass at machine speed; the test
  // would time out if they were paced.
  for (int i = 0; i < 100; ++i) pc.delay_loop(100'000);
  EXPECT_EQ(pc.virtual_time_ns(), 10'000'000'000u);
  pc.speaker().set_observer(nullptr);
}

}  // namespace
}  // namespace pcbas
