#include "pc/timer_channel.h"

namespace pcbas {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr uint8_t kAccessHigh = 2, kAccessBoth = 3;  // 1 is the low byte alone
constexpr uint8_t kStatusOutput = 0x80;
constexpr uint8_t kStatusNullCount = 0x40;

uint32_t from_bcd(uint16_t v) {
  return (v >> 12 & 15) * 1000u + (v >> 8 & 15) * 100u + (v >> 4 & 15) * 10u + (v & 15);
}

uint16_t to_bcd(uint32_t v) {
  v %= 10000;
  return static_cast<uint16_t>((v / 1000) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 |
                               v % 10);
}

// k mod n in 32 bits while k fits (the first hour after a load), which is quicker.
uint32_t mod(uint64_t k, uint32_t n) {
  return k <= UINT32_MAX ? static_cast<uint32_t>(k) % n : static_cast<uint32_t>(k % n);
}

}  // namespace

uint64_t time_of_edge(uint64_t edge) {
  // The least t with t * kTimerClockHz >= edge * kNsPerSecond, in whole seconds and the
  // rest.
  const uint64_t seconds = edge / kTimerClockHz, rest = edge % kTimerClockHz;
  if (seconds >= UINT64_MAX / kNsPerSecond) return UINT64_MAX;
  return seconds * kNsPerSecond + (rest * kNsPerSecond + kTimerClockHz - 1) / kTimerClockHz;
}

// Modes 6 and 7 are 2 and 3.
uint8_t TimerChannel::mode() const {
  const uint8_t m = static_cast<uint8_t>(control_ >> 1 & 7);
  return m >= 6 ? static_cast<uint8_t>(m - 4) : m;
}

uint32_t TimerChannel::bcd_span() const {
  const uint32_t n = from_bcd(written_);
  return n == 0 ? 10000 : n;
}

// A count due at the end of the period or half cycle under way takes over once its edge
// has come.
void TimerChannel::settle(uint64_t edge) {
  if (!pending_ || edge < switch_edge_) return;
  forget_output();
  n_ = pending_n_;
  pending_ = false;
  load_edge_ = switch_edge_;
  resume_edge_ = switch_edge_ + 1;
  held_ = 0;
  high_first_ = switch_high_;
}

// The counting element takes n_ at edge and counts from the edge after.
void TimerChannel::start(uint64_t edge, bool high_first) {
  forget_output();
  load_edge_ = edge;
  resume_edge_ = edge + 1;
  held_ = 0;
  counting_ = true;
  high_first_ = high_first;
  pending_ = false;
}

uint64_t TimerChannel::clocks(uint64_t edge) const {
  if (!counting_ || edge < resume_edge_) return held_;
  return held_ + (edge - resume_edge_ + 1);
}

uint32_t TimerChannel::value_at(uint64_t k) const {
  switch (mode()) {
    case 2:
      return n_ - mod(k, n_);
    case 3: {
      // Two half cycles; an odd count spends its extra clock high. Each counts down by
      // two from the count made even.
      const uint32_t first = high_first_ ? (n_ + 1) / 2 : n_ / 2;
      const auto c = mod(k, n_);
      const uint32_t j = c < first ? c : c - first;
      return (n_ & ~1u) - 2 * j;
    }
    default: {
      // Modes 0, 1, 4 and 5 count on past zero, wrapping.
      const uint64_t m = bcd() ? 10000 : 65536;
      return static_cast<uint32_t>((n_ + m - k % m) % m);
    }
  }
}

bool TimerChannel::counting_output(uint64_t k) const {
  switch (mode()) {
    case 0:
    case 1:
      return k >= n_;
    case 2:
      return value_at(k) != 1;
    case 3: {
      const uint32_t first = high_first_ ? (n_ + 1) / 2 : n_ / 2;
      return (mod(k, n_) < first) == high_first_;
    }
    default:  // 4 and 5: low for the one clock of the terminal count
      return k != n_;
  }
}

void TimerChannel::set_mode(uint8_t control) {
  forget_output();
  control_ = static_cast<uint8_t>(control & 0x3F);
  has_count_ = triggered_ = counting_ = pending_ = false;
  held_ = 0;
  status_latched_ = false;
  count_bytes_ = 0;
  latch_high_next_ = read_high_next_ = false;
}

void TimerChannel::load_anew(uint16_t count, uint64_t now) {
  const uint64_t e = edge(now);
  settle(e);
  written_ = count;
  const uint32_t n = span();
  forget_output();
  const uint8_t m = mode();
  const bool first = !has_count_;
  has_count_ = true;
  switch (m) {
    case 1:
    case 5:
      // Taken at the next trigger.
      if (!triggered_) n_ = n;
      return;
    case 2:
    case 3: {
      if (first || !counting_ || e < load_edge_) {
        n_ = n;
        if (gate_) {
          start(e + 1, true);
        } else {
          load_edge_ = e + 1;
          held_ = 0;
          counting_ = false;
        }
        return;
      }
      const uint64_t k = clocks(e);
      uint64_t next = 0;
      bool high = true;
      if (m == 2) {
        next = (k / n_ + 1) * n_;
      } else {
        const uint32_t half = high_first_ ? (n_ + 1) / 2 : n_ / 2;
        const uint64_t c = mod(k, n_);
        next = c < half ? k - c + half : k - c + n_;
        high = c < half ? !high_first_ : high_first_;
      }
      pending_ = true;
      pending_n_ = n;
      switch_edge_ = e + (next - k);
      switch_ns_ = time_of_edge(switch_edge_);
      switch_high_ = high;
      return;
    }
    default:
      // Modes 0 and 4 start again from the new count; a low gate holds it.
      n_ = n;
      start(e + 1, true);
      counting_ = gate_;
      return;
  }
}

void TimerChannel::set_gate(bool high, uint64_t now) {
  const uint64_t e = edge(now);
  settle(e);
  if (high == gate_) return;
  forget_output();
  gate_ = high;
  const uint8_t m = mode();
  if (!high) {
    // Modes 1 and 5 count on whatever the gate does.
    if (m == 1 || m == 5) return;
    held_ = clocks(e);
    counting_ = false;
    pending_ = false;
    return;
  }
  if (!has_count_) return;
  if (m == 0 || m == 4) {
    if (counting_) return;
    resume_edge_ = e + 1 > load_edge_ + 1 ? e + 1 : load_edge_ + 1;
    counting_ = true;
    return;
  }
  n_ = span();
  start(e + 1, true);
  if (m == 1 || m == 5) triggered_ = true;
}

uint16_t TimerChannel::count(uint64_t now) {
  const uint64_t e = edge(now);
  settle(e);
  const uint8_t m = mode();
  if (!has_count_ || e < load_edge_ || ((m == 1 || m == 5) && !triggered_)) return written_;
  const uint32_t v = value_at(clocks(e));
  return bcd() ? to_bcd(v) : static_cast<uint16_t>(v);
}

bool TimerChannel::output_anew(uint64_t now) {
  const uint64_t e = edge(now);
  settle(e);
  const uint8_t m = mode();
  // Before it counts, mode 0's output is low and every other mode's high.
  if (!has_count_ || e < load_edge_ || ((m == 1 || m == 5) && !triggered_)) return m != 0;
  if ((m == 2 || m == 3) && !gate_) return true;
  const uint64_t k = clocks(e);
  if (m != 3 || !counting_ || e < resume_edge_) return counting_output(k);
  // A square wave holds its output to the end of the half cycle under way, where a
  // waiting count also takes over: until then the answer is known.
  const uint32_t first = high_first_ ? (n_ + 1) / 2 : n_ / 2;
  const uint32_t c = mod(k, n_);
  steady_output_ = (c < first) == high_first_;
  steady_from_ns_ = now;
  steady_until_ns_ = time_of_edge(e + (c < first ? first - c : n_ - c));
  return steady_output_;
}

uint8_t TimerChannel::status(uint64_t now) {
  const bool out = output(now);
  const uint64_t e = edge(now);
  const uint8_t m = mode();
  const bool null_count =
      !has_count_ || pending_ || e < load_edge_ || ((m == 1 || m == 5) && !triggered_);
  return static_cast<uint8_t>((out ? kStatusOutput : 0) | (null_count ? kStatusNullCount : 0) |
                              control_);
}

void TimerChannel::latch_count(uint64_t now) {
  if (count_bytes_ != 0) return;
  latched_ = count(now);
  const uint8_t access = control_ >> 4 & 3;
  count_bytes_ = access == kAccessBoth ? 2 : 1;
  latch_high_next_ = access == kAccessHigh;
}

void TimerChannel::latch_status(uint64_t now) {
  if (status_latched_) return;
  status_ = status(now);
  status_latched_ = true;
}

uint8_t TimerChannel::byte_of(uint16_t value, bool& high_next) {
  const uint8_t access = control_ >> 4 & 3;
  bool high = access == kAccessHigh;
  if (access == kAccessBoth) {
    high = high_next;
    high_next = !high_next;
  }
  return static_cast<uint8_t>(high ? value >> 8 : value);
}

uint8_t TimerChannel::read(uint64_t now) {
  if (status_latched_) {
    status_latched_ = false;
    return status_;
  }
  if (count_bytes_ != 0) {
    --count_bytes_;
    return byte_of(latched_, latch_high_next_);
  }
  return byte_of(count(now), read_high_next_);
}

}  // namespace pcbas
