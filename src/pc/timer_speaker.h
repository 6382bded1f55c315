// Timer channel 2 and the speaker control port 61h: the registers a program sees, and
// the event stream the speaker model renders from. Channel 2 counts in virtual time, so
// a latch and two reads of port 42h, or the read-back command, show its running count
// and status; port 61h reads back its low four bits as written, with bit 4 toggling at
// each memory refresh (every 18 timer clocks, about 15 us) and bit 5 channel 2's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/speaker_events.h"
#include "pc/board.h"
#include "pc/bounded_log.h"
#include "pc/ports.h"
#include "pc/timer_channel.h"

namespace pcbas {

class TimerSpeaker final : public PortDevice {
 public:
  // Answers ports 42h, 43h and 61h, which no other device takes.
  TimerSpeaker(Board& board, PortTable& ports);
  static bool answers(uint16_t port) {
    return port == kPortSpeaker || port == kPortTimer2 || port == kPortTimerMode;
  }

  uint8_t port61() const { return port61_; }  // last value written to 61h
  uint8_t mode() const { return mode_; }      // last mode command for channel 2 (43h)
  uint16_t count() const { return count_; }   // last count loaded into channel 2

  uint8_t port_read(uint16_t port) override {
    if (port == kPortSpeaker) return read_control();
    if (port == kPortTimer2) return channel_.read(board_.time_ns);
    return 0xFF;
  }
  void port_write(uint16_t port, uint8_t value) override {
    if (port == kPortTimer2) {
      write_data(value);
    } else if (port == kPortSpeaker) {
      write_control(value);
    } else if (port == kPortTimerMode) {
      write_mode(value);
    }
  }
  // Port 61h and 42h, in line, as a sweep reaches them at every step.
  uint8_t read_control() {
    const uint64_t now = board_.time_ns;
    const bool refresh = (channel_.edge(now) / kRefreshClocks & 1) != 0;
    return static_cast<uint8_t>((port61_ & kPort61Written) | (refresh ? kPort61Refresh : 0) |
                                (channel_.output(now) ? kPort61Timer2Out : 0));
  }
  void write_data(uint8_t value) {
    switch (mode_ & kTimerAccessMask) {
      case kTimerAccessLow:
        count_ = value;
        break;
      case kTimerAccessHigh:
        count_ = static_cast<uint16_t>(value << 8);
        break;
      default:
        // Low byte then high byte; before any mode command the timer is in this mode too.
        if (!high_byte_next_) {
          low_byte_ = value;
          high_byte_next_ = true;
          return;
        }
        count_ = static_cast<uint16_t>(low_byte_ | (value << 8));
        high_byte_next_ = false;
        break;
    }
    channel_.load(count_, board_.time_ns);
    emit({board_.time_ns, SpeakerEvent::Kind::kCount, 0, count_});
  }

  // The keyboard BIOS's click: one short pulse on the speaker line, then port 61h as it
  // was, the machine waiting for it to end. The registers are left as they were.
  void click();
  static constexpr uint64_t kClickNs = 400'000;
  // The AT BIOS's beep for a full keyboard buffer: channel 2 at 1760 Hz (divisor 678,
  // which stays loaded) through the speaker for 1/16 s, then 1/64 s of quiet, the
  // machine waiting for both; port 61h's speaker bits as they were after.
  void beep();
  static constexpr uint16_t kBeepDivisor = 678;
  static constexpr uint64_t kBeepNs = 62'500'000;
  static constexpr uint64_t kBeepQuietNs = 15'625'000;

  // The events go to the observer as they come. A test that asks keeps the latest
  // kEventLimit of them too, oldest first; events() without having asked throws.
  void keep_events(bool on) { events_.keep(on); }
  bool events_kept() const { return events_.kept(); }
  std::vector<SpeakerEvent> events() const { return events_.items(); }
  void clear_events() { events_.clear(); }
  static constexpr size_t kEventLimit = size_t{1} << 20;

  // One observer at a time, which also sees virtual time pass; nullptr detaches.
  void set_observer(SpeakerObserver* observer) { board_.observer = observer; }
  SpeakerObserver* observer() const { return board_.observer; }

 private:
  // Port 61h as read: bits 0-3 as written, the refresh toggle and channel 2's output.
  static constexpr uint8_t kPort61Written = 0x0F;
  static constexpr uint8_t kPort61Refresh = 0x10;
  static constexpr uint8_t kPort61Timer2Out = 0x20;
  // Memory refresh is requested every 18 timer clocks (channel 1's count).
  static constexpr uint64_t kRefreshClocks = 18;

  // The event stays in registers on its way to the observer: built in memory and read
  // back whole, it would wait for the stores of its parts.
  void emit(SpeakerEvent e) {
    if (events_.kept()) [[unlikely]]
      keep_event(e);
    if (board_.observer != nullptr) board_.observer->speaker_event(e);
  }
  [[gnu::noinline]] void keep_event(SpeakerEvent e) { events_.push(e); }
  void write_control(uint8_t value);  // 61h
  void write_mode(uint8_t value);     // 43h

  Board& board_;
  TimerChannel channel_;
  uint8_t port61_ = 0;
  uint8_t mode_ = 0;
  uint16_t count_ = 0;
  uint8_t low_byte_ = 0;
  bool high_byte_next_ = false;
  BoundedLog<SpeakerEvent> events_{kEventLimit};
};

}  // namespace pcbas
