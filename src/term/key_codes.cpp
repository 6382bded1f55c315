/*
 * Turns characters, named keys and raw terminal bytes into the parts of a BIOS key event. Two
 * tables built at compile time, from ASCII to a scan code and from NamedKey to four of them, serve
 * text_key and named_key. parse_params splits the numbers of an escape sequence. Utf8Reader
 * gathers one character over several calls and keeps its bytes in held_ between them.
 */
#include "term/key_codes.h"

#include <algorithm>
#include <array>

#include "frame/platform.h"
#include "term/cp437.h"

namespace pcbas::term {
namespace {

constexpr uint32_t kMaxParam = 1u << 20;

constexpr std::array<uint8_t, 128> make_ascii_scans() {
  std::array<uint8_t, 128> t{};
  constexpr std::string_view rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                       "zxcvbnm,./"};
  constexpr uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  constexpr std::string_view shifted_rows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                               "ZXCVBNM<>?"};
  // Scan codes run on along a keyboard row, so each is the row's first code plus the position: 'e'
  // and 'E' both get 0x10 + 2 = 0x12. The two strings of a row must be equally long. Characters
  // not listed stay 0.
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

struct ScanSet {
  uint8_t plain, shift, ctrl, alt;
};

// kDel has to be the last NamedKey, since named_key indexes kNamed without a check.
constexpr size_t kNamedCount = static_cast<size_t>(NamedKey::kDel) + 1;

constexpr std::array<ScanSet, kNamedCount> make_named() {
  std::array<ScanSet, kNamedCount> t{};
  // F1 to F10 have to be the first ten NamedKey values. F3 (i = 2) gets 0x3D, 0x56, 0x60 and 0x6A.
  for (int i = 0; i < 10; ++i) {
    t[static_cast<size_t>(i)] = {static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i),
                                 static_cast<uint8_t>(0x5E + i), static_cast<uint8_t>(0x68 + i)};
  }
  auto at = [&](NamedKey k) -> ScanSet& { return t[static_cast<size_t>(k)]; };
  at(NamedKey::kF11) = {0x85, 0x87, 0x89, 0x8B};
  at(NamedKey::kF12) = {0x86, 0x88, 0x8A, 0x8C};
  at(NamedKey::kHome) = {0x47, 0x47, 0x77, 0x97};
  at(NamedKey::kUp) = {0x48, 0x48, 0x8D, 0x98};
  at(NamedKey::kPgUp) = {0x49, 0x49, 0x84, 0x99};
  at(NamedKey::kLeft) = {0x4B, 0x4B, 0x73, 0x9B};
  at(NamedKey::kRight) = {0x4D, 0x4D, 0x74, 0x9D};
  at(NamedKey::kEnd) = {0x4F, 0x4F, 0x75, 0x9F};
  at(NamedKey::kDown) = {0x50, 0x50, 0x91, 0xA0};
  at(NamedKey::kPgDn) = {0x51, 0x51, 0x76, 0xA1};
  at(NamedKey::kIns) = {0x52, 0x52, 0x92, 0xA2};
  at(NamedKey::kDel) = {0x53, 0x53, 0x93, 0xA3};
  return t;
}

constexpr std::array<ScanSet, kNamedCount> kNamed = make_named();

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
  constexpr std::string_view plain = "1234567890-=[];'`\\,./";
  constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?";
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  auto pos = plain.find(static_cast<char>(c));
  // The range test keeps out characters that only match once cut to a char: U+0131 becomes 0x31,
  // which is '1', and would turn into '!'.
  return (c < 0x80 && pos != std::string_view::npos) ? static_cast<char32_t>(shifted[pos]) : c;
}

NamedKey function_key(int n) {
  return static_cast<NamedKey>(std::clamp(n, 1, 12) - 1);
}

KeyEvent named_key(NamedKey k, unsigned mods) {
  const ScanSet& s = kNamed[static_cast<size_t>(k)];
  // One modifier picks the scan code, Alt before Ctrl before Shift, while flags_of still reports
  // all three.
  uint8_t scan = (mods & kModAlt)     ? s.alt
                 : (mods & kModCtrl)  ? s.ctrl
                 : (mods & kModShift) ? s.shift
                                      : s.plain;
  return {0, scan, flags_of(mods)};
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
      // Capping after each digit keeps n * 10 + 9 at 10485769 or less, so a number of any length
      // cannot overflow.
      n = std::min<uint32_t>(n * 10 + static_cast<uint32_t>(c - '0'), kMaxParam);
      have = true;
    } else if (c == ':') {
      // An empty part before a colon counts as 0 to keep later parts in position, while an empty
      // parameter stays an empty list: "1:65;;5" gives {1, 65}, {} and {5}.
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
    if (b < 0xC2 || b > 0xF4) return Result::kDropped;
    held_ += static_cast<char>(b);
    return Result::kMore;
  }
  // A character broken off is dropped, and b may start the next one. held_ is empty by then, so
  // the call goes no deeper.
  if ((b & 0xC0) != 0x80) {
    held_.clear();
    return b >= 0x80 ? byte(b, cp) : Result::kNotUtf8;
  }
  held_ += static_cast<char>(b);
  auto lead = static_cast<uint8_t>(held_[0]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (held_.size() < need) return Result::kMore;
  char32_t c = need == 2 ? (lead & 0x1F) : need == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t i = 1; i < need; ++i) c = (c << 6) | (static_cast<uint8_t>(held_[i]) & 0x3F);
  held_.clear();
  // Overlong forms, surrogates and values past U+10FFFF are refused. Two-byte forms need no test,
  // since a lead of C2h or more gives at least 80h. For example E2 82 AC gives U+20AC.
  bool valid = (need == 2) || (need == 3 && c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) ||
               (need == 4 && c >= 0x10000 && c <= 0x10FFFF);
  if (!valid) return Result::kDropped;
  cp = c;
  return Result::kChar;
}

}  // namespace pcbas::term
