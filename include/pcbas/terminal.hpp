// The front-ends of a session for C++ programs. Headless is where a session starts: its
// input is a StepScript (Session::play), its screen is read back (Session::screen_text,
// screen_cells). A Terminal puts the session on the user's terminal for as long as it
// lives: the screen shows there, and the terminal's keys and mouse are the input.
#ifndef PCBAS_TERMINAL_HPP
#define PCBAS_TERMINAL_HPP

#include <cstdint>
#include <optional>
#include <string>

#include "pcbas/pcbas.h"
#include "pcbas/session.hpp"

namespace pcbas {
inline namespace v0 {

enum class Colours {
  kAuto = 0,
  k16 = PCBAS_COLOURS_16,
  k256 = PCBAS_COLOURS_256,
  kTrueColour = PCBAS_COLOURS_TRUECOLOUR
};

struct TerminalOptions {
  bool bright_background = false;  // attribute bit 7 as a bright background, not blink
  Colours colours = Colours::kAuto;  // kAuto: as the terminal and PCBAS_COLOURS say
  int growth_step_ms = 0;            // how long each growth step of a box or table shows
  std::string exit_hint;             // the program's key to leave, for a terminal too small
  uint16_t suspend_key = 0;          // a key (key_code) that stops the program as Ctrl+Z would
  // The screen shown when the program waits for input (and at growth steps) rather than
  // after every call: a screen drawn by many calls goes out in one write.
  bool show_when_waiting = false;
  int rows = 0;         // the rows shown from the top; 0 all (24: an 80x24 terminal fits)
  bool centre = false;  // a larger terminal shows an 80-column screen in its middle
};

// The BIOS code of a key named as a step script names it ("Ctrl+F12"), or nothing.
inline std::optional<uint16_t> key_code(const std::string& name) {
  const int code = pcbas_key_code(name.c_str());
  if (code < 0) return std::nullopt;
  return static_cast<uint16_t>(code);
}

class Terminal {
 public:
  // Takes over the terminal on standard input and output; Error (PCBAS_ERROR_TERMINAL)
  // when they are no terminal or another session holds it. Steps of a script not yet
  // taken are dropped.
  explicit Terminal(Session& session, const TerminalOptions& options = {}) : session_(session) {
    PcbasTerminalOptions o{};
    o.size = sizeof o;
    o.bright_background = options.bright_background ? 1 : 0;
    o.colours = static_cast<int>(options.colours);
    o.growth_step_ms = options.growth_step_ms;
    o.exit_hint = options.exit_hint.empty() ? nullptr : options.exit_hint.c_str();
    o.suspend_key = options.suspend_key;
    o.show_when_waiting = options.show_when_waiting ? 1 : 0;
    o.rows = options.rows;
    o.centre = options.centre ? 1 : 0;
    session_.run([&] { pcbas_terminal_open_with(&o); });
  }
  // Gives the terminal back as it was.
  ~Terminal() {
    detail::On on(session_.c_session());
    pcbas_terminal_close();
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // A new pause after each growth step shown.
  void set_growth_step(int ms) {
    session_.run([&] { pcbas_terminal_set_growth_step(ms); });
  }

 private:
  Session& session_;
};

}  // namespace v0
}  // namespace pcbas

#endif
