#include "term/kitty_keys.h"

#include "frame/platform.h"
#include "term/legacy_keys.h"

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
      return k(alt ? 0 : 0x1B, 0x01);
    case kitty::kEnter:
    case kitty::kKpEnter:
      return k(alt ? 0 : ctrl ? 0x0A : 0x0D, 0x1C);
    case kitty::kTab:
      if (alt) return k(0, 0xA5);
      if (ctrl) return k(0, 0x94);
      return k(shift ? 0 : 0x09, 0x0F);
    case 8:
    case kitty::kBackspace:
      return k(alt ? 0 : ctrl ? 0x7F : 0x08, 0x0E);
    default:
      break;
  }
  if (code >= kitty::kKp0 && code <= kitty::kKp9) {
    constexpr uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return k(static_cast<uint8_t>('0' + (code - kitty::kKp0)), pad[code - kitty::kKp0]);
  }
  switch (code) {
    case kitty::kKpDecimal:
      return k('.', 0x53);
    case kitty::kKpDivide:
      return k('/', 0x35);
    case kitty::kKpMultiply:
      return k('*', 0x37);
    case kitty::kKpSubtract:
      return k('-', 0x4A);
    case kitty::kKpAdd:
      return k('+', 0x4E);
    case kitty::kKpEqual:
      return k('=', 0x0D);
    case kitty::kKpSeparator:
      return k(',', 0x33);
    case kitty::kKpLeft:
      return named_key(NamedKey::kLeft, mods);
    case kitty::kKpRight:
      return named_key(NamedKey::kRight, mods);
    case kitty::kKpUp:
      return named_key(NamedKey::kUp, mods);
    case kitty::kKpDown:
      return named_key(NamedKey::kDown, mods);
    case kitty::kKpPageUp:
      return named_key(NamedKey::kPgUp, mods);
    case kitty::kKpPageDown:
      return named_key(NamedKey::kPgDn, mods);
    case kitty::kKpHome:
      return named_key(NamedKey::kHome, mods);
    case kitty::kKpEnd:
      return named_key(NamedKey::kEnd, mods);
    case kitty::kKpInsert:
      return named_key(NamedKey::kIns, mods);
    case kitty::kKpDelete:
      return named_key(NamedKey::kDel, mods);
    case kitty::kKpBegin:
      return k(0, 0x4C);
    default:
      break;
  }
  // The remaining functional keys (lock and modifier keys among them) give nothing a
  // PC key would.
  if (code < 0x20 || (code >= kitty::kFirstFunctional && code <= kitty::kLastFunctional) ||
      code > 0x10FFFF) {
    return std::nullopt;
  }
  // The key at the same place in the base layout, when it is a US key.
  const uint32_t base = key.base && key.base < 0x80 ? key.base : 0;
  char32_t c = code;
  if (c >= 0x80 && base && (alt || ctrl)) return kitty_key({base, 0, 0, mods});
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    const auto place = static_cast<uint8_t>(base ? base : c);
    if (alt) return k(0, scan_of_ascii(place));
    if (ctrl) return k(static_cast<uint8_t>(c - 'a' + 1), scan_of_ascii(place));
  }
  if (alt && c < 0x80) {
    // Alt with a symbol key: its Alt code, with the Shift and Ctrl that were held.
    auto e = legacy_byte(static_cast<uint8_t>(c), true, 0x7F);
    if (e) e->modifiers |= f;
    return e;
  }
  if (ctrl && c < 0x80) {
    switch (c) {
      case '2':
      case '@':
        return k(0, 0x03);
      case '6':
      case '^':
        return k(0x1E, 0x07);
      case '-':
      case '_':
        return k(0x1F, 0x0C);
      case '[':
        return k(0x1B, 0x1A);
      case '\\':
        return k(0x1C, 0x2B);
      case ']':
        return k(0x1D, 0x1B);
      default:
        break;
    }
  }
  std::optional<KeyEvent> e;
  if (const char32_t cap = capital_of(c); cap != c) {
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
