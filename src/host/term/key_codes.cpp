/*
 * Maps characters, key names and NamedKey values to BIOS codes through the key table, and holds
 * the two parsers the decoder builds on, for CSI parameters and for UTF-8. The ASCII scan codes
 * and the NamedKey pointers are worked out at compile time, so those lookups are plain array
 * reads. Key events take their code from one shift column of the table, while their flags report
 * the modifiers held. Only Utf8Reader keeps state between calls: the bytes of a character not yet
 * complete.
 */
#include "host/term/key_codes.h"

#include <algorithm>
#include <array>

#include "frame/platform.h"
#include "host/cp437.h"

namespace pcbas::term {
namespace {

// Parameters saturate here, which keeps n * 10 + 9 far below the 32-bit limit however many digits
// arrive.
constexpr uint32_t kMaxParam = 1u << 20;

// Scan codes of the keys that type each printable ASCII character.
constexpr std::array<uint8_t, 128> make_ascii_scans() {
  // Entries outside 20h-7Eh stay 0, so control characters and DEL have no scan code.
  std::array<uint8_t, 128> t{};
  for (int c = 0x20; c < 0x7F; ++c)
    t[static_cast<size_t>(c)] = scan_of(bios_code_of_char(static_cast<uint8_t>(c)));
  return t;
}

constexpr std::array<uint8_t, 128> kAsciiScan = make_ascii_scans();

// The BIOS key table's names of the keys with no character, in NamedKey order.
constexpr std::string_view kNamedKeys[] = {
    "F1",  "F2",   "F3", "F4",   "F5",   "F6",    "F7",  "F8",   "F9",   "F10", "F11",
    "F12", "Home", "Up", "PgUp", "Left", "Right", "End", "Down", "PgDn", "Ins", "Del"};
// Only the count is checked. The order must be kept by hand, since named_key uses the enum value
// as the index.
static_assert(std::size(kNamedKeys) == static_cast<size_t>(NamedKey::kDel) + 1);

constexpr std::array<const BiosKey*, std::size(kNamedKeys)> make_named() {
  std::array<const BiosKey*, std::size(kNamedKeys)> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = find_bios_key(kNamedKeys[i]);
  return t;
}

constexpr auto kNamed = make_named();

}  // namespace

uint8_t flags_of(unsigned mods) {
  uint8_t f = 0;
  if (mods & kModShift) f |= kFlagLeftShift;
  if (mods & kModAlt) f |= kFlagAlt;
  if (mods & kModCtrl) f |= kFlagCtrl;
  return f;
}

uint8_t scan_of_ascii(uint8_t ch) {
  return ch < 128 ? kAsciiScan[ch] : 0;
}

char32_t shift_of(char32_t c) {
  // The range test comes before the narrowing cast; without it U+0141 would be looked up as 41h,
  // 'A'.
  const BiosKey* k = c < 0x80 ? key_typing(static_cast<uint8_t>(c)) : nullptr;
  // key_typing also finds a key by its shifted character, so only the plain one is changed: '1'
  // gives '!', but '!' stays '!'.
  if (k && char_of(k->with(KeyShift::kPlain)) == c) return char_of(k->with(KeyShift::kShift));
  return c;
}

NamedKey function_key(int n) {
  return static_cast<NamedKey>(std::clamp(n, 1, 12) - 1);
}

KeyEvent key_with(const BiosKey& key, unsigned mods) {
  // One column is chosen, yet the flags keep every modifier: Ctrl+Alt takes the Alt code with
  // flags 0Ch.
  const KeyShift s = (mods & kModAlt)     ? KeyShift::kAlt
                     : (mods & kModCtrl)  ? KeyShift::kCtrl
                     : (mods & kModShift) ? KeyShift::kShift
                                          : KeyShift::kPlain;
  return key_event(key.with(s), flags_of(mods));
}

const BiosKey& bios_key_named(std::string_view name) {
  const BiosKey* k = find_bios_key(name);
  return k ? *k : kBiosKeys[0];
}

const BiosKey* key_typing(uint8_t ch) {
  if (ch < 0x20 || ch >= 0x7F) return nullptr;
  for (const BiosKey& k : kBiosKeys) {
    if (k.kind != KeyKind::kChar) continue;
    if (char_of(k.with(KeyShift::kPlain)) == ch || char_of(k.with(KeyShift::kShift)) == ch) {
      return &k;
    }
  }
  return nullptr;
}

KeyEvent named_key(NamedKey k, unsigned mods) {
  return key_with(*kNamed[static_cast<size_t>(k)], mods);
}

KeyEvent keypad_cursor_key(int index, unsigned mods) {
  // Slot 5 is only a filler to keep the indexes aligned; keypad 5 returns before the table is
  // read.
  constexpr NamedKey kCursor[] = {NamedKey::kIns,   NamedKey::kEnd,  NamedKey::kDown,
                                  NamedKey::kPgDn,  NamedKey::kLeft, NamedKey::kLeft,
                                  NamedKey::kRight, NamedKey::kHome, NamedKey::kUp,
                                  NamedKey::kPgUp,  NamedKey::kDel};
  // Keypad 5 has no cursor function: its scan code alone.
  if (index == 5) return {0, 0x4C, flags_of(mods)};
  // The keypad's cursor keys are not the grey ones: character 0 where those have E0h.
  KeyEvent e = named_key(kCursor[std::clamp(index, 0, 10)], mods);
  if (e.ch == kCharGrey) e.ch = 0;
  return e;
}

std::optional<KeyEvent> text_key(char32_t cp, uint8_t flags) {
  if (cp >= 0x20 && cp < 0x7F) {
    return KeyEvent{static_cast<uint8_t>(cp), kAsciiScan[cp], flags};
  }
  if (auto b = cp437_from_unicode(cp)) return KeyEvent{*b, 0, flags};
  return std::nullopt;
}

Params parse_params(std::string_view s) {
  Params p;
  // One group exists from the start, so back() is valid even for an empty string.
  p.v.emplace_back();
  bool have = false;
  uint32_t n = 0;
  auto close_sub = [&] {
    // An omitted parameter leaves its group empty, so get() returns the caller's default: "5;;3"
    // becomes {5}, {}, {3}.
    if (have) p.v.back().push_back(n);
    have = false;
    n = 0;
  };
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      n = std::min<uint32_t>(n * 10 + static_cast<uint32_t>(c - '0'), kMaxParam);
      have = true;
    } else if (c == ':') {
      // An omitted sub-parameter before ':' is stored as 0 to keep later ones in place: "1::3"
      // becomes {1, 0, 3}.
      if (!have) p.v.back().push_back(0);
      close_sub();
    } else if (c == ';') {
      close_sub();
      p.v.emplace_back();
    }
  }
  close_sub();
  return p;
}

Utf8Reader::Result Utf8Reader::byte(uint8_t b, char32_t& cp) {
  if (held_.empty()) {
    if (b < 0x80) return Result::kNotUtf8;
    // Continuation bytes cannot begin a character, C0h and C1h begin only overlong forms, and F5h
    // and above would pass U+10FFFF.
    if (b < 0xC2 || b > 0xF4) return Result::kDropped;
    held_ += static_cast<char>(b);
    return Result::kMore;
  }
  if ((b & 0xC0) != 0x80) {
    held_.clear();
    // The byte that broke the sequence may begin another one. held_ is empty by now, so this
    // recurses only once.
    return b >= 0x80 ? byte(b, cp) : Result::kNotUtf8;
  }
  held_ += static_cast<char>(b);
  auto lead = static_cast<uint8_t>(held_[0]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (held_.size() < need) return Result::kMore;
  char32_t c = need == 2 ? (lead & 0x1F) : need == 3 ? (lead & 0x0F) : (lead & 0x07);
  // E2 82 AC: the lead gives 2, then 82h, then 20ACh, the euro sign.
  for (size_t i = 1; i < need; ++i) c = (c << 6) | (static_cast<uint8_t>(held_[i]) & 0x3F);
  held_.clear();
  // Two-byte forms need no check, as a lead of C2h already gives at least 80h. Longer ones can
  // still be overlong, a surrogate or too large.
  bool valid = (need == 2) || (need == 3 && c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) ||
               (need == 4 && c >= 0x10000 && c <= 0x10FFFF);
  if (!valid) return Result::kDropped;
  cp = c;
  return Result::kChar;
}

}  // namespace pcbas::term
