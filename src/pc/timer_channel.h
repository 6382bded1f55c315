// One channel of the AT's 8254 interval timer, counting in the board's virtual time: what
// a read or a latch of its count shows, its output pin, and the status byte of a
// read-back command. The timer's clock edges fall at whole multiples of 1/kTimerClockHz
// from time 0, so the channel keeps only where its count was loaded and works out the
// rest when asked.
#pragma once

#include <cstdint>

#include "frame/platform.h"

namespace pcbas {

// The clock edge at or before a virtual time.
inline uint64_t timer_edge(uint64_t time_ns) {
  // For the first 2.4 hours one multiplication by kTimerClockHz / 1e9 in fixed point (2^73
  // times it, rounded up): the rounding adds less than t / 2^73 edges, under the 1e-9 of
  // an edge that separates any time's exact edge count from the next whole one.
  constexpr uint64_t kFastNs = uint64_t{1} << 43;
  constexpr uint64_t kEdgesPerNsQ73 = 0x9C6482BF1531C904u;  // ceil(2^73 * 1193181 / 1e9)
  static_assert(kTimerClockHz == 1193181);
  if (time_ns < kFastNs) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(time_ns) * kEdgesPerNsQ73 >> 73);
  }
  // Later, in two parts, so that the product stays within 64 bits for any time.
  constexpr uint64_t kNsPerSecond = 1'000'000'000;
  return time_ns / kNsPerSecond * kTimerClockHz + time_ns % kNsPerSecond * kTimerClockHz / kNsPerSecond;
}
// The first virtual time at or after a clock edge (UINT64_MAX past what time can reach).
uint64_t time_of_edge(uint64_t edge);

class TimerChannel {
 public:
  // A control word for this channel whose access bits are not 00: the mode, the byte
  // order and binary or BCD. Latches and flip-flops are cleared; the output goes low in
  // mode 0 and high in the others; counting waits for a count.
  void set_mode(uint8_t control);
  // A whole count written (0 stands for 65536, or 10000 in BCD). Mode 0 and 4 start
  // again from it; modes 2 and 3 take it at the end of the period or half cycle under
  // way, or at once when not counting; modes 1 and 5 at the next rising gate.
  void load(uint16_t count, uint64_t now) {
    // A count that waits for the end of the period or half cycle under way (modes 2 and
    // 3) gives its place to this one, due at the same edge: a sweep loads one at every
    // step.
    if (pending_ && now < switch_ns_) {
      written_ = count;
      pending_n_ = span();
      return;
    }
    load_anew(count, now);
  }
  // The gate (port 61h bit 0): low holds modes 0 and 4 and stops 2 and 3 with the output
  // high; a rising edge starts 2 and 3 again from their count and triggers 1 and 5.
  void set_gate(bool high, uint64_t now);
  // A counter latch: the count of this instant is what the next reads give, until they
  // have read it. A second latch before then changes nothing.
  void latch_count(uint64_t now);
  // The read-back command's status: output, null count and control bits 5-0.
  void latch_status(uint64_t now);
  // A read of the data port: a latched status, then a latched count, then the count as
  // it runs, one byte at a time in the order of the access bits.
  uint8_t read(uint64_t now);

  bool output(uint64_t now) {
    if (now >= steady_from_ns_ && now < steady_until_ns_) return steady_output_;
    return output_anew(now);
  }
  // timer_edge(now), kept for the next question about the same instant.
  uint64_t edge(uint64_t now) {
    if (now != memo_ns_) {
      memo_ns_ = now;
      memo_edge_ = timer_edge(now);
    }
    return memo_edge_;
  }
  uint8_t status(uint64_t now);
  // The counting element as a read would show it (BCD in BCD mode).
  uint16_t count(uint64_t now);

 private:
  uint8_t mode() const;
  bool bcd() const { return (control_ & 1) != 0; }
  // The count as a number of clocks.
  uint32_t span() const { return bcd() ? bcd_span() : written_ == 0 ? 65536u : written_; }
  uint32_t bcd_span() const;
  void load_anew(uint16_t count, uint64_t now);
  bool output_anew(uint64_t now);
  void settle(uint64_t edge);
  void start(uint64_t edge, bool high_first);
  uint64_t clocks(uint64_t edge) const;
  bool counting_output(uint64_t k) const;
  uint32_t value_at(uint64_t k) const;
  uint8_t byte_of(uint16_t value, bool& high_next);
  void forget_output() { steady_until_ns_ = 0; }

  uint8_t control_ = 0x36;  // what a BIOS leaves: LSB then MSB, mode 3, binary
  uint16_t written_ = 0;    // the count register
  bool has_count_ = false;  // a count was written since the mode
  bool gate_ = false;
  bool triggered_ = false;  // modes 1 and 5: a gate edge since the count
  bool counting_ = false;
  bool high_first_ = true;  // mode 3: the half cycle the run began with
  uint32_t n_ = 65536;      // the count the counting element runs with, in clocks
  uint64_t load_edge_ = 0;  // where it took that count
  uint64_t resume_edge_ = 0;
  uint64_t held_ = 0;       // clocks counted before a pause of the gate
  // A count that takes over at switch_edge_ (modes 2 and 3).
  bool pending_ = false;
  uint32_t pending_n_ = 0;
  uint64_t switch_edge_ = 0;
  uint64_t switch_ns_ = 0;  // the first time at switch_edge_
  bool switch_high_ = true;
  // Latches and the read flip-flop.
  bool status_latched_ = false;
  uint8_t status_ = 0;
  int count_bytes_ = 0;  // latched count bytes still to read
  uint16_t latched_ = 0;
  bool latch_high_next_ = false;
  bool read_high_next_ = false;
  uint64_t memo_ns_ = 0, memo_edge_ = 0;
  // The output is steady_output_ from steady_from_ns_ up to steady_until_ns_; any change
  // of mode, count or gate forgets it.
  uint64_t steady_from_ns_ = 0, steady_until_ns_ = 0;
  bool steady_output_ = false;
};

}  // namespace pcbas
