// The resident mouse driver: position in virtual coordinates, ranges, the show/hide
// counter and the per-button press and release counters.
#include <algorithm>
#include <array>
#include <utility>

#include "pc/pc_state.h"

namespace pcbas {

namespace {

int16_t clamp16(int16_t v, int16_t lo, int16_t hi) {
  return std::clamp(v, lo, hi);
}

}  // namespace

void VirtualPc::mouse_reset(int16_t& buttons) {
  s_->count(Service::kMouseReset);
  if (!s_->mouse_present) return;
  buttons = s_->mouse_report;
  s_->min_x = 0;
  s_->max_x = 639;
  s_->min_y = 0;
  s_->max_y = 199;
  s_->mx = 320;
  s_->my = 100;
  s_->show_counter = -1;
  s_->presses.fill(0);
  s_->releases.fill(0);
  s_->press_x.fill(0);
  s_->press_y.fill(0);
  s_->release_x.fill(0);
  s_->release_y.fill(0);
}

void VirtualPc::mouse_show() {
  s_->count(Service::kMouseShow);
  if (!s_->mouse_present) return;
  if (s_->show_counter < 0) ++s_->show_counter;
}

void VirtualPc::mouse_hide() {
  s_->count(Service::kMouseHide);
  if (!s_->mouse_present) return;
  if (s_->show_counter > INT16_MIN) --s_->show_counter;
}

void VirtualPc::mouse_get_state(int16_t& buttons, int16_t& x, int16_t& y) {
  s_->count(Service::kMouseGetState);
  idle_for_mouse();
  if (!s_->mouse_present) return;
  buttons = s_->buttons;
  x = s_->mx;
  y = s_->my;
}

void VirtualPc::mouse_set_position(int16_t x, int16_t y) {
  s_->count(Service::kMouseSetPosition);
  if (!s_->mouse_present) return;
  s_->mx = clamp16(x, s_->min_x, s_->max_x);
  s_->my = clamp16(y, s_->min_y, s_->max_y);
}

namespace {

// Press or release information of one button: the count since the last such query,
// which then starts again, and where the last event happened. A button number the
// driver does not know reports the current state and position with a count of 0 and
// clears nothing.
struct Pointer {
  int16_t buttons, x, y;
};

void button_events(Pointer now, int16_t button, std::array<uint16_t, 3>& counts,
                   const std::array<int16_t, 3>& xs, const std::array<int16_t, 3>& ys,
                   int16_t& buttons, int16_t& count, int16_t& x, int16_t& y) {
  buttons = now.buttons;
  if (button < 0 || button > 2) {
    count = 0;
    x = now.x;
    y = now.y;
    return;
  }
  auto b = static_cast<size_t>(button);
  count = static_cast<int16_t>(counts[b]);
  x = xs[b];
  y = ys[b];
  counts[b] = 0;
}

}  // namespace

void VirtualPc::mouse_press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                 int16_t& y) {
  s_->count(Service::kMousePressInfo);
  idle_for_mouse();
  if (!s_->mouse_present) return;
  button_events({s_->buttons, s_->mx, s_->my}, button, s_->presses, s_->press_x, s_->press_y,
                buttons, count, x, y);
}

void VirtualPc::mouse_release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                   int16_t& y) {
  s_->count(Service::kMouseReleaseInfo);
  idle_for_mouse();
  if (!s_->mouse_present) return;
  button_events({s_->buttons, s_->mx, s_->my}, button, s_->releases, s_->release_x, s_->release_y,
                buttons, count, x, y);
}

// Ranges given the wrong way round are swapped, as the published drivers do.
void VirtualPc::mouse_x_range(int16_t min, int16_t max) {
  s_->count(Service::kMouseXRange);
  if (!s_->mouse_present) return;
  if (min > max) std::swap(min, max);
  s_->min_x = min;
  s_->max_x = max;
  s_->mx = clamp16(s_->mx, min, max);
}

void VirtualPc::mouse_y_range(int16_t min, int16_t max) {
  s_->count(Service::kMouseYRange);
  if (!s_->mouse_present) return;
  if (min > max) std::swap(min, max);
  s_->min_y = min;
  s_->max_y = max;
  s_->my = clamp16(s_->my, min, max);
}

// --- Script API ---

void VirtualPc::set_mouse_present(bool present) {
  s_->mouse_present = present;
}

void VirtualPc::set_mouse_button_report(int16_t buttons) {
  s_->mouse_report = buttons;
}

void VirtualPc::mouse_move(int16_t x, int16_t y) {
  s_->mx = clamp16(x, s_->min_x, s_->max_x);
  s_->my = clamp16(y, s_->min_y, s_->max_y);
}

void VirtualPc::mouse_button(int button, bool down) {
  if (button < 0 || button > 2) return;
  auto b = static_cast<size_t>(button);
  auto bit = static_cast<int16_t>(1 << button);
  bool held = (s_->buttons & bit) != 0;
  if (held == down) return;
  if (down) {
    s_->buttons = static_cast<int16_t>(s_->buttons | bit);
    ++s_->presses[b];
    s_->press_x[b] = s_->mx;
    s_->press_y[b] = s_->my;
  } else {
    s_->buttons = static_cast<int16_t>(s_->buttons & ~bit);
    ++s_->releases[b];
    s_->release_x[b] = s_->mx;
    s_->release_y[b] = s_->my;
  }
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

MouseDriverState VirtualPc::mouse() const {
  return {s_->mouse_present, s_->mx,      s_->my,           s_->min_x,   s_->max_x,   s_->min_y,
          s_->max_y,         s_->buttons, s_->show_counter, s_->presses, s_->releases};
}

}  // namespace pcbas
