/*
 * Turns pasted bytes into key events while watching for the marker that ends the paste. Bytes are
 * ignored until start(); then byte() holds back a run that could begin the marker and passes other
 * bytes to text(). The full marker or end() stops it.
 */
#include "host/term/bracketed_paste.h"

#include <string_view>

namespace pcbas::term {
namespace {
constexpr std::string_view kEndMarker = "\x1b[201~";
}

void PasteReader::start() {
  active_ = true;
  after_cr_ = false;
  match_.clear();
  utf8_.clear();
}

void PasteReader::text(uint8_t b, std::vector<KeyEvent>& out) {
  // Cleared by each byte, so only an LF right after a CR is swallowed: CR LF gives one Enter, LF
  // LF two.
  bool after_cr = after_cr_;
  after_cr_ = false;
  char32_t cp = 0;
  switch (utf8_.byte(b, cp)) {
    case Utf8Reader::Result::kChar:
      if (auto k = text_key(cp, 0)) out.push_back(*k);
      return;
    case Utf8Reader::Result::kMore:
    case Utf8Reader::Result::kDropped:
      return;
    case Utf8Reader::Result::kNotUtf8:
      break;
  }
  if (b == '\r') {
    after_cr_ = true;
    out.push_back(key_event(bios_key("Enter"), 0));
    return;
  }
  if (b == '\n') {
    if (!after_cr) out.push_back(key_event(bios_key("Enter"), 0));
    return;
  }
  if (b == '\t') {
    out.push_back(key_event(bios_key("Tab"), 0));
    return;
  }
  if (b >= 0x20 && b < 0x7F) out.push_back({b, scan_of_ascii(b), 0});
  // Other control bytes in pasted text are dropped: a paste types text, not commands.
}

void PasteReader::byte(uint8_t b, std::vector<KeyEvent>& out) {
  if (!active_) return;
  if (match_.empty() && b != 0x1B) return text(b, out);
  match_ += static_cast<char>(b);
  if (kEndMarker.substr(0, match_.size()) == match_) {
    if (match_.size() == kEndMarker.size()) {
      active_ = false;
      match_.clear();
      utf8_.clear();
    }
    return;
  }
  // Not the end marker after all: the held bytes were pasted text (the Esc is dropped).
  std::string held = match_.substr(1);
  // Emptied first because the replay through byte() may fill it again: after Esc Esc, the second
  // Esc is held as a new possible marker.
  match_.clear();
  for (char c : held) {
    if (!active_) break;
    byte(static_cast<uint8_t>(c), out);
  }
}

std::string PasteReader::end() {
  std::string held;
  if (!active_) return held;
  // Stays empty unless the paste stopped partway through a possible marker.
  held.swap(match_);
  active_ = false;
  utf8_.clear();
  return held;
}

}  // namespace pcbas::term
