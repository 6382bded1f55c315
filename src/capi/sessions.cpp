#include "capi/sessions.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <linux/membarrier.h>
#endif

#include "capi/barrier.h"
#include "pcbas/pcbas.h"

pcbas_session::pcbas_session(bool is_shared) : shared(is_shared) {}

pcbas_session::~pcbas_session() {
  detach_all();
}

void pcbas_session::stop_sound() {
  session.set_sound(nullptr);
  if (sound.recorder) sound.recorder->finish(pc().virtual_time_ns());
  if (sound.sink) sound.sink->finish();
  sound.recorder.reset();
  sound.sink.reset();
  sound.live.reset();
}

void pcbas_session::close_terminal() {
  if (!terminal) return;
  std::lock_guard<std::mutex> hold(pcbas::capi::terminal_lock());
  terminal->front_end.reset();
  terminal->terminal.restore();
  terminal.reset();
  show_after_calls = true;
}

void pcbas_session::close_window() {
  window.reset();
  show_after_calls = true;
}

void pcbas_session::detach_all() {
  close_terminal();
  close_window();
  script.reset();
  stop_sound();
  session.set_key_filter({});
}

namespace pcbas::capi {

constinit thread_local pcbas_session* t_current PCBAS_HOT_TLS = nullptr;
constinit thread_local char t_marker PCBAS_HOT_TLS = 0;
std::atomic<pcbas_session*> g_default{nullptr};

namespace {

// Gives up this thread's use of its current session, and its loan, when the thread
// ends, so the session can then be freed or lent to another.
struct CurrentUse {
  CurrentUse() = default;
  CurrentUse(const CurrentUse&) = delete;
  CurrentUse& operator=(const CurrentUse&) = delete;
  ~CurrentUse() {
    give_back(t_current);
    if (t_current != nullptr) t_current->users.fetch_sub(1, std::memory_order_release);
    t_current = nullptr;
  }
};
thread_local CurrentUse t_use;

// The fence a thread taking a session back runs on every thread of the process at once
// (membarrier), which lets a lent call go in with a plain store and load. Where the
// system has none, nothing is lent.
#if defined(__linux__) && defined(SYS_membarrier)
bool lending_possible() {
  static const bool registered =
      syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
}
void lend_fence() {
  // Once registered it cannot fail; were it to, no loan could be trusted to be over.
  while (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) sched_yield();
}
#else
bool lending_possible() {
  return false;
}
void lend_fence() {}
#endif

// Ends the session's loan, by a thread that holds its lock or its claim: true when no
// lent call runs now or can start. A lent call that is running is waited for when wait
// is set, else false is returned.
bool take_back(pcbas_session& s, bool wait) {
  if (s.owner.load(std::memory_order_acquire) != nullptr) {
    s.owner.store(nullptr, std::memory_order_relaxed);
    s.taken_turns.store(true, std::memory_order_relaxed);
    lend_fence();
  }
  if (s.lent_inside.load(std::memory_order_acquire) == nullptr) return true;
  if (!wait) return false;
  std::unique_lock<std::mutex> hold(s.given_back_lock);
  s.given_back.wait(hold, [&s] { return s.lent_inside.load(std::memory_order_acquire) == nullptr; });
  return true;
}

// Lends the session to this thread, by the thread that holds its lock or claim, which
// has taken it back.
void lend(pcbas_session& s) {
  if (!lending_possible()) return;
  // Registers this thread's end, which gives the loan back.
  (void)&t_use;
  s.owner.store(&t_marker, std::memory_order_relaxed);
}

// At exit the default session gives back what it holds (the sound plays out, the
// recording is closed), unless a call is still running in it.
void tear_down_default() {
  pcbas_session* d = g_default.load(std::memory_order_acquire);
  if (d == nullptr || d->inside.load(std::memory_order_relaxed) == &t_marker ||
      d->lent_inside.load(std::memory_order_relaxed) == &t_marker) {
    return;
  }
  if (!d->lock.try_lock()) return;
  if (take_back(*d, false)) {
    d->taken_turns.store(true, std::memory_order_relaxed);
    try {
      d->detach_all();
    } catch (...) {
    }
  }
  d->lock.unlock();
}

pcbas_session* make_default() {
  // Made once; never freed, so a thread that calls in while the process exits still
  // finds it.
  static pcbas_session* const made = [] {
    auto* s = new pcbas_session(true);
    g_default.store(s, std::memory_order_release);
    std::atexit(tear_down_default);
    return s;
  }();
  return made;
}

}  // namespace

std::mutex& terminal_lock() {
  static std::mutex m;
  return m;
}

pcbas_session* default_session_or_null() noexcept {
  if (pcbas_session* d = g_default.load(std::memory_order_acquire)) return d;
  try {
    return make_default();
  } catch (...) {
    return nullptr;
  }
}

void give_back(pcbas_session* session) noexcept {
  pcbas_session* s = session != nullptr ? session : g_default.load(std::memory_order_acquire);
  // Only this thread lends itself the session while it is not lent, and only to itself,
  // and only its taker clears it: no one can change owner between the look and the store.
  if (s != nullptr && s->owner.load(std::memory_order_relaxed) == &t_marker) {
    s->owner.store(nullptr, std::memory_order_release);
  }
}

void Entered::wake_taker(pcbas_session& s) noexcept {
  { std::lock_guard<std::mutex> hold(s.given_back_lock); }
  s.given_back.notify_all();
}

pcbas_session* Entered::enter(const char* entry, pcbas_session* s) noexcept {
  if (s == nullptr) {
    s = default_session_or_null();
    if (s == nullptr) {
      record_failure(entry, PCBAS_ERROR_NO_MEMORY, "the default session cannot be made");
      return nullptr;
    }
  }
  const void* const me = &t_marker;
  // Only this thread can have left its own marker there.
  if (s->inside.load(std::memory_order_relaxed) == me ||
      s->lent_inside.load(std::memory_order_relaxed) == me) {
    record_failure(entry, PCBAS_ERROR_BUSY, "called from within a call of the same session");
    return nullptr;
  }
  if (s->shared) {
    s->lock.lock();
    // Acquired: a loan given back, or its last call, ended outside the lock.
    if (s->owner.load(std::memory_order_acquire) != nullptr ||
        s->lent_inside.load(std::memory_order_acquire) != nullptr) {
      // Another thread has it on loan: it waits for that thread's call to end, and from
      // now on the threads take turns.
      take_back(*s, true);
      s->taken_turns.store(true, std::memory_order_relaxed);
    }
    s->inside.store(me, std::memory_order_relaxed);
  } else {
    const void* none = nullptr;
    if (!s->inside.compare_exchange_strong(none, me, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
      record_failure(entry, PCBAS_ERROR_BUSY, "another thread is in a call of this session");
      return nullptr;
    }
    if (!take_back(*s, false)) {
      s->inside.store(nullptr, std::memory_order_release);
      record_failure(entry, PCBAS_ERROR_BUSY, "another thread is in a call of this session");
      return nullptr;
    }
  }
  return s;
}

// Lends the session at the end of the call, not at its start, so that a call from
// within this one still finds it held.
void Entered::leave(pcbas_session& s) noexcept {
  // To the thread that calls: any for the default session, whose lock holds the rest
  // off; for an own one, only the one thread whose current session it is.
  const bool alone = s.shared || (t_current == &s && s.users.load(std::memory_order_acquire) == 1);
  if (alone && !s.taken_turns.load(std::memory_order_relaxed)) lend(s);
  if (s.shared) {
    s.inside.store(nullptr, std::memory_order_relaxed);
    s.lock.unlock();
  } else {
    s.inside.store(nullptr, std::memory_order_release);
  }
}

}  // namespace pcbas::capi

using pcbas::capi::record_failure;
using pcbas::capi::record_success;

extern "C" {

pcbas_session* pcbas_session_new(void) noexcept {
  try {
    auto* s = new pcbas_session(false);
    record_success();
    return s;
  } catch (const std::bad_alloc&) {
    record_failure("pcbas_session_new", PCBAS_ERROR_NO_MEMORY);
  } catch (const std::exception& e) {
    record_failure("pcbas_session_new", PCBAS_ERROR_INTERNAL, e.what());
  } catch (...) {
    record_failure("pcbas_session_new", PCBAS_ERROR_INTERNAL);
  }
  return nullptr;
}

int pcbas_session_free(pcbas_session* session) noexcept {
  using pcbas::capi::t_current;
  using pcbas::capi::t_marker;
  if (session == nullptr) {
    record_success();
    return PCBAS_OK;
  }
  if (session->shared) {
    record_failure("pcbas_session_free", PCBAS_ERROR_INVALID_ARGUMENT,
                   "the default session is never freed");
    return PCBAS_ERROR_INVALID_ARGUMENT;
  }
  // Claimed as a call would claim it and taken back from the thread it is lent to, so
  // no call can be running in it or start.
  pcbas::capi::give_back(session);
  const void* none = nullptr;
  if (!session->inside.compare_exchange_strong(none, &t_marker, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
    record_failure("pcbas_session_free", PCBAS_ERROR_BUSY, "a call is running in it");
    return PCBAS_ERROR_BUSY;
  }
  if (!pcbas::capi::take_back(*session, false)) {
    session->inside.store(nullptr, std::memory_order_release);
    record_failure("pcbas_session_free", PCBAS_ERROR_BUSY, "a call is running in it");
    return PCBAS_ERROR_BUSY;
  }
  const int own_use = t_current == session ? 1 : 0;
  if (session->users.load(std::memory_order_acquire) > own_use) {
    session->inside.store(nullptr, std::memory_order_release);
    record_failure("pcbas_session_free", PCBAS_ERROR_BUSY,
                   "it is the current session of another thread");
    return PCBAS_ERROR_BUSY;
  }
  if (own_use) {
    session->users.fetch_sub(1, std::memory_order_relaxed);
    t_current = nullptr;
  }
  try {
    delete session;
  } catch (...) {
    // What it held is given back as far as it goes; the memory is gone either way.
  }
  record_success();
  return PCBAS_OK;
}

pcbas_session* pcbas_default_session(void) noexcept {
  pcbas_session* d = pcbas::capi::default_session_or_null();
  if (d == nullptr) {
    record_failure("pcbas_default_session", PCBAS_ERROR_NO_MEMORY);
  } else {
    record_success();
  }
  return d;
}

pcbas_session* pcbas_session_use(pcbas_session* session) noexcept {
  using pcbas::capi::t_current;
  if (session != nullptr && session->shared) session = nullptr;
  pcbas_session* const previous = t_current;
  record_success();
  if (session == previous) return previous;
  // Registers this thread's end, which gives the session back.
  (void)&pcbas::capi::t_use;
  pcbas::capi::give_back(previous);
  // A thread that makes a session current alone may have it lent again.
  if (session != nullptr && session->users.fetch_add(1, std::memory_order_relaxed) == 0) {
    session->taken_turns.store(false, std::memory_order_relaxed);
  }
  if (previous != nullptr) previous->users.fetch_sub(1, std::memory_order_release);
  t_current = session;
  return previous;
}

pcbas_session* pcbas_session_current(void) noexcept {
  return pcbas::capi::t_current;
}

void pcbas_reload(void) noexcept {
  pcbas::capi::guarded("pcbas_reload",
                       [](pcbas::Library& lib) { lib = pcbas::Library(lib.pc()); });
}

}  // extern "C"
