// Windows Terminal's win32-input-mode (DECSET 9001): every key going down and up as
// CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _ (the console's key event record: virtual key,
// scan code, character, down or up, control key state, repeat count). Its scan codes
// are the PC keyboard's own, so keys come out as the BIOS would give them.
#pragma once

#include <cstdint>
#include <optional>

#include "host/term/key_codes.h"

namespace pcbas::term {

struct Win32Record {
  uint32_t virtual_key = 0;
  uint32_t scan = 0;
  uint32_t ch = 0;  // UTF-16 code unit
  bool down = false;
  uint32_t state = 0;
  uint32_t repeat = 1;
};

namespace win32 {
// Control key state bits.
inline constexpr uint32_t kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08,
                          kShift = 0x10, kNumLock = 0x20, kScrollLock = 0x40, kCapsLock = 0x80,
                          kEnhanced = 0x100;
// Repeats beyond this are dropped: the BIOS buffer holds fewer keys anyway.
inline constexpr uint32_t kMaxRepeat = 32;
}  // namespace win32

// The record of a CSI ... _ sequence, its fields defaulting as the format says.
Win32Record win32_record(const Params& p);
// The PC key of a record, if it gives one: key-downs (and the character an Alt+keypad
// code makes when Alt goes up). Modifier and lock keys alone give none.
std::optional<KeyEvent> win32_key(const Win32Record& r);

}  // namespace pcbas::term
