// Writes that may pass the process's file size limit (ulimit -f), for the DOS files
// and the printers' output files.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace pcbas {

// Runs a call that may grow a file past the process's file size limit. The kernel then
// sends SIGXFSZ, whose default action ends the program; the call fails with EFBIG
// whatever happens to the signal. So the signal is blocked in this thread around the
// call, and one that call raised is taken back unless the program handles the signal
// itself (its handler then runs when it is unblocked). Blocking it here changes no
// disposition of the process's, so neither the program's other threads nor the programs
// it starts see any difference.
template <typename F>
auto beyond_size_limit_guarded(F call) {
  sigset_t xfsz, old;
  sigemptyset(&xfsz);
  sigaddset(&xfsz, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &xfsz, &old);
  auto r = call();
  const int err = errno;
  if (r < 0 && err == EFBIG && !sigismember(&old, SIGXFSZ)) {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
        now.sa_handler == SIG_DFL) {
      const struct timespec zero {};
      while (::sigtimedwait(&xfsz, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return r;
}

}  // namespace pcbas
