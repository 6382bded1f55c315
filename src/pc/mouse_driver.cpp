// The resident mouse driver: position in virtual coordinates, ranges, the show/hide
// counter, the per-button press and release counters, the settings, and the text
// pointer drawn into video memory.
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

constexpr int16_t kInstalled = -1;  // FFFFh: what functions 0 and 21h say of a driver
constexpr int16_t kLeastSpeed = 1, kMostSpeed = 100;

int16_t wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

}  // namespace

// --- The driver's functions ---

// Back to kReset, but for whether a driver is there and the buttons held, which are the
// hardware's. The pointer goes first, so that its cell is as it was.
void MouseDriver::reset_driver(int16_t& buttons) {
  if (!state_.present) return;
  buttons = button_report_;
  remove();
  const int16_t held = state_.buttons;
  state_ = kReset;
  state_.buttons = held;
  mickey_rest_x_ = mickey_rest_y_ = 0;
}

void MouseDriver::software_reset(int16_t& status, int16_t& buttons) {
  if (!state_.present) return;
  reset_driver(buttons);
  status = kInstalled;
}

// Showing also ends an exclusion area; a pointer already shown stays as it is.
void MouseDriver::show() {
  if (!state_.present) return;
  state_.excluding = false;
  if (state_.show_counter >= 0) return;
  ++state_.show_counter;
  redraw(true);
}

void MouseDriver::hide() {
  if (!state_.present) return;
  if (state_.show_counter > INT16_MIN) --state_.show_counter;
  redraw();
}

void MouseDriver::set_position(int16_t x, int16_t y) {
  if (!state_.present) return;
  x = std::clamp(x, state_.min_x, state_.max_x);
  y = std::clamp(y, state_.min_y, state_.max_y);
  const uint8_t mode = video_.mode();
  if (is_text_mode(mode)) {
    // Cells are 8 or 16 units: powers of two, so the mask rounds down, negatives too. A
    // range that starts inside a cell keeps the pointer at its start, in the same cell.
    auto [cw, ch] = cell_size(mode);
    x = std::max(static_cast<int16_t>(x & ~(cw - 1)), state_.min_x);
    y = std::max(static_cast<int16_t>(y & ~(ch - 1)), state_.min_y);
  }
  place(x, y);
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
  place(std::clamp(state_.x, min, max), state_.y);
}

void MouseDriver::y_range(int16_t min, int16_t max) {
  if (!state_.present) return;
  if (min > max) std::swap(min, max);
  state_.min_y = min;
  state_.max_y = max;
  place(state_.x, std::clamp(state_.y, min, max));
}

void MouseDriver::text_pointer(uint16_t type, uint16_t screen_mask, uint16_t pointer_mask) {
  if (!state_.present) return;
  state_.hardware_pointer = type != 0;
  state_.screen_mask = screen_mask;
  state_.pointer_mask = pointer_mask;
  if (state_.hardware_pointer) {
    video_.set_cursor_shape(static_cast<uint8_t>(screen_mask), static_cast<uint8_t>(pointer_mask));
  }
  redraw(true);
}

void MouseDriver::motion(int16_t& x, int16_t& y) {
  if (!state_.present) return;
  x = state_.mickeys_x;
  y = state_.mickeys_y;
  state_.mickeys_x = state_.mickeys_y = 0;
}

void MouseDriver::mickey_ratio(int16_t x, int16_t y) {
  if (!state_.present || x < 1 || y < 1) return;
  state_.mickeys_per_8_x = x;
  state_.mickeys_per_8_y = y;
}

// Corners given the wrong way round are swapped.
void MouseDriver::exclude(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!state_.present) return;
  state_.excluding = true;
  state_.exclude_left = std::min(left, right);
  state_.exclude_right = std::max(left, right);
  state_.exclude_top = std::min(top, bottom);
  state_.exclude_bottom = std::max(top, bottom);
  redraw();
}

void MouseDriver::set_double_speed(int16_t threshold) {
  if (!state_.present) return;
  state_.double_speed = threshold == 0 ? kReset.double_speed : threshold;
}

void MouseDriver::set_sensitivity(int16_t x, int16_t y, int16_t threshold) {
  if (!state_.present) return;
  state_.speed_x = std::clamp(x, kLeastSpeed, kMostSpeed);
  state_.speed_y = std::clamp(y, kLeastSpeed, kMostSpeed);
  state_.speed_threshold = std::clamp(threshold, kLeastSpeed, kMostSpeed);
}

void MouseDriver::sensitivity(int16_t& x, int16_t& y, int16_t& threshold) const {
  if (!state_.present) return;
  x = state_.speed_x;
  y = state_.speed_y;
  threshold = state_.speed_threshold;
}

void MouseDriver::set_page(int16_t page) {
  if (!state_.present || page < 0 || page >= kPages) return;
  state_.page = page;
  redraw();
}

void MouseDriver::page(int16_t& page) const {
  if (state_.present) page = state_.page;
}

void MouseDriver::version(uint16_t& version, uint8_t& type, uint8_t& irq) const {
  if (!state_.present) return;
  version = kMouseDriverVersion;
  type = kMouseTypePs2;
  irq = 0;
}

void MouseDriver::hot_spot(int16_t& counter, int16_t& x, int16_t& y, int16_t& type) const {
  if (!state_.present) return;
  counter = state_.show_counter;
  x = state_.hot_x;
  y = state_.hot_y;
  type = kMouseTypePs2;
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

// --- The pointer in video memory ---

void MouseDriver::place(int16_t x, int16_t y) {
  state_.x = x;
  state_.y = y;
  redraw();
}

// The cell goes back only if it still holds the pointer: a program that wrote under the
// pointer keeps what it wrote.
void MouseDriver::remove() {
  if (!drawn_) return;
  drawn_ = false;
  uint8_t* cell = board_.mem.data() + drawn_at_;
  if ((cell[0] | cell[1] << 8) == drawn_word_) {
    cell[0] = static_cast<uint8_t>(under_);
    cell[1] = static_cast<uint8_t>(under_ >> 8);
  }
}

// Worked out again only when the position, the page or the mode has changed: the field
// editor hides and shows the pointer at every keystroke.
std::optional<uint32_t> MouseDriver::pointer_address() {
  const Spot spot{state_.x, state_.y, state_.page, video_.mode()};
  if (!spot_ || !(*spot_ == spot)) {
    spot_ = spot;
    const auto [row, column] = cell();
    spot_address_ = video_.cell_address(state_.page, row, column);
  }
  return spot_address_;
}

void MouseDriver::redraw(bool forced) {
  // An exclusion area hides the pointer that enters it, as function 2 would.
  MouseDriverState& s = state_;
  if (s.present && s.excluding && s.show_counter == 0 && s.x >= s.exclude_left &&
      s.x <= s.exclude_right && s.y >= s.exclude_top && s.y <= s.exclude_bottom) {
    --s.show_counter;
  }
  std::optional<uint32_t> at;
  if (s.present && s.show_counter >= 0 && !s.hardware_pointer && is_text_mode(video_.mode())) {
    at = pointer_address();
  }
  if (drawn_ && at && *at == drawn_at_ && !forced) return;
  remove();
  if (!at) return;
  uint8_t* cell = board_.mem.data() + *at;
  under_ = static_cast<uint16_t>(cell[0] | cell[1] << 8);
  drawn_word_ = static_cast<uint16_t>((under_ & s.screen_mask) ^ s.pointer_mask);
  cell[0] = static_cast<uint8_t>(drawn_word_);
  cell[1] = static_cast<uint8_t>(drawn_word_ >> 8);
  drawn_ = true;
  drawn_at_ = *at;
}

// --- Controls ---

void MouseDriver::set_present(bool present) {
  state_.present = present;
  redraw();
}

void MouseDriver::set_button_report(int16_t buttons) {
  button_report_ = buttons;
}

// The mickeys a move makes, at the driver's ratio of mickeys per 8 units.
void MouseDriver::move(int16_t x, int16_t y) {
  const int64_t mx = int64_t{mickey_rest_x_} + int64_t{x - state_.x} * state_.mickeys_per_8_x;
  const int64_t my = int64_t{mickey_rest_y_} + int64_t{y - state_.y} * state_.mickeys_per_8_y;
  mickey_rest_x_ = static_cast<int32_t>(mx % 8);
  mickey_rest_y_ = static_cast<int32_t>(my % 8);
  state_.mickeys_x = wrap16(state_.mickeys_x + mx / 8);
  state_.mickeys_y = wrap16(state_.mickeys_y + my / 8);
  place(std::clamp(x, state_.min_x, state_.max_x), std::clamp(y, state_.min_y, state_.max_y));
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

std::optional<std::pair<uint32_t, uint16_t>> MouseDriver::covered() const {
  if (!drawn_) return std::nullopt;
  const uint8_t* cell = board_.mem.data() + drawn_at_;
  if ((cell[0] | cell[1] << 8) != drawn_word_) return std::nullopt;
  return std::pair<uint32_t, uint16_t>{drawn_at_, under_};
}

std::pair<int, int> MouseDriver::cell() const {
  auto [cw, ch] = cell_size(video_.mode());
  return {state_.y / ch, state_.x / cw};
}

}  // namespace pcbas
