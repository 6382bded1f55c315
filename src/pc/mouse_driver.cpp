// The resident mouse driver: position in virtual coordinates, ranges, the show/hide
// counter and the per-button press and release counters.
#include "pc/mouse_driver.h"

#include <algorithm>
#include <utility>

#include "pc/pc_state.h"

namespace pcbas {

// --- The driver's rules ---

void MouseDriver::reset() {
  const bool present = state.present;
  const int16_t held = state.buttons;
  state = kReset;
  state.present = present;
  state.buttons = held;
}

void MouseDriver::move(int16_t x, int16_t y) {
  state.x = std::clamp(x, state.min_x, state.max_x);
  state.y = std::clamp(y, state.min_y, state.max_y);
}

void MouseDriver::set_x_range(int16_t min, int16_t max) {
  if (min > max) std::swap(min, max);
  state.min_x = min;
  state.max_x = max;
  state.x = std::clamp(state.x, min, max);
}

void MouseDriver::set_y_range(int16_t min, int16_t max) {
  if (min > max) std::swap(min, max);
  state.min_y = min;
  state.max_y = max;
  state.y = std::clamp(state.y, min, max);
}

void MouseDriver::button(int button, bool down) {
  if (button < 0 || button >= kMouseButtonCount) return;
  auto b = static_cast<size_t>(button);
  auto bit = static_cast<int16_t>(1 << button);
  bool held = (state.buttons & bit) != 0;
  if (held == down) return;
  if (down) {
    state.buttons = static_cast<int16_t>(state.buttons | bit);
    ++state.presses[b];
    state.press_x[b] = state.x;
    state.press_y[b] = state.y;
  } else {
    state.buttons = static_cast<int16_t>(state.buttons & ~bit);
    ++state.releases[b];
    state.release_x[b] = state.x;
    state.release_y[b] = state.y;
  }
}

// The count since the last such query, which then starts again, and where the last
// event happened. A button number the driver does not know reports the current state
// and position with a count of 0 and clears nothing.
void MouseDriver::events(bool releases, int16_t button, int16_t& buttons, int16_t& count,
                         int16_t& x, int16_t& y) {
  buttons = state.buttons;
  if (button < 0 || button >= kMouseButtonCount) {
    count = 0;
    x = state.x;
    y = state.y;
    return;
  }
  auto b = static_cast<size_t>(button);
  auto& counts = releases ? state.releases : state.presses;
  count = static_cast<int16_t>(counts[b]);
  x = releases ? state.release_x[b] : state.press_x[b];
  y = releases ? state.release_y[b] : state.press_y[b];
  counts[b] = 0;
}

// --- Interrupt 33h ---

void VirtualPc::mouse_reset(int16_t& buttons) {
  s_->count(Service::kMouseReset);
  if (!s_->mouse.state.present) return;
  buttons = s_->mouse.button_report;
  s_->mouse.reset();
}

void VirtualPc::mouse_show() {
  s_->count(Service::kMouseShow);
  MouseDriverState& m = s_->mouse.state;
  if (m.present && m.show_counter < 0) ++m.show_counter;
}

void VirtualPc::mouse_hide() {
  s_->count(Service::kMouseHide);
  MouseDriverState& m = s_->mouse.state;
  if (m.present && m.show_counter > INT16_MIN) --m.show_counter;
}

void VirtualPc::mouse_get_state(int16_t& buttons, int16_t& x, int16_t& y) {
  s_->count(Service::kMouseGetState);
  idle_for_mouse();
  const MouseDriverState& m = s_->mouse.state;
  if (!m.present) return;
  buttons = m.buttons;
  x = m.x;
  y = m.y;
}

void VirtualPc::mouse_set_position(int16_t x, int16_t y) {
  s_->count(Service::kMouseSetPosition);
  if (s_->mouse.state.present) s_->mouse.move(x, y);
}

void VirtualPc::mouse_press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                 int16_t& y) {
  s_->count(Service::kMousePressInfo);
  idle_for_mouse();
  if (s_->mouse.state.present) s_->mouse.events(false, button, buttons, count, x, y);
}

void VirtualPc::mouse_release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                   int16_t& y) {
  s_->count(Service::kMouseReleaseInfo);
  idle_for_mouse();
  if (s_->mouse.state.present) s_->mouse.events(true, button, buttons, count, x, y);
}

void VirtualPc::mouse_x_range(int16_t min, int16_t max) {
  s_->count(Service::kMouseXRange);
  if (s_->mouse.state.present) s_->mouse.set_x_range(min, max);
}

void VirtualPc::mouse_y_range(int16_t min, int16_t max) {
  s_->count(Service::kMouseYRange);
  if (s_->mouse.state.present) s_->mouse.set_y_range(min, max);
}

// --- Script API ---

void VirtualPc::set_mouse_present(bool present) {
  s_->mouse.state.present = present;
}

void VirtualPc::set_mouse_button_report(int16_t buttons) {
  s_->mouse.button_report = buttons;
}

void VirtualPc::mouse_move(int16_t x, int16_t y) {
  s_->mouse.move(x, y);
}

void VirtualPc::mouse_button(int button, bool down) {
  s_->mouse.button(button, down);
}

namespace {

// Virtual units per text cell, by mode: the driver's view of the screen.
std::pair<int, int> cell_size(uint8_t mode) {
  if (mode <= 1) return {16, 8};
  if (mode <= 3 || mode == 7) return {8, 8};
  if (mode <= 6) return {mode == 6 ? 1 : 2, 1};
  return {1, 1};
}

}  // namespace

void VirtualPc::mouse_move_to_cell(int row, int column) {
  row = std::clamp(row, 0, text_rows() - 1);
  column = std::clamp(column, 0, text_columns() - 1);
  auto [cw, ch] = cell_size(video_mode());
  mouse_move(static_cast<int16_t>(column * cw), static_cast<int16_t>(row * ch));
}

std::pair<int, int> VirtualPc::mouse_cell() const {
  auto [cw, ch] = cell_size(video_mode());
  const MouseDriverState m = mouse();
  return {m.y / ch, m.x / cw};
}

MouseDriverState VirtualPc::mouse() const {
  return s_->mouse.state;
}

}  // namespace pcbas
