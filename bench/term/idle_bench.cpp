// CPU time and wake-ups of a program left waiting for keys in a real pseudo-terminal,
// and how soon a keystroke shows, for the front-end and for baselines in the same run: a
// plain blocking read() loop, ncurses' getch(), and the front-end polling every 50 ms
// as it once did. PCBAS_IDLE_SECONDS shortens the 10 s idle window for quick runs.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/library.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "keys/showkeys.h"
#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"

// Last, and as functions only: its macros would rename members such as timeout().
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Usage {
  double cpu_seconds = 0;
  double wakeups = 0;  // voluntary context switches: each blocking wait that ended
};

Usage usage_now() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return {static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6,
          static_cast<double>(ru.ru_nvcsw)};
}

// What each program does with a key: 's' and 'e' mark the idle window, whose usage goes
// back through the report pipe; 'q' ends it; any key is shown at row 5, column 5.
struct Marks {
  int report_fd;
  Usage start;
  // False for 'q'.
  bool key(uint8_t ch) {
    if (ch == 'q') return false;
    if (ch == 's') start = usage_now();
    if (ch == 'e') {
      Usage now = usage_now();
      Usage used{now.cpu_seconds - start.cpu_seconds, now.wakeups - start.wakeups};
      [[maybe_unused]] ssize_t n = ::write(report_fd, &used, sizeof used);
    }
    return true;
  }
};

// The program under test: a KEYSTATS loop polling for keys, as the field editor does.
// max_wait_ms 50 is the front-end as it was, waking every 50 ms.
[[noreturn]] void keystats_loop(int report_fd, int max_wait_ms) {
  pcbas::term::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
  pcbas::Session session;
  pcbas::VirtualPc& pc = session.pc();
  pcbas::term::FrontEndOptions options;
  options.x_locks = false;  // the benchmark's terminal has no X server behind it
  options.max_wait_ms = max_wait_ms;
  pcbas::term::FrontEnd front_end(session, terminal, options);
  pcbas::Library& lib = session.library();
  Marks marks{report_fd, {}};
  for (;;) {
    int16_t mode = 0;
    pcbas::KEYSTATS(lib, mode);
    uint16_t key = 0;
    if (!pc.kbd_peek(key)) {
      if (front_end.input_closed()) break;
      continue;
    }
    key = pc.kbd_read();
    uint8_t ch = static_cast<uint8_t>(key);
    if (!marks.key(ch)) break;
    pcbas::ZAPINI(lib);
    pcbas::ZAPWRT(lib, 5, 5, 1, &ch, 0x07);
  }
  terminal.restore();
  ::_exit(0);
}

[[noreturn]] void front_end_program(int report_fd) {
  keystats_loop(report_fd, -1);
}

[[noreturn]] void polling_program(int report_fd) {
  keystats_loop(report_fd, 50);
}

// Baseline: raw mode and a blocking read() of each key, shown with one write.
[[noreturn]] void read_loop_program(int report_fd) {
  termios raw{};
  ::tcgetattr(STDIN_FILENO, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  Marks marks{report_fd, {}};
  uint8_t ch = 0;
  while (::read(STDIN_FILENO, &ch, 1) == 1 && marks.key(ch)) {
    char out[] = "\x1b[6;6Hx";
    out[sizeof out - 2] = static_cast<char>(ch);
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, out, sizeof out - 1);
  }
  ::_exit(0);
}

// Baseline: ncurses, blocking in getch().
[[noreturn]] void ncurses_program(int report_fd) {
  std::setlocale(LC_ALL, "");
  ::setenv("TERM", "xterm-256color", 1);
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  Marks marks{report_fd, {}};
  for (;;) {
    const int ch = wgetch(stdscr);
    if (ch == ERR || !marks.key(static_cast<uint8_t>(ch))) break;
    mvwaddch(stdscr, 5, 5, static_cast<chtype>(ch));
    wrefresh(stdscr);
  }
  endwin();
  ::_exit(0);
}

// Reads what the program writes until nothing comes for quiet_ms; true if anything came.
bool drain(int fd, int quiet_ms) {
  bool any = false;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return any;
    if (::read(fd, buf, sizeof buf) <= 0) return any;
    any = true;
  }
}

struct Measured {
  double cpu_share = 0;
  double wakeups_per_second = 0;
  double median_ms = 0, worst_ms = 0;
  bool ok = false;
};

Measured measure(void (*program)(int), double seconds) {
  Measured m;
  int report[2];
  if (::pipe(report) != 0) return m;
  int master = -1;
  winsize ws{25, 80, 0, 0};
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    ::close(report[0]);
    program(report[1]);
  }
  ::close(report[1]);
  // Start-up: modes, the queries (left unanswered, as a terminal that says nothing),
  // the first frame.
  drain(master, 300);
  auto send = [&](char c) { [[maybe_unused]] ssize_t n = ::write(master, &c, 1); };
  send('s');
  drain(master, 100);
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) drain(master, 200);
  send('e');
  Usage used;
  pollfd p{report[0], POLLIN, 0};
  if (::poll(&p, 1, 2000) > 0) {
    m.ok = ::read(report[0], &used, sizeof used) == sizeof used;
  }
  m.cpu_share = used.cpu_seconds / seconds;
  m.wakeups_per_second = used.wakeups / seconds;
  drain(master, 100);
  std::vector<double> latencies;
  for (int i = 0; i < 30; ++i) {
    auto t0 = Clock::now();
    send(i % 2 ? 'x' : 'y');
    pollfd out{master, POLLIN, 0};
    if (::poll(&out, 1, 1000) > 0) {
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    drain(master, 30);
  }
  send('q');
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  ::close(report[0]);
  if (latencies.empty()) {
    m.ok = false;
    return m;
  }
  std::sort(latencies.begin(), latencies.end());
  m.median_ms = latencies[latencies.size() / 2];
  m.worst_ms = latencies.back();
  return m;
}

void BM_IdleCpuAndKeyLatency(benchmark::State& state) {
  double seconds = 10;
  if (const char* s = std::getenv("PCBAS_IDLE_SECONDS")) seconds = std::max(0.5, std::atof(s));
  Measured ours, read_loop, curses, polling;
  for (auto _ : state) {
    ours = measure(front_end_program, seconds);
    read_loop = measure(read_loop_program, seconds);
    curses = measure(ncurses_program, seconds);
    polling = measure(polling_program, seconds);
  }
  if (!ours.ok || !read_loop.ok || !curses.ok || !polling.ok) {
    state.SkipWithError("a program did not report or showed no keystroke");
    return;
  }
  state.counters["idle_seconds"] = seconds;
  state.counters["cpu_percent_of_core"] = ours.cpu_share * 100;
  state.counters["cpu_percent_read_loop"] = read_loop.cpu_share * 100;
  state.counters["cpu_percent_ncurses"] = curses.cpu_share * 100;
  state.counters["cpu_percent_polling_50ms"] = polling.cpu_share * 100;
  state.counters["wakeups_per_s"] = ours.wakeups_per_second;
  state.counters["wakeups_per_s_read_loop"] = read_loop.wakeups_per_second;
  state.counters["wakeups_per_s_ncurses"] = curses.wakeups_per_second;
  state.counters["wakeups_per_s_polling_50ms"] = polling.wakeups_per_second;
  state.counters["key_latency_median_ms"] = ours.median_ms;
  state.counters["key_latency_max_ms"] = ours.worst_ms;
  state.counters["key_latency_median_ms_read_loop"] = read_loop.median_ms;
  state.counters["key_latency_median_ms_ncurses"] = curses.median_ms;
  state.counters["latency_vs_read_loop"] = ours.median_ms / read_loop.median_ms;
  state.counters["latency_vs_ncurses"] = ours.median_ms / curses.median_ms;
}
BENCHMARK(BM_IdleCpuAndKeyLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
