// Mouse reports: SGR (CSI < b ; x ; y M or m) and the old X10 form's three bytes.
#pragma once

#include <optional>

namespace pcbas::term {

struct MouseEvent {
  enum class Kind { kMove, kPress, kRelease } kind = Kind::kMove;
  int column = 0;  // 0-based terminal cell
  int row = 0;
  int button = 0;  // 0 left, 1 right, 2 middle (the driver's numbering); -1 any
  bool operator==(const MouseEvent&) const = default;
};

// cb: the button byte (less 32 in the X10 form); x, y: 1-based cells.
std::optional<MouseEvent> mouse_report(unsigned cb, unsigned x, unsigned y, bool release);

}  // namespace pcbas::term
