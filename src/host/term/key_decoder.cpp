/*
 * Splits terminal input into sequences with a state machine fed one byte at a time, and appends
 * the resulting keys, mouse reports, lock states, replies and strings to out. feed and feed_read
 * pass bytes to byte(), which gives them to the paste reader while a paste is active and otherwise
 * acts on state_. Finished sequences go to finish_csi or the legacy key functions, and most keys
 * leave through emit. State lasts between calls, so a sequence may be split across reads. What
 * only a pause can settle, such as a lone Esc, is decided when the caller runs timeout or quiet.
 */
#include "host/term/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "host/term/kitty_keys.h"
#include "host/term/win32_keys.h"

namespace pcbas::term {
namespace {
// A sequence with more bytes than this is read to its final byte and then dropped whole.
constexpr size_t kMaxSequence = 64;
}

void KeyDecoder::emit(const std::optional<KeyEvent>& k, unsigned raw_mods,
                      std::vector<InputEvent>& out) {
  if (!k) return;
  // The lock states go out ahead of the key, so a consumer working in order has them before it
  // handles the key.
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
  std::string_view s = seq_;
  char prefix = 0;
  if (!s.empty() && (s[0] == '<' || s[0] == '=' || s[0] == '>' || s[0] == '?')) {
    prefix = s[0];
    s.remove_prefix(1);
  }
  // This must come before the test for intermediate bytes, which would discard the reply because
  // of its '$'. "?1006;1$" with final 'y' gives mode 1006, value 1.
  if (prefix == '?' && final_byte == 'y' && !s.empty() && s.back() == '$') {
    Params p = parse_params(s.substr(0, s.size() - 1));
    InputEvent e;
    e.kind = InputEvent::Kind::kModeReport;
    e.mode = p.get(0, 0, 0);
    e.value = p.get(1, 0, 0);
    out.push_back(e);
    return;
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
  if (prefix == '>' && final_byte == 'c') {
    InputEvent e;
    e.kind = InputEvent::Kind::kTerminalType;
    e.value = p.get(0, 0, 0);
    out.push_back(e);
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
  // seq_ is empty here, and the kX10Mouse state relies on that to count its three bytes.
  if (final_byte == 'M' && seq_.empty()) {  // the old mouse encoding: three raw bytes follow
    state_ = State::kX10Mouse;
    return;
  }
  // From the next byte on, byte() hands everything to paste_ before it looks at state_.
  if (final_byte == '~' && p.get(0, 0, 0) == 200) {
    paste_.start();
    return;
  }
  if (final_byte == '_') return win32_event(p, out);
  if (final_byte == 'u') {
    const KittyKey k{p.get(0, 0, 0), 0, 0, mods_of(p.get(1, 0, 1))};
    if (auto change = kitty_lock_key(k)) {
      // Only a press counts, and a missing event type is taken as one. The release is swallowed,
      // or Scroll Lock would flip twice for one keystroke.
      if (p.get(1, 1, kitty::kPress) == kitty::kPress) {
        InputEvent e;
        e.kind = InputEvent::Kind::kLocks;
        e.locks = {change->caps, change->num, change->toggle_scroll};
        out.push_back(e);
      }
      return;
    }
  }
  // emit uses the second argument only for the lock bits; the key's own modifiers are left to
  // legacy_csi, which gets the parameters and the Alt from a leading Esc.
  emit(legacy_csi(final_byte, p, alt_prefix_ ? kModAlt : 0), mods_of(p.get(1, 0, 1)), out);
}

void KeyDecoder::win32_event(const Params& p, std::vector<InputEvent>& out) {
  const Win32Record r = win32_record(p);
  // Every record, a key going up included, carries the lock states.
  InputEvent l;
  l.kind = InputEvent::Kind::kLocks;
  l.locks.caps = r.state & win32::kCapsLock;
  l.locks.num = r.state & win32::kNumLock;
  l.locks.scroll_known = true;
  l.locks.scroll = r.state & win32::kScrollLock;
  out.push_back(l);
  const auto k = win32_key(r);
  if (!k) return;
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key = *k;
  // A repeat count of 0 still gives one key, and a huge one is cut to kMaxRepeat. The keys bypass
  // emit, which with kitty_ set would put another lock event before each.
  for (uint32_t i = 0; i < std::clamp<uint32_t>(r.repeat, 1, win32::kMaxRepeat); ++i) {
    out.push_back(e);
  }
}

void KeyDecoder::paste_byte(uint8_t b, std::vector<InputEvent>& out) {
  // pasted_ is a scratch buffer; left uncleared, it could emit the previous byte's keys again.
  pasted_.clear();
  paste_.byte(b, pasted_);
  for (const KeyEvent& k : pasted_) emit(k, 0, out);
}

void KeyDecoder::begin_sequence(uint8_t introducer, bool alt) {
  alt_prefix_ = alt;
  state_ = introducer == '[' ? State::kCsi : State::kSs3;
  seq_.clear();
  seq_overflow_ = false;
}

void KeyDecoder::byte(uint8_t b, std::vector<InputEvent>& out) {
  if (paste_.active()) return paste_byte(b, out);
  switch (state_) {
    case State::kGround: {
      const bool was_pending = utf8_.pending();
      // This has to run before utf8_.byte(), which throws the held bytes away when the next one
      // does not continue them.
      if (was_pending && (b & 0xC0) != 0x80 && (meta_ != MetaMode::kNone || lone_lead_)) {
        // A sequence broken off: its bytes were characters with the meta bit.
        held_as_meta(out);
      }
      if ((b & 0xC0) == 0x80) lone_lead_ = false;  // the rest of the character came
      // Read after held_as_meta has emptied the reader, so a byte that follows a broken-off
      // sequence counts as standing alone.
      const bool lone = !utf8_.pending();
      char32_t cp = 0;
      switch (utf8_.byte(b, cp)) {
        case Utf8Reader::Result::kChar:
          return text(cp, out);
        case Utf8Reader::Result::kMore:
          return;
        case Utf8Reader::Result::kDropped:
          // With a meta mode set, a stray B1h is Alt with 31h, '1'. A drop that ends a longer
          // sequence is malformed text and gives no key.
          if (lone && meta_ != MetaMode::kNone) {
            meta_byte(b, out);
          }
          return;
        case Utf8Reader::Result::kNotUtf8:
          break;
      }
      if (b == 0x1B) {
        state_ = State::kEsc;
        return;
      }
      if (b == '\n' && quirks_.lf_is_enter)
        return emit(key_with(bios_key_named("PadEnter"), 0), 0, out);
      return emit(legacy_byte(b, false, erase_), 0, out);
    }
    case State::kEscEsc:
      // Esc and at once a whole sequence: Alt with that key (rxvt, tmux and xterm with
      // Meta sending Esc do so for keys with no character).
      if (b == '[' || b == 'O') return begin_sequence(b, true);
      // The first Esc was the key, and the second begins what follows.
      emit(key_event(bios_key("Esc"), 0), 0, out);
      // Esc Esc a gives the Esc key here, then b is read again as if after one Esc, giving Alt+a.
      state_ = State::kEsc;
      return byte(b, out);
    case State::kEsc:
      if (b == '[' || b == 'O') return begin_sequence(b, false);
      if (b == 0x1B) {
        state_ = State::kEscEsc;
        return;
      }
      if (b == 'P' || b == ']' || b == '_' || b == '^' || b == 'X') {
        state_ = State::kString;
        // The introducer is the first byte of string_, so a size above 1 means that the body has
        // begun; pending() and timeout() depend on this.
        string_.assign(1, static_cast<char>(b));
        return;
      }
      state_ = State::kGround;
      if (b >= 0x80) {
        char32_t cp = 0;
        // A lead byte is only held here. The rest of the character arrives in the ground state, so
        // Esc before a non-ASCII character adds no Alt.
        if (utf8_.byte(b, cp) == Utf8Reader::Result::kChar) emit(text_key(cp, 0), 0, out);
        return;
      }
      return emit(legacy_byte(b, true, erase_), 0, out);
    case State::kCsi:
    case State::kSs3:
      if (state_ == State::kCsi && seq_.empty() && b == '[') {
        state_ = State::kLinuxFn;
        return;
      }
      // Only digits may precede it: a mode report such as "?1006;1$y" has other characters, so its
      // '$' is stored as an intermediate byte.
      if (b == '$' && state_ == State::kCsi && !seq_.empty() && !seq_overflow_ &&
          std::all_of(seq_.begin(), seq_.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // rxvt's Shift suffix: CSI n $ ends there, though '$' is an intermediate byte.
        state_ = State::kGround;
        return finish_csi(b, out);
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
        // The state is reset before finish_csi, which may itself set kX10Mouse; the other way
        // round that change would be lost.
        state_ = State::kGround;
        // Cut-off parameters could name a different key, so nothing is given.
        if (seq_overflow_) return;
        if (was == State::kCsi) return finish_csi(b, out);
        Params p = parse_params(seq_);
        return emit(legacy_ss3(b, p, alt_prefix_ ? kModAlt : 0, quirks_), mods_of(p.get(0, 0, 1)),
                    out);
      }
      // A byte that cannot be in a sequence ends it unfinished; the byte counts alone.
      state_ = State::kGround;
      return byte(b, out);
    case State::kLinuxFn:
      state_ = State::kGround;
      if (b >= 'A' && b <= 'E') {
        // The Linux console's F1 to F5: 'C' - 'A' + 1 is 3, so F3.
        emit(named_key(function_key(b - 'A' + 1), alt_prefix_ ? kModAlt : 0), 0, out);
      }
      return;
    case State::kString:
    case State::kStringEsc:
      return string_byte(b, out);
    case State::kX10Mouse:
      // All byte values are taken as data here, Esc included, since the report has a fixed length
      // and no terminator.
      seq_ += static_cast<char>(b);
      if (seq_.size() == 3) {
        state_ = State::kGround;
        auto v = [&](size_t i) {
          auto x = static_cast<uint8_t>(seq_[i]);
          // Each value is sent with 32 added, so column 1 arrives as 33. Lower bytes become 0
          // rather than wrapping around.
          return x >= 32 ? static_cast<unsigned>(x - 32) : 0u;
        };
        emit_mouse(mouse_report(v(0), v(1), v(2), false), out);
      }
      return;
  }
}

void KeyDecoder::text(char32_t cp, std::vector<InputEvent>& out) {
  // Alt+a reaches here as U+00E1, that is 61h with bit 7 set, and meta_byte takes the bit off
  // again.
  if (meta_ == MetaMode::kUtf8 && cp >= 0x80 && cp <= 0xFF) {
    return meta_byte(static_cast<uint8_t>(cp), out);
  }
  emit(text_key(cp, 0), 0, out);
}

void KeyDecoder::meta_byte(uint8_t b, std::vector<InputEvent>& out) {
  emit(legacy_byte(b & 0x7F, true, erase_), 0, out);
}

void KeyDecoder::string_byte(uint8_t b, std::vector<InputEvent>& out) {
  if (state_ == State::kStringEsc) {
    if (b == '\\') return end_string(out);
    // Esc and anything else cancel the string; the Esc begins a sequence of its own.
    state_ = State::kEsc;
    return byte(b, out);
  }
  switch (b) {
    case 0x07:  // BEL, the terminator xterm also accepts
      return end_string(out);
    case 0x1B:
      state_ = State::kStringEsc;
      return;
    case 0x18:  // CAN and SUB cancel it
    case 0x1A:
      state_ = State::kGround;
      string_.clear();
      return;
    default:
      // The introducer counts towards the limit, so up to 255 bytes of body are kept. Later bytes
      // are still consumed, or they would turn into keys.
      if (string_.size() < kMaxString) string_ += static_cast<char>(b);
      return;
  }
}

void KeyDecoder::end_string(std::vector<InputEvent>& out) {
  state_ = State::kGround;
  InputEvent e;
  e.kind = InputEvent::Kind::kString;
  e.text = std::move(string_);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  string_.clear();
  out.push_back(std::move(e));
}

void KeyDecoder::quiet(std::vector<InputEvent>& out) {
  if (paste_.active()) {
    // What the paste reader still held back is replayed through byte() so that it is not lost.
    for (char c : paste_.end()) byte(static_cast<uint8_t>(c), out);
  }
  // An unterminated string gives no event. Left open, it would go on swallowing the user's keys as
  // its body.
  if (in_string()) {
    state_ = State::kGround;
    string_.clear();
  }
}

void KeyDecoder::feed(const uint8_t* data, size_t size, std::vector<InputEvent>& out) {
  if (data == nullptr) return;
  for (size_t i = 0; i < size; ++i) byte(data[i], out);
}

void KeyDecoder::feed_read(const uint8_t* data, size_t size, std::vector<InputEvent>& out) {
  if (data && size == 1 && data[0] >= 0x80 && state_ == State::kGround && !paste_.active()) {
    // A lone byte after one that waited: that one was a key of its own.
    if (lone_lead_ && utf8_.pending() && (data[0] & 0xC0) != 0x80) held_as_meta(out);
  }
  // Tested after the step above, which may just have emptied the reader: for lone reads of E1h and
  // then E2h, the first becomes Alt+a and the second is held in its turn.
  if (data && size == 1 && data[0] >= 0x80 && state_ == State::kGround && !utf8_.pending() &&
      !paste_.active()) {
    if (data[0] < 0xC2 || data[0] > 0xF4) {  // begins no character
      ++meta_bit_keys_;
      return meta_byte(data[0], out);
    }
    // This byte could still begin a character. A continuation byte clears the mark; a timeout or
    // any other byte makes it an Alt key.
    lone_lead_ = true;
  }
  feed(data, size, out);
}

void KeyDecoder::held_as_meta(std::vector<InputEvent>& out) {
  // Only bytes that came alone through feed_read are counted, not those a meta mode set by the
  // caller turns into keys.
  if (lone_lead_ && utf8_.pending()) ++meta_bit_keys_;
  lone_lead_ = false;
  // Each held byte was a keystroke of its own, so E1h 82h gives two Alt keys, from 61h and 02h.
  for (char c : utf8_.held()) meta_byte(static_cast<uint8_t>(c), out);
  utf8_.clear();
}

void KeyDecoder::timeout(std::vector<InputEvent>& out) {
  // With no meta mode and no lone lead, a partial character is simply dropped by the clear below.
  if (meta_ != MetaMode::kNone || lone_lead_) held_as_meta(out);
  utf8_.clear();
  State was = state_;
  // Returning before state_ is reset keeps the string open; quiet() is what ends one that never
  // finishes.
  if (in_string() && string_.size() > 1) return;  // a string with a body waits for its end
  state_ = State::kGround;
  switch (was) {
    case State::kEsc:
      return emit(key_event(bios_key("Esc"), 0), 0, out);
    case State::kEscEsc:  // Alt+Esc, as st, alacritty, tmux and rxvt send it
      return emit(legacy_byte(0x1B, true, erase_), 0, out);
    case State::kCsi:
    case State::kSs3:
      // Nothing followed the introducer, so Alt+[ or Alt+O was typed. Once a parameter has come,
      // the sequence is given up without a key.
      if (seq_.empty()) {
        if (alt_prefix_) emit(legacy_byte(0x1B, true, erase_), 0, out);
        emit(legacy_byte(was == State::kCsi ? '[' : 'O', true, erase_), 0, out);
      }
      return;
    case State::kString:  // Esc and the introducer alone: Alt with that key
      emit(legacy_byte(static_cast<uint8_t>(string_[0]), true, erase_), 0, out);
      string_.clear();
      return;
    // Esc ] Esc and then silence is two keystrokes, Alt+] and Esc, given in the order typed.
    case State::kStringEsc:
      emit(legacy_byte(static_cast<uint8_t>(string_[0]), true, erase_), 0, out);
      string_.clear();
      return emit(key_event(bios_key("Esc"), 0), 0, out);
    // A Linux function key or old mouse report cut short leaves nothing to emit.
    default:
      return;
  }
}

}  // namespace pcbas::term
