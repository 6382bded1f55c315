// The keyboard BIOS's part of the PC model. The shift flag byte is not kept here: it
// lives in the BIOS data area at 0040:0017, where programs read it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace pcbas {

struct Keyboard {
  std::deque<uint16_t> keys;  // (scan << 8) | character, oldest first
  std::optional<bool> click;  // the last 04h request, if any
};

}  // namespace pcbas
