// What the fuzzers share: an input read a byte at a time, and the watch on the decoy
// folder that links out of a fuzzer's drive lead to.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace pcbas::fuzz {

// The input, consumed from the front; once used up every byte reads as 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  uint16_t word() {
    const uint8_t lo = byte();
    return static_cast<uint16_t>(lo | byte() << 8);
  }
  int16_t integer() { return static_cast<int16_t>(word()); }
  // A length: mostly short, now and then up to 4000.
  size_t length() {
    const uint8_t b = byte();
    return b < 250 ? b % 100 : word() % 4000;
  }
  // The next n bytes, or as many as are left.
  std::string take(size_t n) {
    n = std::min<size_t>(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  std::string_view rest() const {
    return {reinterpret_cast<const char*>(p_), static_cast<size_t>(end_ - p_)};
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Watches a decoy folder and every folder in it, once it is filled: nothing the fuzzer
// runs may open, read or change anything there.
class DecoyWatch {
 public:
  explicit DecoyWatch(const std::filesystem::path& decoy)
      : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    bool ok = notify_ >= 0 && ::inotify_add_watch(notify_, decoy.c_str(), IN_ALL_EVENTS) >= 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(decoy))
      if (e.is_directory() && !e.is_symlink())
        ok = ok && ::inotify_add_watch(notify_, e.path().c_str(), IN_ALL_EVENTS) >= 0;
    if (!ok) {
      std::fprintf(stderr, "cannot watch the decoy folder %s\n", decoy.c_str());
      std::abort();
    }
    touched();  // the listing just made
  }
  ~DecoyWatch() { ::close(notify_); }
  DecoyWatch(const DecoyWatch&) = delete;
  DecoyWatch& operator=(const DecoyWatch&) = delete;

  // Whether anything touched the decoy since the last call.
  bool touched() const {
    alignas(inotify_event) char buf[4096];
    bool seen = false;
    while (::read(notify_, buf, sizeof buf) > 0) seen = true;
    return seen;
  }

 private:
  int notify_;
};

}  // namespace pcbas::fuzz
