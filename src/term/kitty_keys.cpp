/*
 * Maps one kitty protocol key report to the character and scan code a PC BIOS would give. Keys
 * with fixed codes are settled first, then letters, then Alt and Ctrl with other ASCII keys, and
 * what remains is typed as text. The order matters, as each step relies on the earlier ones having
 * taken their keys.
 */
#include "term/kitty_keys.h"

#include "frame/platform.h"
#include "term/legacy_keys.h"

namespace pcbas::term {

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
    // Indexed by digit, so keypad 7 gives '7' with 0x47, the scan code of Home, and not the 0x08
    // of the top row.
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
    default:
      break;
  }
  // The remaining functional keys (lock and modifier keys among them) give nothing a
  // PC key would.
  if (code < 0x20 || (code >= kitty::kFirstFunctional && code <= kitty::kLastFunctional) ||
      code > 0x10FFFF) {
    return std::nullopt;
  }
  char32_t c = code;
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    // Alt is tested before Ctrl, so with both held the character is 0. Ctrl alone gives the
    // letter's place in the alphabet: Ctrl+C is 3 with scan code 0x2E.
    if (alt) return k(0, scan_of_ascii(static_cast<uint8_t>(c)));
    if (ctrl) return k(static_cast<uint8_t>(c - 'a' + 1), scan_of_ascii(static_cast<uint8_t>(c)));
    // Shift and Caps Lock cancel out, so Shift+A under Caps Lock types 'a'. Caps Lock is looked at
    // for a to z only.
    bool upper = shift != ((mods & kModCaps) != 0);
    return text_key(upper ? c - 'a' + 'A' : c, f);
  }
  // Takes the same route as an Esc-prefixed byte in KeyDecoder, so Alt keys come out alike with
  // either protocol.
  if (alt && c < 0x80) return legacy_byte(static_cast<uint8_t>(c), true, 0x7F);
  if (ctrl && c < 0x80) {
    // These are the non-letter keys given a control character here; others fall through and are
    // typed as text with the Ctrl flag set.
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
  // The shifted character from the report wins, since it fits the user's layout; shift_of assumes
  // a US keyboard, where Shift+1 gives '!'.
  if (shift) c = key.shifted ? key.shifted : shift_of(c);
  return text_key(c, f);
}

}  // namespace pcbas::term
