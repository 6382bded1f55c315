// A session in a window of its own, for C++ programs (pcbas.h says what the window does):
// the screen shows there for as long as the Window lives, and its keys, lock keys and
// mouse are the input. Where the library was built without SDL2, or no display can be
// had, the Window cannot be made and says why.
#ifndef PCBAS_WINDOW_HPP
#define PCBAS_WINDOW_HPP

#include <string>

#include "pcbas/pcbas.h"
#include "pcbas/session.hpp"

namespace pcbas {
inline namespace v0 {

enum class WindowFit { kWhole = PCBAS_WINDOW_FIT_WHOLE, kMonitor = PCBAS_WINDOW_FIT_MONITOR };

struct WindowOptions {
  std::string title;              // empty: "pcbas"
  int scale = 0;                  // the first size, 640 x 400 times this; 0 to fit the screen
  WindowFit fit = WindowFit::kWhole;
  bool full_screen = false;
  bool bright_background = false;  // attribute bit 7 as a bright background, not blink
  std::string font;                // a PSF 8x16 console font; empty: Debian's
  int growth_step_ms = 0;          // how long each growth step of a box or table shows
  int blink_timeout_ms = 0;        // the blink rests this long after input; 0: 10 s
  // The screen shown when the program waits for input (and at growth steps) rather than
  // after every call: a screen drawn by many calls shows at once.
  bool show_when_waiting = false;
};

class Window {
 public:
  // Whether this build of the library can open windows at all.
  static bool available() { return pcbas_window_available() == 1; }

  // Opens the window; Error (PCBAS_ERROR_WINDOW) with the reason when it cannot. Steps of
  // a script not yet taken are dropped.
  explicit Window(Session& session, const WindowOptions& options = {}) : session_(session) {
    PcbasWindowOptions o{};
    o.size = sizeof o;
    o.title = options.title.empty() ? nullptr : options.title.c_str();
    o.scale = options.scale;
    o.fit = static_cast<int>(options.fit);
    o.full_screen = options.full_screen ? 1 : 0;
    o.bright_background = options.bright_background ? 1 : 0;
    o.font = options.font.empty() ? nullptr : options.font.c_str();
    o.growth_step_ms = options.growth_step_ms;
    o.blink_timeout_ms = options.blink_timeout_ms;
    o.show_when_waiting = options.show_when_waiting ? 1 : 0;
    session_.run([&] { pcbas_window_open_with(&o); });
  }
  ~Window() {
    detail::On on(session_.c_session());
    pcbas_window_close();
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A new pause after each growth step shown.
  void set_growth_step(int ms) {
    session_.run([&] { pcbas_window_set_growth_step(ms); });
  }

 private:
  Session& session_;
};

}  // namespace v0
}  // namespace pcbas

#endif
