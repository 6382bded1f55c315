#include "host/term/front_end.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pcbas::term {
namespace {

constexpr uint8_t kModifierBits = kFlagAlt | kFlagCtrl | kFlagLeftShift;
// The BIOS keyboard buffer holds 15 keys.
constexpr size_t kBiosQueue = 15;

}  // namespace

std::optional<ColourDepth> colour_from_environment() {
  const char* v = std::getenv("PCBAS_COLOURS");
  if (!v) return std::nullopt;
  std::string_view s = v;
  if (s == "16") return ColourDepth::kAnsi16;
  if (s == "truecolour" || s == "truecolor" || s == "24bit") return ColourDepth::kTrueColour;
  return std::nullopt;
}

bool colour_reply_is_truecolour(std::string_view body) {
  // "1$r" then the SGR in force, such as 0;48;2;1;2;3 or 48:2::1:2:3, then "m".
  if (body.substr(0, 3) != "1$r") return false;
  body.remove_prefix(3);
  std::vector<long> n;
  long v = -1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      v = (v < 0 ? 0 : v) * 10 + (c - '0');
      if (v > 100000) return false;
    } else {
      if (v >= 0) n.push_back(v);
      v = -1;
      if (c != ';' && c != ':') break;
    }
  }
  if (v >= 0) n.push_back(v);
  for (size_t i = 0; i + 1 < n.size(); ++i) {
    if (n[i] != 48 || n[i + 1] != 2) continue;
    // 48;2;R;G;B, or 48:2:S:R:G:B with a colour space S that may be left empty.
    for (size_t r : {i + 2, i + 3}) {
      if (r + 2 < n.size() && n[r] == 1 && n[r + 1] == 2 && n[r + 2] == 3) return true;
    }
  }
  return false;
}

FrontEnd::FrontEnd(Session& session, Terminal& terminal, FrontEndOptions options)
    : session_(session),
      pc_(session.pc()),
      terminal_(terminal),
      options_(options),
      decoder_(terminal.erase_byte()) {
  if (terminal_.ok()) detect_terminal();
  Capabilities caps;
  std::optional<ColourDepth> colour = options.colour;
  if (!colour) colour = colour_from_environment();
  if (!colour) {
    colour = terminal.truecolour() || colour_reply_truecolour_ ? ColourDepth::kTrueColour
                                                               : ColourDepth::kAnsi16;
  }
  caps.colour = *colour;
  caps.blink_as_bright_background = options.blink_as_bright_background;
  caps.linux_cursor = terminal.cursor_protocol() == CursorProtocol::kLinuxConsole;
  renderer_.set_capabilities(caps);
  renderer_.set_exit_hint(options.exit_hint);
  if (terminal_.ok() && !kitty_ && !terminal_.linux_console() && options.x_locks) {
    x_locks_ = XLocks::open();
  }
  session_.attach_input(*this);
  session_.attach_screen(*this);
}

const char* FrontEnd::lock_source() const {
  if (kitty_) return "kitty";
  if (terminal_.linux_console()) return "console";
  if (x_locks_) return "x";
  return "";
}

FrontEnd::~FrontEnd() {
  session_.detach_screen(*this);
  session_.detach_input(*this);
  pc_.keyboard().set_shift_flag(held_modifiers_, false);
}

// Each growth step of a box or table is shown as it is drawn.
void FrontEnd::growth_step() {
  render();
  if (options_.growth_step_ms > 0 && terminal_.ok()) ::poll(nullptr, 0, options_.growth_step_ms);
}

void FrontEnd::detect_terminal() {
  std::string queries;
  if (!terminal_.linux_console()) {
    // The modes in force first, then ours: Meta and Alt with Esc, the application
    // keypad. (The Linux console sends the keypad's application codes whatever Num Lock
    // says, so it keeps its numeric keypad.)
    terminal_.write_all(kModeQueries);
    KeyModes m = terminal_.key_modes();
    m.meta_escape = true;
    m.keypad = true;
    terminal_.set_key_modes(m);
    queries += kMetaQuery;
    queries += kColourQuery;
  }
  queries += kKittyQuery;
  terminal_.write_all(queries);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.kitty_query_timeout_ms);
  while (!attributes_reply_ && !closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    read_input(static_cast<int>(left));
  }
  KeyModes m = terminal_.key_modes();
  if (kitty_reply_) {
    m.kitty = true;
    decoder_.set_kitty(true);
    kitty_ = true;
  } else if (!terminal_.linux_console()) {
    m.modify_other_keys = true;
  }
  terminal_.set_key_modes(m);
}

void FrontEnd::mode_report(uint32_t mode, uint32_t value) {
  KeyModes m = terminal_.key_modes();
  const int v = value == 3 ? kModeSet : value == 4 ? kModeReset : static_cast<int>(value);
  switch (mode) {
    case 1036:
      if (meta_reports_++ == 0) {
        m.previous_meta = v;
      } else {
        // The terminal would not send Esc for Meta: it sets bit 7 instead.
        decoder_.set_meta(v == kModeReset ? MetaMode::kUtf8 : MetaMode::kNone);
      }
      break;
    case 1039:
      m.previous_alt = v;
      break;
    case 66:
      m.previous_keypad = v;
      break;
    case 1035:
      m.previous_num_lock = v;
      break;
    default:
      return;
  }
  terminal_.set_key_modes(m);
}

bool FrontEnd::screen_changed() {
  VideoRamWindow w = pc_.video_ram();
  CursorInfo cur = pc_.video().cursor();
  auto [start, end] = pc_.video().cursor_shape();
  MouseDriverState m = pc_.mouse().state();
  const bool pointer = m.present && m.show_counter >= 0;
  std::array<int, 10> state = {
      pc_.video().mode(), pc_.video().active_page(), cur.row,          cur.column, start, end,
      pointer,          pointer ? m.x : 0, pointer ? m.y : 0};
  bool same = state == seen_state_ && seen_vram_.size() == w.size &&
              std::equal(seen_vram_.begin(), seen_vram_.end(), w.bytes);
  if (same) return false;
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
  if (!screen_changed() && !resized) return;
  auto [rows, cols] = size;
  std::string out = renderer_.render(snapshot_with_pointer(pc_), rows, cols);
  if (out.empty()) return;
  // One write per frame.
  terminal_.write_all(out);
  bytes_written_ += out.size();
}

void FrontEnd::read_input(int timeout_ms) {
  pollfd fds[2] = {{terminal_.in_fd(), POLLIN, 0}, {terminal_.wake_fd(), POLLIN, 0}};
  if (esc_deadline_) {
    // Rounded up, so the wait ends at the deadline, not in a spin just short of it.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*esc_deadline_ -
                                                             std::chrono::steady_clock::now())
                    .count();
    timeout_ms = std::max(0, std::min<int>(timeout_ms, static_cast<int>(left)));
  }
  const bool long_sequence = decoder_.in_paste() || decoder_.in_string();
  if (long_sequence) {
    auto quiet_at = last_byte_ + std::chrono::milliseconds(options_.paste_timeout_ms);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    quiet_at - std::chrono::steady_clock::now())
                    .count();
    timeout_ms = std::max(0, std::min<int>(timeout_ms, static_cast<int>(left) + 1));
  }
  int n = ::poll(fds, 2, timeout_ms);
  events_.clear();
  if (n > 0 && (fds[0].revents & POLLIN)) {
    uint8_t buf[4096];
    ssize_t got = ::read(terminal_.in_fd(), buf, sizeof buf);
    if (got > 0) {
      last_byte_ = std::chrono::steady_clock::now();
      decoder_.feed(buf, static_cast<size_t>(got), events_);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      closed_ = true;
    }
  } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    closed_ = true;
  }
  if ((decoder_.in_paste() || decoder_.in_string()) &&
      std::chrono::steady_clock::now() - last_byte_ >=
          std::chrono::milliseconds(options_.paste_timeout_ms)) {
    decoder_.quiet(events_);  // a paste or string that never ended
  }
  if (decoder_.pending() && !decoder_.in_paste()) {
    auto now = std::chrono::steady_clock::now();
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
      pc_.keyboard().set_shift_flag(kFlagCaps, e.locks.caps);
      pc_.keyboard().set_shift_flag(kFlagNum, e.locks.num);
      if (e.locks.toggle_scroll) {
        pc_.keyboard().set_shift_flag(kFlagScroll, (pc_.keyboard().shift_flags() & kFlagScroll) == 0);
      }
      break;
    case InputEvent::Kind::kModeReport:
      mode_report(e.mode, e.value);
      break;
    case InputEvent::Kind::kString:
      if (!e.text.empty() && e.text[0] == 'P' &&
          colour_reply_is_truecolour(std::string_view(e.text).substr(1))) {
        colour_reply_truecolour_ = true;
      }
      break;
    case InputEvent::Kind::kMouse: {
      int width = pc_.video().text_columns() <= 40 ? 2 : 1;
      pc_.mouse().move_to_cell(e.mouse.row, e.mouse.column / width);
      if (e.mouse.kind == MouseEvent::Kind::kPress) {
        pc_.mouse().button(e.mouse.button, true);
      } else if (e.mouse.kind == MouseEvent::Kind::kRelease) {
        for (int b = 0; b < 3; ++b) {
          if (e.mouse.button < 0 || e.mouse.button == b) pc_.mouse().button(b, false);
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
  if (pc_.keyboard().pending() != 0) return;
  // The modifiers of the key just read are let go once the program has taken it.
  if (held_modifiers_) {
    pc_.keyboard().set_shift_flag(held_modifiers_, false);
    held_modifiers_ = 0;
  }
  if (queue_.empty()) return;
  uint8_t mods = queue_.front().modifiers & kModifierBits;
  if (mods) {
    pc_.keyboard().set_shift_flag(mods, true);
    held_modifiers_ = mods;
  }
  // Keys with the same modifiers go together, as many as the BIOS buffer holds.
  size_t n = 0;
  while (!queue_.empty() && n < kBiosQueue && (queue_.front().modifiers & kModifierBits) == mods) {
    pc_.keyboard().push_key(queue_.front().ch, queue_.front().scan);
    queue_.pop_front();
    ++n;
  }
}

void FrontEnd::read_locks() {
  std::optional<uint8_t> locks = terminal_.console_locks();
  if (!locks && x_locks_) {
    // A round trip to the X server: often enough to follow a key press, no more.
    auto now = std::chrono::steady_clock::now();
    if (now < next_x_read_) return;
    next_x_read_ = now + std::chrono::milliseconds(50);
    locks = x_locks_->read();
  }
  if (!locks) return;
  pc_.keyboard().set_shift_flag(kFlagCaps | kFlagNum | kFlagScroll, false);
  pc_.keyboard().set_shift_flag(*locks, true);
}

bool FrontEnd::idle() {
  if (!terminal_.ok()) return false;
  read_locks();
  deliver_keys();
  if (pc_.keyboard().pending() != 0) return true;
  render();
  if (closed_) return false;
  read_input(options_.poll_timeout_ms);
  deliver_keys();
  if (pc_.keyboard().pending() == 0) render();
  return !closed_ || pc_.keyboard().pending() != 0;
}

}  // namespace pcbas::term
