// Keyboard BIOS: the ring in the BIOS data area, the translation of functions 00h and
// 01h, the shift flag bytes, key names, and the end of input.
#include "pc/keyboard.h"

#include "frame/bios_keys.h"

namespace pcbas {

namespace {

constexpr uint8_t kScanIns = scan_of(bios_key("Ins"));
constexpr BiosCode kEsc = bios_key("Esc");
constexpr uint8_t kSysReqHeld = 0x04;  // of 0040:0018, bit 7 of 12h's high byte

}  // namespace

Keyboard::Keyboard(Board& board, TimerSpeaker& speaker) : board_(board), speaker_(speaker) {
  board_.set_bda16(kBdaKbdHead, kBdaKbdBuffer);
  board_.set_bda16(kBdaKbdTail, kBdaKbdBuffer);
  board_.set_bda16(kBdaKbdStart, kBdaKbdBuffer);
  board_.set_bda16(kBdaKbdEnd, kBdaKbdBufferEnd);
  board_.bda8(kBdaKbdFlags3) |= kFlag3Enhanced;
}

bool Keyboard::counted_ring() const {
  const uint16_t start = board_.bda16(kBdaKbdStart), end = board_.bda16(kBdaKbdEnd);
  const uint16_t h = head(), t = tail();
  return start < end && end - start >= 4 && ((end - start) & 1) == 0 && h >= start && h < end &&
         t >= start && t < end && ((h - start) & 1) == 0 && ((t - start) & 1) == 0;
}

// The keys in the ring and the room left, for a ring as the BIOS sets it up or moved
// whole by a program. Pointers that cannot be counted so count as one key, or room for
// one, where there is any.
Keyboard::Fill Keyboard::fill() const {
  const uint16_t start = board_.bda16(kBdaKbdStart), end = board_.bda16(kBdaKbdEnd);
  const uint16_t h = head(), t = tail();
  if (!counted_ring()) return {h != t ? 1u : 0u, next(t) != h ? 1u : 0u};
  const size_t words = static_cast<size_t>(end - start) / 2;
  const size_t keys = t >= h ? static_cast<size_t>(t - h) / 2 : words - static_cast<size_t>(h - t) / 2;
  return {keys, words - 1 - keys};
}

uint16_t Keyboard::take() {
  const uint16_t at = head();
  const uint16_t key = board_.bda16(at);
  // Word by word the head of a ring that cannot be counted may never meet its tail (one
  // off the grid), and the program would read keys for ever: such a ring gives the key
  // at its head, then empties.
  board_.set_bda16(kBdaKbdHead, counted_ring() ? next(at) : tail());
  return key;
}

void Keyboard::clear() {
  board_.set_bda16(kBdaKbdHead, tail());
}

uint16_t Keyboard::read_extended() {
  while (head() == tail()) wait_for_key(Idle::kKeyRead);
  return extended_key(take());
}

bool Keyboard::peek_extended(uint16_t& key) {
  if (head() == tail()) wait_for_key(Idle::kKeyPeek);
  if (head() == tail()) return false;
  key = extended_key(board_.bda16(head()));
  return true;
}

uint16_t Keyboard::extended_shift_flags() const {
  const uint8_t held = board_.bda8(kBdaKbdFlags2);
  const auto high = static_cast<uint8_t>((held & 0x73) | ((held & kSysReqHeld) != 0 ? 0x80 : 0) |
                                         (board_.bda8(kBdaKbdFlags3) & 0x0C));
  return static_cast<uint16_t>(high << 8 | shift_flags());
}

void Keyboard::wait_for_key(Idle why) {
  bool more = board_.ask(why);
  if (!more && head() == tail()) end_of_input();
}

void Keyboard::end_of_input() {
  ++board_.ended_polls;
  if (board_.end == EndOfInput::kFail) throw InputEnded("input polled for after the last step");
  if (board_.ended_polls > kEndedPollLimit) {
    throw InputEnded("input still polled for long after its end was given as Esc");
  }
  if (head() == tail()) push_key(char_of(kEsc), scan_of(kEsc));
}

bool Keyboard::push_key(uint8_t ch, uint8_t scan) {
  uint16_t key = static_cast<uint16_t>(scan << 8 | ch);
  if (filter_) key = filter_(key);
  // The keyboard interrupt toggles Insert when Ins arrives, before anyone reads it.
  if (scan_of(key) == kScanIns && (char_of(key) == 0 || char_of(key) == kCharGrey)) {
    board_.bda8(kBdaKbdFlags) ^= kFlagInsert;
  }
  const uint16_t at = tail(), after = next(at);
  if (after == head()) {
    speaker_.beep();
    return false;
  }
  board_.set_bda16(at, key);
  board_.set_bda16(kBdaKbdTail, after);
  // The keyboard interrupt clicks the speaker and waits for the click to end.
  if (click_.value_or(false)) speaker_.click();
  return true;
}

bool Keyboard::push_key(std::string_view name) {
  auto code = bios_code(name);
  if (!code) return false;
  return push_key(char_of(*code), scan_of(*code));
}

size_t Keyboard::push_text(std::string_view text) {
  size_t typed = 0;
  for (; typed < text.size() && room() != 0; ++typed) {
    auto ch = static_cast<uint8_t>(text[typed]);
    BiosCode code = bios_code_of_char(ch == '\n' ? uint8_t{'\r'} : ch);
    push_key(char_of(code), scan_of(code));
  }
  return typed;
}

// The left Ctrl and Alt of 0040:0018 go with the flags' Ctrl and Alt, so that 12h
// reports a key held for each.
void Keyboard::held_keys_follow_flags() {
  const uint8_t flags = shift_flags();
  uint8_t& held = board_.bda8(kBdaKbdFlags2);
  held = static_cast<uint8_t>((held & ~(kFlag2LeftCtrl | kFlag2LeftAlt)) |
                              ((flags & kFlagCtrl) != 0 ? kFlag2LeftCtrl : 0) |
                              ((flags & kFlagAlt) != 0 ? kFlag2LeftAlt : 0));
}

void Keyboard::set_shift_flags(uint8_t flags) {
  board_.bda8(kBdaKbdFlags) = flags;
  held_keys_follow_flags();
}

void Keyboard::set_shift_flag(uint8_t mask, bool on) {
  uint8_t& f = board_.bda8(kBdaKbdFlags);
  f = static_cast<uint8_t>(on ? (f | mask) : (f & ~mask));
  held_keys_follow_flags();
}

}  // namespace pcbas
