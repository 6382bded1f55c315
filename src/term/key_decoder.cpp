#include "term/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "frame/platform.h"
#include "term/cp437.h"

namespace pcbas::term {
namespace {

// Modifier bits of the xterm and kitty parameter (its value less one).
constexpr unsigned kModShift = 1, kModAlt = 2, kModCtrl = 4, kModCaps = 64, kModNum = 128;

constexpr size_t kMaxSequence = 64;
constexpr uint32_t kMaxParam = 1u << 20;

uint8_t flags_of(unsigned mods) {
  uint8_t f = 0;
  if (mods & kModShift) f |= kFlagLeftShift;
  if (mods & kModAlt) f |= kFlagAlt;
  if (mods & kModCtrl) f |= kFlagCtrl;
  return f;
}

constexpr std::array<uint8_t, 128> make_ascii_scans() {
  std::array<uint8_t, 128> t{};
  constexpr std::string_view rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                       "zxcvbnm,./"};
  constexpr uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  constexpr std::string_view shifted_rows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                               "ZXCVBNM<>?"};
  for (int r = 0; r < 4; ++r) {
    for (size_t i = 0; i < rows[r].size(); ++i) {
      t[static_cast<uint8_t>(rows[r][i])] = static_cast<uint8_t>(first[r] + i);
      t[static_cast<uint8_t>(shifted_rows[r][i])] = static_cast<uint8_t>(first[r] + i);
    }
  }
  t['\\'] = 0x2B;
  t['|'] = 0x2B;
  t[' '] = 0x39;
  return t;
}

constexpr std::array<uint8_t, 128> kAsciiScan = make_ascii_scans();

// Shifted forms of the unshifted keys of a US keyboard.
char32_t shift_of(char32_t c) {
  constexpr std::string_view plain = "1234567890-=[];'`\\,./";
  constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?";
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  auto pos = plain.find(static_cast<char>(c));
  return (c < 0x80 && pos != std::string_view::npos) ? static_cast<char32_t>(shifted[pos]) : c;
}

// Keys with no character: their scan codes alone, plain and with Shift, Ctrl, Alt.
enum Named {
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
  kNamedCount
};

struct ScanSet {
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanSet, kNamedCount> make_named() {
  std::array<ScanSet, kNamedCount> t{};
  for (int i = 0; i < 10; ++i) {
    t[kF1 + i] = {static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i),
                  static_cast<uint8_t>(0x5E + i), static_cast<uint8_t>(0x68 + i)};
  }
  t[kF11] = {0x85, 0x87, 0x89, 0x8B};
  t[kF12] = {0x86, 0x88, 0x8A, 0x8C};
  t[kHome] = {0x47, 0x47, 0x77, 0x97};
  t[kUp] = {0x48, 0x48, 0x8D, 0x98};
  t[kPgUp] = {0x49, 0x49, 0x84, 0x99};
  t[kLeft] = {0x4B, 0x4B, 0x73, 0x9B};
  t[kRight] = {0x4D, 0x4D, 0x74, 0x9D};
  t[kEnd] = {0x4F, 0x4F, 0x75, 0x9F};
  t[kDown] = {0x50, 0x50, 0x91, 0xA0};
  t[kPgDn] = {0x51, 0x51, 0x76, 0xA1};
  t[kIns] = {0x52, 0x52, 0x92, 0xA2};
  t[kDel] = {0x53, 0x53, 0x93, 0xA3};
  return t;
}

constexpr std::array<ScanSet, kNamedCount> kNamed = make_named();

// Parameters of a CSI sequence: numbers split by ';', sub-parameters by ':'.
struct Params {
  std::vector<std::vector<uint32_t>> v;
  uint32_t get(size_t i, size_t j, uint32_t def) const {
    if (i >= v.size() || j >= v[i].size()) return def;
    return v[i][j];
  }
};

Params parse_params(std::string_view s) {
  Params p;
  p.v.emplace_back();
  bool have = false;
  uint32_t n = 0;
  auto close_sub = [&] {
    if (have) p.v.back().push_back(n);
    have = false;
    n = 0;
  };
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      n = std::min<uint32_t>(n * 10 + static_cast<uint32_t>(c - '0'), kMaxParam);
      have = true;
    } else if (c == ':') {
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

// Modifier bits from a parameter that carries them as value + 1.
unsigned mods_of(uint32_t param) {
  return param >= 1 ? param - 1 : 0;
}

}  // namespace

uint8_t scan_of_ascii(uint8_t ch) {
  return ch < 128 ? kAsciiScan[ch] : 0;
}

void KeyDecoder::key(std::vector<InputEvent>& out, uint8_t ch, uint8_t scan, uint8_t modifiers,
                     unsigned raw_mods) {
  if (kitty_) {
    InputEvent l;
    l.kind = InputEvent::Kind::kLocks;
    l.locks = {(raw_mods & kModCaps) != 0, (raw_mods & kModNum) != 0};
    out.push_back(l);
  }
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key = {ch, scan, modifiers};
  out.push_back(e);
}

void KeyDecoder::named_key(int which, unsigned mods, std::vector<InputEvent>& out) {
  const ScanSet& s = kNamed[static_cast<size_t>(which)];
  uint8_t scan = (mods & kModAlt)     ? s.alt
                 : (mods & kModCtrl)  ? s.ctrl
                 : (mods & kModShift) ? s.shift
                                      : s.plain;
  key(out, 0, scan, flags_of(mods), mods);
}

void KeyDecoder::text_char(char32_t cp, std::vector<InputEvent>& out, uint8_t modifiers,
                           unsigned raw_mods) {
  if (cp >= 0x20 && cp < 0x7F) {
    key(out, static_cast<uint8_t>(cp), kAsciiScan[cp], modifiers, raw_mods);
    return;
  }
  if (auto b = cp437_from_unicode(cp)) key(out, *b, 0, modifiers, raw_mods);
}

void KeyDecoder::ground_byte(uint8_t b, std::vector<InputEvent>& out, bool alt) {
  const uint8_t other_erase = erase_ == 0x7F ? 0x08 : 0x7F;
  if (alt) {
    const uint8_t f = kFlagAlt;
    const unsigned m = kModAlt;
    if (b >= 'a' && b <= 'z') return key(out, 0, kAsciiScan[b], f, m);
    if (b >= 'A' && b <= 'Z') return key(out, 0, kAsciiScan[b], f | kFlagLeftShift, m | kModShift);
    if (b > 0x20 && b < 0x7F) {
      uint8_t scan = kAsciiScan[b];
      // The top row (1 to =) has Alt codes of its own, 78h-83h, with or without Shift.
      if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<uint8_t>(scan + 0x76);
      return key(out, 0, scan, f, m);
    }
    if (b == erase_ || b == other_erase) return key(out, 0, 0x0E, f, m);
    if (b == '\r') return key(out, 0, 0x1C, f, m);
    if (b == '\t') return key(out, 0, 0xA5, f, m);
    if (b >= 0x01 && b <= 0x1A) {
      return key(out, 0, kAsciiScan['a' + b - 1], f | kFlagCtrl, m | kModCtrl);
    }
    // Anything else: Alt adds nothing the PC would show.
  }
  if (b == '\r') return key(out, 0x0D, 0x1C, 0, 0);
  if (b == '\t') return key(out, 0x09, 0x0F, 0, 0);
  if (b == erase_) return key(out, 0x08, 0x0E, 0, 0);
  if (b == other_erase) return key(out, 0x7F, 0x0E, kFlagCtrl, kModCtrl);
  if (b >= 0x01 && b <= 0x1A) return key(out, b, kAsciiScan['a' + b - 1], kFlagCtrl, kModCtrl);
  switch (b) {
    case 0x00:
      return key(out, 0, 0x03, kFlagCtrl, kModCtrl);  // Ctrl+2
    case 0x1C:
      return key(out, 0x1C, 0x2B, kFlagCtrl, kModCtrl);
    case 0x1D:
      return key(out, 0x1D, 0x1B, kFlagCtrl, kModCtrl);
    case 0x1E:
      return key(out, 0x1E, 0x07, kFlagCtrl, kModCtrl);
    case 0x1F:
      return key(out, 0x1F, 0x0C, kFlagCtrl, kModCtrl);
    default:
      break;
  }
  if (b >= 0x20 && b < 0x7F) key(out, b, kAsciiScan[b], 0, 0);
}

bool KeyDecoder::utf8_byte(uint8_t b, std::vector<InputEvent>& out) {
  if (utf8_.empty()) {
    if (b < 0xC2 || b > 0xF4) return b < 0x80 ? false : true;  // stray bytes are dropped
    utf8_ += static_cast<char>(b);
    return true;
  }
  if ((b & 0xC0) != 0x80) {
    utf8_.clear();
    return b >= 0x80 ? utf8_byte(b, out) : false;
  }
  utf8_ += static_cast<char>(b);
  auto lead = static_cast<uint8_t>(utf8_[0]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (utf8_.size() < need) return true;
  char32_t cp = need == 2 ? (lead & 0x1F) : need == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t i = 1; i < need; ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8_[i]) & 0x3F);
  utf8_.clear();
  bool valid = (need == 2) || (need == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
               (need == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
  if (valid) text_char(cp, out, 0, 0);
  return true;
}

void KeyDecoder::mouse_report(unsigned cb, unsigned x, unsigned y, bool release,
                              std::vector<InputEvent>& out) {
  if (cb & (64 | 128)) return;  // wheel and extra buttons: the PC mouse has none
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.mouse.column = x >= 1 ? static_cast<int>(x - 1) : 0;
  e.mouse.row = y >= 1 ? static_cast<int>(y - 1) : 0;
  unsigned b = cb & 3;
  if (cb & 32) {
    e.mouse.kind = MouseEvent::Kind::kMove;
  } else if (b == 3) {
    e.mouse.kind = MouseEvent::Kind::kRelease;  // the old encoding names no button
    e.mouse.button = -1;
  } else {
    e.mouse.kind = release ? MouseEvent::Kind::kRelease : MouseEvent::Kind::kPress;
    e.mouse.button = b == 0 ? 0 : b == 1 ? 2 : 1;
  }
  out.push_back(e);
}

void KeyDecoder::code_key(uint32_t code, uint32_t shifted, unsigned mods,
                          std::vector<InputEvent>& out) {
  const uint8_t f = flags_of(mods);
  const bool alt = mods & kModAlt, ctrl = mods & kModCtrl, shift = mods & kModShift;
  switch (code) {
    case 27:
      return key(out, alt ? 0 : 0x1B, 0x01, f, mods);
    case 13:
    case 57414:
      return key(out, alt ? 0 : ctrl ? 0x0A : 0x0D, 0x1C, f, mods);
    case 9:
      if (alt) return key(out, 0, 0xA5, f, mods);
      if (ctrl) return key(out, 0, 0x94, f, mods);
      return key(out, shift ? 0 : 0x09, 0x0F, f, mods);
    case 8:
    case 127:
      return key(out, alt ? 0 : ctrl ? 0x7F : 0x08, 0x0E, f, mods);
    default:
      break;
  }
  if (code >= 57399 && code <= 57408) {
    constexpr uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return key(out, static_cast<uint8_t>('0' + (code - 57399)), pad[code - 57399], f, mods);
  }
  switch (code) {
    case 57409:
      return key(out, '.', 0x53, f, mods);
    case 57410:
      return key(out, '/', 0x35, f, mods);
    case 57411:
      return key(out, '*', 0x37, f, mods);
    case 57412:
      return key(out, '-', 0x4A, f, mods);
    case 57413:
      return key(out, '+', 0x4E, f, mods);
    case 57415:
      return key(out, '=', 0x0D, f, mods);
    case 57416:
      return key(out, ',', 0x33, f, mods);
    case 57417:
      return named_key(kLeft, mods, out);
    case 57418:
      return named_key(kRight, mods, out);
    case 57419:
      return named_key(kUp, mods, out);
    case 57420:
      return named_key(kDown, mods, out);
    case 57421:
      return named_key(kPgUp, mods, out);
    case 57422:
      return named_key(kPgDn, mods, out);
    case 57423:
      return named_key(kHome, mods, out);
    case 57424:
      return named_key(kEnd, mods, out);
    case 57425:
      return named_key(kIns, mods, out);
    case 57426:
      return named_key(kDel, mods, out);
    default:
      break;
  }
  // Private-use codes are the remaining functional keys (lock and modifier keys
  // among them): nothing a PC key would give.
  if (code < 0x20 || (code >= 57344 && code <= 63743) || code > 0x10FFFF) return;
  char32_t c = code;
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    if (alt) return key(out, 0, kAsciiScan[c], f, mods);
    if (ctrl) return key(out, static_cast<uint8_t>(c - 'a' + 1), kAsciiScan[c], f, mods);
    bool upper = shift != ((mods & kModCaps) != 0);
    return text_char(upper ? c - 'a' + 'A' : c, out, f, mods);
  }
  if (alt && c < 0x80) return ground_byte(static_cast<uint8_t>(c), out, true);
  if (ctrl && c < 0x80) {
    switch (c) {
      case '2':
      case '@':
        return key(out, 0, 0x03, f, mods);
      case '6':
      case '^':
        return key(out, 0x1E, 0x07, f, mods);
      case '-':
      case '_':
        return key(out, 0x1F, 0x0C, f, mods);
      case '[':
        return key(out, 0x1B, 0x1A, f, mods);
      case '\\':
        return key(out, 0x1C, 0x2B, f, mods);
      case ']':
        return key(out, 0x1D, 0x1B, f, mods);
      default:
        break;
    }
  }
  if (shift) c = shifted ? shifted : shift_of(c);
  text_char(c, out, f, mods);
}

// The cursor keys and F1-F4 end the same way after CSI and after SS3.
static int cursor_final(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return -1;
  }
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::vector<InputEvent>& out) {
  std::string_view s = seq_;
  char prefix = 0;
  if (!s.empty() && (s[0] == '<' || s[0] == '=' || s[0] == '>' || s[0] == '?')) {
    prefix = s[0];
    s.remove_prefix(1);
  }
  // Intermediate bytes mark replies and sequences that are no keys.
  if (std::any_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x2F; })) return;
  Params p = parse_params(s);
  if (prefix == '<') {
    if (final_byte == 'M' || final_byte == 'm') {
      mouse_report(p.get(0, 0, 0), p.get(1, 0, 1), p.get(2, 0, 1), final_byte == 'm', out);
    }
    return;
  }
  if (prefix == '?') {
    InputEvent e;
    if (final_byte == 'u') {
      e.kind = InputEvent::Kind::kKittySupported;
      out.push_back(e);
    } else if (final_byte == 'c') {
      e.kind = InputEvent::Kind::kDeviceAttributes;
      out.push_back(e);
    }
    return;
  }
  if (prefix) return;
  const unsigned mods = mods_of(p.get(1, 0, 1));
  if (int k = cursor_final(final_byte); k >= 0) return named_key(k, mods, out);
  switch (final_byte) {
    case 'Z':
      return key(out, 0, 0x0F, flags_of(mods | kModShift), mods | kModShift);
    case 'M':
      if (seq_.empty()) {  // the old mouse encoding: three raw bytes follow
        state_ = State::kX10Mouse;
        seq_.clear();
      }
      return;
    case 'u': {
      if (p.get(1, 1, 1) == 3) return;  // a release
      return code_key(p.get(0, 0, 0), p.get(0, 1, 0), mods, out);
    }
    case '~':
      break;
    default:
      return;
  }
  switch (p.get(0, 0, 0)) {
    case 1:
    case 7:
      return named_key(kHome, mods, out);
    case 2:
      return named_key(kIns, mods, out);
    case 3:
      return named_key(kDel, mods, out);
    case 4:
    case 8:
      return named_key(kEnd, mods, out);
    case 5:
      return named_key(kPgUp, mods, out);
    case 6:
      return named_key(kPgDn, mods, out);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return named_key(kF1 + static_cast<int>(p.get(0, 0, 0) - 11), mods, out);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return named_key(kF6 + static_cast<int>(p.get(0, 0, 0) - 17), mods, out);
    case 23:
      return named_key(kF11, mods, out);
    case 24:
      return named_key(kF12, mods, out);
    case 27:
      return code_key(p.get(2, 0, 0), 0, mods, out);  // modifyOtherKeys
    case 200:
      paste_ = true;
      paste_cr_ = false;
      paste_match_.clear();
      return;
    default:
      return;
  }
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::vector<InputEvent>& out) {
  Params p = parse_params(seq_);
  unsigned mods = mods_of(p.get(0, 0, 1));
  if (int k = cursor_final(final_byte); k >= 0) return named_key(k, mods, out);
  switch (final_byte) {
    case 'M':
      return code_key(57414, 0, mods, out);
    case 'X':
      return code_key(57415, 0, mods, out);
    case 'j':
      return code_key(57411, 0, mods, out);
    case 'k':
      return code_key(57413, 0, mods, out);
    case 'l':
      return code_key(57416, 0, mods, out);
    case 'm':
      return code_key(57412, 0, mods, out);
    case 'n':
      return code_key(57409, 0, mods, out);
    case 'o':
      return code_key(57410, 0, mods, out);
    default:
      if (final_byte >= 'p' && final_byte <= 'y') {
        return code_key(57399 + (final_byte - 'p'), 0, mods, out);
      }
      return;
  }
}

void KeyDecoder::paste_text(uint8_t b, std::vector<InputEvent>& out) {
  bool after_cr = paste_cr_;
  paste_cr_ = false;
  if (b >= 0x80 || !utf8_.empty()) {
    if (utf8_byte(b, out)) return;
  }
  if (b == '\r') {
    paste_cr_ = true;
    return key(out, 0x0D, 0x1C, 0, 0);
  }
  if (b == '\n') {
    if (!after_cr) key(out, 0x0D, 0x1C, 0, 0);
    return;
  }
  if (b == '\t') return key(out, 0x09, 0x0F, 0, 0);
  if (b >= 0x20 && b < 0x7F) key(out, b, kAsciiScan[b], 0, 0);
  // Other control bytes in pasted text are dropped: a paste types text, not commands.
}

void KeyDecoder::paste_byte(uint8_t b, std::vector<InputEvent>& out) {
  static constexpr std::string_view kEnd = "\x1b[201~";
  if (paste_match_.empty() && b != 0x1B) return paste_text(b, out);
  paste_match_ += static_cast<char>(b);
  if (kEnd.substr(0, paste_match_.size()) == paste_match_) {
    if (paste_match_.size() == kEnd.size()) {
      paste_ = false;
      paste_match_.clear();
      utf8_.clear();
    }
    return;
  }
  // Not the end marker after all: the held bytes were pasted text (the Esc is dropped).
  std::string held = paste_match_.substr(1);
  paste_match_.clear();
  for (char c : held) {
    if (!paste_) break;
    paste_byte(static_cast<uint8_t>(c), out);
  }
}

void KeyDecoder::byte(uint8_t b, std::vector<InputEvent>& out) {
  if (paste_) return paste_byte(b, out);
  switch (state_) {
    case State::kGround:
      if (b >= 0x80 || !utf8_.empty()) {
        if (utf8_byte(b, out)) return;
      }
      if (b == 0x1B) {
        state_ = State::kEsc;
        return;
      }
      return ground_byte(b, out, false);
    case State::kEsc:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::kCsi : State::kSs3;
        seq_.clear();
        seq_overflow_ = false;
        return;
      }
      if (b == 0x1B) return key(out, 0x1B, 0x01, 0, 0);  // Esc twice: the first was the key
      state_ = State::kGround;
      if (b >= 0x80) {
        utf8_byte(b, out);
        return;
      }
      return ground_byte(b, out, true);
    case State::kCsi:
    case State::kSs3:
      if (state_ == State::kCsi && seq_.empty() && b == '[') {
        state_ = State::kLinuxFn;
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {
        if (seq_.size() < kMaxSequence) {
          seq_ += static_cast<char>(b);
        } else {
          seq_overflow_ = true;
        }
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        State was = state_;
        state_ = State::kGround;
        if (seq_overflow_) return;
        if (was == State::kCsi) return finish_csi(b, out);
        return finish_ss3(b, out);
      }
      // A byte that cannot be in a sequence ends it unfinished; the byte counts alone.
      state_ = State::kGround;
      return byte(b, out);
    case State::kLinuxFn:
      state_ = State::kGround;
      if (b >= 'A' && b <= 'E') return named_key(kF1 + (b - 'A'), 0, out);
      return;
    case State::kX10Mouse:
      seq_ += static_cast<char>(b);
      if (seq_.size() == 3) {
        state_ = State::kGround;
        auto v = [&](size_t i) {
          auto x = static_cast<uint8_t>(seq_[i]);
          return x >= 32 ? static_cast<unsigned>(x - 32) : 0u;
        };
        mouse_report(v(0), v(1), v(2), false, out);
      }
      return;
  }
}

void KeyDecoder::feed(const uint8_t* data, size_t size, std::vector<InputEvent>& out) {
  if (data == nullptr) return;
  for (size_t i = 0; i < size; ++i) byte(data[i], out);
}

void KeyDecoder::timeout(std::vector<InputEvent>& out) {
  utf8_.clear();
  State was = state_;
  state_ = State::kGround;
  switch (was) {
    case State::kEsc:
      return key(out, 0x1B, 0x01, 0, 0);
    case State::kCsi:
      if (seq_.empty()) ground_byte('[', out, true);
      return;
    case State::kSs3:
      if (seq_.empty()) ground_byte('O', out, true);
      return;
    default:
      return;
  }
}

}  // namespace pcbas::term
