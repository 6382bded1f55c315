// Bytes from the terminal to what a PC keyboard and mouse would have given: BIOS
// (character, scan code) pairs with their modifier keys, mouse reports and lock states.
// The decoder is pure: the caller reads the bytes and says when the Esc wait ran out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcbas::term {

struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
  uint8_t modifiers = 0;  // keyboard flag bits: Alt 08h, Ctrl 04h, left Shift 02h
  bool operator==(const KeyEvent&) const = default;
};

struct MouseEvent {
  enum class Kind { kMove, kPress, kRelease } kind = Kind::kMove;
  int column = 0;  // 0-based terminal cell
  int row = 0;
  int button = 0;  // 0 left, 1 right, 2 middle (the driver's numbering)
  bool operator==(const MouseEvent&) const = default;
};

// Caps Lock and Num Lock as the kitty keyboard protocol reports them.
struct LockEvent {
  bool caps = false;
  bool num = false;
  bool operator==(const LockEvent&) const = default;
};

struct InputEvent {
  enum class Kind {
    kKey,
    kMouse,
    kLocks,
    kKittySupported,    // reply to the kitty keyboard query
    kDeviceAttributes,  // reply to the primary device attributes query
  } kind = Kind::kKey;
  KeyEvent key;
  MouseEvent mouse;
  LockEvent locks;
};

class KeyDecoder {
 public:
  // erase_byte: what the terminal sends for Backspace (its VERASE, 7Fh or 08h); the
  // other of the two is Ctrl+Backspace.
  explicit KeyDecoder(uint8_t erase_byte = 0x7F) : erase_(erase_byte) {}

  void feed(const uint8_t* data, size_t size, std::vector<InputEvent>& out);
  void feed(const std::string& bytes, std::vector<InputEvent>& out) {
    feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  }
  // The wait for more of a sequence ran out: a lone Esc is the Esc key, and an
  // unfinished sequence is given up.
  void timeout(std::vector<InputEvent>& out);
  // Whether bytes are held back waiting for the rest of a sequence.
  bool pending() const { return state_ != State::kGround || !utf8_.empty(); }
  bool in_paste() const { return paste_; }
  // With the kitty keyboard protocol in force, every key report carries the lock
  // states, so each one also gives a LockEvent.
  void set_kitty(bool on) { kitty_ = on; }

 private:
  enum class State { kGround, kEsc, kCsi, kSs3, kLinuxFn, kX10Mouse };

  void ground_byte(uint8_t b, std::vector<InputEvent>& out, bool alt);
  void text_char(char32_t cp, std::vector<InputEvent>& out, uint8_t modifiers, unsigned raw_mods);
  void finish_csi(uint8_t final_byte, std::vector<InputEvent>& out);
  void finish_ss3(uint8_t final_byte, std::vector<InputEvent>& out);
  void code_key(uint32_t code, uint32_t shifted, unsigned mods, std::vector<InputEvent>& out);
  void key(std::vector<InputEvent>& out, uint8_t ch, uint8_t scan, uint8_t modifiers,
           unsigned raw_mods);
  void paste_byte(uint8_t b, std::vector<InputEvent>& out);
  void paste_text(uint8_t b, std::vector<InputEvent>& out);
  // Takes a byte of a UTF-8 sequence; false when b is no part of one.
  bool utf8_byte(uint8_t b, std::vector<InputEvent>& out);
  void byte(uint8_t b, std::vector<InputEvent>& out);
  void mouse_report(unsigned cb, unsigned x, unsigned y, bool release,
                    std::vector<InputEvent>& out);
  void named_key(int which, unsigned mods, std::vector<InputEvent>& out);

  uint8_t erase_;
  State state_ = State::kGround;
  std::string seq_;  // parameter and intermediate bytes of the sequence being read
  std::string utf8_;
  bool paste_ = false;
  bool paste_cr_ = false;  // the last pasted byte was CR, so a following LF adds nothing
  bool kitty_ = false;
  bool seq_overflow_ = false;
  std::string paste_match_;  // bytes that may be the start of the paste end marker
};

// The BIOS scan code of the key that types an ASCII character on a US keyboard.
uint8_t scan_of_ascii(uint8_t ch);

}  // namespace pcbas::term
