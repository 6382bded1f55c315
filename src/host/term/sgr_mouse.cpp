#include "host/term/sgr_mouse.h"

namespace pcbas::term {

std::optional<MouseEvent> mouse_report(unsigned cb, unsigned x, unsigned y, bool release) {
  if (cb & (64 | 128)) return std::nullopt;  // wheel and extra buttons: the PC mouse has none
  MouseEvent e;
  e.column = x >= 1 ? static_cast<int>(x - 1) : 0;
  e.row = y >= 1 ? static_cast<int>(y - 1) : 0;
  unsigned b = cb & 3;
  if (cb & 32) {
    e.kind = MouseEvent::Kind::kMove;
  } else if (b == 3) {
    e.kind = MouseEvent::Kind::kRelease;  // the old encoding names no button
    e.button = -1;
  } else {
    e.kind = release ? MouseEvent::Kind::kRelease : MouseEvent::Kind::kPress;
    e.button = b == 0 ? 0 : b == 1 ? 2 : 1;
  }
  return e;
}

}  // namespace pcbas::term
