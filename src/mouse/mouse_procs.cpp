#include "mouse/mouse_procs.h"

#include "mouse/mouse_services.h"

namespace pcbas {

namespace {

constexpr int16_t kSwitchedOff = -2;

uint16_t less_one(int16_t v) {
  return static_cast<uint16_t>(v - 1);
}

}  // namespace

void DLXMOUSE(Library& lib, int16_t& state) {
  if (state == -1) {
    lib.MOUSESTATE = kSwitchedOff;
    state = kSwitchedOff;
    return;
  }
  state = OVERIDEM(lib);
}

void MCURSORM(Library& lib, int16_t& show) {
  if (show != 0) {
    lib.pc().mouse_show();
  } else {
    lib.pc().mouse_hide();
  }
}

void MLOCATIONM(Library& lib, int16_t& row, int16_t& column, int16_t& mode) {
  if (mode < 0) {
    const VirtualPoint p = VIRTUALM(lib, less_one(column), less_one(row));
    lib.pc().mouse_set_position(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    return;
  }
  // Preset, so that without a driver the position reads as the top-left corner.
  int16_t buttons = 0, x = 0, y = 0;
  lib.pc().mouse_get_state(buttons, x, y);
  const MousePosition at = TEXTCELLM(lib, x, y, mode);
  column = at.x_or_column;
  row = at.y_or_row;
}

void MCLEARM(Library& lib) {
  RESETM(lib);
}

void MBUTTONM(Library& lib, int16_t& buttons) {
  // Preset, so that without a driver nothing reads as held.
  int16_t held = 0, x = 0, y = 0;
  lib.pc().mouse_get_state(held, x, y);
  buttons = held;
}

void MPRESSRELM(Library& lib, int16_t& row, int16_t& column, int16_t& count, int16_t& button,
                int16_t& release, int16_t& cells) {
  const bool releases = release != 0;
  const int16_t number = button;
  // Preset, so that without a driver there is no event and nothing held.
  int16_t held = 0, times = 0, x = 0, y = 0;
  if (number >= 0 && number <= 2) {
    if (releases) {
      lib.pc().mouse_release_info(number, held, times, x, y);
    } else {
      lib.pc().mouse_press_info(number, held, times, x, y);
    }
  } else {
    // No such button has a history to ask for: no event, and the buttons held and
    // the place of the pointer now.
    lib.pc().mouse_get_state(held, x, y);
  }
  count = times;
  button = held;
  const MousePosition at = TEXTCELLM(lib, x, y, cells);
  row = at.y_or_row;
  column = at.x_or_column;
}

void MBOUNDM(Library& lib, int16_t& top, int16_t& left, int16_t& rows, int16_t& columns) {
  if (top != 0) {
    const uint16_t first = less_one(top);
    YBOUNDM(lib, first, static_cast<uint16_t>(first + less_one(rows)));
  }
  if (left != 0) {
    const uint16_t first = less_one(left);
    XBOUNDM(lib, first, static_cast<uint16_t>(first + less_one(columns)));
  }
}

}  // namespace pcbas
