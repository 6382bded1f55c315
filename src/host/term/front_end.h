// The terminal front-end of a session: shows its PC's text screen on a real terminal and
// turns real keys and mouse reports into BIOS keys and mouse driver events. As the
// session's input source it waits in poll(), whenever the library polls the keyboard and
// finds nothing, until input comes or something the program asked for is due, so an
// idle program costs no processor time; as its screen sink it shows each growth step.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/button_pacer.h"
#include "host/screen_frame.h"
#include "host/session.h"
#include "host/term/key_decoder.h"
#include "host/term/term_renderer.h"
#include "host/term/terminal.h"
#include "host/term/terminal_kind.h"
#include "host/term/x_locks.h"
#include "pc/virtual_pc.h"

namespace pcbas::term {

struct FrontEndOptions {
  bool blink_as_bright_background = false;
  std::optional<ColourDepth> colour;  // from the environment and the terminal when unset
  // Longest wait for input in one idle turn; -1: until input comes or a wake-up is due.
  int max_wait_ms = -1;
  // How long a lone Esc waits for the rest of a sequence; unset: as long as the
  // terminal needs (none where Esc comes as a sequence of its own, little behind a
  // multiplexer that waited for it already, 25 ms elsewhere).
  std::optional<int> esc_timeout_ms;
  // How long the first screen waits for the terminal's replies to the start-up queries;
  // replies that come later (a slow link) still count when they come.
  int reply_wait_ms = 20;
  int growth_step_ms = 0;      // pause after each shown growth step, so growth can be seen
  int paste_timeout_ms = 100;  // a paste or string with no byte for this long has ended
  // The program's key to leave, repeated in the notice of a terminal too small.
  std::string exit_hint;
  // Read the lock keys from the X server where the terminal does not report them.
  bool x_locks = true;
  // A key the front-end keeps for itself to stop the program (SIGTSTP), since Ctrl+Z
  // reaches the program as a key; 0 for none.
  BiosCode suspend_key = 0;
  // The rows of the screen shown, from the top; 0 for all.
  int shown_rows = 0;
  // A terminal larger than an 80-column screen shows it in its middle.
  bool centre = false;
};

// Whether a DECRQSS reply (DCS body) repeats the truecolour background of kColourQuery.
bool colour_reply_is_truecolour(std::string_view body);
// The colour depth PCBAS_COLOURS asks for ("16", "256", "truecolour"), if any.
std::optional<ColourDepth> colour_from_environment();

class FrontEnd final : public InputSource, public ScreenSink {
 public:
  // Attaches to the session as an input source and a screen sink while it lives; asks
  // the terminal who it is and which key protocols it has, waiting a little for the
  // answers, and switches on what it has as the answers come.
  FrontEnd(Session& session, Terminal& terminal, FrontEndOptions options = {});
  ~FrontEnd() override;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // One idle turn: show the screen, wait for input or the wake-up, hand the input to the
  // PC. False once no input can come any more.
  bool idle(Idle why = Idle::kKeyPeek);
  // Shows the screen where it differs from what the terminal shows.
  void render();
  // How long each growth step of a box or table stays in view.
  void set_growth_step_ms(int ms) { options_.growth_step_ms = ms; }
  // The next time the program needs to run without input (a clock to show): an idle turn
  // that finds no input returns then. Once it has passed it is forgotten; a later time
  // replaces an earlier one. A program that never sets one and makes DOS calls (reads
  // the clock, say) between polls is woken at each timer tick, 55 ms, as the DOS clock
  // of a PC changes.
  void wake_at(std::chrono::steady_clock::time_point when);

  // The session's input source and screen sink.
  bool wait(Idle why) override { return idle(why); }
  bool open() const override { return !closed_; }
  void show() override { render(); }
  void growth_step() override;

  bool kitty() const { return kitty_; }
  bool win32_input() const { return win32_; }
  bool truecolour() const { return renderer_.capabilities().colour == ColourDepth::kTrueColour; }
  ColourDepth colour() const { return renderer_.capabilities().colour; }
  // Where the lock states come from: "kitty", "win32", "console", "x" or "" for none.
  const char* lock_source() const;
  // The terminal as its replies and TERM name it ("" when unknown).
  const char* terminal() const { return terminal_name(kind_); }
  // Whether the terminal has answered the start-up queries.
  bool answered() const { return attributes_reply_; }
  // The line shown once in the last row about a setting of the terminal, if any.
  const std::string& hint() const { return hint_; }
  bool input_closed() const { return closed_; }
  uint64_t bytes_written() const { return bytes_written_; }

 private:
  using Clock = std::chrono::steady_clock;

  void send_queries();
  void wait_for_replies();
  void finish_detection();
  void wait_for_input(std::optional<Clock::time_point> until);
  void read_terminal();
  void handle(const InputEvent& e);
  void deliver_keys();
  // True when it gave the driver anything.
  bool deliver_mouse(bool hold, bool in_mouse_query = false);
  // The frame as the terminal shows it: the rows asked for, centred when asked.
  ScreenFrame placed(ScreenFrame frame, int term_rows, int term_cols);
  void mode_report(uint32_t mode, uint32_t value);
  void read_locks();
  void show_hint(std::string text);
  int esc_wait_ms() const;

  Session& session_;
  VirtualPc& pc_;
  Terminal& terminal_;
  FrontEndOptions options_;
  TermRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<KeyEvent> queue_;
  std::deque<MouseEvent> mouse_queue_;  // reports not yet given to the driver
  static constexpr size_t kMouseQueueMax = 256;
  int origin_row_ = 0, origin_column_ = 0;  // where the screen's top left shows
  ButtonPacer pacer_;
  std::vector<InputEvent> events_;
  uint8_t held_modifiers_ = 0;  // flag bits set for the key being delivered
  std::optional<Clock::time_point> esc_deadline_;
  Clock::time_point last_byte_{};
  std::optional<Clock::time_point> wake_at_;
  bool program_wakes_ = false;  // the program has asked for a wake-up of its own
  uint64_t dos_calls_seen_ = 0;
  std::unique_ptr<XLocks> x_locks_;
  Clock::time_point next_console_read_{};
  bool utf8_locale_ = false;
  // What the terminal said about itself.
  TerminalKind kind_ = TerminalKind::kUnknown;
  TerminalReplies replies_;
  int meta_reports_ = 0;  // Meta mode reports so far: before, then after asking for Esc
  bool colour_forced_ = false;
  bool colour_reply_truecolour_ = false;
  bool kitty_reply_ = false;
  bool win32_reply_ = false;
  bool attributes_reply_ = false;
  bool kitty_ = false;
  bool win32_ = false;
  bool closed_ = false;
  // The line about a terminal setting: shown once, until the next key after it.
  std::string hint_;
  bool hint_shown_ = false;
  uint64_t meta_bit_keys_seen_ = 0;
  bool hint_on_screen_ = false;
  bool hint_fresh_ = false;  // shown by the read being handled
  bool redraw_ = false;      // the terminal needs the screen drawn again
  uint64_t bytes_written_ = 0;
  // What the last render saw, so an idle turn with nothing new costs one compare.
  ScreenWatch watch_;
  std::pair<int, int> size_{-1, -1};  // the terminal's rows and columns at the last frame
};

}  // namespace pcbas::term
