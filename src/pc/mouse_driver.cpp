// The resident mouse driver: position in virtual coordinates, ranges, the show/hide
// counter and the per-button press and release counters.
#include "pc/mouse_driver.h"

#include <algorithm>

namespace pcbas {

namespace {

// Virtual units per text cell, by mode: the driver's view of the screen.
std::pair<int, int> cell_size(uint8_t mode) {
  if (mode <= 1) return {16, 8};
  if (mode <= 3 || mode == 7) return {8, 8};
  if (mode <= 6) return {mode == 6 ? 1 : 2, 1};
  return {1, 1};
}

}  // namespace

// --- The driver's functions ---

// Back to kReset, but for whether a driver is there and the buttons held, which are the
// hardware's.
void MouseDriver::reset_driver(int16_t& buttons) {
  if (!state_.present) return;
  buttons = button_report_;
  const int16_t held = state_.buttons;
  state_ = kReset;
  state_.buttons = held;
}

void MouseDriver::press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                             int16_t& y) {
  wait();
  if (state_.present) events(false, button, buttons, count, x, y);
}

void MouseDriver::release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                               int16_t& y) {
  wait();
  if (state_.present) events(true, button, buttons, count, x, y);
}

// Ranges given the wrong way round are swapped.
void MouseDriver::x_range(int16_t min, int16_t max) {
  if (!state_.present) return;
  if (min > max) std::swap(min, max);
  state_.min_x = min;
  state_.max_x = max;
  state_.x = std::clamp(state_.x, min, max);
}

void MouseDriver::y_range(int16_t min, int16_t max) {
  if (!state_.present) return;
  if (min > max) std::swap(min, max);
  state_.min_y = min;
  state_.max_y = max;
  state_.y = std::clamp(state_.y, min, max);
}

// The count since the last such query, which then starts again, and where the last
// event happened. A button number the driver does not know reports the current state
// and position with a count of 0 and clears nothing.
void MouseDriver::events(bool releases, int16_t button, int16_t& buttons, int16_t& count,
                         int16_t& x, int16_t& y) {
  buttons = state_.buttons;
  if (button < 0 || button >= kMouseButtonCount) {
    count = 0;
    x = state_.x;
    y = state_.y;
    return;
  }
  auto b = static_cast<size_t>(button);
  auto& counts = releases ? state_.releases : state_.presses;
  count = static_cast<int16_t>(counts[b]);
  x = releases ? state_.release_x[b] : state_.press_x[b];
  y = releases ? state_.release_y[b] : state_.press_y[b];
  counts[b] = 0;
}

// --- Controls ---

void MouseDriver::set_present(bool present) {
  state_.present = present;
}

void MouseDriver::set_button_report(int16_t buttons) {
  button_report_ = buttons;
}

void MouseDriver::button(int button, bool down) {
  if (button < 0 || button >= kMouseButtonCount) return;
  auto b = static_cast<size_t>(button);
  auto bit = static_cast<int16_t>(1 << button);
  bool held = (state_.buttons & bit) != 0;
  if (held == down) return;
  if (down) {
    state_.buttons = static_cast<int16_t>(state_.buttons | bit);
    ++state_.presses[b];
    state_.press_x[b] = state_.x;
    state_.press_y[b] = state_.y;
  } else {
    state_.buttons = static_cast<int16_t>(state_.buttons & ~bit);
    ++state_.releases[b];
    state_.release_x[b] = state_.x;
    state_.release_y[b] = state_.y;
  }
}

void MouseDriver::move_to_cell(int row, int column) {
  row = std::clamp(row, 0, video_.text_rows() - 1);
  column = std::clamp(column, 0, video_.text_columns() - 1);
  auto [cw, ch] = cell_size(video_.mode());
  move(static_cast<int16_t>(column * cw), static_cast<int16_t>(row * ch));
}

std::pair<int, int> MouseDriver::cell() const {
  auto [cw, ch] = cell_size(video_.mode());
  return {state_.y / ch, state_.x / cw};
}

}  // namespace pcbas
