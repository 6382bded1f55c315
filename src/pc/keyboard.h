// The keyboard and its BIOS: the key queue, the click, and the shift flag byte, which is
// not kept here but in the BIOS data area at 0040:0017, where programs read it. A key
// poll that finds the queue empty waits at the board's idle seam; at the end of input
// the keyboard gives Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "frame/platform.h"
#include "pc/board.h"
#include "pc/timer_speaker.h"

namespace pcbas {

// Applied to each key before it enters the queue, as a program's own keyboard handler
// would: the key, (scan code << 8) | character, and what goes into the queue instead.
using KeyFilter = std::function<uint16_t(uint16_t key)>;

class Keyboard {
 public:
  Keyboard(Board& board, TimerSpeaker& speaker) : board_(board), speaker_(speaker) {}

  // --- The BIOS, interrupt 16h ---
  uint16_t read();             // 00h; waits for a key
  bool peek(uint16_t& key);    // 01h; the key stays queued
  void set_click(uint8_t on);  // 04h; 0 off, 1 on, anything else ignored

  // A key poll found the queue empty: the idle seam's turn, and the end of input if it
  // says none can come. A mouse query that meets the end of input ends it here too: the
  // keyboard gives Esc to whatever polls it, so a polling loop always ends, and
  // kEndedPollLimit polls after that it fails anyway.
  void wait_for_key(Idle why);
  void end_of_input();

  // --- Controls ---
  // A name is a key of frame/bios_keys.h as bios_code() reads it: a single character,
  // or a key name with an optional "Shift+", "Ctrl+" or "Alt+" ("Enter", "Ctrl+Left",
  // "Alt+Del", "F12", "PgUp"). Returns false for an unknown name.
  void push_key(uint8_t ch, uint8_t scan);
  bool push_key(std::string_view name);
  void push_text(std::string_view text);  // each byte as its key; '\n' as Enter
  size_t pending() const { return keys_.size(); }
  void clear() { keys_.clear(); }
  void set_filter(KeyFilter filter) { filter_ = std::move(filter); }
  const KeyFilter& filter() const { return filter_; }
  void set_shift_flags(uint8_t flags);  // the whole byte at 0040:0017
  void set_shift_flag(uint8_t mask, bool on);
  uint8_t shift_flags() const;                          // also 02h
  std::optional<bool> click() const { return click_; }  // last 04h request, if any

 private:
  Board& board_;
  TimerSpeaker& speaker_;
  std::deque<uint16_t> keys_;  // (scan << 8) | character, oldest first
  std::optional<bool> click_;
  KeyFilter filter_;
};

inline uint16_t Keyboard::read() {
  // The end of input gives Esc or throws, so this wait always ends headless.
  while (keys_.empty()) wait_for_key(Idle::kKeyRead);
  uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

inline bool Keyboard::peek(uint16_t& key) {
  if (keys_.empty()) wait_for_key(Idle::kKeyPeek);
  if (keys_.empty()) return false;
  key = keys_.front();
  return true;
}

inline uint8_t Keyboard::shift_flags() const {
  return board_.bda8(kBdaKbdFlags);
}

inline void Keyboard::set_click(uint8_t on) {
  // Only 0 and 1 are defined; the BIOS ignores anything else.
  if (on <= 1) click_ = on == 1;
}

}  // namespace pcbas
