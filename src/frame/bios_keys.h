// The BIOS keys of a US PC keyboard (the enhanced, 101-key one): each key's name and the
// (scan code, character) pair that the keyboard interrupt stores for it alone and with
// Shift, Ctrl or Alt, as BIOS function 10h gives it back. The grey cursor keys store
// character E0h, so a program can tell them from the keypad's; keys the 84-key keyboard
// had no code for store character F0h. Function 00h, written for the old keyboard, gives
// E0h as 0 and drops those, and every code with a scan code above 84h (pc/keyboard.h).
// The keyboard model, the step scripts, the terminal decoder and the field editor all
// take their codes from here. Header only, so any layer can include it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace pcbas {

// A key as the keyboard interrupt stores it: (scan code << 8) | character code. 0: no
// such key.
using BiosCode = uint16_t;

// The character of a grey cursor key (and the scan code of the keypad's Enter and /),
// and of a key the 84-key keyboard had no code for.
inline constexpr uint8_t kCharGrey = 0xE0;
inline constexpr uint8_t kCharFillIn = 0xF0;

constexpr uint8_t scan_of(BiosCode code) {
  return static_cast<uint8_t>(code >> 8);
}
constexpr uint8_t char_of(BiosCode code) {
  return static_cast<uint8_t>(code);
}

enum class KeyShift : uint8_t { kPlain, kShift, kCtrl, kAlt };

enum class KeyKind : uint8_t {
  kChar,      // types a printable character
  kControl,   // Esc, Backspace, Tab, Enter: type a control character
  kFunction,  // function and cursor keys: character 0
  kPad,       // the numeric keypad's own keys
};

struct BiosKey {
  std::string_view name;
  KeyKind kind;
  // By KeyShift: plain, Shift, Ctrl, Alt. 0 where the BIOS gives nothing.
  std::array<BiosCode, 4> code;

  constexpr BiosCode with(KeyShift s) const { return code[static_cast<size_t>(s)]; }
};

namespace bios_keys_detail {

constexpr BiosCode c(uint8_t scan, uint8_t ch) {
  return static_cast<BiosCode>(scan << 8 | ch);
}
constexpr BiosKey letter(std::string_view name, uint8_t scan) {
  const auto up = static_cast<uint8_t>(name[0]);
  return {name,
          KeyKind::kChar,
          {c(scan, static_cast<uint8_t>(up + 0x20)), c(scan, up),
           c(scan, static_cast<uint8_t>(up - 0x40)), c(scan, 0)}};
}
// Alt with a key of its own scan code is one the old keyboard had not: a fill-in.
constexpr BiosKey chars(std::string_view name, uint8_t scan, uint8_t shifted, BiosCode ctrl,
                        uint8_t alt_scan) {
  return {name,
          KeyKind::kChar,
          {c(scan, static_cast<uint8_t>(name[0])), c(scan, shifted), ctrl,
           c(alt_scan, alt_scan == scan ? kCharFillIn : 0)}};
}
constexpr BiosKey fn(std::string_view name, uint8_t plain, uint8_t shift, uint8_t ctrl,
                     uint8_t alt) {
  return {name, KeyKind::kFunction, {c(plain, 0), c(shift, 0), c(ctrl, 0), c(alt, 0)}};
}
// The grey cursor keys: Shift gives the plain code (they are not the keypad's), Alt a
// code 50h above the key's own.
constexpr BiosKey grey(std::string_view name, uint8_t plain, uint8_t ctrl) {
  return {name,
          KeyKind::kFunction,
          {c(plain, kCharGrey), c(plain, kCharGrey), c(ctrl, kCharGrey),
           c(static_cast<uint8_t>(plain + 0x50), 0)}};
}
// Keypad keys give their character with any shift key: the terminal cannot tell Num
// Lock, so the character is what the key shows.
constexpr BiosKey pad(std::string_view name, uint8_t scan, uint8_t ch) {
  return {name, KeyKind::kPad, {c(scan, ch), c(scan, ch), c(scan, ch), c(scan, ch)}};
}

}  // namespace bios_keys_detail

// Main block first, so a character is found on the main keys before the keypad.
// clang-format off
inline constexpr auto kBiosKeys = [] {
  using namespace bios_keys_detail;
  return std::array{
      // Letters: name upper case; plain gives lower case, Ctrl the control character.
      letter("A", 0x1E), letter("B", 0x30), letter("C", 0x2E), letter("D", 0x20),
      letter("E", 0x12), letter("F", 0x21), letter("G", 0x22), letter("H", 0x23),
      letter("I", 0x17), letter("J", 0x24), letter("K", 0x25), letter("L", 0x26),
      letter("M", 0x32), letter("N", 0x31), letter("O", 0x18), letter("P", 0x19),
      letter("Q", 0x10), letter("R", 0x13), letter("S", 0x1F), letter("T", 0x14),
      letter("U", 0x16), letter("V", 0x2F), letter("W", 0x11), letter("X", 0x2D),
      letter("Y", 0x15), letter("Z", 0x2C),
      // The top row: Alt with these has codes of its own, 78h to 83h.
      chars("1", 0x02, '!', 0, 0x78), chars("2", 0x03, '@', c(0x03, 0x00), 0x79),
      chars("3", 0x04, '#', 0, 0x7A), chars("4", 0x05, '$', 0, 0x7B),
      chars("5", 0x06, '%', 0, 0x7C), chars("6", 0x07, '^', c(0x07, 0x1E), 0x7D),
      chars("7", 0x08, '&', 0, 0x7E), chars("8", 0x09, '*', 0, 0x7F),
      chars("9", 0x0A, '(', 0, 0x80), chars("0", 0x0B, ')', 0, 0x81),
      chars("-", 0x0C, '_', c(0x0C, 0x1F), 0x82), chars("=", 0x0D, '+', 0, 0x83),
      chars("[", 0x1A, '{', c(0x1A, 0x1B), 0x1A), chars("]", 0x1B, '}', c(0x1B, 0x1D), 0x1B),
      chars(";", 0x27, ':', 0, 0x27), chars("'", 0x28, '"', 0, 0x28),
      chars("`", 0x29, '~', 0, 0x29), chars("\\", 0x2B, '|', c(0x2B, 0x1C), 0x2B),
      chars(",", 0x33, '<', 0, 0x33), chars(".", 0x34, '>', 0, 0x34),
      chars("/", 0x35, '?', 0, 0x35),
      BiosKey{"Space", KeyKind::kChar, {c(0x39, ' '), c(0x39, ' '), c(0x39, ' '), c(0x39, ' ')}},
      BiosKey{"Esc", KeyKind::kControl,
              {c(0x01, 0x1B), c(0x01, 0x1B), c(0x01, 0x1B), c(0x01, kCharFillIn)}},
      BiosKey{"Backspace", KeyKind::kControl,
              {c(0x0E, 0x08), c(0x0E, 0x08), c(0x0E, 0x7F), c(0x0E, kCharFillIn)}},
      BiosKey{"Tab", KeyKind::kControl, {c(0x0F, 0x09), c(0x0F, 0), c(0x94, 0), c(0xA5, kCharFillIn)}},
      BiosKey{"Enter", KeyKind::kControl,
              {c(0x1C, 0x0D), c(0x1C, 0x0D), c(0x1C, 0x0A), c(0x1C, kCharFillIn)}},
      // Function keys; F11 and F12 came later and sit apart.
      fn("F1", 0x3B, 0x54, 0x5E, 0x68), fn("F2", 0x3C, 0x55, 0x5F, 0x69),
      fn("F3", 0x3D, 0x56, 0x60, 0x6A), fn("F4", 0x3E, 0x57, 0x61, 0x6B),
      fn("F5", 0x3F, 0x58, 0x62, 0x6C), fn("F6", 0x40, 0x59, 0x63, 0x6D),
      fn("F7", 0x41, 0x5A, 0x64, 0x6E), fn("F8", 0x42, 0x5B, 0x65, 0x6F),
      fn("F9", 0x43, 0x5C, 0x66, 0x70), fn("F10", 0x44, 0x5D, 0x67, 0x71),
      fn("F11", 0x85, 0x87, 0x89, 0x8B), fn("F12", 0x86, 0x88, 0x8A, 0x8C),
      // The grey cursor keys.
      grey("Home", 0x47, 0x77), grey("Up", 0x48, 0x8D), grey("PgUp", 0x49, 0x84),
      grey("Left", 0x4B, 0x73), grey("Right", 0x4D, 0x74), grey("End", 0x4F, 0x75),
      grey("Down", 0x50, 0x91), grey("PgDn", 0x51, 0x76), grey("Ins", 0x52, 0x92),
      grey("Del", 0x53, 0x93),
      // The keypad.
      pad("Pad0", 0x52, '0'), pad("Pad1", 0x4F, '1'), pad("Pad2", 0x50, '2'),
      pad("Pad3", 0x51, '3'), pad("Pad4", 0x4B, '4'), pad("Pad5", 0x4C, '5'),
      pad("Pad6", 0x4D, '6'), pad("Pad7", 0x47, '7'), pad("Pad8", 0x48, '8'),
      pad("Pad9", 0x49, '9'), pad("Pad.", 0x53, '.'),
      pad("Pad*", 0x37, '*'), pad("Pad-", 0x4A, '-'), pad("Pad+", 0x4E, '+'),
      pad("Pad=", 0x0D, '='), pad("Pad,", 0x33, ','),
      // The keypad's / and Enter came with the enhanced keyboard: scan code E0h.
      BiosKey{"Pad/", KeyKind::kPad, {c(kCharGrey, '/'), c(kCharGrey, '/'), c(0x95, 0), c(0xA4, 0)}},
      BiosKey{"PadEnter", KeyKind::kPad,
              {c(kCharGrey, 0x0D), c(kCharGrey, 0x0D), c(kCharGrey, 0x0A), c(0xA6, 0)}},
      // The keypad's cursor keys, as it gives them with Num Lock off: character 0.
      fn("PadHome", 0x47, 0x47, 0x77, 0x97), fn("PadUp", 0x48, 0x48, 0x8D, 0x98),
      fn("PadPgUp", 0x49, 0x49, 0x84, 0x99), fn("PadLeft", 0x4B, 0x4B, 0x73, 0x9B),
      fn("PadRight", 0x4D, 0x4D, 0x74, 0x9D), fn("PadEnd", 0x4F, 0x4F, 0x75, 0x9F),
      fn("PadDown", 0x50, 0x50, 0x91, 0xA0), fn("PadPgDn", 0x51, 0x51, 0x76, 0xA1),
      fn("PadIns", 0x52, 0x52, 0x92, 0xA2), fn("PadDel", 0x53, 0x53, 0x93, 0xA3),
  };
}();
// clang-format on

// Other names a script may use for a key.
inline constexpr std::pair<std::string_view, std::string_view> kBiosKeyAliases[] = {
    {"Escape", "Esc"},  {"Insert", "Ins"},    {"Delete", "Del"},
    {"PageUp", "PgUp"}, {"PageDown", "PgDn"}, {"Return", "Enter"},
};

// The key of that name (or alias), exactly as written; a single letter in either case.
// The index in kBiosKeys of the key a name gives, or -1. Constant evaluation works on
// the index, since GCC's sanitizer builds cannot compare a table address with null there.
constexpr int find_bios_key_index(std::string_view name) {
  for (const auto& [alias, real] : kBiosKeyAliases) {
    if (name == alias) name = real;
  }
  char up = 0;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') up = static_cast<char>(name[0] - 0x20);
  for (size_t i = 0; i < kBiosKeys.size(); ++i) {
    const BiosKey& k = kBiosKeys[i];
    if (k.name == name || (up && k.name.size() == 1 && k.name[0] == up)) return static_cast<int>(i);
  }
  return -1;
}

constexpr const BiosKey* find_bios_key(std::string_view name) {
  const int i = find_bios_key_index(name);
  return i < 0 ? nullptr : &kBiosKeys[static_cast<size_t>(i)];
}

// The code of a key name as scripts write it: an optional "Shift+", "Ctrl+" or "Alt+"
// and a key name ("Ctrl+Left", "Alt+X", "Shift+F1", "PgUp"), or one character alone,
// typed with Shift where it needs it ("a", "A", "?"; any other byte with scan code 0).
// Names are case-sensitive except a letter's. nullopt for an unknown name or a key
// that gives nothing with that shift (Ctrl+1).
constexpr std::optional<BiosCode> bios_code(std::string_view name) {
  if (name.size() == 1) {
    const auto ch = static_cast<uint8_t>(name[0]);
    for (const BiosKey& k : kBiosKeys) {
      if (k.kind != KeyKind::kChar) continue;
      if (char_of(k.with(KeyShift::kPlain)) == ch) return k.with(KeyShift::kPlain);
      if (char_of(k.with(KeyShift::kShift)) == ch) return k.with(KeyShift::kShift);
    }
    return static_cast<BiosCode>(ch);
  }
  constexpr std::pair<std::string_view, KeyShift> kPrefixes[] = {
      {"Shift+", KeyShift::kShift}, {"Ctrl+", KeyShift::kCtrl}, {"Alt+", KeyShift::kAlt}};
  KeyShift shift = KeyShift::kPlain;
  for (const auto& [prefix, s] : kPrefixes) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      shift = s;
      break;
    }
  }
  // A bare character names the character, not the key; with a shift it names the key.
  if (shift == KeyShift::kPlain && name.size() == 1) return std::nullopt;
  const int i = find_bios_key_index(name);
  if (i < 0 || kBiosKeys[static_cast<size_t>(i)].with(shift) == 0) return std::nullopt;
  return kBiosKeys[static_cast<size_t>(i)].with(shift);
}

// The key that types a character (or control character) on its own, with Shift or
// with Ctrl: '\r' is Enter, 1Bh Esc, 01h Ctrl+A, NUL Ctrl+2. Bytes no key types
// (80h and up, for one) come with scan code 0.
constexpr BiosCode bios_code_of_char(uint8_t ch) {
  if (ch == 0) return bios_keys_detail::c(0x03, 0x00);  // Ctrl+2
  for (KeyShift s : {KeyShift::kPlain, KeyShift::kShift, KeyShift::kCtrl}) {
    for (const BiosKey& k : kBiosKeys) {
      if (k.kind != KeyKind::kChar && k.kind != KeyKind::kControl) continue;
      if (k.with(s) != 0 && char_of(k.with(s)) == ch) return k.with(s);
    }
  }
  return ch;
}

// For constant tables of keys: the code of a name that must exist.
consteval BiosCode bios_key(std::string_view name) {
  auto code = bios_code(name);
  if (!code) throw "unknown BIOS key name";
  return *code;
}

}  // namespace pcbas
