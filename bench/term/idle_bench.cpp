// CPU time of a program left polling for keys in a real pseudo-terminal, and how soon
// a keystroke shows. PCBAS_IDLE_SECONDS shortens the 10 s window for quick runs.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/library.h"
#include "keys/showkeys.h"
#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The program under test: a KEYSTATS loop that shows each key it reads. 's' and 'e'
// mark the idle window; its CPU time goes back through the report pipe. 'q' ends it.
[[noreturn]] void polling_program(int report_fd) {
  pcbas::term::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
  pcbas::Session session;
  pcbas::VirtualPc& pc = session.pc();
  pcbas::term::FrontEnd front_end(session, terminal);
  pcbas::Library& lib = session.library();
  double start = 0;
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
    if (ch == 'q') break;
    if (ch == 's') start = cpu_seconds();
    if (ch == 'e') {
      double used = cpu_seconds() - start;
      [[maybe_unused]] ssize_t n = ::write(report_fd, &used, sizeof used);
    }
    pcbas::ZAPINI(lib);
    pcbas::ZAPWRT(lib, 5, 5, 1, &ch, 0x07);
  }
  terminal.restore();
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

void BM_IdlePollingCpuAndKeyLatency(benchmark::State& state) {
  double seconds = 10;
  if (const char* s = std::getenv("PCBAS_IDLE_SECONDS")) seconds = std::max(0.5, std::atof(s));
  double cpu_share = 0, median_ms = 0, worst_ms = 0;
  for (auto _ : state) {
    int report[2];
    if (::pipe(report) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    int master = -1;
    winsize ws{25, 80, 0, 0};
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      ::close(report[0]);
      polling_program(report[1]);
    }
    ::close(report[1]);
    drain(master, 300);  // start-up: modes, the kitty query, the first frame
    auto send = [&](char c) { [[maybe_unused]] ssize_t n = ::write(master, &c, 1); };
    send('s');
    drain(master, 100);
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) drain(master, 200);
    send('e');
    double used = 0;
    pollfd p{report[0], POLLIN, 0};
    if (::poll(&p, 1, 2000) > 0) {
      [[maybe_unused]] ssize_t n = ::read(report[0], &used, sizeof used);
    }
    cpu_share = used / seconds;
    drain(master, 100);
    std::vector<double> latencies;
    for (int i = 0; i < 30; ++i) {
      auto t0 = Clock::now();
      send(i % 2 ? 'x' : 'y');
      pollfd m{master, POLLIN, 0};
      if (::poll(&m, 1, 1000) > 0) {
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      drain(master, 30);
    }
    send('q');
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ::close(report[0]);
    if (latencies.empty()) {
      state.SkipWithError("no keystroke was shown");
      return;
    }
    std::sort(latencies.begin(), latencies.end());
    median_ms = latencies[latencies.size() / 2];
    worst_ms = latencies.back();
  }
  state.counters["idle_seconds"] = seconds;
  state.counters["cpu_percent_of_core"] = cpu_share * 100;
  state.counters["key_latency_median_ms"] = median_ms;
  state.counters["key_latency_max_ms"] = worst_ms;
}
BENCHMARK(BM_IdlePollingCpuAndKeyLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
