// The lock-key state of the X server's keyboard (its XKB indicators), for terminals
// that do not report it. libX11 is loaded at run time, so the build does not need it
// and a machine without it simply has no such source.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace pcbas::term {

class XLocks {
 public:
  // Connects to the display named by DISPLAY; nothing when there is none, the library
  // is missing, or the server has no XKB.
  static std::unique_ptr<XLocks> open();
  ~XLocks();
  XLocks(const XLocks&) = delete;
  XLocks& operator=(const XLocks&) = delete;

  // BIOS lock bits (Caps 40h, Num 20h, Scroll 10h) as the indicators show them.
  std::optional<uint8_t> read();
  // The connection's descriptor: readable when the server has sent something, an
  // indicator change among it. -1 once the connection is gone.
  int fd() const;
  // Takes what the server sent. False once the connection has gone away; then nothing
  // of this object may be used but its destructor (which leaves the dead connection be,
  // since libX11 ends the program on a broken one).
  bool take_changes();

 private:
  struct Api;
  XLocks() = default;
  std::unique_ptr<Api> api_;
};

}  // namespace pcbas::term
