// Bytes from the terminal to what a PC keyboard and mouse would have given: BIOS
// (character, scan code) pairs with their modifier keys, mouse reports and lock states.
// The decoder is pure: the caller reads the bytes and says when the Esc wait ran out.
// It splits the stream into sequences and hands each to its protocol: legacy_keys
// (plain bytes, CSI and SS3 keys), kitty_keys, sgr_mouse and bracketed_paste.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/term/bracketed_paste.h"
#include "host/term/key_codes.h"
#include "host/term/legacy_keys.h"
#include "host/term/sgr_mouse.h"

namespace pcbas::term {

// Caps Lock and Num Lock as the kitty keyboard protocol reports them (a Scroll Lock key
// press flips Scroll Lock), or all three as win32-input-mode reports them.
struct LockEvent {
  bool caps = false;
  bool num = false;
  bool toggle_scroll = false;
  bool scroll_known = false;  // scroll holds Scroll Lock's state
  bool scroll = false;
  bool operator==(const LockEvent&) const = default;
};

// How the terminal marks Alt when it does not send Esc first.
enum class MetaMode {
  kNone,      // bytes of 80h and above are text
  kEightBit,  // a byte that is no UTF-8 is a character with bit 7 set for Alt
  kUtf8,      // also U+0080-U+00FF: the terminal set bit 7 and sent the result as UTF-8
};

struct InputEvent {
  enum class Kind {
    kKey,
    kMouse,
    kLocks,
    kKittySupported,    // reply to the kitty keyboard query
    kDeviceAttributes,  // reply to the primary device attributes query
    kTerminalType,      // reply to the secondary device attributes query: value
    kModeReport,        // reply to a DEC private mode query: mode, value
    kString,            // a DCS, OSC, APC, PM or SOS string: text
  } kind = Kind::kKey;
  KeyEvent key;
  MouseEvent mouse;
  LockEvent locks;
  uint32_t mode = 0;
  // A mode's state (0 unknown mode, 1 set, 2 reset, 3 always set, 4 always reset), or
  // the terminal's type number.
  uint32_t value = 0;
  std::string text;  // the string's introducer ('P', ']', '_', '^', 'X') and its body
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
  // The bytes of one read from a terminal whose locale is UTF-8. A terminal writes a
  // character whole, so a read of one byte of 80h or above with nothing before it is no
  // UTF-8: the terminal sets bit 7 for Meta, and it is Alt with the low seven bits. A
  // byte that may begin a character waits as Esc does for the rest of it first.
  void feed_read(const uint8_t* data, size_t size, std::vector<InputEvent>& out);
  // How many keys feed_read took as Alt from the meta bit so far.
  uint64_t meta_bit_keys() const { return meta_bit_keys_; }
  // The wait for more of a sequence ran out: a lone Esc is the Esc key, and an
  // unfinished sequence is given up.
  void timeout(std::vector<InputEvent>& out);
  // Whether bytes are held back waiting for the rest of a sequence.
  // A string that has begun its body waits for its end without the Esc wait.
  bool pending() const {
    return (state_ != State::kGround && !(in_string() && string_.size() > 1)) || utf8_.pending();
  }
  bool in_paste() const { return paste_.active(); }
  // Inside a DCS, OSC, APC, PM or SOS string, which may take longer than the Esc wait.
  bool in_string() const { return state_ == State::kString || state_ == State::kStringEsc; }
  // With the kitty keyboard protocol in force, every key report carries the lock
  // states, so each one also gives a LockEvent.
  void set_kitty(bool on) { kitty_ = on; }
  void set_meta(MetaMode m) { meta_ = m; }
  void set_quirks(const KeyQuirks& q) { quirks_ = q; }
  // No byte came for a long while (the front-end waits 100 ms): a paste whose end
  // marker never came, or a string with no terminator, ends here.
  void quiet(std::vector<InputEvent>& out);
  // The longest string body kept for a kString event; the rest is read and dropped.
  static constexpr size_t kMaxString = 256;

 private:
  // kEscEsc: Esc twice, the second perhaps beginning a sequence that the first makes
  // Alt+ that key.
  enum class State { kGround, kEsc, kEscEsc, kCsi, kSs3, kLinuxFn, kX10Mouse, kString, kStringEsc };

  void byte(uint8_t b, std::vector<InputEvent>& out);
  // CSI or SS3 begins; alt: an Esc came before its own.
  void begin_sequence(uint8_t introducer, bool alt);
  void finish_csi(uint8_t final_byte, std::vector<InputEvent>& out);
  void win32_event(const Params& p, std::vector<InputEvent>& out);
  void emit(const std::optional<KeyEvent>& k, unsigned raw_mods, std::vector<InputEvent>& out);
  void emit_mouse(const std::optional<MouseEvent>& m, std::vector<InputEvent>& out);
  void paste_byte(uint8_t b, std::vector<InputEvent>& out);
  void text(char32_t cp, std::vector<InputEvent>& out);
  void meta_byte(uint8_t b, std::vector<InputEvent>& out);
  void held_as_meta(std::vector<InputEvent>& out);
  void string_byte(uint8_t b, std::vector<InputEvent>& out);
  void end_string(std::vector<InputEvent>& out);

  uint8_t erase_;
  State state_ = State::kGround;
  std::string seq_;  // parameter and intermediate bytes of the sequence being read
  bool seq_overflow_ = false;
  bool alt_prefix_ = false;  // an Esc came before the sequence being read
  Utf8Reader utf8_;
  PasteReader paste_;
  bool kitty_ = false;
  MetaMode meta_ = MetaMode::kNone;
  KeyQuirks quirks_;
  bool lone_lead_ = false;  // the UTF-8 lead byte held came alone in its read
  uint64_t meta_bit_keys_ = 0;
  std::vector<KeyEvent> pasted_;
  std::string string_;  // the string sequence being read, up to kMaxString bytes
};

}  // namespace pcbas::term
