// The terminal front-end of a session: shows its PC's text screen on a real terminal and
// turns real keys and mouse reports into BIOS keys and mouse driver events. As the
// session's input source it waits for input in poll() whenever the library polls the
// keyboard and finds nothing; as its screen sink it shows each growth step.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/session.h"
#include "pc/virtual_pc.h"
#include "host/term/key_decoder.h"
#include "host/term/term_renderer.h"
#include "host/term/terminal.h"
#include "host/term/x_locks.h"

namespace pcbas::term {

struct FrontEndOptions {
  bool blink_as_bright_background = false;
  std::optional<ColourDepth> colour;  // from the environment when unset
  int poll_timeout_ms = 50;           // longest wait for input in one idle turn
  int esc_timeout_ms = 25;            // how long a lone Esc waits for the rest of a sequence
  int kitty_query_timeout_ms = 150;   // longest wait for the replies to the start-up queries
  int growth_step_ms = 0;             // pause after each shown growth step, so growth can be seen
  int paste_timeout_ms = 100;         // a paste or string with no byte for this long has ended
  // The program's key to leave, repeated in the notice of a terminal too small.
  std::string exit_hint;
  // Read the lock keys from the X server where the terminal does not report them.
  bool x_locks = true;
};

// Whether a DECRQSS reply (DCS body) repeats the truecolour background of kColourQuery.
bool colour_reply_is_truecolour(std::string_view body);
// The colour depth PCBAS_COLOURS asks for ("16", "truecolour"), if any.
std::optional<ColourDepth> colour_from_environment();

class FrontEnd final : public InputSource, public ScreenSink {
 public:
  // Attaches to the session as an input source and a screen sink while it lives; asks
  // the terminal whether it speaks the kitty keyboard protocol and switches it on if so.
  FrontEnd(Session& session, Terminal& terminal, FrontEndOptions options = {});
  ~FrontEnd() override;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // One idle turn: show the screen, wait for input (at most the poll timeout), hand it
  // to the PC. False once no input can come any more.
  bool idle();
  // Shows the screen where it differs from what the terminal shows.
  void render();
  // How long each growth step of a box or table stays in view.
  void set_growth_step_ms(int ms) { options_.growth_step_ms = ms; }

  // The session's input source and screen sink.
  bool wait(Idle) override { return idle(); }
  bool open() const override { return !closed_; }
  void show() override { render(); }
  void growth_step() override;

  bool kitty() const { return kitty_; }
  bool truecolour() const { return renderer_.capabilities().colour == ColourDepth::kTrueColour; }
  // Where the lock states come from: "kitty", "console", "x" or "" for none.
  const char* lock_source() const;
  bool input_closed() const { return closed_; }
  uint64_t bytes_written() const { return bytes_written_; }

 private:
  void read_input(int timeout_ms);
  void handle(const InputEvent& e);
  void deliver_keys();
  void detect_terminal();
  void mode_report(uint32_t mode, uint32_t value);
  void read_locks();
  bool screen_changed();

  Session& session_;
  VirtualPc& pc_;
  Terminal& terminal_;
  FrontEndOptions options_;
  TermRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<KeyEvent> queue_;
  std::vector<InputEvent> events_;
  uint8_t held_modifiers_ = 0;  // flag bits set for the key being delivered
  std::optional<std::chrono::steady_clock::time_point> esc_deadline_;
  std::chrono::steady_clock::time_point last_byte_{};
  std::unique_ptr<XLocks> x_locks_;
  std::chrono::steady_clock::time_point next_x_read_{};
  int meta_reports_ = 0;  // Meta mode reports so far: before, then after asking for Esc
  bool colour_reply_truecolour_ = false;
  bool kitty_ = false;
  bool kitty_reply_ = false;
  bool attributes_reply_ = false;
  bool closed_ = false;
  uint64_t bytes_written_ = 0;
  // What the last render saw, so an idle turn with nothing new costs one compare.
  std::vector<uint8_t> seen_vram_;
  std::array<int, 10> seen_state_{};
  std::pair<int, int> seen_size_{-1, -1};
};

}  // namespace pcbas::term
