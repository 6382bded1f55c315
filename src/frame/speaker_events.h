// What the speaker hears: the writes to port 61h and timer channel 2 that change its
// sound, with their virtual times, apart from the port log that tests read.
#pragma once

#include <cstdint>

#include "frame/platform.h"

namespace pcbas {

// Timer mode command (port 43h) fields.
inline constexpr uint8_t kTimerSelectMask = 0xC0;
inline constexpr uint8_t kTimerSelectChannel2 = 0x80;
inline constexpr uint8_t kTimerAccessMask = 0x30;
inline constexpr uint8_t kTimerAccessLatch = 0x00;  // counter latch: not a mode command
inline constexpr uint8_t kTimerAccessLow = 0x10;
inline constexpr uint8_t kTimerAccessHigh = 0x20;
inline constexpr uint8_t kTimerAccessLowHigh = 0x30;
inline constexpr uint8_t kTimerModeMask = 0x0E;
inline constexpr uint8_t kTimerModeShift = 1;
inline constexpr uint8_t kTimerModeSquareWave = 3;  // 7 works the same
inline constexpr uint8_t kTimerBcd = 0x01;

struct SpeakerEvent {
  enum class Kind : uint8_t {
    kControl,  // port 61h written: value
    kMode,     // a mode command for channel 2: value
    kCount,    // channel 2 loaded with a whole count: count (0 means 65536)
  };
  uint64_t time_ns;
  Kind kind;
  uint8_t value;
  uint16_t count;
  bool operator==(const SpeakerEvent&) const = default;
};

// Sees the speaker's events as they happen and the passing of virtual time. A live
// audio output paces the machine in time_passed, so a sound takes its real duration.
// Time passes at every port access: an observer that needs to hear of it only now and
// then says from when on in wake_ns, and is not called before.
class SpeakerObserver {
 public:
  virtual ~SpeakerObserver() = default;
  virtual void speaker_event(SpeakerEvent event) = 0;
  virtual void time_passed(uint64_t now_ns) = 0;
  uint64_t wake_ns = 0;
};

}  // namespace pcbas
