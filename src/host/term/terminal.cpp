#include "host/term/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "frame/platform.h"
#include "host/session.h"

namespace pcbas::term {
namespace {

// Every signal whose default action ends the process (the real-time ones are added at
// run time), and those whose default action stops it.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kMaxSignal = 65;

// Everything a signal handler needs to give the terminal back. It is the one piece of
// process-wide state of the front-end: handlers can reach nothing else.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t given_back = 0;  // stopped: the terminal is the shell's for now
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  char sequence[256] = {};
  size_t sequence_length = 0;
  char setup[256] = {};
  size_t setup_length = 0;
  termios raw{};
  int wake[2] = {-1, -1};
  volatile sig_atomic_t resized = 0;
  struct sigaction previous[kMaxSignal] = {};
  bool taken[kMaxSignal] = {};
  struct sigaction previous_winch {};
  struct sigaction previous_cont {};
  std::terminate_handler previous_terminate = nullptr;
  bool atexit_registered = false;
  TerminalOptions options;
};

RestoreState g_restore;

void write_raw(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: only write and tcsetattr.
void restore_now() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  int saved_errno = errno;
  write_raw(g_restore.out_fd, g_restore.sequence, g_restore.sequence_length);
  ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.saved);
  errno = saved_errno;
}

// Hands the terminal to whoever stops us; async-signal-safe.
void give_back() {
  if (!g_restore.active || g_restore.given_back) return;
  write_raw(g_restore.out_fd, g_restore.sequence, g_restore.sequence_length);
  ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.saved);
  g_restore.given_back = 1;
}

// Takes it again after a stop, when we are in the foreground; async-signal-safe.
void take_again() {
  if (!g_restore.active || !g_restore.given_back) return;
  // Still in the background: the shell's fg continues us again later. A terminal that is
  // not our controlling one has no say here.
  const pid_t foreground = ::tcgetpgrp(g_restore.in_fd);
  if (foreground != -1 && foreground != ::getpgrp()) return;
  g_restore.given_back = 0;
  ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.raw);
  write_raw(g_restore.out_fd, g_restore.setup, g_restore.setup_length);
}

void on_winch(int);

void on_ending_signal(int sig) {
  if (!g_restore.given_back) restore_now();
  g_restore.active = 0;
  // The handler was reset on entry; raising again ends the program as the signal would
  // have, once this handler returns.
  ::raise(sig);
}

void on_stop_signal(int sig) {
  int saved_errno = errno;
  give_back();
  // Stop as the signal would have: its default action, delivered now.
  struct sigaction dfl {
  }, ours{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, &ours);
  sigset_t only, old;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::raise(sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, &old);
  // Continued.
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(sig, &ours, nullptr);
  take_again();
  errno = saved_errno;
  on_winch(sig);
}

void on_winch(int) {
  int saved_errno = errno;
  g_restore.resized = 1;
  char b = 'w';
  [[maybe_unused]] ssize_t n = ::write(g_restore.wake[1], &b, 1);
  errno = saved_errno;
}

void on_cont(int) {
  int saved_errno = errno;
  // Whoever stopped us (SIGSTOP cannot be caught) may have changed the modes: take the
  // terminal again and redraw.
  if (g_restore.active) {
    g_restore.given_back = 1;
    take_again();
  }
  errno = saved_errno;
  on_winch(SIGCONT);
}

void on_exit_restore() {
  restore_now();
}

void on_terminate() {
  restore_now();
  if (g_restore.previous_terminate) g_restore.previous_terminate();
  std::abort();
}

void set_sequence(char (&buf)[256], size_t& len, std::string_view s) {
  len = std::min(s.size(), sizeof(buf));
  std::memcpy(buf, s.data(), len);
}

std::string restore_sequence(const TerminalOptions& o, const KeyModes& m, CursorProtocol cursor) {
  std::string s;
  if (o.mouse) s += "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
  if (o.paste) s += "\x1b[?2004l";
  if (m.kitty) s += "\x1b[<u";
  if (m.win32) s += "\x1b[?9001l";
  if (m.modify_other_keys) s += "\x1b[>4m";  // back to the terminal's own setting
  if (m.meta_escape) {
    s += m.previous_meta == kModeSet ? "\x1b[?1036h" : "\x1b[?1036l";
    s += m.previous_alt == kModeSet ? "\x1b[?1039h" : "\x1b[?1039l";
  }
  if (o.keypad && m.keypad) {
    s += m.previous_keypad == kModeSet ? "\x1b=" : "\x1b>";
    if (m.previous_num_lock != kModeReset) s += "\x1b[?1035h";
  }
  s += "\x1b[0m";
  s += cursor == CursorProtocol::kLinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
  s += "\x1b[?25h\x1b[?7h";
  if (o.alternate_screen) s += "\x1b[?1049l";
  return s;
}

std::string setup_sequence(const TerminalOptions& o, const KeyModes& m) {
  std::string s;
  if (o.alternate_screen) s += "\x1b[?1049h";
  s += "\x1b[?7l";
  if (o.mouse) s += "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
  if (o.paste) s += "\x1b[?2004h";
  if (m.meta_escape) s += "\x1b[?1036h\x1b[?1039h";
  if (o.keypad && m.keypad) s += "\x1b=\x1b[?1035l";
  if (m.modify_other_keys) s += "\x1b[>4;2m";
  if (m.kitty) s += kKittyFlags;
  if (m.win32) s += "\x1b[?9001h";
  return s;
}

// Whether a signal is ours to take: one the program left at its default action.
bool at_default(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
         now.sa_handler == SIG_DFL;
}

// Builds both sequences with every signal held off, so a handler never sees half of one.
void store_sequences(const TerminalOptions& o, const KeyModes& m, CursorProtocol cursor) {
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  set_sequence(g_restore.sequence, g_restore.sequence_length, restore_sequence(o, m, cursor));
  set_sequence(g_restore.setup, g_restore.setup_length, setup_sequence(o, m));
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

Terminal::Terminal(int in_fd, int out_fd, TerminalOptions options) {
  if (g_restore.active || !::isatty(in_fd) || !::isatty(out_fd)) return;
  termios saved{};
  if (::tcgetattr(in_fd, &saved) != 0) return;
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  erase_ = saved.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
  char leds = 0;
  linux_console_ = ::ioctl(in_fd, KDGKBLED, &leds) == 0;
  const char* term = std::getenv("TERM");
  if (linux_console_ || (term && std::strcmp(term, "linux") == 0)) {
    cursor_protocol_ = CursorProtocol::kLinuxConsole;
  }

  if (g_restore.wake[0] < 0) {
    if (::pipe2(g_restore.wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    add_signal_wake_fd(g_restore.wake[1]);
  }
  g_restore.in_fd = in_fd;
  g_restore.out_fd = out_fd;
  g_restore.saved = saved;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_restore.raw = raw;
  g_restore.options = options;
  g_restore.given_back = 0;
  std::string setup = setup_sequence(options, modes_);
  store_sequences(options, modes_, cursor_protocol_);

  // Handlers first, so that no way out is left open once the modes change. A signal the
  // program handles or ignores stays the program's.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_ending_signal;
  sa.sa_flags = SA_RESETHAND;
  auto take = [&](int sig) {
    if (sig <= 0 || sig >= kMaxSignal || !at_default(sig)) return;
    g_restore.taken[sig] = ::sigaction(sig, &sa, &g_restore.previous[sig]) == 0;
  };
  for (int sig : kEndingSignals) take(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
  sa.sa_handler = on_stop_signal;
  sa.sa_flags = SA_RESTART;
  for (int sig : kStopSignals) take(sig);
  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = on_winch;
  winch.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &winch, &g_restore.previous_winch);
  winch.sa_handler = on_cont;
  ::sigaction(SIGCONT, &winch, &g_restore.previous_cont);
  g_restore.previous_terminate = std::set_terminate(on_terminate);
  if (!g_restore.atexit_registered) {
    std::atexit(on_exit_restore);
    g_restore.atexit_registered = true;
  }

  g_restore.active = 1;
  ::tcsetattr(in_fd, TCSADRAIN, &raw);
  write_raw(out_fd, setup.data(), setup.size());
  ok_ = true;
}

Terminal::~Terminal() {
  restore();
}

void Terminal::restore() {
  if (!ok_) return;
  if (!g_restore.given_back) restore_now();
  g_restore.active = 0;
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    if (g_restore.taken[sig]) ::sigaction(sig, &g_restore.previous[sig], nullptr);
    g_restore.taken[sig] = false;
  }
  ::sigaction(SIGWINCH, &g_restore.previous_winch, nullptr);
  ::sigaction(SIGCONT, &g_restore.previous_cont, nullptr);
  std::set_terminate(g_restore.previous_terminate);
  ok_ = false;
}

int Terminal::wake_fd() const {
  return g_restore.wake[0];
}

void Terminal::drain_wake() {
  char buf[64];
  while (::read(g_restore.wake[0], buf, sizeof buf) > 0) {
  }
}

bool Terminal::take_resize() {
  if (!g_restore.resized) return false;
  g_restore.resized = 0;
  return true;
}

void Terminal::suspend() {
  if (ok_) ::raise(SIGTSTP);
}

std::pair<int, int> Terminal::size() const {
  winsize ws{};
  if (out_fd_ < 0 || ::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return {0, 0};
  return {ws.ws_row, ws.ws_col};
}

std::optional<uint8_t> Terminal::console_locks() const {
  if (!linux_console_) return std::nullopt;
  char leds = 0;
  if (::ioctl(in_fd_, KDGKBLED, &leds) != 0) return std::nullopt;
  uint8_t f = 0;
  if (leds & K_CAPSLOCK) f |= kFlagCaps;
  if (leds & K_NUMLOCK) f |= kFlagNum;
  if (leds & K_SCROLLLOCK) f |= kFlagScroll;
  return f;
}

bool Terminal::write_all(std::string_view bytes) {
  if (out_fd_ < 0) return false;
  write_raw(out_fd_, bytes.data(), bytes.size());
  return true;
}

void Terminal::enable_kitty() {
  KeyModes m = modes_;
  m.kitty = true;
  set_key_modes(m);
}

void Terminal::set_key_modes(const KeyModes& modes) {
  if (!ok_) return;
  std::string change;
  if (modes.kitty && !modes_.kitty) change += kKittyFlags;
  if (modes.meta_escape && !modes_.meta_escape) change += "\x1b[?1036h\x1b[?1039h";
  if (modes.keypad && !modes_.keypad && g_restore.options.keypad) change += "\x1b=\x1b[?1035l";
  if (modes.modify_other_keys && !modes_.modify_other_keys) change += "\x1b[>4;2m";
  if (modes.win32 && !modes_.win32) change += "\x1b[?9001h";
  modes_ = modes;
  store_sequences(g_restore.options, modes_, cursor_protocol_);
  if (!change.empty()) write_all(change);
}

}  // namespace pcbas::term
