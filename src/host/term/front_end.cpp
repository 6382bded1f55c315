#include "host/term/front_end.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/term/terminfo.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"

namespace pcbas::term {
namespace {

constexpr uint8_t kModifierBits = kFlagAlt | kFlagCtrl | kFlagLeftShift;

// The DOS clock of a PC changes with the timer tick, 18.2 times a second.
constexpr auto kTimerTick = std::chrono::microseconds(54925);
// The Linux console says nothing when a lock key changes: its lock state is read with
// each key, and this often while idle (one ioctl).
constexpr auto kConsoleLockPoll = std::chrono::milliseconds(250);
// Esc waits for the rest of a sequence this long where the terminal is on the other side
// of a pseudo-terminal or a network link; a multiplexer writes what it waited for whole.
constexpr int kEscWaitMs = 25;
constexpr int kMultiplexerEscWaitMs = 5;

// The settings that make Alt send Esc instead of setting bit 7 of the character.
// (Each fits the 80 columns of the row it is shown in.)
constexpr std::string_view kMetaHint =
    "Alt sets bit 7 of the key: XTerm*metaSendsEscape: true sends Esc instead";
constexpr std::string_view kMultiplexerMetaHint =
    "Alt gives accents? XTerm*metaSendsEscape: true, or tmux set -s extended-keys on";

bool utf8_locale() {
  // The first of these that is set names the character set, as setlocale would take it.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    std::string s = v;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

// A read that is one character of U+00A1-U+00FE: what Alt with a key of the main block
// gives when the terminal sets bit 7 and sends the result as UTF-8.
bool meta_bit_character(const uint8_t* b, ssize_t n) {
  if (n != 2 || (b[0] != 0xC2 && b[0] != 0xC3) || (b[1] & 0xC0) != 0x80) return false;
  const unsigned cp = (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
  return cp >= 0xA1 && cp <= 0xFE;
}

// The colour depth the environment and terminfo give the terminal: truecolour by
// COLORTERM, its kind or terminfo, 256 by terminfo or a TERM that names them, else 16.
ColourDepth colour_of_terminal(const TerminalTraits& traits, bool linux_console) {
  if (linux_console) return ColourDepth::kAnsi16;
  const char* c = std::getenv("COLORTERM");
  if (c && (std::strcmp(c, "truecolor") == 0 || std::strcmp(c, "24bit") == 0)) {
    return ColourDepth::kTrueColour;
  }
  if (traits.silent_truecolour) return ColourDepth::kTrueColour;
  const TerminfoColour t = terminfo_colour();
  if (t.truecolour) return ColourDepth::kTrueColour;
  const char* term = std::getenv("TERM");
  if (t.colours >= 256 || (term && std::strstr(term, "256color"))) return ColourDepth::k256;
  return ColourDepth::kAnsi16;
}

}  // namespace

std::optional<ColourDepth> colour_from_environment() {
  const char* v = std::getenv("PCBAS_COLOURS");
  if (!v) return std::nullopt;
  std::string_view s = v;
  if (s == "16") return ColourDepth::kAnsi16;
  if (s == "256") return ColourDepth::k256;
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
  utf8_locale_ = utf8_locale();
  replies_.linux_console = terminal_.linux_console();
  const char* term = std::getenv("TERM");
  kind_ = identify_terminal(term ? term : "", replies_);
  decoder_.set_quirks(traits_of(kind_).quirks);
  std::optional<ColourDepth> colour = options.colour;
  if (!colour) colour = colour_from_environment();
  colour_forced_ = colour.has_value();
  Capabilities caps;
  caps.colour = colour.value_or(colour_of_terminal(traits_of(kind_), terminal_.linux_console()));
  caps.blink_as_bright_background = options.blink_as_bright_background;
  caps.linux_cursor = terminal.cursor_protocol() == CursorProtocol::kLinuxConsole;
  renderer_.set_capabilities(caps);
  renderer_.set_exit_hint(options.exit_hint);
  if (terminal_.ok()) {
    send_queries();
    // The X server is reached while the terminal answers.
    if (!terminal_.linux_console() && options.x_locks) x_locks_ = XLocks::open();
    wait_for_replies();
  }
  session_.attach_input(*this);
  session_.attach_screen(*this);
}

const char* FrontEnd::lock_source() const {
  if (kitty_) return "kitty";
  if (win32_) return "win32";
  if (terminal_.linux_console()) return "console";
  if (x_locks_ && x_locks_->fd() >= 0) return "x";
  return "";
}

FrontEnd::~FrontEnd() {
  session_.detach_screen(*this);
  session_.detach_input(*this);
  pc_.keyboard().set_shift_flag(held_modifiers_, false);
}

void FrontEnd::wake_at(Clock::time_point when) {
  program_wakes_ = true;
  wake_at_ = when;
}

// Each growth step of a box or table is shown as it is drawn.
void FrontEnd::growth_step() {
  render();
  if (options_.growth_step_ms <= 0 || !terminal_.ok()) return;
  // Input is read during the pause: a key typed ends it, and no step pauses while keys
  // wait for the program, so Esc in the middle of an animation is taken at once.
  const auto until = Clock::now() + std::chrono::milliseconds(options_.growth_step_ms);
  while (queue_.empty() && pc_.keyboard().pending() == 0 && !closed_ && terminal_.ok() &&
         Clock::now() < until) {
    wait_for_input(until);
  }
}

void FrontEnd::send_queries() {
  std::string queries;
  if (!terminal_.linux_console()) {
    // The modes in force first, then ours: Meta and Alt with Esc. (The Linux console
    // answers none of these, and its keys need none.)
    terminal_.write_all(kModeQueries);
    KeyModes m = terminal_.key_modes();
    m.meta_escape = true;
    terminal_.set_key_modes(m);
    queries += kMetaQuery;
    queries += kWin32Query;
    queries += kColourQuery;
    queries += kIdentityQuery;
  }
  queries += kKittyQuery;
  terminal_.write_all(queries);
}

void FrontEnd::wait_for_replies() {
  // The replies come at once from a terminal on this machine; over a slow link the first
  // screen does not wait for them, and they count when they come.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.reply_wait_ms);
  while (!attributes_reply_ && !closed_ && Clock::now() < deadline) wait_for_input(deadline);
}

void FrontEnd::finish_detection() {
  const char* term = std::getenv("TERM");
  kind_ = identify_terminal(term ? term : "", replies_);
  const TerminalTraits traits = traits_of(kind_);
  decoder_.set_quirks(traits.quirks);
  KeyModes m = terminal_.key_modes();
  if (kitty_reply_) {
    m.kitty = true;
    kitty_ = true;
    decoder_.set_kitty(true);
  } else if (win32_reply_) {
    m.win32 = true;
    win32_ = true;
  } else if (!terminal_.linux_console()) {
    m.modify_other_keys = true;
    m.keypad = traits.application_keypad;
  }
  terminal_.set_key_modes(m);
  if (!colour_forced_) {
    Capabilities caps = renderer_.capabilities();
    const ColourDepth want = colour_reply_truecolour_
                                 ? ColourDepth::kTrueColour
                                 : colour_of_terminal(traits, terminal_.linux_console());
    if (want != caps.colour) {
      caps.colour = want;
      renderer_.set_capabilities(caps);
      redraw_ = true;  // drawn again in the new colours
    }
  }
  // The terminal reports the lock states itself.
  if (kitty_ || win32_) x_locks_.reset();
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
    case 9001:
      // Known to the terminal, and not fixed off.
      win32_reply_ = value >= 1 && value <= 3;
      return;
    default:
      return;
  }
  terminal_.set_key_modes(m);
}

ScreenFrame FrontEnd::placed(ScreenFrame frame, int term_rows, int term_cols) {
  if (options_.shown_rows > 0 && frame.rows > options_.shown_rows) {
    frame.rows = options_.shown_rows;
    frame.cells.resize(static_cast<size_t>(frame.rows) * static_cast<size_t>(frame.columns));
    if (frame.cursor_row >= frame.rows) frame.cursor_start |= 0x20;  // hidden
  }
  origin_row_ = origin_column_ = 0;
  if (!options_.centre || frame.columns != 80 || term_rows < frame.rows ||
      term_cols < frame.columns || (term_rows == frame.rows && term_cols == frame.columns)) {
    return frame;
  }
  // The screen in the middle of a frame the terminal's size, the rest blank and black.
  origin_row_ = (term_rows - frame.rows) / 2;
  origin_column_ = (term_cols - frame.columns) / 2;
  ScreenFrame big = frame;
  big.rows = term_rows;
  big.columns = term_cols;
  big.cells.assign(static_cast<size_t>(term_rows) * static_cast<size_t>(term_cols), Cell{' ', 0x00});
  for (int r = 0; r < frame.rows; ++r) {
    std::copy_n(frame.cells.begin() + static_cast<std::ptrdiff_t>(r) * frame.columns, frame.columns,
                big.cells.begin() + static_cast<std::ptrdiff_t>(r + origin_row_) * term_cols +
                    origin_column_);
  }
  big.cursor_row += origin_row_;
  big.cursor_column += origin_column_;
  return big;
}

void FrontEnd::render() {
  if (!terminal_.ok()) return;
  // Asked each frame, not only on SIGWINCH: a terminal that is not the controlling one
  // sends none. Frames come only when something happened, so this costs nothing idle.
  bool redraw = std::exchange(redraw_, false);
  if (terminal_.take_resize()) {
    renderer_.invalidate();
    redraw = true;
  }
  const auto size = terminal_.size();
  if (size != size_) redraw = true;
  size_ = size;
  if (!watch_.changed(pc_) && !redraw) return;
  auto [rows, cols] = size_;
  std::string out = renderer_.render(placed(snapshot(pc_), rows, cols), rows, cols);
  if (out.empty()) return;
  // One write per frame.
  terminal_.write_all(out);
  bytes_written_ += out.size();
}

int FrontEnd::esc_wait_ms() const {
  if (options_.esc_timeout_ms) return *options_.esc_timeout_ms;
  // Esc comes as a sequence of its own: a lone Esc byte is only ever the start of one,
  // held until the rest comes or the line goes quiet.
  if (kitty_ || win32_) return options_.paste_timeout_ms;
  return traits_of(kind_).multiplexer ? kMultiplexerEscWaitMs : kEscWaitMs;
}

void FrontEnd::wait_for_input(std::optional<Clock::time_point> until) {
  // The earliest of everything that is due: the end of the Esc wait, a paste or string
  // gone quiet, the program's wake-up, a lock state to read, the caller's own limit.
  std::optional<Clock::time_point> due = until;
  auto sooner = [&](Clock::time_point t) {
    if (!due || t < *due) due = t;
  };
  if (esc_deadline_) sooner(*esc_deadline_);
  if (decoder_.in_paste() || decoder_.in_string()) {
    sooner(last_byte_ + std::chrono::milliseconds(options_.paste_timeout_ms));
  }
  if (wake_at_) sooner(*wake_at_);
  if (terminal_.linux_console()) sooner(next_console_read_);
  const auto start = Clock::now();
  if (options_.max_wait_ms >= 0) sooner(start + std::chrono::milliseconds(options_.max_wait_ms));
  int timeout_ms = -1;
  if (due) {
    // Rounded up, so the wait ends at the deadline, not in a spin just short of it.
    timeout_ms = static_cast<int>(std::clamp<int64_t>(
        std::chrono::ceil<std::chrono::milliseconds>(*due - start).count(), 0, 1 << 30));
  }
  pollfd fds[3] = {{terminal_.in_fd(), POLLIN, 0}, {terminal_.wake_fd(), POLLIN, 0}, {-1, 0, 0}};
  const int x_fd = x_locks_ ? x_locks_->fd() : -1;
  if (x_fd >= 0) fds[2] = {x_fd, POLLIN, 0};
  const int n = ::poll(fds, x_fd >= 0 ? 3 : 2, timeout_ms);
  events_.clear();
  if (n > 0 && (fds[1].revents & POLLIN)) terminal_.drain_wake();
  if (n > 0 && x_fd >= 0 && fds[2].revents) {
    // An indicator changed (or the server went away).
    if (x_locks_->take_changes()) {
      read_locks();
    } else {
      x_locks_.reset();
    }
  }
  if (n > 0 && (fds[0].revents & POLLIN)) {
    read_terminal();
  } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    closed_ = true;
  }
  const auto now = Clock::now();
  if ((decoder_.in_paste() || decoder_.in_string()) &&
      now - last_byte_ >= std::chrono::milliseconds(options_.paste_timeout_ms)) {
    decoder_.quiet(events_);  // a paste or string that never ended
  }
  if (decoder_.pending() && !decoder_.in_paste()) {
    if (!esc_deadline_) {
      esc_deadline_ = now + std::chrono::milliseconds(esc_wait_ms());
    } else if (now >= *esc_deadline_) {
      decoder_.timeout(events_);
      esc_deadline_.reset();
    }
  } else {
    esc_deadline_.reset();
  }
  if (decoder_.meta_bit_keys() != meta_bit_keys_seen_) {
    meta_bit_keys_seen_ = decoder_.meta_bit_keys();
    show_hint(std::string(kMetaHint));
  }
  if (terminal_.linux_console() && now >= next_console_read_) read_locks();
  if (wake_at_ && now >= *wake_at_) wake_at_.reset();
  const bool keys = std::any_of(events_.begin(), events_.end(), [](const InputEvent& e) {
    return e.kind == InputEvent::Kind::kKey;
  });
  // The lock keys' state as it is when a key comes, so a letter typed just after Caps
  // Lock already sees it.
  if (keys && !kitty_ && !win32_) read_locks();
  // A line about a terminal setting stays until the key after the one that showed it.
  if (keys && hint_on_screen_ && !std::exchange(hint_fresh_, false)) {
    hint_on_screen_ = false;
    renderer_.set_banner("");
    redraw_ = true;
  }
  for (const InputEvent& e : events_) handle(e);
}

void FrontEnd::read_terminal() {
  uint8_t buf[4096];
  const ssize_t got = ::read(terminal_.in_fd(), buf, sizeof buf);
  if (got > 0) {
    last_byte_ = Clock::now();
    const size_t first_event = events_.size();
    if (utf8_locale_ && !kitty_ && !win32_) {
      decoder_.feed_read(buf, static_cast<size_t>(got), events_);
    } else {
      decoder_.feed(buf, static_cast<size_t>(got), events_);
    }
    // Behind a multiplexer, Alt with bit 7 arrives as an accented letter alone in a read:
    // the multiplexer made UTF-8 of it. It may be a real one, so the key stays as it is.
    if (traits_of(kind_).multiplexer && !kitty_ && meta_bit_character(buf, got) &&
        events_.size() == first_event + 1) {
      show_hint(std::string(kMultiplexerMetaHint));
    }
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    closed_ = true;
  }
}

void FrontEnd::show_hint(std::string text) {
  if (hint_shown_) return;
  hint_shown_ = true;
  hint_ = std::move(text);
  renderer_.set_banner(hint_);
  hint_on_screen_ = true;
  hint_fresh_ = true;
  redraw_ = true;
}

void FrontEnd::handle(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      if (options_.suspend_key && (e.key.scan << 8 | e.key.ch) == options_.suspend_key) {
        terminal_.suspend();
        return;
      }
      queue_.push_back(e.key);
      break;
    case InputEvent::Kind::kLocks:
      pc_.keyboard().set_shift_flag(kFlagCaps, e.locks.caps);
      pc_.keyboard().set_shift_flag(kFlagNum, e.locks.num);
      if (e.locks.scroll_known) {
        pc_.keyboard().set_shift_flag(kFlagScroll, e.locks.scroll);
      } else if (e.locks.toggle_scroll) {
        pc_.keyboard().set_shift_flag(kFlagScroll,
                                      (pc_.keyboard().shift_flags() & kFlagScroll) == 0);
      }
      break;
    case InputEvent::Kind::kModeReport:
      mode_report(e.mode, e.value);
      break;
    case InputEvent::Kind::kString:
      if (e.text.empty() || e.text[0] != 'P') break;
      if (colour_reply_is_truecolour(std::string_view(e.text).substr(1))) {
        colour_reply_truecolour_ = true;
      } else if (e.text.compare(0, 3, "P>|") == 0) {
        replies_.version = e.text.substr(3, 64);
      }
      break;
    case InputEvent::Kind::kMouse:
      // Held for the program's turns; a flood of reports no program reads is given to
      // the driver at once, so the queue stays small.
      if (mouse_queue_.size() >= kMouseQueueMax) deliver_mouse(false);
      mouse_queue_.push_back(e.mouse);
      break;
    case InputEvent::Kind::kKittySupported:
      kitty_reply_ = true;
      break;
    case InputEvent::Kind::kTerminalType:
      replies_.type = e.value;
      break;
    case InputEvent::Kind::kDeviceAttributes:
      if (!attributes_reply_) {
        attributes_reply_ = true;
        finish_detection();
      }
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
  // Keys with the same modifiers go together, as many as the BIOS ring has room for; the
  // rest wait here for the program to read those.
  while (!queue_.empty() && pc_.keyboard().room() != 0 &&
         (queue_.front().modifiers & kModifierBits) == mods) {
    pc_.keyboard().push_key(queue_.front().ch, queue_.front().scan);
    queue_.pop_front();
  }
}

bool FrontEnd::deliver_mouse(bool hold, bool in_mouse_query) {
  pacer_.start_turn(pc_, in_mouse_query);
  bool delivered = false;
  while (!mouse_queue_.empty()) {
    const MouseEvent& m = mouse_queue_.front();
    if (m.kind != MouseEvent::Kind::kMove && !pacer_.let_through(m.button, hold)) return delivered;
    int width = pc_.video().text_columns() <= 40 ? 2 : 1;
    pc_.mouse().move_to_cell(m.row - origin_row_, (m.column - origin_column_) / width);
    if (m.kind == MouseEvent::Kind::kPress) {
      pc_.mouse().button(m.button, true);
    } else if (m.kind == MouseEvent::Kind::kRelease) {
      for (int b = 0; b < 3; ++b) {
        if (m.button < 0 || m.button == b) pc_.mouse().button(b, false);
      }
    }
    mouse_queue_.pop_front();
    delivered = true;
  }
  return delivered;
}

void FrontEnd::read_locks() {
  std::optional<uint8_t> locks = terminal_.console_locks();
  if (terminal_.linux_console()) next_console_read_ = Clock::now() + kConsoleLockPoll;
  if (!locks && x_locks_) locks = x_locks_->read();
  if (!locks) return;
  pc_.keyboard().set_shift_flag(kFlagCaps | kFlagNum | kFlagScroll, false);
  pc_.keyboard().set_shift_flag(*locks, true);
}

bool FrontEnd::idle(Idle why) {
  if (!terminal_.ok()) return false;
  const bool mouse_query = why == Idle::kMouse;
  deliver_keys();
  // What the mouse did is the program's to read before this turn waits for more; a
  // change held back waits for the program's next read, which is a turn of its own.
  const bool moved = deliver_mouse(true, mouse_query);
  if (pc_.keyboard().pending() != 0 || moved) return true;
  render();
  if (closed_) return false;
  // A program that keeps no wake-up of its own but calls DOS between polls may be
  // showing the clock: it runs again at the next tick.
  const uint64_t dos_calls = pc_.calls(Service::kDos);
  std::optional<Clock::time_point> until;
  if (!program_wakes_ && dos_calls != dos_calls_seen_) until = Clock::now() + kTimerTick;
  dos_calls_seen_ = dos_calls;
  wait_for_input(until);
  deliver_keys();
  deliver_mouse(true, mouse_query);
  if (pc_.keyboard().pending() == 0) render();
  return !closed_ || pc_.keyboard().pending() != 0;
}

}  // namespace pcbas::term
