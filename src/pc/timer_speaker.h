// Timer channel 2 and the speaker control port 61h: the registers a program sees, and
// the event stream the speaker model renders from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/speaker_events.h"

namespace pcbas {

class TimerSpeaker {
 public:
  uint8_t port61() const { return port61_; }
  uint8_t mode() const { return mode_; }      // last mode command for channel 2
  uint16_t count() const { return count_; }   // last count loaded into channel 2
  uint8_t read_data() const { return static_cast<uint8_t>(count_); }

  // Port writes at virtual time t.
  void write_control(uint8_t value, uint64_t t);  // 61h
  void write_mode(uint8_t value, uint64_t t);     // 43h
  void write_data(uint8_t value, uint64_t t);     // 42h

  // The keyboard BIOS's click: one short pulse on the speaker line, then port 61h as it
  // was. Returns how long it takes; the registers are left as they were.
  uint64_t click(uint64_t t);
  static constexpr uint64_t kClickNs = 400'000;

  // Every event so far, oldest first. Like the port log it is bounded: when full the
  // oldest half goes, so a reader that wants them all takes them as they come.
  const std::vector<SpeakerEvent>& events() const { return events_; }
  void clear_events() { events_.clear(); }
  static constexpr size_t kEventLimit = size_t{1} << 20;

  // One observer at a time; nullptr detaches.
  void set_observer(SpeakerObserver* observer) { observer_ = observer; }
  SpeakerObserver* observer() const { return observer_; }

 private:
  void emit(const SpeakerEvent& e);

  uint8_t port61_ = 0;
  uint8_t mode_ = 0;
  uint16_t count_ = 0;
  uint8_t low_byte_ = 0;
  bool high_byte_next_ = false;
  std::vector<SpeakerEvent> events_;
  SpeakerObserver* observer_ = nullptr;
};

}  // namespace pcbas
