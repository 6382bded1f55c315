// What every part of the key decoder shares: the modifier bits terminals report, the
// keyboard flags they become, the PC keys with no character, and CSI parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/bios_keys.h"

namespace pcbas::term {

struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
  uint8_t modifiers = 0;  // keyboard flag bits: Alt 08h, Ctrl 04h, left Shift 02h
  bool operator==(const KeyEvent&) const = default;
};

// Modifier bits of the xterm and kitty parameter (its value less one).
inline constexpr unsigned kModShift = 1, kModAlt = 2, kModCtrl = 4, kModCaps = 64, kModNum = 128;

// The keyboard flag bits of a modifier parameter's Shift, Alt and Ctrl.
uint8_t flags_of(unsigned mods);
// Modifier bits from a parameter that carries them as value + 1.
inline unsigned mods_of(uint32_t param) {
  return param >= 1 ? param - 1 : 0;
}

// A code of the BIOS key table as an event with those flags.
constexpr KeyEvent key_event(BiosCode code, uint8_t flags) {
  return {char_of(code), scan_of(code), flags};
}
// A key of the BIOS key table as the modifiers choose: Alt first, then Ctrl, then Shift.
KeyEvent key_with(const BiosKey& key, unsigned mods);
// The key of a BIOS key table name that must exist ("Enter", "Pad5").
const BiosKey& bios_key_named(std::string_view name);
// The US key that types an ASCII character alone or with Shift; none for others.
const BiosKey* key_typing(uint8_t ch);

// The BIOS scan code of the key that types an ASCII character on a US keyboard.
uint8_t scan_of_ascii(uint8_t ch);
// The character Shift gives on the same US key (letters, the top row, punctuation).
char32_t shift_of(char32_t c);

// Keys with no character: their scan codes alone, plain and with Shift, Ctrl, Alt.
enum class NamedKey {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
};
NamedKey function_key(int n);  // 1..12
KeyEvent named_key(NamedKey k, unsigned mods);
// A keypad key as its cursor function gives it (Num Lock off, or with Ctrl at any
// Num Lock): index 0-9 for the digits, 10 for the decimal point.
KeyEvent keypad_cursor_key(int index, unsigned mods);

// A typed character: ASCII with its US key's scan code, anything else by its code page
// 437 byte with scan code 0; nothing when code page 437 has no such character.
std::optional<KeyEvent> text_key(char32_t cp, uint8_t flags);

// Parameters of a CSI sequence: numbers split by ';', sub-parameters by ':'.
struct Params {
  std::vector<std::vector<uint32_t>> v;
  uint32_t get(size_t i, size_t j, uint32_t def) const {
    if (i >= v.size() || j >= v[i].size()) return def;
    return v[i][j];
  }
};
Params parse_params(std::string_view s);

// Gathers UTF-8 a byte at a time.
class Utf8Reader {
 public:
  enum class Result { kNotUtf8, kMore, kDropped, kChar };
  // kNotUtf8: an ASCII byte with no sequence open, for the caller to take. kDropped: a
  // byte or sequence that is no character (a stray continuation, an overlong form).
  Result byte(uint8_t b, char32_t& cp);
  bool pending() const { return !held_.empty(); }
  // The bytes of the sequence begun and not finished.
  const std::string& held() const { return held_; }
  void clear() { held_.clear(); }

 private:
  std::string held_;
};

}  // namespace pcbas::term
