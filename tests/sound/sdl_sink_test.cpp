// Live sound through SDL's audio without sound hardware: SDL's disk driver writes what
// it plays to a file. SDL reads SDL_AUDIODRIVER when its audio starts, and each test runs
// in a process of its own, so setting it here holds for the test.
#include "host/audio/sdl_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/alsa_sink.h"
#include "host/audio/speaker_output.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"
#include "sound/speaker.h"
#include "sound_support.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

using sound_test::read_file;
using sound_test::samples_of;

size_t threads() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator{}));
}

class SdlToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SdlAudioSink::available()) GTEST_SKIP() << "built without SDL2 (libsdl2-dev)";
    raw_ = (scratch_ / "sdl.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  test::ScratchDir scratch_{"sdl"};
  std::string raw_;
};

TEST_F(SdlToFile, PlaysWhatItIsGivenThenRests) {
  std::vector<int16_t> ramp(4800);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 6 - 14000);
  {
    std::string error;
    auto sink = SdlAudioSink::open(48000, error);
    ASSERT_TRUE(sink) << error;
    EXPECT_FALSE(sink->playing()) << "nothing to play yet";
    ASSERT_TRUE(sink->write(std::span(ramp).first(2400)));
    EXPECT_TRUE(sink->playing());
    ASSERT_TRUE(sink->write(std::span(ramp).subspan(2400)));
    // The speaker falls silent: once what is queued has played, the device stops.
    const size_t playing_threads = threads();
    sink->idle();
    EXPECT_FALSE(sink->playing());
    // After its rest the device closes, and with it SDL's thread.
    const auto until = std::chrono::steady_clock::now() + 4 * SdlAudioSink::kRest;
    while (threads() >= playing_threads && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(threads(), playing_threads);
    sink->finish();
  }
  // The device plays silence until the first samples come; then every one of them, in
  // order.
  const std::vector<int16_t> played = samples_of(read_file(raw_));
  const auto at = std::search(played.begin(), played.end(), ramp.begin(), ramp.end());
  EXPECT_NE(at, played.end()) << played.size() << " samples played";
}

// At rest the device is closed; the next sound opens it again and plays all of it.
TEST_F(SdlToFile, SoundAfterRestOpensTheDeviceAgain) {
  std::vector<int16_t> tone(2400);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 2 ? 9000 : -9000);
  {
    std::string error;
    auto sink = SdlAudioSink::open(48000, error);
    ASSERT_TRUE(sink) << error;
    ASSERT_TRUE(sink->write(std::span(tone).first(100)));
    sink->idle();
    std::this_thread::sleep_for(2 * SdlAudioSink::kRest);
    ASSERT_TRUE(sink->write(tone));
    EXPECT_TRUE(sink->playing());
    sink->finish();
  }
  // The disk driver starts its file again with each opening: the second sound is there.
  const std::vector<int16_t> played = samples_of(read_file(raw_));
  EXPECT_NE(std::search(played.begin(), played.end(), tone.begin(), tone.end()), played.end());
}

TEST_F(SdlToFile, TheLiveSpeakerPlaysThroughSdlFirst) {
  VirtualPc pc;
  Library lib(pc);
  {
    std::string error;
    auto speaker = open_live_speaker(error);
    ASSERT_TRUE(speaker) << error;
    pc.speaker().set_observer(speaker.get());
    SNDON(lib);
    pc.delay_loop(100'000);
    SNDOFF(lib);
    pc.speaker().set_observer(nullptr);
  }
  int loud = 0;
  for (int16_t v : samples_of(read_file(raw_))) loud += std::abs(v) > 2000;
  EXPECT_GT(loud, 1000) << "100 ms of the speaker's tone";
}

TEST(SdlAudio, WithoutSdlsDeviceTheLiveSpeakerSaysBothReasons) {
  if (!SdlAudioSink::available()) GTEST_SKIP() << "built without SDL2 (libsdl2-dev)";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  std::unique_ptr<SdlAudioSink> sink = SdlAudioSink::open(48000, error);
  EXPECT_FALSE(sink);
  EXPECT_NE(error.find("SDL audio"), std::string::npos) << error;
  // ALSA is tried next; where it plays (see the ALSA tests) the speaker is live anyway.
  if (!AlsaSink::available()) {
    error.clear();
    EXPECT_FALSE(open_live_speaker(error));
    EXPECT_NE(error.find("SDL audio"), std::string::npos) << error;
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace pcbas
