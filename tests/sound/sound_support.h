// Reading back what the sinks wrote.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pcbas::sound_test {

// A file that cannot be opened gives an empty string, which read_wav then reports as not RIFF.
inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Little-endian, built from the highest byte down: 34h 12h gives 0x1234. The cast to uint8_t stops
// a byte of 80h or more from sign-extending over the rest. The caller keeps at + bytes within s.
inline uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// An odd byte left at the end is dropped.
inline std::vector<int16_t> samples_of(const std::string& bytes, size_t from = 0) {
  std::vector<int16_t> v;
  for (size_t i = from; i + 1 < bytes.size(); i += 2) v.push_back(static_cast<int16_t>(le(bytes, i, 2)));
  return v;
}

struct Wav {
  bool ok = false;
  std::string error;
  int rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

// A RIFF WAVE file: its fmt chunk and the samples of its data chunk.
inline Wav read_wav(const std::string& path) {
  Wav w;
  const std::string s = read_file(path);
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
    w.error = "not a RIFF WAVE file";
    return w;
  }
  // The RIFF size counts what follows its own 8-byte header.
  if (le(s, 4, 4) != s.size() - 8) {
    w.error = "RIFF size does not match the file";
    return w;
  }
  for (size_t at = 12; at + 8 <= s.size();) {
    const std::string id = s.substr(at, 4);
    const uint32_t size = le(s, at + 4, 4);
    if (at + 8 + size > s.size()) {
      w.error = "chunk " + id + " runs past the end";
      return w;
    }
    if (id == "fmt ") {
      if (le(s, at + 8, 2) != 1) {
        w.error = "not PCM";
        return w;
      }
      w.channels = static_cast<int>(le(s, at + 10, 2));
      w.rate = static_cast<int>(le(s, at + 12, 4));
      w.bits = static_cast<int>(le(s, at + 22, 2));
    } else if (id == "data") {
      w.samples = samples_of(s.substr(at + 8, size));
      // The rate is still 0 here unless a fmt chunk came first.
      w.ok = w.rate != 0;
      if (!w.ok) w.error = "data before fmt";
      return w;
    }
    // Chunks are padded to an even length that their size leaves out: a size of 5 advances 8 + 5 +
    // 1 = 14.
    at += 8 + size + (size & 1);
  }
  w.error = "no data chunk";
  return w;
}

}  // namespace pcbas::sound_test
