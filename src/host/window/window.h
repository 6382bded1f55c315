// The window front-end of a session: the PC's text screen in a window of its own, drawn
// with a VGA 8x16 font, the keyboard's physical keys as a PC keyboard gives them, and
// the mouse in text cells through the mouse driver. As the session's input source it
// waits for the window's events whenever the program polls and finds nothing (sleeping,
// never spinning, until an event, a blink of the cursor or a wake-up is due); as its
// screen sink it shows each change. The close box reaches the program as its close key
// (Session::set_close_key). One window at a time, used from the thread that opened it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/session.h"
#include "host/window/fit.h"

namespace pcbas::window {

struct WindowOptions {
  std::string title = "pcbas";
  // The window's first size, 640 x 400 times this; 0: the largest whole multiple, up to
  // 2, that fits the screen.
  int scale = 0;
  Fit fit = Fit::kWhole;
  bool full_screen = false;
  // Attribute bit 7 as a bright background instead of blink.
  bool blink_as_bright_background = false;
  // A PSF 8x16 font; empty: the console fonts of default_font_paths().
  std::string font;
  // Pause after each shown growth step of a box or table, so the growth can be seen.
  int growth_step_ms = 0;
  // The cursor and blinking text blink as the adapter's do until this long after the
  // last key, click or move of the mouse, then stay shown, as desktop programs stop
  // blinking to let an idle machine rest; the next input starts the blink again, shown
  // first. 0: blink for ever.
  int blink_timeout_ms = 10'000;
};

class Window : public InputSource, public ScreenSink {
 public:
  // Opens the window and attaches it to the session as an input source and a screen
  // sink while it lives. Null, with the reason in error, where it cannot be had: a build
  // without SDL2, no display, no font, or a window already open.
  static std::unique_ptr<Window> open(Session& session, const WindowOptions& options,
                                      std::string& error);
  // Whether this build can open windows at all.
  static bool available();

  ~Window() override = default;

  virtual void set_growth_step_ms(int ms) = 0;
  // The next time the program needs to run without input (a clock to show): an idle
  // turn that finds no event returns then. Once it has passed it is forgotten; a later
  // time replaces an earlier one. A program that never sets one and makes DOS calls
  // between polls is woken at each timer tick, as the DOS clock of a PC changes.
  virtual void wake_at(std::chrono::steady_clock::time_point when) = 0;
  // The picture's place in the window as it is now.
  virtual Area picture() const = 0;
  virtual bool full_screen() const = 0;
};

}  // namespace pcbas::window
