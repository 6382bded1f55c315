#include "host/term/win32_keys.h"

#include "frame/platform.h"
#include "host/term/kitty_keys.h"

namespace pcbas::term {
namespace {

// Virtual keys with no character, by the scan code a PC keyboard gives them, for records
// that carry a virtual key alone.
struct VirtualScan {
  uint32_t virtual_key;
  uint8_t scan;
  bool enhanced;
};
constexpr VirtualScan kVirtualScans[] = {
    {0x08, 0x0E, false}, {0x09, 0x0F, false}, {0x0D, 0x1C, false}, {0x1B, 0x01, false},
    {0x21, 0x49, true},  {0x22, 0x51, true},  {0x23, 0x4F, true},  {0x24, 0x47, true},
    {0x25, 0x4B, true},  {0x26, 0x48, true},  {0x27, 0x4D, true},  {0x28, 0x50, true},
    {0x2D, 0x52, true},  {0x2E, 0x53, true},  {0x70, 0x3B, false}, {0x71, 0x3C, false},
    {0x72, 0x3D, false}, {0x73, 0x3E, false}, {0x74, 0x3F, false}, {0x75, 0x40, false},
    {0x76, 0x41, false}, {0x77, 0x42, false}, {0x78, 0x43, false}, {0x79, 0x44, false},
    {0x7A, 0x57, false}, {0x7B, 0x58, false},
};

// Modifier and lock keys: Shift, Ctrl, Alt, Caps Lock, Num Lock, Scroll Lock, the
// Windows and menu keys.
bool modifier_key(uint32_t vk) {
  return vk == 0x10 || vk == 0x11 || vk == 0x12 || vk == 0x14 || vk == 0x90 || vk == 0x91 ||
         (vk >= 0x5B && vk <= 0x5D) || (vk >= 0xA0 && vk <= 0xA5);
}

// The key of the BIOS table at a PC scan code (set 1, as the keyboard sends it). The
// main keys come first in the table, so a keypad key sharing a main key's scan code
// ('=', ',') is found only where the enhanced bit or the place says keypad.
const BiosKey* key_at(uint8_t scan, bool enhanced) {
  if (scan == 0x57) return &bios_key_named("F11");
  if (scan == 0x58) return &bios_key_named("F12");
  if (enhanced && scan == 0x1C) return &bios_key_named("PadEnter");
  if (enhanced && scan == 0x35) return &bios_key_named("Pad/");
  // The grey cursor keys and the keypad share scan codes; the grey ones are enhanced.
  const bool shared = (scan >= 0x47 && scan <= 0x53) || scan == 0x37;
  for (const BiosKey& k : kBiosKeys) {
    if (scan_of(k.with(KeyShift::kPlain)) != scan) continue;
    if (shared && (k.kind == KeyKind::kPad) == enhanced) continue;
    return &k;
  }
  return nullptr;
}

// The keypad digit (0-9, 10 for the point) at a scan code, or -1.
int keypad_index(uint8_t scan) {
  constexpr int kIndex[] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0, 10};  // 47h-53h
  return scan >= 0x47 && scan <= 0x53 ? kIndex[scan - 0x47] : -1;
}

}  // namespace

Win32Record win32_record(const Params& p) {
  Win32Record r;
  r.virtual_key = p.get(0, 0, 0);
  r.scan = p.get(1, 0, 0);
  r.ch = p.get(2, 0, 0);
  r.down = p.get(3, 0, 0) == 1;
  r.state = p.get(4, 0, 0);
  r.repeat = p.get(5, 0, 1);
  return r;
}

std::optional<KeyEvent> win32_key(const Win32Record& r) {
  const uint32_t s = r.state;
  const bool ctrl = s & (win32::kLeftCtrl | win32::kRightCtrl);
  const bool alt = s & (win32::kLeftAlt | win32::kRightAlt);
  const bool shift = s & win32::kShift;
  const uint32_t ch = r.ch >= 0xD800 && r.ch <= 0xDFFF ? 0 : r.ch;  // no PC glyph past the BMP
  if (!r.down) {
    // Alt+keypad digits: the console hands over the character as Alt goes up.
    if (r.virtual_key == 0x12 && ch >= 0x20) return text_key(ch, 0);
    return std::nullopt;
  }
  if (modifier_key(r.virtual_key)) return std::nullopt;
  unsigned mods = (shift ? kModShift : 0) | (alt ? kModAlt : 0) | (ctrl ? kModCtrl : 0);
  uint8_t scan = r.scan <= 0x7F ? static_cast<uint8_t>(r.scan) : 0;
  // AltGr is Ctrl and right Alt together; what it types is a character of its own.
  if (ctrl && (s & win32::kRightAlt) && ch >= 0x20 && ch != 0x7F) {
    auto e = text_key(ch, flags_of(mods & kModShift));
    if (e && scan) e->scan = scan;
    return e;
  }
  bool enhanced = s & win32::kEnhanced;
  if (scan == 0) {
    for (const VirtualScan& v : kVirtualScans) {
      if (v.virtual_key == r.virtual_key) {
        scan = v.scan;
        enhanced = v.enhanced;
      }
    }
  }
  const BiosKey* key = scan ? key_at(scan, enhanced) : nullptr;
  if (!key) {
    // No key we know (an input method, a paste): the character alone.
    if (ch >= 0x20 && ch != 0x7F) return text_key(ch, flags_of(mods));
    return std::nullopt;
  }
  const uint8_t f = flags_of(mods);
  switch (key->kind) {
    case KeyKind::kFunction:
    case KeyKind::kControl:
      return key_with(*key, mods);
    case KeyKind::kPad: {
      const int index = keypad_index(scan);
      if (index < 0) return key_with(*key, mods);  // Enter, the operators
      // Alt and keypad digits make a character code, given as Alt goes up.
      if (alt && !ctrl && index <= 9) return std::nullopt;
      // Shift turns Num Lock round for the digits, as the BIOS does; Ctrl always gives
      // the cursor function's code.
      const bool digits = ((s & win32::kNumLock) != 0) != shift;
      if ((ctrl && index != 5) || !digits) return keypad_cursor_key(index, mods);
      return key_event(key->with(KeyShift::kPlain), f);
    }
    case KeyKind::kChar:
      break;
  }
  const KeyShift held = alt ? KeyShift::kAlt : ctrl ? KeyShift::kCtrl : KeyShift::kPlain;
  if (held != KeyShift::kPlain) {
    if (key->with(held) == 0) return std::nullopt;  // Ctrl+1: the BIOS gives nothing
    return key_event(key->with(held), f);
  }
  // The character as the console made it (Shift, Caps Lock and the layout applied), at
  // the place of the key that typed it.
  if (ch < 0x20 || ch == 0x7F) return std::nullopt;  // a dead key
  auto e = text_key(ch, f);
  if (e) e->scan = scan;
  return e;
}

}  // namespace pcbas::term
