// The sessions behind the C ABI. Each is a host Session (a PC and its library) with what
// the C calls attached to it: a step script, the terminal or a window, a sound output, a
// key filter.
// The default session is made on first use and shared by every thread under a lock; a
// session of the caller's own is used by one thread at a time, and a second thread that
// enters it while a call runs there is refused rather than let in. Either kind, while
// one thread alone calls it, is lent to that thread, whose calls then take no lock or
// claim. Each thread's calls act on its current session, the default one until it
// picks another.
#pragma once

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "frame/library.h"
#include "host/audio/audio_sink.h"
#include "host/audio/speaker_output.h"
#include "host/script_player.h"
#include "host/session.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "host/window/window.h"
#include "pc/virtual_pc.h"

namespace pcbas::capi {

// The open terminal and the front-end on it. The terminal restores itself at exit and
// on the signals that end the program, whether or not this is ever closed.
struct LiveTerminal {
  term::Terminal terminal{STDIN_FILENO, STDOUT_FILENO};
  std::unique_ptr<term::FrontEnd> front_end;
};

// Where the speaker goes: played live, or rendered into a sink (a WAV file, the
// caller's function) as fast as the machine runs.
struct SoundOutput {
  std::unique_ptr<LiveSpeaker> live;
  std::unique_ptr<AudioSink> sink;
  std::unique_ptr<SpeakerRecorder> recorder;
};

}  // namespace pcbas::capi

struct pcbas_session {
  explicit pcbas_session(bool shared);
  ~pcbas_session();
  pcbas_session(const pcbas_session&) = delete;
  pcbas_session& operator=(const pcbas_session&) = delete;

  pcbas::Library& library() { return session.library(); }
  pcbas::VirtualPc& pc() { return session.pc(); }

  // Ends the sound output in force: a recording is rendered to the present and closed.
  void stop_sound();
  // Gives the terminal back as it was.
  void close_terminal();
  void close_window();
  // Gives back the terminal, closes the window, drops the script and stops the sound.
  void detach_all();

  pcbas::Session session;
  std::unique_ptr<pcbas::capi::LiveTerminal> terminal;
  std::unique_ptr<pcbas::window::Window> window;
  // Whether each call ends by showing the screen, or only waits for input do.
  bool show_after_calls = true;
  std::unique_ptr<pcbas::ScriptPlayer> script;
  pcbas::capi::SoundOutput sound;

  // The default session: entered under lock unless lent, never freed.
  const bool shared;
  std::mutex lock;
  // The thread inside a call of this session (its marker), or null.
  std::atomic<const void*> inside{nullptr};
  // Threads whose current session this is; a session with any is not freed.
  std::atomic<int> users{0};

  // A session one thread uses alone is lent to it: its calls then skip the lock and the
  // claim, each marking itself in lent_inside alone, and a call from any other thread
  // takes the session back first (pcbas::capi::Entered). owner: the borrowing thread's
  // marker, or null. lent_inside: that thread's marker while it runs a lent call,
  // written by it alone.
  std::atomic<const void*> owner{nullptr};
  std::atomic<const void*> lent_inside{nullptr};
  // Set when the session had to be taken back from a thread: it is lent no more, so
  // threads that share it pay for no taking back over and over. The default session
  // keeps it for good; an own one is cleared when a thread makes it current alone.
  std::atomic<bool> taken_turns{false};
  // Where a thread that takes the default session back waits for the lent call to end.
  std::mutex given_back_lock;
  std::condition_variable given_back;
};

namespace pcbas::capi {

// What every entry reads of its thread's own, at a fixed place from the thread pointer
// even inside the shared library (a few bytes of the static TLS space the loader keeps
// for libraries opened later), not found by a call each time.
#define PCBAS_HOT_TLS __attribute__((tls_model("initial-exec")))

// The calling thread's current session (null: the default one), and a byte whose
// address tells this thread from every other that is running.
extern constinit thread_local pcbas_session* t_current PCBAS_HOT_TLS;
extern constinit thread_local char t_marker PCBAS_HOT_TLS;
// The default session once made.
extern std::atomic<pcbas_session*> g_default;

// One call's hold on the calling thread's current session: the default one's lock, or
// an own session claimed for this thread; or, when the session is lent to this thread,
// its mark alone. A session that this thread is inside already (a call from within a
// call, as from a key filter) or that another thread is inside is refused with
// PCBAS_ERROR_BUSY, which is then recorded under entry.
class Entered {
 public:
  explicit Entered(const char* entry) noexcept {
    pcbas_session* s = t_current;
    if (s == nullptr) s = g_default.load(std::memory_order_acquire);
    const void* const me = &t_marker;
    if (s != nullptr && s->owner.load(std::memory_order_relaxed) == me &&
        s->lent_inside.load(std::memory_order_relaxed) != me) {
      // Marked first, then the loan looked at again: a thread taking the session back
      // clears owner, then fences every thread (lend_fence) and looks at the mark, so
      // one of the two sees the other.
      s->lent_inside.store(me, std::memory_order_relaxed);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (s->owner.load(std::memory_order_relaxed) == me) {
        s_ = s;
        lent_ = true;
        return;
      }
      unmark(*s);
    }
    s_ = enter(entry, s);
  }
  ~Entered() {
    if (s_ == nullptr) return;
    if (lent_) {
      unmark(*s_);
    } else {
      leave(*s_);
    }
  }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;

  explicit operator bool() const { return s_ != nullptr; }
  pcbas_session& operator*() const { return *s_; }
  pcbas_session* operator->() const { return s_; }

 private:
  // Ends a lent call. An own session may be freed by another thread as soon as the mark
  // is gone, so it is touched no more; the default one, never freed, wakes a thread that
  // waits to take it back.
  static void unmark(pcbas_session& s) noexcept {
    s.lent_inside.store(nullptr, std::memory_order_release);
    if (!s.shared) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (s.owner.load(std::memory_order_relaxed) != &t_marker) wake_taker(s);
  }
  static void wake_taker(pcbas_session& s) noexcept;
  // The way in without a loan: under the lock, or by a claim, taking the session back
  // from the thread it is lent to. The session entered, or null when refused. Static, so
  // that this object stays out of memory on the way through a loan.
  static pcbas_session* enter(const char* entry, pcbas_session* s) noexcept;
  // Lends the session to this thread when it may, and lets it go.
  static void leave(pcbas_session& s) noexcept;

  pcbas_session* s_ = nullptr;
  bool lent_ = false;
};

// Gives back the loan of session (null: the default) if this thread has it.
void give_back(pcbas_session* session) noexcept;

// The terminal is the process's: sessions on different threads take it and give it back
// in turn, under this lock (taken inside a session's own, never around it).
std::mutex& terminal_lock();

// The default session, made on first use; null only when it cannot be made.
pcbas_session* default_session_or_null() noexcept;

}  // namespace pcbas::capi

namespace pcbas {

// For tests of the C ABI: the default session, its PC and library.
inline pcbas_session& default_c_session() {
  return *capi::default_session_or_null();
}
inline Session& default_session() {
  return default_c_session().session;
}
inline VirtualPc& default_pc() {
  return default_session().pc();
}
inline Library& default_library() {
  return default_session().library();
}

}  // namespace pcbas
