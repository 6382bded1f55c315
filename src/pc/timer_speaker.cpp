#include "pc/timer_speaker.h"

namespace pcbas {

void TimerSpeaker::emit(const SpeakerEvent& e) {
  if (events_.size() >= kEventLimit) {
    events_.erase(events_.begin(), events_.begin() + kEventLimit / 2);
  }
  events_.push_back(e);
  if (observer_ != nullptr) observer_->speaker_event(e);
}

void TimerSpeaker::write_control(uint8_t value, uint64_t t) {
  port61_ = value;
  emit({t, SpeakerEvent::Kind::kControl, value, 0});
}

void TimerSpeaker::write_mode(uint8_t value, uint64_t t) {
  // Only a mode command for channel 2 re-arms its low/high byte sequence; a counter
  // latch command (access bits 00) leaves the mode and the sequence alone.
  if ((value & kTimerSelectMask) != kTimerSelectChannel2) return;
  if ((value & kTimerAccessMask) == kTimerAccessLatch) return;
  mode_ = value;
  high_byte_next_ = false;
  emit({t, SpeakerEvent::Kind::kMode, value, 0});
}

void TimerSpeaker::write_data(uint8_t value, uint64_t t) {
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
  emit({t, SpeakerEvent::Kind::kCount, 0, count_});
}

uint64_t TimerSpeaker::click(uint64_t t) {
  const uint8_t pulse = static_cast<uint8_t>((port61_ & ~kPort61Timer2Gate) | kPort61SpeakerData);
  emit({t, SpeakerEvent::Kind::kControl, pulse, 0});
  emit({t + kClickNs, SpeakerEvent::Kind::kControl, port61_, 0});
  return kClickNs;
}

}  // namespace pcbas
