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

std::optional<KeyEvent> legacy_csi(uint8_t final_byte, const Params& p) {
  const unsigned mods = mods_of(p.get(1, 0, 1));
  // CSI row ; column R is also the cursor position report: F3 has row 1 and a
  // modifier parameter of at most 16 (Shift, Alt, Ctrl, Meta).
  if (final_byte == 'R' && p.v.size() > 1 && (p.get(0, 0, 1) != 1 || p.get(1, 0, 1) > 16)) {
    return std::nullopt;
  }
  if (auto n = cursor_final(final_byte)) return named_key(*n, mods);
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
    default:
      return std::nullopt;
  }
  const uint32_t n = p.get(0, 0, 0);
  switch (n) {
    case 1:
    case 7:
      return named_key(NamedKey::kHome, mods);
    case 2:
      return named_key(NamedKey::kIns, mods);
    case 3:
      return named_key(NamedKey::kDel, mods);
    case 4:
    case 8:
      return named_key(NamedKey::kEnd, mods);
    case 5:
      return named_key(NamedKey::kPgUp, mods);
    case 6:
      return named_key(NamedKey::kPgDn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return named_key(function_key(static_cast<int>(n - 10)), mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return named_key(function_key(static_cast<int>(n - 11)), mods);
    case 23:
      return named_key(NamedKey::kF11, mods);
    case 24:
      return named_key(NamedKey::kF12, mods);
    case 27:  // modifyOtherKeys: the key's code point is the third parameter
      return kitty_key({p.get(2, 0, 0), 0, 0, mods});
    default:
      return std::nullopt;
  }
}

std::optional<KeyEvent> legacy_ss3(uint8_t final_byte, const Params& p) {
  const unsigned mods = mods_of(p.get(0, 0, 1));
  if (auto n = cursor_final(final_byte)) return named_key(*n, mods);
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
    case 'n':
      return pad(kitty::kKpDecimal);
    case 'o':
      return pad(kitty::kKpDivide);
    default:
      if (final_byte >= 'p' && final_byte <= 'y') return pad(kitty::kKp0 + (final_byte - 'p'));
      return std::nullopt;
  }
}

}  // namespace pcbas::term
