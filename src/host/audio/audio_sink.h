// Where rendered speaker sound goes: a WAV file, a sound device, a test's buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace pcbas {

// Takes 16-bit mono samples at the rate it was opened with.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // False once the sink has failed; later writes are dropped.
  virtual bool write(std::span<const int16_t> samples) = 0;
  // Plays or stores everything written so far before returning.
  virtual void finish() {}
  // Nothing will be written for a while (the speaker fell silent): a device may rest.
  virtual void idle() {}
};

// Keeps the samples, for tests.
class MemorySink final : public AudioSink {
 public:
  bool write(std::span<const int16_t> samples) override {
    data.insert(data.end(), samples.begin(), samples.end());
    return true;
  }
  std::vector<int16_t> data;
};

// A RIFF WAVE file of 16-bit PCM, mono. The header's sizes are filled in by finish()
// (or the destructor); a file never grows past what the header can describe.
class WavWriter final : public AudioSink {
 public:
  WavWriter(const std::string& path, int sample_rate);
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  bool write(std::span<const int16_t> samples) override;
  void finish() override;

 private:
  void write_header();
  std::FILE* file_ = nullptr;
  int rate_;
  uint32_t data_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace pcbas
