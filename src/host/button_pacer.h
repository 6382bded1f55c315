// A program that reads the buttons' state sees each press, however short the click: a
// press and its release may come in one batch of input, so a second change of a button
// waits until the program has asked the driver since the first. The terminal and the
// window pace their clicks with it.
#pragma once

#include <cstdint>

#include "pc/virtual_pc.h"

namespace pcbas {

class ButtonPacer {
 public:
  // Starts a turn of handing changes to the driver. in_mouse_query: the turn is part of
  // a driver call, whose read counts only after it.
  void start_turn(const VirtualPc& pc, bool in_mouse_query) {
    reads_ = pc.calls(Service::kMouseGetState) + pc.calls(Service::kMousePressInfo) +
             pc.calls(Service::kMouseReleaseInfo) - (in_mouse_query ? 1 : 0);
    if (reads_ > reads_at_change_) changed_ = 0;
  }

  // Whether a change of button (0-2; -1 all) may go to the driver now, held back or not;
  // a change let through is counted.
  bool let_through(int button, bool hold) {
    const uint8_t bits = button < 0 ? 0x07 : static_cast<uint8_t>(1u << (button & 3));
    if (hold && (changed_ & bits)) return false;
    changed_ |= bits;
    reads_at_change_ = reads_;
    return true;
  }

 private:
  uint64_t reads_ = 0;
  uint8_t changed_ = 0;           // buttons changed since the program last read the driver
  uint64_t reads_at_change_ = 0;  // the driver's reads when one changed
};

}  // namespace pcbas
