// The resident mouse driver (interrupt 33h): position in virtual coordinates, ranges,
// the show/hide counter and the per-button press and release counters, with the rules
// the driver keeps. The driver leaves video RAM alone: a front-end draws the pointer
// when show_counter is 0, so cells read back as the library wrote them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "pc/board.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace pcbas {

// Button bits of function 3 and of MouseDriverState::buttons; buttons are numbered
// 0 left, 1 right, 2 middle.
inline constexpr int16_t kMouseLeftBit = 0x01;
inline constexpr int16_t kMouseRightBit = 0x02;
inline constexpr int16_t kMouseMiddleBit = 0x04;
inline constexpr int kMouseButtonCount = 3;

// The mouse driver's state, as the driver keeps it.
struct MouseDriverState {
  bool present;
  int16_t x, y;
  int16_t min_x, max_x, min_y, max_y;
  int16_t buttons;                            // bit 0 left, 1 right, 2 middle
  int16_t show_counter;                       // 0 = visible, below 0 = hidden
  std::array<uint16_t, 3> presses, releases;  // counted since the last query, by button
  std::array<int16_t, 3> press_x, press_y;    // where each button last went down
  std::array<int16_t, 3> release_x, release_y;
};

class MouseDriver {
 public:
  // What function 0 leaves: the 640 x 200 virtual screen of the text modes, the pointer
  // hidden in its middle, no button events counted. The driver starts out so too.
  static constexpr MouseDriverState kReset = {true, 320, 100, 0,  639, 0,  199, 0,
                                              -1,   {},  {},  {}, {},  {}, {}};

  // The queries wait at the board's idle seam; the keyboard ends the input when it says
  // none can come; cells are the video mode's.
  MouseDriver(Board& board, Keyboard& keyboard, const Video& video)
      : board_(board), keyboard_(keyboard), video_(video) {}

  // --- The driver's functions. Without a driver each returns at once, its outputs left
  // as the caller preset them. ---
  void reset_driver(int16_t& buttons);                       // 0
  void show();                                               // 1
  void hide();                                               // 2
  void get_state(int16_t& buttons, int16_t& x, int16_t& y);  // 3
  void set_position(int16_t x, int16_t y);                   // 4
  void press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                  int16_t& y);  // 5
  void release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                    int16_t& y);           // 6
  void x_range(int16_t min, int16_t max);  // 7
  void y_range(int16_t min, int16_t max);  // 8

  // --- Controls ---
  void set_present(bool present);
  void set_button_report(int16_t buttons);  // what reset reports: 2, 3, or -1
  // The physical mouse: moves are clamped to the driver's ranges; a press or release
  // counts only when the button changes. Buttons outside 0-2 are ignored.
  void move(int16_t x, int16_t y);
  void button(int button, bool down);  // 0 left, 1 right, 2 middle
  // Moves the mouse over a 0-based text cell of the current mode, taken at the screen's
  // edge when it lies past it: where the driver reports a mouse over that cell.
  void move_to_cell(int row, int column);
  // The 0-based text cell under the driver's pointer position, in the current mode (it
  // may lie past the screen when the driver's ranges do).
  std::pair<int, int> cell() const;  // {row, column}
  const MouseDriverState& state() const { return state_; }

 private:
  void wait();
  void events(bool releases, int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
              int16_t& y);

  Board& board_;
  Keyboard& keyboard_;
  const Video& video_;
  MouseDriverState state_ = kReset;
  int16_t button_report_ = 2;  // the count function 0 gives: 2, 3, or -1 (FFFFh)
};

// Every query is a turn of the idle seam; one that says no input can come ends it.
inline void MouseDriver::wait() {
  if (board_.idle && !board_.idle(Idle::kMouse)) keyboard_.end_of_input();
}

inline void MouseDriver::show() {
  if (state_.present && state_.show_counter < 0) ++state_.show_counter;
}

inline void MouseDriver::hide() {
  if (state_.present && state_.show_counter > INT16_MIN) --state_.show_counter;
}

inline void MouseDriver::get_state(int16_t& buttons, int16_t& x, int16_t& y) {
  wait();
  if (!state_.present) return;
  buttons = state_.buttons;
  x = state_.x;
  y = state_.y;
}

inline void MouseDriver::set_position(int16_t x, int16_t y) {
  if (state_.present) move(x, y);
}

inline void MouseDriver::move(int16_t x, int16_t y) {
  state_.x = std::clamp(x, state_.min_x, state_.max_x);
  state_.y = std::clamp(y, state_.min_y, state_.max_y);
}

}  // namespace pcbas
