// Keys in the kitty keyboard protocol (CSI code:shifted:base ; mods u) and in xterm's
// modifyOtherKeys (CSI 27 ; mods ; code ~), which name a key by its Unicode code point
// or, for keys with none, by a number of the protocol's own.
#pragma once

#include <cstdint>
#include <optional>

#include "host/term/key_codes.h"

namespace pcbas::term {

namespace kitty {
// The protocol's numbers for keys that have no character.
inline constexpr uint32_t kEscape = 27, kEnter = 13, kTab = 9, kBackspace = 127;
inline constexpr uint32_t kCapsLock = 57358, kScrollLock = 57359, kNumLock = 57360;
inline constexpr uint32_t kKp0 = 57399, kKp9 = 57408;
inline constexpr uint32_t kKpDecimal = 57409, kKpDivide = 57410, kKpMultiply = 57411,
                          kKpSubtract = 57412, kKpAdd = 57413, kKpEnter = 57414, kKpEqual = 57415,
                          kKpSeparator = 57416;
inline constexpr uint32_t kKpLeft = 57417, kKpRight = 57418, kKpUp = 57419, kKpDown = 57420,
                          kKpPageUp = 57421, kKpPageDown = 57422, kKpHome = 57423, kKpEnd = 57424,
                          kKpInsert = 57425, kKpDelete = 57426, kKpBegin = 57427;
// Functional keys are numbered in this private-use range.
inline constexpr uint32_t kFirstFunctional = 57344, kLastFunctional = 63743;
// Event types, the second sub-parameter of the modifiers.
inline constexpr uint32_t kPress = 1, kRepeat = 2, kRelease = 3;
}  // namespace kitty

struct KittyKey {
  uint32_t code = 0;
  uint32_t shifted = 0;  // the key's character with Shift, when reported
  uint32_t base = 0;     // the key in the base (US) layout, when reported
  unsigned mods = 0;
  // The code is the character as typed, Shift and Caps Lock applied already
  // (modifyOtherKeys), rather than the key's own (kitty).
  bool as_typed = false;
};

// The PC key of a kitty or modifyOtherKeys report; nothing for keys a PC would not give.
// A key of another layout keeps its character where code page 437 has it, and takes
// its scan code, and its Ctrl and Alt codes, from the base-layout key at its place.
std::optional<KeyEvent> kitty_key(const KittyKey& k);

// What pressing a lock key does to the lock states. The modifiers of a key event are
// the states before the key, so the pressed lock's state flips.
struct LockChange {
  bool caps = false;
  bool num = false;
  bool toggle_scroll = false;  // the protocol carries no Scroll Lock state
};
std::optional<LockChange> kitty_lock_key(const KittyKey& k);

// The capital of a letter, for Caps Lock (Latin-1, Greek and Cyrillic letters); other
// characters as they are.
char32_t capital_of(char32_t c);

}  // namespace pcbas::term
