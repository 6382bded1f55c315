// The resident mouse driver's part of the PC model: its state and the rules it keeps.
#pragma once

#include <cstdint>

#include "pc/virtual_pc.h"

namespace pcbas {

// Button bits of function 3 and of MouseDriverState::buttons; buttons are numbered
// 0 left, 1 right, 2 middle.
inline constexpr int16_t kMouseLeftBit = 0x01;
inline constexpr int16_t kMouseRightBit = 0x02;
inline constexpr int16_t kMouseMiddleBit = 0x04;
inline constexpr int kMouseButtonCount = 3;

struct MouseDriver {
  // What function 0 leaves: the 640 x 200 virtual screen of the text modes, the pointer
  // hidden in its middle, no button events counted. The driver starts out so too.
  static constexpr MouseDriverState kReset = {true, 320, 100, 0,  639, 0,  199, 0,
                                              -1,   {},  {},  {}, {},  {}, {}};

  MouseDriverState state = kReset;
  int16_t button_report = 2;  // the count function 0 gives: 2, 3, or -1 (FFFFh)

  // Function 0: back to kReset, but for whether a driver is there and the buttons held,
  // which are the hardware's.
  void reset();
  // The pointer moves, kept within the ranges.
  void move(int16_t x, int16_t y);
  // Functions 7 and 8: ranges given the wrong way round are swapped.
  void set_x_range(int16_t min, int16_t max);
  void set_y_range(int16_t min, int16_t max);
  // The physical button: a press or release counts only when the button changes.
  void button(int button, bool down);
  // Functions 5 (releases false) and 6 (releases true).
  void events(bool releases, int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
              int16_t& y);
};

}  // namespace pcbas
