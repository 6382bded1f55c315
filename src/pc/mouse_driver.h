// The resident mouse driver (interrupt 33h): position in virtual coordinates, ranges,
// the show/hide counter, the per-button press and release counters, the motion counters
// and the settings a program may make, with the rules the driver keeps. In the text
// modes the driver draws its pointer into video memory as a driver does: the cell under
// it ANDed with the screen mask and XORed with the pointer mask (function 0Ah; at first
// 77FFh and 7700h, the colours inverted), the cell as it was put back when the pointer
// moves or hides, unless a program has written the cell since, which then keeps what
// was written. A screen shows the pointer by showing video memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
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

// What functions 24h and 2Ah say of the driver: version 7.05, a PS/2 mouse (IRQ 12,
// which function 24h gives as 0).
inline constexpr uint16_t kMouseDriverVersion = 0x0705;
inline constexpr uint8_t kMouseTypePs2 = 4;

// The driver's state, as the driver keeps it; what function 0 leaves: the 640 x 200
// virtual screen of the text modes, the pointer hidden in its middle, the default text
// pointer on page 0, no events counted.
struct MouseDriverState {
  bool present = true;
  int16_t x = 320, y = 100;
  int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  int16_t buttons = 0;         // bit 0 left, 1 right, 2 middle
  int16_t show_counter = -1;   // 0 = visible, below 0 = hidden
  std::array<uint16_t, 3> presses{}, releases{};  // counted since the last query, by button
  std::array<int16_t, 3> press_x{}, press_y{};    // where each button last went down
  std::array<int16_t, 3> release_x{}, release_y{};
  // Function 0Ah: the software pointer's masks, or the hardware cursor's scan lines.
  bool hardware_pointer = false;
  uint16_t screen_mask = 0x77FF, pointer_mask = 0x7700;
  int16_t mickeys_x = 0, mickeys_y = 0;           // 0Bh: moved since the last query
  int16_t mickeys_per_8_x = 8, mickeys_per_8_y = 16;  // 0Fh
  // 10h: where the pointer hides, until function 1 clears it.
  bool excluding = false;
  int16_t exclude_left = 0, exclude_top = 0, exclude_right = 0, exclude_bottom = 0;
  int16_t double_speed = 64;  // 13h, mickeys per second
  int16_t speed_x = 50, speed_y = 50, speed_threshold = 50;  // 1Ah, 1 to 100
  int16_t page = 0;  // 1Dh: the display page the pointer is drawn on
  int16_t hot_x = 0, hot_y = 0;
};

class MouseDriver {
 public:
  static constexpr MouseDriverState kReset{};

  // The queries wait at the board's idle seam; the keyboard ends the input when it says
  // none can come; cells are the video mode's, the pointer drawn in its memory.
  MouseDriver(Board& board, Keyboard& keyboard, Video& video)
      : board_(board), keyboard_(keyboard), video_(video) {}

  // --- The driver's functions. Without a driver each returns at once, its outputs left
  // as the caller preset them. ---
  void reset_driver(int16_t& buttons);                       // 0
  void show();                                               // 1
  void hide();                                               // 2
  void get_state(int16_t& buttons, int16_t& x, int16_t& y);  // 3
  // In the text modes the pointer goes to the top left of the cell holding the point.
  void set_position(int16_t x, int16_t y);  // 4
  void press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                  int16_t& y);  // 5
  void release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                    int16_t& y);           // 6
  void x_range(int16_t min, int16_t max);  // 7
  void y_range(int16_t min, int16_t max);  // 8
  // 0 a software pointer with these masks; anything else the hardware cursor with these
  // scan lines, set through the video BIOS (the software pointer is then not drawn).
  void text_pointer(uint16_t type, uint16_t screen_mask, uint16_t pointer_mask);  // 0Ah
  void motion(int16_t& x, int16_t& y);               // 0Bh; the counters then start again
  void mickey_ratio(int16_t x, int16_t y);           // 0Fh; ratios below 1 are ignored
  void exclude(int16_t left, int16_t top, int16_t right, int16_t bottom);  // 10h
  void set_double_speed(int16_t threshold);          // 13h; 0 is the default, 64
  void set_sensitivity(int16_t x, int16_t y, int16_t threshold);  // 1Ah; taken into 1-100
  void sensitivity(int16_t& x, int16_t& y, int16_t& threshold) const;  // 1Bh
  void set_page(int16_t page);                       // 1Dh; pages past the eighth ignored
  void page(int16_t& page) const;                    // 1Eh
  void software_reset(int16_t& status, int16_t& buttons);  // 21h; status FFFFh
  void version(uint16_t& version, uint8_t& type, uint8_t& irq) const;  // 24h
  void hot_spot(int16_t& counter, int16_t& x, int16_t& y, int16_t& type) const;  // 2Ah

  // --- Controls ---
  void set_present(bool present);
  void set_button_report(int16_t buttons);  // what reset reports: 2, 3, or -1
  // The physical mouse: moves are clamped to the driver's ranges and counted in mickeys;
  // a press or release counts only when the button changes. Buttons outside 0-2 are
  // ignored.
  void move(int16_t x, int16_t y);
  void button(int button, bool down);  // 0 left, 1 right, 2 middle
  // Moves the mouse over a 0-based text cell of the current mode, taken at the screen's
  // edge when it lies past it: where the driver reports a mouse over that cell.
  void move_to_cell(int row, int column);
  // The 0-based text cell under the driver's pointer position, in the current mode (it
  // may lie past the screen when the driver's ranges do).
  std::pair<int, int> cell() const;  // {row, column}
  const MouseDriverState& state() const { return state_; }
  // Where the pointer is drawn in memory and the cell it covers there, while the cell
  // still shows it: the screen as the program wrote it has that cell instead.
  std::optional<std::pair<uint32_t, uint16_t>> covered() const;

 private:
  void wait();
  void events(bool releases, int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
              int16_t& y);
  void place(int16_t x, int16_t y);
  // Puts the pointer where the state says it shows, or takes it away; forced draws it
  // afresh even where it was drawn.
  void redraw(bool forced = false);
  void remove();
  std::optional<uint32_t> pointer_address();

  Board& board_;
  Keyboard& keyboard_;
  Video& video_;
  MouseDriverState state_ = kReset;
  int16_t button_report_ = 2;  // the count function 0 gives: 2, 3, or -1 (FFFFh)
  int32_t mickey_rest_x_ = 0, mickey_rest_y_ = 0;  // eighths of a mickey not yet counted
  // The pointer in video memory: where, the cell it covers, and what was drawn there.
  bool drawn_ = false;
  uint32_t drawn_at_ = 0;
  uint16_t under_ = 0, drawn_word_ = 0;
  struct Spot {
    int16_t x, y, page;
    uint8_t mode;
    bool operator==(const Spot&) const = default;
  };
  std::optional<Spot> spot_;  // where spot_address_ was worked out for
  std::optional<uint32_t> spot_address_;
};

// Every query is a turn of the idle seam; one that says no input can come ends it.
inline void MouseDriver::wait() {
  if (board_.idle && !board_.idle(Idle::kMouse)) keyboard_.end_of_input();
}

inline void MouseDriver::get_state(int16_t& buttons, int16_t& x, int16_t& y) {
  wait();
  if (!state_.present) return;
  buttons = state_.buttons;
  x = state_.x;
  y = state_.y;
}

}  // namespace pcbas
