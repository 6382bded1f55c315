// The window through SDL2: a software surface the text raster is copied into, changed
// cells only, and SDL's events turned into the PC's keys, shift flags and mouse.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "host/button_pacer.h"
#include "host/screen_frame.h"
#include "host/text_raster.h"
#include "host/window/key_translator.h"
#include "host/window/window.h"
#include "pc/board.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/timer_speaker.h"

namespace pcbas::window {
namespace {

using Clock = std::chrono::steady_clock;

// Keys typed ahead of a full BIOS ring wait here, up to a limit.
constexpr size_t kMaxTypedAhead = 4096;
// The adapter draws 70 frames a second and blinks the cursor every 16 of them, blinking
// text every 32.
constexpr auto kCursorHalf = std::chrono::microseconds(8 * 1'000'000 / 70);
constexpr auto kBlinkHalf = 2 * kCursorHalf;
// The DOS clock of a PC changes with the timer tick, 18.2 times a second.
constexpr auto kTimerTick = std::chrono::microseconds(54'925);
// How often showing the screen also takes the window's events while the program is busy.
constexpr auto kBusyEvents = std::chrono::milliseconds(10);
// The BIOS data area's break flag, bit 7 of 0040:0071.
constexpr uint16_t kBdaBreakFlag = 0x71;
constexpr int kMaxScale = 8;

// Mouse changes waiting for the program to read the driver, up to a limit.
constexpr size_t kMaxMouseQueued = 256;

bool g_window_open = false;

struct MouseChange {
  int x, y;  // window pixels
  enum Kind { kMove, kPress, kRelease } kind;
  int button;
};

// A signal handler cannot wake SDL's wait (SDL_PushEvent takes locks, and SDL retries
// its poll on EINTR), so a thread of its own turns each byte on a pipe into an event.
// Made once and kept, as the terminal keeps its pipe: a handler may hold the number.
void relay_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    std::thread([in = fds[0]] {
      char bytes[16];
      for (;;) {
        const ssize_t n = ::read(in, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);  // refused, harmlessly, while no window is open
      }
    }).detach();
    add_signal_wake_fd(fds[1]);
  });
}

class SdlWindow final : public Window {
 public:
  // window: as created, windowed at windowed_width x windowed_height.
  SdlWindow(Session& session, const WindowOptions& options, const Font& font, SDL_Window* window,
            int windowed_width, int windowed_height)
      : session_(session),
        pc_(session.pc()),
        options_(options),
        font_(font),
        raster_(font_),
        window_(window),
        blink_start_(Clock::now()),
        windowed_w_(windowed_width),
        windowed_h_(windowed_height) {
    g_window_open = true;
    SDL_StartTextInput();
    translator_.set_modifiers(static_cast<uint16_t>(SDL_GetModState()));
    apply_flags();
    fit_to_window();
    render();
    session_.attach_input(*this);
    session_.attach_screen(*this);
  }

  ~SdlWindow() override {
    session_.detach_screen(*this);
    session_.detach_input(*this);
    // The keys held are let go with the window.
    pc_.keyboard().set_shift_flag(kFlagAlt | kFlagCtrl | kFlagLeftShift | kFlagRightShift, false);
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_window_open = false;
  }

  bool wait(Idle why) override {
    const bool mouse_query = why == Idle::kMouse;
    deliver_keys();
    // What the mouse did is the program's to read before this turn waits for more.
    const bool moved = deliver_mouse(true, mouse_query);
    if (pc_.keyboard().pending() != 0 || moved) return true;
    render();
    // A program that keeps no wake-up of its own but calls DOS between polls may be
    // showing the clock: it runs again at the next tick.
    const uint64_t dos_calls = pc_.calls(Service::kDos);
    std::optional<Clock::time_point> until;
    if (!program_wakes_ && dos_calls != dos_calls_seen_) until = Clock::now() + kTimerTick;
    dos_calls_seen_ = dos_calls;
    if (wake_at_) sooner(until, *wake_at_);
    take_events(blink_or(until));
    deliver_keys();
    deliver_mouse(true, mouse_query);
    // While paused the machine stands still: nothing but a key or the close box goes on.
    while (paused_ && !input_ended_by_signal()) {
      render();
      take_events(blink_or(std::nullopt));
      deliver_keys();
    }
    if (wake_at_ && Clock::now() >= *wake_at_) wake_at_.reset();
    if (pc_.keyboard().pending() == 0) render();
    return true;
  }

  void show() override {
    render();
    // Typed ahead while the program is busy, as the keyboard interrupt would take it.
    const auto now = Clock::now();
    if (now - last_events_ >= kBusyEvents) {
      take_events(now);
      deliver_keys();
      deliver_mouse(true, false);
    }
  }

  void growth_step() override {
    render();
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(options_.growth_step_ms, 0));
    do {
      take_events(blink_or(paused_ ? std::nullopt : std::optional<Clock::time_point>(until)));
      deliver_mouse(true, false);
      render();
    } while (!input_ended_by_signal() && (paused_ || Clock::now() < until));
  }

  void set_growth_step_ms(int ms) override { options_.growth_step_ms = ms; }

  void wake_at(Clock::time_point when) override {
    program_wakes_ = true;
    wake_at_ = when;
  }

  Area picture() const override { return scaler_.picture(); }

  bool full_screen() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  }

 private:
  static void sooner(std::optional<Clock::time_point>& due, Clock::time_point t) {
    if (!due || t < *due) due = t;
  }

  // Whether the blink goes on: input came within the blink timeout.
  bool blinking() const {
    return options_.blink_timeout_ms <= 0 ||
           Clock::now() - blink_start_ < std::chrono::milliseconds(options_.blink_timeout_ms);
  }

  // The earlier of then and the cursor's or the text's next blink, where the screen
  // shows one and the blink goes on.
  std::optional<Clock::time_point> blink_or(std::optional<Clock::time_point> then) const {
    if (!blinking() || (!cursor_shows(shown_frame_) && !text_blinks(shown_frame_))) return then;
    auto next = [&](Clock::duration half) {
      const auto since = Clock::now() - blink_start_;
      return blink_start_ + (since / half + 1) * half;
    };
    if (cursor_shows(shown_frame_)) sooner(then, next(kCursorHalf));
    if (text_blinks(shown_frame_)) sooner(then, next(kBlinkHalf));
    // The blink stops shown.
    if (options_.blink_timeout_ms > 0) {
      sooner(then, blink_start_ + std::chrono::milliseconds(options_.blink_timeout_ms));
    }
    return then;
  }

  bool cursor_shows(const ScreenFrame& f) const {
    const CursorLines c = cursor_lines(f.cursor_start, f.cursor_end, f.monochrome);
    return c.top < c.bottom && f.cursor_row >= 0 && f.cursor_row < f.rows &&
           f.cursor_column >= 0 && f.cursor_column < f.columns;
  }

  bool text_blinks(const ScreenFrame& f) const {
    if (options_.blink_as_bright_background) return false;
    return std::any_of(f.cells.begin(), f.cells.end(), [](Cell c) { return (c.attr & 0x80) != 0; });
  }

  RasterLook look_now() const {
    if (!blinking()) return {options_.blink_as_bright_background, true, true};
    const auto since = Clock::now() - blink_start_;
    return {options_.blink_as_bright_background, (since / kBlinkHalf) % 2 == 0,
            (since / kCursorHalf) % 2 == 0};
  }

  // Waits for the first event until then (for ever without a time), then takes every
  // event there is.
  void take_events(std::optional<Clock::time_point> until) {
    SDL_Event e;
    bool got;
    if (!until) {
      got = SDL_WaitEvent(&e) != 0;
    } else {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      got = left <= 0 ? SDL_PollEvent(&e) != 0
                      : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(left, 1 << 30))) != 0;
    }
    bool closed = false;
    while (got) {
      handle(e, closed);
      got = SDL_PollEvent(&e) != 0;
    }
    translator_.end_of_events();
    apply_actions();
    apply_flags();
    last_events_ = Clock::now();
  }

  void handle(const SDL_Event& e, bool& closed) {
    // Input starts the blink again, the cursor shown.
    if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN) {
      blink_start_ = Clock::now();
    }
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
        translator_.event(e);
        break;
      case SDL_MOUSEMOTION:
        queue_mouse({e.motion.x, e.motion.y, MouseChange::kMove, 0});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                      : e.button.button == SDL_BUTTON_RIGHT ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
        // Other buttons move the pointer only.
        queue_mouse({e.button.x, e.button.y,
                     b < 0                              ? MouseChange::kMove
                     : e.type == SDL_MOUSEBUTTONDOWN ? MouseChange::kPress
                                                     : MouseChange::kRelease,
                     b});
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            fit_to_window();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            SDL_UpdateWindowSurface(window_);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            translator_.set_modifiers(static_cast<uint16_t>(SDL_GetModState()));
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            translator_.lost_focus();
            break;
          case SDL_WINDOWEVENT_LEAVE:
            pointer_shown(true);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            close_requested(closed);
            break;
          default:
            break;
        }
        break;
      case SDL_QUIT:
        // The same request as the close box, when SDL sends both for it.
        if (!closed) close_requested(closed);
        break;
      default:
        break;
    }
  }

  void close_requested(bool& closed) {
    closed = true;
    paused_ = false;
    session_.request_close();
  }

  void apply_actions() {
    for (const KeyAction& a : translator_.actions()) {
      switch (a.kind) {
        case KeyAction::Kind::kKey:
          // The key that ends a pause is not queued.
          if (paused_) {
            paused_ = false;
          } else if (typed_.size() < kMaxTypedAhead) {
            typed_.push_back(a);
          } else {
            // As the BIOS answers a key it has no room for.
            pc_.speaker().beep();
          }
          break;
        case KeyAction::Kind::kBreak:
          // The BIOS empties its buffer, notes the break and queues 0000h.
          paused_ = false;
          typed_.clear();
          pc_.keyboard().clear();
          pc_.poke8(0x40, kBdaBreakFlag, static_cast<uint8_t>(pc_.peek8(0x40, kBdaBreakFlag) | 0x80));
          pc_.keyboard().push_key(0, 0);
          break;
        case KeyAction::Kind::kPause:
          paused_ = true;
          break;
        case KeyAction::Kind::kFullScreen:
          switch_full_screen();
          break;
      }
    }
    translator_.actions().clear();
  }

  void switch_full_screen() {
    if (!full_screen()) {
      SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    // Without a window manager to put the size back, the window does it itself.
    SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
  }

  // The keys' flags where they changed, so flags the program set itself stay until a
  // key changes them.
  void apply_flags() {
    const uint8_t keys = translator_.flags();
    if (applied_flags_ && *applied_flags_ == keys) return;
    applied_flags_ = keys;
    const uint8_t insert = pc_.keyboard().shift_flags() & kFlagInsert;
    pc_.keyboard().set_shift_flags(static_cast<uint8_t>(insert | (keys & ~kFlagInsert)));
  }

  void deliver_keys() {
    while (!typed_.empty() && pc_.keyboard().room() != 0) {
      pc_.keyboard().push_key(typed_.front().ch, typed_.front().scan);
      typed_.pop_front();
    }
  }

  // The mouse driver's virtual screen of the text modes is 640 x 200: a raster pixel
  // across, two down.
  void queue_mouse(const MouseChange& m) {
    if (mouse_queue_.size() >= kMaxMouseQueued) deliver_mouse(false, false);
    mouse_queue_.push_back(m);
  }

  // What the mouse did, to the driver; a button's second change waits for the program's
  // next read of the driver. Whether anything went.
  bool deliver_mouse(bool hold, bool in_mouse_query) {
    pacer_.start_turn(pc_, in_mouse_query);
    bool delivered = false;
    while (!mouse_queue_.empty()) {
      const MouseChange& m = mouse_queue_.front();
      if (m.kind != MouseChange::kMove && !pacer_.let_through(m.button, hold)) break;
      mouse_at(m.x, m.y);
      if (m.kind != MouseChange::kMove) pc_.mouse().button(m.button, m.kind == MouseChange::kPress);
      mouse_queue_.pop_front();
      delivered = true;
    }
    return delivered;
  }

  void mouse_at(int x, int y) {
    const auto [px, py] = scaler_.to_raster(x, y);
    pc_.mouse().move(static_cast<int16_t>(px), static_cast<int16_t>(py / 2));
    pointer_shown(!scaler_.inside(x, y) || !pc_.mouse().state().present);
  }

  // The window's own pointer, hidden over the PC's screen, where the driver's shows.
  void pointer_shown(bool shown) {
    if (shown == system_pointer_) return;
    system_pointer_ = shown;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  }

  void fit_to_window() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    scaler_.set(s->w, s->h, options_.fit);
    for (size_t i = 0; i < kPcPalette.size(); ++i) {
      const uint32_t rgb = kPcPalette[i];
      mapped_[i] = SDL_MapRGB(s->format, static_cast<uint8_t>(rgb >> 16),
                              static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    }
    SDL_FillRect(s, nullptr, mapped_[0]);
    copy({{0, 0, kRasterWidth, kRasterHeight}});
    SDL_UpdateWindowSurface(window_);
  }

  // Copies rectangles of the raster into the window's surface; false without one.
  bool copy(const std::vector<PixelRect>& rects) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || s->w != scaler_.window_width() || s->h != scaler_.window_height()) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    for (const PixelRect& r : rects) {
      scaler_.copy(raster_, r, mapped_, static_cast<uint8_t*>(s->pixels), s->pitch,
                   s->format->BytesPerPixel);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return true;
  }

  void render() {
    const bool changed = watch_.changed(pc_);
    const RasterLook look = look_now();
    if (!changed && look == shown_look_) return;
    if (changed) shown_frame_ = snapshot(pc_);
    shown_look_ = look;
    const std::vector<PixelRect>& rects = raster_.draw(shown_frame_, look);
    if (rects.empty()) return;
    if (!copy(rects)) {
      fit_to_window();
      return;
    }
    std::vector<SDL_Rect> areas;
    areas.reserve(rects.size());
    for (const PixelRect& r : rects) {
      const Area a = scaler_.to_window(r);
      if (a.w > 0 && a.h > 0) areas.push_back({a.x, a.y, a.w, a.h});
    }
    if (!areas.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size()));
    }
  }

  Session& session_;
  VirtualPc& pc_;
  WindowOptions options_;
  const Font font_;
  TextRaster raster_;
  SDL_Window* window_;
  Scaler scaler_;
  uint32_t mapped_[16] = {};
  KeyTranslator translator_;
  std::deque<KeyAction> typed_;
  std::deque<MouseChange> mouse_queue_;  // not yet given to the driver
  ButtonPacer pacer_;
  std::optional<uint8_t> applied_flags_;
  Clock::time_point blink_start_;  // the blink's cycle starts here, shown
  Clock::time_point last_events_{};
  std::optional<Clock::time_point> wake_at_;
  bool program_wakes_ = false;
  uint64_t dos_calls_seen_ = 0;
  bool paused_ = false;
  int windowed_w_, windowed_h_;  // the size out of full screen
  bool system_pointer_ = true;
  ScreenWatch watch_;
  ScreenFrame shown_frame_;
  RasterLook shown_look_;
};

// SDL's video on a desktop: X11 or Wayland, unless SDL_VIDEODRIVER names another. (SDL
// would otherwise fall back on drivers that show nothing, and the program would wait
// for keys that never come.)
bool start_video(std::string& error) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  error.clear();
  const std::pair<const char*, const char*> kDesktops[] = {{"x11", "DISPLAY"},
                                                           {"wayland", "WAYLAND_DISPLAY"}};
  for (const auto& [driver, variable] : kDesktops) {
    const char* where = std::getenv(variable);
    if (!where || !*where) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error += std::string(error.empty() ? "" : "; ") + driver + " on " + where + ": " + SDL_GetError();
  }
  error = "cannot open a window: " +
          (error.empty() ? std::string("no display (DISPLAY and WAYLAND_DISPLAY are not set)") : error);
  return false;
}

int first_scale(const WindowOptions& o) {
  if (o.scale > 0) return std::min(o.scale, kMaxScale);
  // The largest whole multiple, up to 2, that fits the screen's usable area.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return std::clamp(std::min(usable.w / kRasterWidth, usable.h / kRasterHeight), 1, 2);
}

}  // namespace

std::unique_ptr<Window> Window::open(Session& session, const WindowOptions& options,
                                     std::string& error) {
  if (g_window_open) {
    error = "a window is already open";
    return nullptr;
  }
  Font font;
  if (!find_font(options.font, font, error)) return nullptr;
  // Signals keep their own meaning, as on the terminal; the close box asks the program
  // and nothing else ends it; an idle program lets the screen saver start.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The surface goes to the X server as it is (shared memory where it can): a texture
  // behind it would wake a GL driver's threads for every blink of the cursor.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!start_video(error)) return nullptr;
  relay_signals();
  const int scale = first_scale(options);
  SDL_Window* w = SDL_CreateWindow(
      options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kRasterWidth * scale,
      kRasterHeight * scale,
      SDL_WINDOW_RESIZABLE | (options.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!w) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w, kRasterWidth / 4, kRasterHeight / 4);
  return std::make_unique<SdlWindow>(session, options, font, w, kRasterWidth * scale,
                                     kRasterHeight * scale);
}

bool Window::available() {
  return true;
}

}  // namespace pcbas::window
