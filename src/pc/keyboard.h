// The keyboard and its BIOS, as an AT with an enhanced keyboard has them. The type-ahead
// buffer is the BIOS data area's ring (head at 0040:001A, tail at 001C, the ring's start
// and end at 0080 and 0082, by default 001E to 003E: 15 keys), so a program that empties
// it by setting the head to the tail, or stuffs keys into it, or moves it, is obeyed; a
// key that finds it full is dropped with a beep. Keys are stored as the keyboard
// interrupt makes them, (scan code << 8) | character: the grey keys with character E0h,
// keys the old keyboard lacked with F0h. Functions 00h and 01h give what a program
// written for the 84-key keyboard expects, and drop the rest; 10h and 11h give them all.
// The shift flag bytes are the data area's too (0040:0017, 0018 and 0096). A key poll
// that finds the ring empty waits at the board's idle seam; at the end of input the
// keyboard gives Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "frame/bios_keys.h"
#include "frame/platform.h"
#include "pc/board.h"
#include "pc/timer_speaker.h"

namespace pcbas {

// The keyboard's part of the BIOS data area (offsets in segment 0040h).
inline constexpr uint16_t kBdaKbdFlags2 = 0x18;  // keys held: bit 2 SysReq, 1 left Alt, 0 left Ctrl
inline constexpr uint16_t kBdaKbdHead = 0x1A;
inline constexpr uint16_t kBdaKbdTail = 0x1C;
inline constexpr uint16_t kBdaKbdBuffer = 0x1E;     // the ring at power-on, 16 words
inline constexpr uint16_t kBdaKbdBufferEnd = 0x3E;
inline constexpr uint16_t kBdaKbdStart = 0x80;
inline constexpr uint16_t kBdaKbdEnd = 0x82;
inline constexpr uint16_t kBdaKbdFlags3 = 0x96;  // bit 4 enhanced keyboard; 3 right Alt, 2 right Ctrl
inline constexpr uint8_t kFlag3Enhanced = 0x10;
inline constexpr uint8_t kFlag2LeftCtrl = 0x01;
inline constexpr uint8_t kFlag2LeftAlt = 0x02;

// A key from the ring as functions 00h and 01h give it: the grey keys' E0h made 00h, the
// keypad's Enter and / given their main keys' scan codes; nullopt for a key they drop
// (a scan code above 84h, the 84-key keyboard's last, or a character F0h with a scan
// code).
constexpr std::optional<uint16_t> standard_key(uint16_t key) {
  const uint8_t scan = scan_of(key), ch = char_of(key);
  if (scan == kCharGrey) {
    // The keypad's Enter (and Ctrl+Enter) and / are the main keys' to an old program.
    const uint8_t main = ch == '\r' || ch == '\n' ? scan_of(bios_key("Enter")) : scan_of(bios_key("/"));
    return static_cast<uint16_t>(main << 8 | ch);
  }
  if (scan > 0x84) return std::nullopt;
  if (ch == kCharFillIn) return scan == 0 ? std::optional<uint16_t>(key) : std::nullopt;
  if (ch == kCharGrey && scan != 0) return static_cast<uint16_t>(scan << 8);
  return key;
}
// As functions 10h and 11h give it: a character F0h with a scan code made 00h.
constexpr uint16_t extended_key(uint16_t key) {
  if (char_of(key) == kCharFillIn && scan_of(key) != 0) return static_cast<uint16_t>(key & 0xFF00);
  return key;
}

// Applied to each key before it enters the ring, as a program's own keyboard handler
// would: the key, (scan code << 8) | character, and what goes into the ring instead.
using KeyFilter = std::function<uint16_t(uint16_t key)>;

class Keyboard {
 public:
  // Sets the ring up empty and the enhanced keyboard's flag, as the BIOS does at start.
  Keyboard(Board& board, TimerSpeaker& speaker);

  // --- The BIOS, interrupt 16h ---
  uint16_t read();                     // 00h; waits for a key
  bool peek(uint16_t& key);            // 01h; the key stays queued
  uint8_t shift_flags() const;         // 02h
  void set_click(uint8_t on);          // 04h; 0 off, 1 on, anything else ignored
  uint16_t read_extended();            // 10h
  bool peek_extended(uint16_t& key);   // 11h
  uint16_t extended_shift_flags() const;  // 12h: the flags, and the keys held in the high byte

  // A key poll found the ring empty: the idle seam's turn, and the end of input if it
  // says none can come. A mouse query that meets the end of input ends it here too: the
  // keyboard gives Esc to whatever polls it, so a polling loop always ends, and
  // kEndedPollLimit polls after that it fails anyway.
  void wait_for_key(Idle why);
  void end_of_input();

  // --- Controls ---
  // The keyboard interrupt: a key through the filter into the ring (Ins switches Insert
  // first, and the click sounds when it is on). A full ring drops it with a beep: false.
  bool push_key(uint8_t ch, uint8_t scan);
  // A name is a key of frame/bios_keys.h as bios_code() reads it: a single character,
  // or a key name with an optional "Shift+", "Ctrl+" or "Alt+" ("Enter", "Ctrl+Left",
  // "Alt+Del", "F12", "PgUp"). False for an unknown name, or a key the ring dropped.
  bool push_key(std::string_view name);
  // Types each byte as its key ('\n' as Enter) for as long as the ring has room, and
  // returns how many it typed: the rest is the caller's to hold until the ring drains.
  size_t push_text(std::string_view text);
  // Keys waiting in the ring, and how many more it takes.
  size_t pending() const { return fill().keys; }
  size_t room() const { return fill().room; }
  static constexpr size_t kRingKeys = 15;  // the ring at power-on
  void clear();  // head := tail, as a program flushes type-ahead
  void set_filter(KeyFilter filter) { filter_ = std::move(filter); }
  const KeyFilter& filter() const { return filter_; }
  void set_shift_flags(uint8_t flags);  // the whole byte at 0040:0017
  void set_shift_flag(uint8_t mask, bool on);
  std::optional<bool> click() const { return click_; }  // last 04h request, if any

 private:
  uint16_t head() const { return board_.bda16(kBdaKbdHead); }
  uint16_t tail() const { return board_.bda16(kBdaKbdTail); }
  uint16_t next(uint16_t at) const;
  struct Fill {
    size_t keys, room;
  };
  Fill fill() const;
  bool counted_ring() const;  // a ring as the BIOS sets one up, or moved whole
  uint16_t take();
  bool front_standard(uint16_t& key);
  void held_keys_follow_flags();

  Board& board_;
  TimerSpeaker& speaker_;
  std::optional<bool> click_;
  KeyFilter filter_;
};

inline uint16_t Keyboard::next(uint16_t at) const {
  at = static_cast<uint16_t>(at + 2);
  return at >= board_.bda16(kBdaKbdEnd) ? board_.bda16(kBdaKbdStart) : at;
}

// The key at the head as 00h and 01h give it, with the keys they drop taken out of the
// ring on the way, as the BIOS does; false when none waits.
inline bool Keyboard::front_standard(uint16_t& key) {
  while (head() != tail()) {
    if (auto k = standard_key(board_.bda16(head()))) {
      key = *k;
      return true;
    }
    take();
  }
  return false;
}

inline uint16_t Keyboard::read() {
  uint16_t key = 0;
  // The end of input gives Esc or throws, so this wait always ends headless.
  while (!front_standard(key)) wait_for_key(Idle::kKeyRead);
  take();
  return key;
}

inline bool Keyboard::peek(uint16_t& key) {
  if (front_standard(key)) return true;
  wait_for_key(Idle::kKeyPeek);
  return front_standard(key);
}

inline uint8_t Keyboard::shift_flags() const {
  return board_.bda8(kBdaKbdFlags);
}

inline void Keyboard::set_click(uint8_t on) {
  // Only 0 and 1 are defined; the BIOS ignores anything else.
  if (on <= 1) click_ = on == 1;
}

}  // namespace pcbas
