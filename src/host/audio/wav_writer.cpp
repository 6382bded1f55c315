#include <algorithm>
#include <bit>
#include <cstdio>

#include "host/audio/audio_sink.h"
#include "frame/little_endian.h"

namespace pcbas {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

}  // namespace

WavWriter::WavWriter(const std::string& path, int sample_rate) : rate_(sample_rate) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return;
  // Fewer, larger writes: a minute of sound is 5.5 MB.
  std::setvbuf(file_, nullptr, _IOFBF, size_t{1} << 16);
  write_header();
}

WavWriter::~WavWriter() {
  finish();
  if (file_ != nullptr) std::fclose(file_);
}

void WavWriter::write_header() {
  uint8_t h[kHeaderBytes];
  std::copy_n("RIFF", 4, h);
  put32(h + 4, 36 + data_bytes_);
  std::copy_n("WAVEfmt ", 8, h + 8);
  put32(h + 16, 16);  // fmt chunk size
  put16(h + 20, 1);   // PCM
  put16(h + 22, 1);   // mono
  put32(h + 24, static_cast<uint32_t>(rate_));
  put32(h + 28, static_cast<uint32_t>(rate_) * 2);  // bytes per second
  put16(h + 32, 2);                                 // bytes per frame
  put16(h + 34, 16);                                // bits per sample
  std::copy_n("data", 4, h + 36);
  put32(h + 40, data_bytes_);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
}

bool WavWriter::write(std::span<const int16_t> samples) {
  if (!ok()) return false;
  // The samples are already in the file's byte order on a little-endian host; near the
  // size limit they go in pieces, up to it.
  const size_t whole = samples.size() * 2;
  if (std::endian::native == std::endian::little && kMaxDataBytes - data_bytes_ >= whole) {
    if (std::fwrite(samples.data(), 1, whole, file_) != whole) {
      failed_ = true;
      return false;
    }
    data_bytes_ += static_cast<uint32_t>(whole);
    return true;
  }
  uint8_t buf[4096];
  size_t i = 0;
  while (i < samples.size()) {
    size_t n = 0;
    for (; n + 2 <= sizeof buf && i < samples.size(); n += 2, ++i) {
      put16(buf + n, static_cast<uint16_t>(samples[i]));
    }
    if (kMaxDataBytes - data_bytes_ < n || std::fwrite(buf, 1, n, file_) != n) {
      failed_ = true;
      return false;
    }
    data_bytes_ += static_cast<uint32_t>(n);
  }
  return true;
}

void WavWriter::finish() {
  if (file_ == nullptr) return;
  std::fflush(file_);
  if (std::fseek(file_, 0, SEEK_SET) == 0) {
    const bool was_failed = failed_;
    write_header();
    failed_ = failed_ || was_failed;
    std::fseek(file_, 0, SEEK_END);
  }
  std::fflush(file_);
}

}  // namespace pcbas
