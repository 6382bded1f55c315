/*
 * Runs a state machine over terminal bytes and appends the events they make to the caller's list.
 * Each byte goes to the paste reader while a paste is active, and otherwise to the case for
 * state_, which collects a sequence in seq_ and hands it on at its final byte. State lasts between
 * calls to feed, so a sequence may arrive in pieces; timeout settles what is left when no more
 * comes.
 */
#include "term/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "term/kitty_keys.h"
#include "term/legacy_keys.h"

namespace pcbas::term {
namespace {
constexpr size_t kMaxSequence = 64;
}

void KeyDecoder::emit(const std::optional<KeyEvent>& k, unsigned raw_mods,
                      std::vector<InputEvent>& out) {
  if (!k) return;
  // The lock states go out ahead of the key, so a reader taking events in order has them before
  // the key they belong to. A report that makes no key gives no lock event either.
  if (kitty_) {
    InputEvent l;
    l.kind = InputEvent::Kind::kLocks;
    l.locks = {(raw_mods & kModCaps) != 0, (raw_mods & kModNum) != 0};
    out.push_back(l);
  }
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key = *k;
  out.push_back(e);
}

void KeyDecoder::emit_mouse(const std::optional<MouseEvent>& m, std::vector<InputEvent>& out) {
  if (!m) return;
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.mouse = *m;
  out.push_back(e);
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::vector<InputEvent>& out) {
  // s and its parameters are read from seq_ itself, so seq_ must stay unchanged until they are
  // parsed.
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
      emit_mouse(mouse_report(p.get(0, 0, 0), p.get(1, 0, 1), p.get(2, 0, 1), final_byte == 'm'),
                 out);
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
  if (final_byte == 'M' && seq_.empty()) {  // the old mouse encoding: three raw bytes follow
    // byte() went back to kGround before calling, so this state holds for the next byte. seq_ is
    // empty here and collects the three raw bytes.
    state_ = State::kX10Mouse;
    return;
  }
  if (final_byte == '~' && p.get(0, 0, 0) == 200) {
    paste_.start();
    return;
  }
  emit(legacy_csi(final_byte, p), mods_of(p.get(1, 0, 1)), out);
}

void KeyDecoder::paste_byte(uint8_t b, std::vector<InputEvent>& out) {
  pasted_.clear();
  paste_.byte(b, pasted_);
  for (const KeyEvent& k : pasted_) emit(k, 0, out);
}

void KeyDecoder::byte(uint8_t b, std::vector<InputEvent>& out) {
  // This comes before the state machine so that an Esc or control byte inside a paste is not taken
  // for a key sequence.
  if (paste_.active()) return paste_byte(b, out);
  switch (state_) {
    case State::kGround: {
      char32_t cp = 0;
      switch (utf8_.byte(b, cp)) {
        case Utf8Reader::Result::kChar:
          return emit(text_key(cp, 0), 0, out);
        case Utf8Reader::Result::kMore:
        case Utf8Reader::Result::kDropped:
          return;
        case Utf8Reader::Result::kNotUtf8:
          break;
      }
      if (b == 0x1B) {
        state_ = State::kEsc;
        return;
      }
      return emit(legacy_byte(b, false, erase_), 0, out);
    }
    case State::kEsc:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::kCsi : State::kSs3;
        seq_.clear();
        seq_overflow_ = false;
        return;
      }
      // state_ stays kEsc, so the second Esc can still open a sequence: 1B 1B 5B gives one Esc key
      // and then starts a CSI.
      if (b == 0x1B)
        return emit(KeyEvent{0x1B, 0x01, 0}, 0, out);  // Esc twice: the first was the key
      state_ = State::kGround;
      // Only the lead byte comes through here; the rest of the character arrives in kGround and is
      // typed without Alt.
      if (b >= 0x80) {
        char32_t cp = 0;
        if (utf8_.byte(b, cp) == Utf8Reader::Result::kChar) emit(text_key(cp, 0), 0, out);
        return;
      }
      return emit(legacy_byte(b, true, erase_), 0, out);
    case State::kCsi:
    case State::kSs3:
      // The Linux console sends F1 to F5 as Esc [ [ A to E, so Esc [ [ C is F3. The test must come
      // before the one for final bytes, which '[' would also pass.
      if (state_ == State::kCsi && seq_.empty() && b == '[') {
        state_ = State::kLinuxFn;
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {
        if (seq_.size() < kMaxSequence) {
          seq_ += static_cast<char>(b);
        } else {
          // An overlong sequence is still read to its final byte and then dropped, so its tail is
          // not typed as text.
          seq_overflow_ = true;
        }
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        State was = state_;
        state_ = State::kGround;
        if (seq_overflow_) return;
        if (was == State::kCsi) return finish_csi(b, out);
        // SS3 carries the modifiers in the first parameter, where CSI has them in the second.
        Params p = parse_params(seq_);
        return emit(legacy_ss3(b, p), mods_of(p.get(0, 0, 1)), out);
      }
      // A byte that cannot be in a sequence ends it unfinished; the byte counts alone.
      state_ = State::kGround;
      // state_ must be kGround before this call, or the byte would come straight back here.
      return byte(b, out);
    case State::kLinuxFn:
      state_ = State::kGround;
      if (b >= 'A' && b <= 'E') emit(named_key(function_key(b - 'A' + 1), 0), 0, out);
      return;
    case State::kX10Mouse:
      seq_ += static_cast<char>(b);
      if (seq_.size() == 3) {
        state_ = State::kGround;
        // Each value is sent with 32 added, so 20 2A 25 (hex) reads as 0, 10, 5. A byte below 32
        // counts as 0 instead of wrapping to a huge unsigned number.
        auto v = [&](size_t i) {
          auto x = static_cast<uint8_t>(seq_[i]);
          return x >= 32 ? static_cast<unsigned>(x - 32) : 0u;
        };
        emit_mouse(mouse_report(v(0), v(1), v(2), false), out);
      }
      return;
  }
}

void KeyDecoder::feed(const uint8_t* data, size_t size, std::vector<InputEvent>& out) {
  if (data == nullptr) return;
  for (size_t i = 0; i < size; ++i) byte(data[i], out);
}

void KeyDecoder::timeout(std::vector<InputEvent>& out) {
  // A half-read character is dropped too, so it cannot join bytes that come later. An active paste
  // is left running.
  utf8_.clear();
  State was = state_;
  state_ = State::kGround;
  switch (was) {
    case State::kEsc:
      return emit(KeyEvent{0x1B, 0x01, 0}, 0, out);
    case State::kCsi:
      // Alt+[ arrives as the same two bytes that open a CSI, so with nothing after them they are
      // that key. The same goes for Alt+O and SS3.
      if (seq_.empty()) emit(legacy_byte('[', true, erase_), 0, out);
      return;
    case State::kSs3:
      if (seq_.empty()) emit(legacy_byte('O', true, erase_), 0, out);
      return;
    default:
      return;
  }
}

}  // namespace pcbas::term
