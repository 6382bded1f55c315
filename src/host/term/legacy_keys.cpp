#include "host/term/legacy_keys.h"

#include "frame/platform.h"
#include "host/term/kitty_keys.h"

namespace pcbas::term {
namespace {

KeyEvent k(uint8_t ch, uint8_t scan, uint8_t flags) {
  return {ch, scan, flags};
}

// The cursor keys and F1-F4 end the same way after CSI and after SS3.
std::optional<NamedKey> cursor_final(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    default:
      return std::nullopt;
  }
}

// rxvt's cursor keys with a modifier: CSI a-d with Shift, SS3 a-d with Ctrl.
std::optional<NamedKey> rxvt_cursor(uint8_t final_byte) {
  switch (final_byte) {
    case 'a':
      return NamedKey::kUp;
    case 'b':
      return NamedKey::kDown;
    case 'c':
      return NamedKey::kRight;
    case 'd':
      return NamedKey::kLeft;
    default:
      return std::nullopt;
  }
}

// The key of a VT220 "CSI n ~" number, with the Shift it implies: F13-F20 (25-34) are
// what Shift+F3 to Shift+F10 send where Shift adds ten to the function key.
struct VtKey {
  NamedKey key;
  bool shift = false;
};
std::optional<VtKey> vt_key(uint32_t n) {
  switch (n) {
    case 1:
    case 7:
      return VtKey{NamedKey::kHome};
    case 2:
      return VtKey{NamedKey::kIns};
    case 3:
      return VtKey{NamedKey::kDel};
    case 4:
    case 8:
      return VtKey{NamedKey::kEnd};
    case 5:
      return VtKey{NamedKey::kPgUp};
    case 6:
      return VtKey{NamedKey::kPgDn};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return VtKey{function_key(static_cast<int>(n - 10))};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return VtKey{function_key(static_cast<int>(n - 11))};
    case 23:
      return VtKey{NamedKey::kF11};
    case 24:
      return VtKey{NamedKey::kF12};
    case 25:
    case 26:
      return VtKey{function_key(static_cast<int>(n - 22)), true};
    case 28:
    case 29:
      return VtKey{function_key(static_cast<int>(n - 23)), true};
    case 31:
    case 32:
    case 33:
    case 34:
      return VtKey{function_key(static_cast<int>(n - 24)), true};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<KeyEvent> legacy_byte(uint8_t b, bool alt, uint8_t erase) {
  static const BiosKey& kEnter = bios_key_named("Enter");
  static const BiosKey& kTab = bios_key_named("Tab");
  static const BiosKey& kBackspace = bios_key_named("Backspace");
  const uint8_t other_erase = erase == 0x7F ? 0x08 : 0x7F;
  if (alt) {
    if (const BiosKey* key = key_typing(b); key && b != ' ') {
      // Alt gives the key's own code, the same with or without Shift; a capital letter
      // says Shift was held.
      const bool capital = b >= 'A' && b <= 'Z';
      return key_event(key->with(KeyShift::kAlt), capital ? kFlagAlt | kFlagLeftShift : kFlagAlt);
    }
    if (b == erase || b == other_erase) return key_with(kBackspace, kModAlt);
    if (b == '\r') return key_with(kEnter, kModAlt);
    if (b == '\t') return key_with(kTab, kModAlt);
    if (b == 0x1B) return key_with(bios_key_named("Esc"), kModAlt);
    if (b >= 0x01 && b <= 0x1A) {
      return key_event(key_typing(static_cast<uint8_t>('a' + b - 1))->with(KeyShift::kAlt),
                       kFlagAlt | kFlagCtrl);
    }
    // Anything else: Alt adds nothing the PC would show.
  }
  if (b == '\r') return key_with(kEnter, 0);
  if (b == '\t') return key_with(kTab, 0);
  if (b == erase) return key_with(kBackspace, 0);
  if (b == other_erase) return key_with(kBackspace, kModCtrl);
  // Control characters: the key that types them with Ctrl (NUL is Ctrl+2).
  if (b < 0x20 && b != 0x1B) return key_event(bios_code_of_char(b), kFlagCtrl);
  if (b >= 0x20 && b < 0x7F) return key_event(bios_code_of_char(b), 0);
  return std::nullopt;
}

std::optional<KeyEvent> legacy_csi(uint8_t final_byte, const Params& p, unsigned extra_mods) {
  unsigned mods = mods_of(p.get(1, 0, 1)) | extra_mods;
  // CSI row ; column R is also the cursor position report, which comes only when asked
  // for; F3 with modifiers has row 1 (kitty adds the lock states to the modifiers).
  if (final_byte == 'R' && p.v.size() > 1 && p.get(0, 0, 1) != 1) return std::nullopt;
  if (auto n = cursor_final(final_byte)) return named_key(*n, mods);
  if (p.v.size() == 1 && p.v[0].empty()) {
    if (auto n = rxvt_cursor(final_byte)) return named_key(*n, mods | kModShift);
  }
  switch (final_byte) {
    case 'E':  // keypad 5 with Num Lock off
      return k(0, scan_of(bios_key("Pad5")), flags_of(mods));
    case 'Z':
      return key_event(bios_key("Shift+Tab"), flags_of(mods | kModShift));
    case 'u':
      if (p.get(1, 1, kitty::kPress) == kitty::kRelease) return std::nullopt;
      return kitty_key({p.get(0, 0, 0), p.get(0, 1, 0), p.get(0, 2, 0), mods});
    case '~':
      break;
    // rxvt marks modifiers with the final byte instead of a parameter.
    case '$':
      mods |= kModShift;
      break;
    case '^':
      mods |= kModCtrl;
      break;
    case '@':
      mods |= kModCtrl | kModShift;
      break;
    default:
      return std::nullopt;
  }
  const uint32_t n = p.get(0, 0, 0);
  if (n == 27 && final_byte == '~') {
    // modifyOtherKeys: the third parameter is the key's character as typed, Shift and
    // Caps Lock already applied.
    return kitty_key({p.get(2, 0, 0), 0, 0, mods, true});
  }
  const auto vt = vt_key(n);
  if (!vt) return std::nullopt;
  return named_key(vt->key, vt->shift ? mods | kModShift : mods);
}

std::optional<KeyEvent> legacy_ss3(uint8_t final_byte, const Params& p, unsigned extra_mods,
                                   const KeyQuirks& quirks) {
  const unsigned mods = mods_of(p.get(0, 0, 1)) | extra_mods;
  if (auto n = cursor_final(final_byte)) return named_key(*n, mods);
  if (auto n = rxvt_cursor(final_byte)) return named_key(*n, mods | kModCtrl);
  if (final_byte == 'E') return k(0, scan_of(bios_key("Pad5")), flags_of(mods));
  auto pad = [&](uint32_t code) { return kitty_key({code, 0, 0, mods}); };
  switch (final_byte) {
    case 'M':
      return pad(kitty::kKpEnter);
    case 'X':
      return pad(kitty::kKpEqual);
    case 'j':
      return pad(kitty::kKpMultiply);
    case 'k':
      return pad(kitty::kKpAdd);
    case 'l':
      return pad(kitty::kKpSeparator);
    case 'm':
      return pad(kitty::kKpSubtract);
    case 'o':
      return pad(kitty::kKpDivide);
    default:
      break;
  }
  if (final_byte == 'n' || (final_byte >= 'p' && final_byte <= 'y')) {
    if (quirks.keypad_ss3_is_cursor)
      return keypad_cursor_key(final_byte == 'n' ? 10 : final_byte - 'p', mods);
    return pad(final_byte == 'n' ? kitty::kKpDecimal : kitty::kKp0 + (final_byte - 'p'));
  }
  return std::nullopt;
}

}  // namespace pcbas::term
