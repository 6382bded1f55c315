#include "pc/timer_speaker.h"

#include "frame/platform.h"

namespace pcbas {

namespace {

// The read-back command and its bits (0 in bits 5 and 4 asks for that latch).
constexpr uint8_t kTimerReadBack = 0xC0;
constexpr uint8_t kReadBackNoCount = 0x20;
constexpr uint8_t kReadBackNoStatus = 0x10;
constexpr uint8_t kReadBackChannel2 = 0x08;

}  // namespace

TimerSpeaker::TimerSpeaker(Board& board, PortTable& ports) : board_(board) {
  for (uint16_t port : {kPortTimer2, kPortTimerMode, kPortSpeaker}) ports.attach(port, *this);
}

void TimerSpeaker::write_control(uint8_t value) {
  port61_ = value;
  channel_.set_gate((value & kPort61Timer2Gate) != 0, board_.time_ns);
  emit({board_.time_ns, SpeakerEvent::Kind::kControl, value, 0});
}

void TimerSpeaker::write_mode(uint8_t value) {
  const uint64_t now = board_.time_ns;
  if ((value & kTimerSelectMask) == kTimerReadBack) {
    if ((value & kReadBackChannel2) == 0) return;
    // The status first, so that a read gives it before the count, as the timer does.
    if ((value & kReadBackNoStatus) == 0) channel_.latch_status(now);
    if ((value & kReadBackNoCount) == 0) channel_.latch_count(now);
    return;
  }
  // Only a mode command for channel 2 re-arms its low/high byte sequence; a counter
  // latch command (access bits 00) leaves the mode and the sequence alone.
  if ((value & kTimerSelectMask) != kTimerSelectChannel2) return;
  if ((value & kTimerAccessMask) == kTimerAccessLatch) {
    channel_.latch_count(now);
    return;
  }
  mode_ = value;
  high_byte_next_ = false;
  channel_.set_mode(value);
  emit({now, SpeakerEvent::Kind::kMode, value, 0});
}

void TimerSpeaker::click() {
  const uint64_t t = board_.time_ns;
  const uint8_t pulse = static_cast<uint8_t>((port61_ & ~kPort61Timer2Gate) | kPort61SpeakerData);
  channel_.set_gate(false, t);
  emit({t, SpeakerEvent::Kind::kControl, pulse, 0});
  channel_.set_gate((port61_ & kPort61Timer2Gate) != 0, t + kClickNs);
  emit({t + kClickNs, SpeakerEvent::Kind::kControl, port61_, 0});
  board_.pass_time(kClickNs);
}

void TimerSpeaker::beep() {
  const uint8_t was = port61_;
  write_mode(static_cast<uint8_t>(kTimerSelectChannel2 | kTimerAccessLowHigh |
                                  kTimerModeSquareWave << kTimerModeShift));
  write_data(static_cast<uint8_t>(kBeepDivisor));
  write_data(static_cast<uint8_t>(kBeepDivisor >> 8));
  write_control(static_cast<uint8_t>(was | kPort61Timer2Gate | kPort61SpeakerData));
  board_.pass_time(kBeepNs);
  write_control(was);
  board_.pass_time(kBeepQuietNs);
}

}  // namespace pcbas
