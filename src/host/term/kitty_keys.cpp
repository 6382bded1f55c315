#include "host/term/kitty_keys.h"

#include "frame/platform.h"
#include "host/term/legacy_keys.h"

namespace pcbas::term {

char32_t capital_of(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // Latin-1, not the division sign
  if (c == 0xFF) return 0x178;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek, not final sigma
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

std::optional<LockChange> kitty_lock_key(const KittyKey& k) {
  if (k.code != kitty::kCapsLock && k.code != kitty::kNumLock && k.code != kitty::kScrollLock) {
    return std::nullopt;
  }
  LockChange c{(k.mods & kModCaps) != 0, (k.mods & kModNum) != 0, false};
  if (k.code == kitty::kCapsLock) c.caps = !c.caps;
  if (k.code == kitty::kNumLock) c.num = !c.num;
  if (k.code == kitty::kScrollLock) c.toggle_scroll = true;
  return c;
}

std::optional<KeyEvent> kitty_key(const KittyKey& key) {
  const unsigned mods = key.mods;
  const uint8_t f = flags_of(mods);
  const bool alt = mods & kModAlt, ctrl = mods & kModCtrl, shift = mods & kModShift;
  auto k = [&](uint8_t ch, uint8_t scan) { return KeyEvent{ch, scan, f}; };
  const uint32_t code = key.code;
  switch (code) {
    case kitty::kEscape:
      return key_with(bios_key_named("Esc"), mods);
    case kitty::kEnter:
      return key_with(bios_key_named("Enter"), mods);
    case kitty::kKpEnter:
      return key_with(bios_key_named("PadEnter"), mods);
    case kitty::kTab:
      return key_with(bios_key_named("Tab"), mods);
    case 8:
    case kitty::kBackspace:
      return key_with(bios_key_named("Backspace"), mods);
    case kitty::kKpBegin:  // keypad 5 with Num Lock off
      return k(0, scan_of(bios_key("Pad5")));
    default:
      break;
  }
  // The keypad's own keys give their character whatever the shift keys.
  constexpr std::pair<uint32_t, std::string_view> kPad[] = {
      {kitty::kKpDecimal, "Pad."},  {kitty::kKpDivide, "Pad/"}, {kitty::kKpMultiply, "Pad*"},
      {kitty::kKpSubtract, "Pad-"}, {kitty::kKpAdd, "Pad+"},    {kitty::kKpEqual, "Pad="},
      {kitty::kKpSeparator, "Pad,"}};
  // Ctrl with a digit (or the point) gives the Ctrl code of its cursor function, as
  // on a PC whatever Num Lock says; 5 has none and stays the digit.
  if (ctrl && !alt && code != kitty::kKp0 + 5 &&
      ((code >= kitty::kKp0 && code <= kitty::kKp9) || code == kitty::kKpDecimal)) {
    return keypad_cursor_key(code == kitty::kKpDecimal ? 10 : static_cast<int>(code - kitty::kKp0),
                             mods);
  }
  if (code >= kitty::kKp0 && code <= kitty::kKp9) {
    constexpr std::string_view kDigits[] = {"Pad0", "Pad1", "Pad2", "Pad3", "Pad4",
                                            "Pad5", "Pad6", "Pad7", "Pad8", "Pad9"};
    return key_event(bios_key_named(kDigits[code - kitty::kKp0]).with(KeyShift::kPlain), f);
  }
  for (const auto& [number, name] : kPad) {
    if (code == number) return key_event(bios_key_named(name).with(KeyShift::kPlain), f);
  }
  // Keypad keys with Num Lock off are the cursor keys they show, by the digit they bear.
  constexpr std::pair<uint32_t, int> kPadCursor[] = {
      {kitty::kKpLeft, 4},   {kitty::kKpRight, 6},    {kitty::kKpUp, 8},
      {kitty::kKpDown, 2},   {kitty::kKpPageUp, 9},   {kitty::kKpPageDown, 3},
      {kitty::kKpHome, 7},   {kitty::kKpEnd, 1},      {kitty::kKpInsert, 0},
      {kitty::kKpDelete, 10}};
  for (const auto& [number, index] : kPadCursor) {
    if (code == number) return keypad_cursor_key(index, mods);
  }
  // The remaining functional keys (lock and modifier keys among them) give nothing a
  // PC key would.
  if (code < 0x20 || (code >= kitty::kFirstFunctional && code <= kitty::kLastFunctional) ||
      code > 0x10FFFF) {
    return std::nullopt;
  }
  // The key at the same place in the base layout, when it is a US key that types (a
  // control character or DEL there names no key).
  const uint32_t base =
      key.base < 0x80 && key_typing(static_cast<uint8_t>(key.base)) ? key.base : 0;
  char32_t c = code;
  if (c >= 0x80 && base && (alt || ctrl)) return kitty_key({base, 0, 0, mods});
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    const auto place = static_cast<uint8_t>(base ? base : c);
    // The Alt and Ctrl codes of the key at that place; Ctrl's character is the letter's.
    const BiosKey* at = key_typing(place);
    if (alt) return key_event(at->with(KeyShift::kAlt), f);
    if (ctrl) {
      return k(static_cast<uint8_t>(c - 'a' + 1), scan_of(at->with(KeyShift::kCtrl)));
    }
  }
  if (alt && c < 0x80) {
    // Alt with a symbol key: its Alt code, with the Shift and Ctrl that were held.
    auto e = legacy_byte(static_cast<uint8_t>(c), true, 0x7F);
    if (e) e->modifiers |= f;
    return e;
  }
  if (ctrl && c < 0x80) {
    // Symbol keys with a Ctrl code of their own: Ctrl+2 (NUL), Ctrl+6, Ctrl+-, Ctrl+[ ...
    const BiosKey* key = key_typing(static_cast<uint8_t>(c));
    if (key && key->with(KeyShift::kCtrl) != 0) return key_event(key->with(KeyShift::kCtrl), f);
  }
  std::optional<KeyEvent> e;
  if (key.as_typed) {
    e = text_key(code, f);  // Shift and Caps Lock have had their say
  } else if (const char32_t cap = capital_of(c); cap != c) {
    // A letter: Caps Lock gives its capital, and Shift undoes that.
    if (shift != ((mods & kModCaps) != 0)) {
      e = text_key(shift && key.shifted ? key.shifted : cap, f);
      if (!e && shift && key.shifted) e = text_key(cap, f);
    }
    if (!e) e = text_key(c, f);  // lower case, or no capital in code page 437
  } else {
    if (shift) c = key.shifted ? key.shifted : shift_of(c);
    e = text_key(c, f);
  }
  if (e && base) e->scan = scan_of_ascii(static_cast<uint8_t>(base));  // the key's place
  return e;
}

}  // namespace pcbas::term
