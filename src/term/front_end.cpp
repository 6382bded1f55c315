/*
 * Connects an emulated PC to a terminal through the PC's idle hook: when the program polls for
 * input or draws a growth step, on_idle decides whether to draw, wait or return at once. Terminal
 * bytes go through the decoder to handle, which queues keys and applies mouse and lock changes
 * directly; deliver_keys later moves queued keys into the PC's keyboard buffer. In the other
 * direction, render sends a snapshot through the renderer when the screen or terminal size has
 * changed. A false result from the hook means that input has ended or the terminal is unusable.
 */
#include "term/front_end.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pcbas::term {
namespace {

constexpr uint8_t kModifierBits = kFlagAlt | kFlagCtrl | kFlagLeftShift;
// The BIOS keyboard buffer holds 15 keys.
constexpr size_t kBiosQueue = 15;

// A program that polls only the mouse waits for input once in this many queries; the
// usual loop's key poll has waited already.
constexpr int kMousePollsPerWait = 16;

}  // namespace

ScreenFrame snapshot(const VirtualPc& pc) {
  ScreenFrame f;
  f.columns = pc.text_columns();
  f.rows = pc.text_rows();
  f.monochrome = pc.video_mode() == 7;
  // Cells lie row after row: with 80 columns, row 2, column 5 is at index 165.
  f.cells.resize(static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows));
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.columns; ++c)
      f.cells[static_cast<size_t>(r * f.columns + c)] = pc.cell(r, c);
  }
  CursorInfo cur = pc.cursor();
  f.cursor_row = cur.row;
  f.cursor_column = cur.column;
  auto [start, end] = pc.cursor_shape();
  f.cursor_start = start;
  f.cursor_end = end;
  return f;
}

FrontEnd::FrontEnd(VirtualPc& pc, Terminal& terminal, FrontEndOptions options)
    : pc_(pc), terminal_(terminal), options_(options), decoder_(terminal.erase_byte()) {
  Capabilities caps;
  caps.colour = options.colour.value_or(terminal.truecolour() ? ColourDepth::kTrueColour
                                                              : ColourDepth::kAnsi16);
  caps.blink_as_bright_background = options.blink_as_bright_background;
  caps.linux_cursor = terminal.cursor_protocol() == CursorProtocol::kLinuxConsole;
  renderer_.set_capabilities(caps);
  // The hook captures this, so the destructor has to remove it before the object goes away.
  pc_.set_idle_hook([this](VirtualPc&, Idle why) { return on_idle(why); });
  if (terminal_.ok()) detect_kitty();
}

FrontEnd::~FrontEnd() {
  pc_.set_idle_hook(nullptr);
  // Otherwise a modifier held for the last key would stay pressed in the PC.
  pc_.set_shift_flag(held_modifiers_, false);
}

bool FrontEnd::on_idle(Idle why) {
  switch (why) {
    case Idle::kKeyPeek:
    case Idle::kKeyRead:
      mouse_polls_ = 0;
      return idle();
    case Idle::kMouse:
      // Queries 1 to 15 return without waiting and the 16th runs idle. A key poll in between
      // starts the count again.
      if (++mouse_polls_ < kMousePollsPerWait) return !closed_ || pc_.pending_keys() != 0;
      mouse_polls_ = 0;
      return idle();
    case Idle::kGrowthStep:
      // Each growth step of a box or table is shown as it is drawn.
      render();
      if (options_.growth_step_ms > 0 && terminal_.ok()) ::poll(nullptr, 0, options_.growth_step_ms);
      return true;
    case Idle::kDelay:
      return true;
  }
  return true;
}

void FrontEnd::detect_kitty() {
  terminal_.write_all(kKittyQuery);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.kitty_query_timeout_ms);
  // The attributes reply ends the wait, not the kitty reply. A read can return early, so the time
  // left is worked out afresh each round; keys typed meanwhile are queued by handle.
  while (!attributes_reply_ && !closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    read_input(static_cast<int>(left));
  }
  if (kitty_reply_) {
    terminal_.enable_kitty();
    decoder_.set_kitty(true);
    kitty_ = true;
  }
}

bool FrontEnd::screen_changed() {
  VideoRamWindow w = pc_.video_ram();
  CursorInfo cur = pc_.cursor();
  auto [start, end] = pc_.cursor_shape();
  std::array<uint8_t, 8> state = {
      pc_.video_mode(), pc_.active_page(), cur.row, cur.column, start, end};
  // The sizes are compared first because std::equal reads as many bytes from w as seen_vram_
  // holds.
  bool same = state == seen_state_ && seen_vram_.size() == w.size &&
              std::equal(seen_vram_.begin(), seen_vram_.end(), w.bytes);
  if (same) return false;
  // Recording the new state here means a change is reported once, so the caller has to act on a
  // true result.
  seen_state_ = state;
  seen_vram_.assign(w.bytes, w.bytes + w.size);
  return true;
}

void FrontEnd::render() {
  if (!terminal_.ok()) return;
  bool resized = terminal_.take_resize();
  if (resized) renderer_.invalidate();
  auto size = terminal_.size();
  if (size != seen_size_) resized = true;
  seen_size_ = size;
  // screen_changed comes first so that its record is brought up to date even when a resize alone
  // would force the drawing.
  if (!screen_changed() && !resized) return;
  auto [rows, cols] = size;
  std::string out = renderer_.render(snapshot(pc_), rows, cols);
  if (out.empty()) return;
  // One write per frame.
  terminal_.write_all(out);
  bytes_written_ += out.size();
}

void FrontEnd::read_input(int timeout_ms) {
  // The second descriptor only cuts the wait short; nothing is read from it here.
  pollfd fds[2] = {{terminal_.in_fd(), POLLIN, 0}, {terminal_.wake_fd(), POLLIN, 0}};
  if (esc_deadline_) {
    // Rounded up, so the wait ends at the deadline, not in a spin just short of it.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    *esc_deadline_ - std::chrono::steady_clock::now())
                    .count();
    timeout_ms = std::max(0, std::min<int>(timeout_ms, static_cast<int>(left)));
  }
  int n = ::poll(fds, 2, timeout_ms);
  events_.clear();
  // Readable input is taken before a hang-up is considered, so bytes that arrive together with the
  // hang-up still reach the decoder.
  if (n > 0 && (fds[0].revents & POLLIN)) {
    uint8_t buf[4096];
    ssize_t got = ::read(terminal_.in_fd(), buf, sizeof buf);
    if (got > 0) {
      decoder_.feed(buf, static_cast<size_t>(got), events_);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      closed_ = true;
    }
  } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    closed_ = true;
  }
  if (decoder_.pending() && !decoder_.in_paste()) {
    auto now = std::chrono::steady_clock::now();
    // An unfinished sequence may be a lone Esc key. The deadline is set when it is first seen and
    // later bytes don't extend it; once it has passed, the decoder settles what it holds. A paste
    // has no deadline.
    if (!esc_deadline_) {
      esc_deadline_ = now + std::chrono::milliseconds(options_.esc_timeout_ms);
    } else if (now >= *esc_deadline_) {
      decoder_.timeout(events_);
      esc_deadline_.reset();
    }
  } else {
    esc_deadline_.reset();
  }
  for (const InputEvent& e : events_) handle(e);
}

void FrontEnd::handle(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      queue_.push_back(e.key);
      break;
    case InputEvent::Kind::kLocks:
      pc_.set_shift_flag(kFlagCaps, e.locks.caps);
      pc_.set_shift_flag(kFlagNum, e.locks.num);
      break;
    case InputEvent::Kind::kMouse: {
      // In 40-column modes a cell counts as two terminal columns, so terminal column 11 is cell
      // column 5.
      int width = pc_.text_columns() <= 40 ? 2 : 1;
      pc_.mouse_move_to_cell(e.mouse.row, e.mouse.column / width);
      if (e.mouse.kind == MouseEvent::Kind::kPress) {
        pc_.mouse_button(e.mouse.button, true);
      } else if (e.mouse.kind == MouseEvent::Kind::kRelease) {
        // A negative button number releases all three buttons.
        for (int b = 0; b < 3; ++b) {
          if (e.mouse.button < 0 || e.mouse.button == b) pc_.mouse_button(b, false);
        }
      }
      break;
    }
    case InputEvent::Kind::kKittySupported:
      kitty_reply_ = true;
      break;
    case InputEvent::Kind::kDeviceAttributes:
      attributes_reply_ = true;
      break;
  }
}

void FrontEnd::deliver_keys() {
  // The shift flags apply to the whole buffer, so they may change only when it is empty. With a, b
  // and Ctrl+C queued, a and b go in first and Ctrl+C waits until both have been read.
  if (pc_.pending_keys() != 0) return;
  // The modifiers of the key just read are let go once the program has taken it.
  if (held_modifiers_) {
    pc_.set_shift_flag(held_modifiers_, false);
    held_modifiers_ = 0;
  }
  if (queue_.empty()) return;
  uint8_t mods = queue_.front().modifiers & kModifierBits;
  if (mods) {
    pc_.set_shift_flag(mods, true);
    held_modifiers_ = mods;
  }
  // Keys with the same modifiers go together, as many as the BIOS buffer holds.
  size_t n = 0;
  while (!queue_.empty() && n < kBiosQueue && (queue_.front().modifiers & kModifierBits) == mods) {
    pc_.push_key(queue_.front().ch, queue_.front().scan);
    queue_.pop_front();
    ++n;
  }
}

bool FrontEnd::idle() {
  if (!terminal_.ok()) return false;
  if (auto locks = terminal_.console_locks()) {
    // Clearing all three first lets a lock that has been switched off go out.
    pc_.set_shift_flag(kFlagCaps | kFlagNum | kFlagScroll, false);
    pc_.set_shift_flag(*locks, true);
  }
  deliver_keys();
  // With a key ready the program can go on at once, so neither drawing nor waiting holds it up.
  if (pc_.pending_keys() != 0) return true;
  // Drawn before the wait, so the user sees the current screen while the program is idle.
  render();
  if (closed_) return false;
  read_input(options_.poll_timeout_ms);
  deliver_keys();
  if (pc_.pending_keys() == 0) render();
  // After input has closed, keys already delivered still count as a reason to go on, so the
  // program can read them before it is told to stop.
  return !closed_ || pc_.pending_keys() != 0;
}

}  // namespace pcbas::term
