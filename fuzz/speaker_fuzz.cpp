// Any sequence of writes to the speaker's ports (61h, timer channel 2 at 42h, its mode at
// 43h) with any waits between, recorded through the speaker model: the PCM comes out
// one sample per sample period of the virtual time the writes took, never more, whatever
// the modes, counts and byte orders, and the same whether it is recorded as it happens or
// rendered afterwards from the events. Half the inputs also write the start of the
// rendering to a WAV file in pieces, which must read back as a RIFF file of those samples.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "host/audio/audio_sink.h"
#include "host/audio/speaker_model.h"
#include "host/audio/speaker_output.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"

namespace {

using namespace pcbas;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "speaker_fuzz: %s\n", what);
  std::abort();
}

// Counts what it is given instead of keeping it, so the check is on the model's memory.
class CountingSink final : public AudioSink {
 public:
  bool write(std::span<const int16_t> samples) override {
    count += samples.size();
    return true;
  }
  uint64_t count = 0;
};

constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000};
constexpr size_t kMaxWavSamples = 16384;

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// Writes the samples to a WAV file in pieces the input sizes, and reads it back.
void check_wav(std::span<const int16_t> samples, int rate, const uint8_t* data, size_t size) {
  static pcbas::test::ScratchDir scratch("speaker-fuzz");
  const std::string path = (scratch / "out.wav").string();
  {
    WavWriter wav(path, rate);
    if (!wav.ok()) fail("the WAV file cannot be made");
    for (size_t at = 0, k = 0; at < samples.size(); ++k) {
      const size_t piece = std::min<size_t>(samples.size() - at, 1 + (k < size ? data[k] : 255) * 7);
      if (!wav.write(samples.subspan(at, piece))) fail("a WAV write failed");
      at += piece;
    }
    wav.finish();
  }
  std::ifstream f(path, std::ios::binary);
  const std::string b(std::istreambuf_iterator<char>(f), {});
  if (b.size() != 44 + 2 * samples.size() || b.compare(0, 4, "RIFF") != 0 ||
      b.compare(8, 8, "WAVEfmt ") != 0 || le32(b, 4) != b.size() - 8 || le32(b, 24) != static_cast<uint32_t>(rate) ||
      b.compare(36, 4, "data") != 0 || le32(b, 40) != 2 * samples.size())
    fail("the WAV file's header does not tell its samples");
  if (!samples.empty() && std::memcmp(b.data() + 44, samples.data(), 2 * samples.size()) != 0)
    fail("the WAV file does not hold the samples written");
}
// At most this much virtual time per input, so an input cannot ask for hours of sound.
constexpr uint64_t kMaxNs = 3'000'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static VirtualPc pc;
  pc.reset();
  pc.speaker().keep_events(true);
  SpeakerModelOptions options;
  options.sample_rate = kRates[data[0] % std::size(kRates)];
  const uint64_t start = pc.virtual_time_ns();
  CountingSink sink;
  {
    SpeakerRecorder recorder(sink, start, options);
    pc.speaker().set_observer(&recorder);
    for (size_t at = 1; at + 1 < size; at += 2) {
      const uint8_t op = data[at], value = data[at + 1];
      switch (op % 5) {
        case 0: pc.out(0x61, value); break;
        case 1: pc.out(0x42, value); break;
        case 2: pc.out(0x43, value); break;
        case 3: pc.in(op & 0x80 ? 0x42 : 0x61); break;
        default:
          if (pc.virtual_time_ns() - start < kMaxNs) pc.delay_loop(uint32_t{value} << (op >> 5) * 2);
          break;
      }
    }
    recorder.finish(pc.virtual_time_ns());
    pc.speaker().set_observer(nullptr);
  }
  const uint64_t span = pc.virtual_time_ns() - start;
  const double expected = static_cast<double>(span) * options.sample_rate / 1e9;
  if (static_cast<double>(sink.count) > expected + 2 + SpeakerModel::kLatencySamples)
    fail("more samples than the time they cover");
  if (static_cast<double>(sink.count) + 2 + SpeakerModel::kLatencySamples < expected)
    fail("fewer samples than the time they cover");
  const std::vector<int16_t> after = render_speaker(pc.speaker().events(), start, pc.virtual_time_ns(), options);
  if (static_cast<double>(after.size()) > expected + 2 + SpeakerModel::kLatencySamples)
    fail("a rendering longer than its time");
  if (data[0] & 0x80)
    check_wav(std::span(after).first(std::min(after.size(), kMaxWavSamples)), options.sample_rate,
              data, size);
  return 0;
}
