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
  // Whether the size changed (or the program was continued) since the last call.
  bool take_resize();
  // Rows and columns; 0 when the terminal will not say.
  std::pair<int, int> size() const;
  // What the terminal sends for Backspace.
  uint8_t erase_byte() const { return erase_; }
  CursorProtocol cursor_protocol() const { return cursor_protocol_; }
  // The lock key flags (BIOS bits Caps 40h, Num 20h, Scroll 10h) of the Linux console's
  // keyboard; none elsewhere.
  std::optional<uint8_t> console_locks() const;
  bool truecolour() const;

  bool write_all(std::string_view bytes);
  // Switches the kitty keyboard protocol on (undone on restore).
  void enable_kitty();
  // Gives the terminal back as it was. Safe to call more than once.
  void restore();

 private:
  bool ok_ = false;
  int in_fd_ = -1, out_fd_ = -1;
  uint8_t erase_ = 0x7F;
  CursorProtocol cursor_protocol_ = CursorProtocol::kDecscusr;
  bool linux_console_ = false;
};

// The query whose reply tells whether the kitty keyboard protocol is there: its own
// query, then the device attributes that every terminal answers.
inline constexpr std::string_view kKittyQuery = "\x1b[?u\x1b[c";

}  // namespace pcbas::term
