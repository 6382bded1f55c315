// The terminal itself: raw mode, the alternate screen, mouse and paste reports, and
// giving it all back on every way out of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcbas::term {

enum class CursorProtocol { kDecscusr, kLinuxConsole };

struct TerminalOptions {
  bool alternate_screen = true;
  bool mouse = true;
  bool paste = true;
  bool keypad = true;  // may the application keypad be asked for
};

// DEC private mode values as a mode query reports them.
inline constexpr int kModeUnknown = 0, kModeSet = 1, kModeReset = 2;

// Key modes the front-end switches on once it knows the terminal.
struct KeyModes {
  bool kitty = false;
  // Esc before Meta and Alt keys (xterm's 1036 and 1039), with what they were before.
  bool meta_escape = false;
  int previous_meta = kModeUnknown, previous_alt = kModeUnknown;
  // xterm's modifyOtherKeys level 2, so Ctrl+H, Ctrl+I and Ctrl+M have codes of their own.
  bool modify_other_keys = false;
  // The application keypad (and xterm's Num Lock handling off), so keypad keys come as
  // the keypad's; with the keypad mode (DECNKM, 66) there was before.
  bool keypad = false;
  int previous_keypad = kModeUnknown;
  // xterm's own Num Lock handling (1035) gives digits for the keypad whatever the keypad
  // mode; it is off while the program runs.
  int previous_num_lock = kModeUnknown;
  // Windows Terminal's win32-input-mode (9001). Always reset on the way out: a console
  // host reports the mode set for its own link, and a shell left with it set would get
  // key records instead of keys.
  bool win32 = false;
};

class Terminal {
 public:
  // Takes over the terminal behind in_fd and out_fd. Only one Terminal may be active in a
  // process, since signals restore through process-wide state; a second, or a descriptor
  // that is no terminal, leaves ok() false and changes nothing.
  Terminal(int in_fd, int out_fd, TerminalOptions options = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return ok_; }
  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }
  // Readable when a signal asks for attention (a resize or a continue).
  int wake_fd() const;
  // Empties the wake descriptor once poll() says it is readable.
  void drain_wake();
  // Whether the size changed (or the program was continued) since the last call. Reads a
  // flag only, so it costs no system call.
  bool take_resize();
  // Rows and columns; 0 when the terminal will not say.
  std::pair<int, int> size() const;
  // What the terminal sends for Backspace.
  uint8_t erase_byte() const { return erase_; }
  CursorProtocol cursor_protocol() const { return cursor_protocol_; }
  // The lock key flags (BIOS bits Caps 40h, Num 20h, Scroll 10h) of the Linux console's
  // keyboard; none elsewhere.
  std::optional<uint8_t> console_locks() const;

  bool write_all(std::string_view bytes);
  // Stops the program as Ctrl+Z stops others (SIGTSTP): the terminal is given back while
  // stopped and taken again on a continue.
  void suspend();
  // Switches the kitty keyboard protocol on (undone on restore).
  void enable_kitty();
  // Switches the key modes on as given, and has restore (and every signal) put back
  // what was there before.
  void set_key_modes(const KeyModes& modes);
  const KeyModes& key_modes() const { return modes_; }
  bool linux_console() const { return linux_console_; }
  // Gives the terminal back as it was. Safe to call more than once.
  void restore();

 private:
  bool ok_ = false;
  int in_fd_ = -1, out_fd_ = -1;
  uint8_t erase_ = 0x7F;
  CursorProtocol cursor_protocol_ = CursorProtocol::kDecscusr;
  bool linux_console_ = false;
  KeyModes modes_;
};

// What xterm-compatible terminals are asked at start, before any key mode is set: the
// Meta, Alt, keypad and Num Lock modes in force, to put back on exit.
inline constexpr std::string_view kModeQueries = "\x1b[?1036$p\x1b[?1039$p\x1b[?66$p\x1b[?1035$p";
// Asked once the modes are set: whether the terminal obeyed the request for Esc before
// Meta keys.
inline constexpr std::string_view kMetaQuery = "\x1b[?1036$p";
// A truecolour background set, then read back (DECRQSS): a terminal that answers with
// the same colour shows truecolour.
inline constexpr std::string_view kColourQuery = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";

// Disambiguate, report alternate keys, report every key as a sequence: so plain
// letters also carry the lock states, and lock keys come as keys of their own.
inline constexpr std::string_view kKittyFlags = "\x1b[>13u";

// Whether the terminal has win32-input-mode: a mode it knows is reported set or reset.
inline constexpr std::string_view kWin32Query = "\x1b[?9001$p";
// Who the terminal is: its name and version (XTVERSION), its type number (secondary
// device attributes).
inline constexpr std::string_view kIdentityQuery = "\x1b[>0q\x1b[>c";

// The query whose reply tells whether the kitty keyboard protocol is there: its own
// query, then the device attributes that every terminal answers. Terminals answer in
// order, so that last reply says every earlier query has had its answer.
inline constexpr std::string_view kKittyQuery = "\x1b[?u\x1b[c";

}  // namespace pcbas::term
