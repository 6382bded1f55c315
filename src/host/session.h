// A session: one PC, the library loaded on it, and what the host attaches to them. The
// session holds the PC's idle seam and hands each wait to its input sources; screen
// sinks show the screen when a call ends and at every growth step of a box or table; a
// key filter rewrites keys before they enter the BIOS ring; a sound sink hears the
// speaker; a request to close (a window's close box) reaches the program as a key.
// Attached sources and sinks are the caller's and must be detached (their
// destructors do it) before the session goes.
#pragma once

#include <vector>

#include "frame/bios_keys.h"
#include "frame/idle.h"
#include "frame/library.h"
#include "frame/speaker_events.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

namespace pcbas {

// For a program's handler of SIGTERM or SIGHUP, and async-signal-safe: from now on every
// session's next wait finds its input ended, as when a script is used up, and a wait on
// the terminal wakes at once, so the program's own loop goes on to save what it must.
void end_input_from_signal() noexcept;
bool input_ended_by_signal() noexcept;
// Adds the write end of a pipe a front-end's wait watches (the terminal's, the window's
// relay): a byte goes to each at the signal. A few at most, kept for the process's life.
void add_signal_wake_fd(int fd) noexcept;

// Where input comes from: a step script, the terminal, a window.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // One turn of waiting: a key poll found the keyboard empty (kKeyPeek, kKeyRead), or a
  // program polling only the mouse has asked Session::kMousePollsPerWait times (kMouse).
  // Hands the PC what input has come, waiting for it a little where the source waits at
  // all. False once this source can give no input any more.
  virtual bool wait(Idle why) = 0;
  // Asked on the mouse queries between turns: whether input may still come.
  virtual bool open() const { return true; }
};

// Where the screen is shown.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // Shows the screen where it differs from what is shown.
  virtual void show() = 0;
  // A box or table has drawn one growth step.
  virtual void growth_step() { show(); }
};

class Session {
 public:
  // A program that polls only the mouse waits for input once in this many queries; the
  // usual loop's key poll has waited already.
  static constexpr int kMousePollsPerWait = 16;

  // A new PC (drive C: the working folder) and a freshly loaded library on it.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  VirtualPc& pc() { return pc_; }
  const VirtualPc& pc() const { return pc_; }
  Library& library() { return library_; }

  // The source attached last answers first; once it can give no more input the one
  // attached before it takes over, and so on. When all have ended, the first one
  // attached keeps answering (and so says the input has ended). With none attached a
  // key poll meets the end of input at once.
  void attach_input(InputSource& source);
  void detach_input(InputSource& source);
  void attach_screen(ScreenSink& sink);
  void detach_screen(ScreenSink& sink);
  // Applied to every key before it enters the BIOS ring; an empty one keeps them.
  void set_key_filter(KeyFilter filter);
  // Hears the speaker and paces the machine while it plays; nullptr for silence.
  void set_sound(SpeakerObserver* sink);

  // Shows the screen on every screen sink.
  void show();
  // Whether any screen is attached for show() to show.
  bool has_screens() const { return !screens_.empty(); }

  // A request from outside the program to end it (a window's close box, the window
  // manager's quit): the close key enters the BIOS ring, for the program to answer as
  // it answers any key. It is Esc, which PC programs take for "leave", unless the
  // program sets one of its own (a code no key gives, say) to tell the request apart.
  // While the ring is full the request waits here (once, however often it is made) and
  // enters it at the next key poll, so it is never dropped.
  void set_close_key(BiosCode key) { close_key_ = key; }
  BiosCode close_key() const { return close_key_; }
  void request_close();

 private:
  struct Input {
    InputSource* source;
    bool ended;
  };
  bool idle(Idle why);
  bool wait(Idle why);
  bool between_waits() const;
  void deliver_close();

  VirtualPc pc_;
  Library library_{pc_};
  std::vector<Input> inputs_;  // first attached first
  std::vector<ScreenSink*> screens_;
  int mouse_polls_ = 0;  // mouse queries since the last turn
  BiosCode close_key_ = bios_key("Esc");
  bool close_waiting_ = false;  // a request to close that found the ring full
};

}  // namespace pcbas
