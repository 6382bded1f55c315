#include "pc/timer_speaker.h"

#include "frame/platform.h"

namespace pcbas {

TimerSpeaker::TimerSpeaker(Board& board, PortTable& ports) : board_(board) {
  for (uint16_t port : {kPortTimer2, kPortTimerMode, kPortSpeaker}) ports.attach(port, *this);
}

uint8_t TimerSpeaker::port_read(uint16_t port) {
  if (port == kPortSpeaker) return port61_;
  if (port == kPortTimer2) return static_cast<uint8_t>(count_);
  return 0xFF;
}

void TimerSpeaker::port_write(uint16_t port, uint8_t value) {
  if (port == kPortSpeaker) {
    write_control(value);
  } else if (port == kPortTimerMode) {
    write_mode(value);
  } else if (port == kPortTimer2) {
    write_data(value);
  }
}

void TimerSpeaker::emit(const SpeakerEvent& e) {
  if (events_.size() >= kEventLimit) {
    events_.erase(events_.begin(), events_.begin() + kEventLimit / 2);
  }
  events_.push_back(e);
  if (board_.observer != nullptr) board_.observer->speaker_event(e);
}

void TimerSpeaker::write_control(uint8_t value) {
  port61_ = value;
  emit({board_.time_ns, SpeakerEvent::Kind::kControl, value, 0});
}

void TimerSpeaker::write_mode(uint8_t value) {
  // Only a mode command for channel 2 re-arms its low/high byte sequence; a counter
  // latch command (access bits 00) leaves the mode and the sequence alone.
  if ((value & kTimerSelectMask) != kTimerSelectChannel2) return;
  if ((value & kTimerAccessMask) == kTimerAccessLatch) return;
  mode_ = value;
  high_byte_next_ = false;
  emit({board_.time_ns, SpeakerEvent::Kind::kMode, value, 0});
}

void TimerSpeaker::write_data(uint8_t value) {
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
  emit({board_.time_ns, SpeakerEvent::Kind::kCount, 0, count_});
}

void TimerSpeaker::click() {
  const uint64_t t = board_.time_ns;
  const uint8_t pulse = static_cast<uint8_t>((port61_ & ~kPort61Timer2Gate) | kPort61SpeakerData);
  emit({t, SpeakerEvent::Kind::kControl, pulse, 0});
  emit({t + kClickNs, SpeakerEvent::Kind::kControl, port61_, 0});
  board_.pass_time(kClickNs);
}

}  // namespace pcbas
