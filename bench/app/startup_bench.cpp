// Time to the card file's first screen in a pseudo-terminal, started as scripts/demo.sh
// starts it once built, against the program started directly: what the script's check
// that the build is up to date adds to every start. The bench answers the program's
// start-up query as a terminal does, waits for the screen's last row, ends the program
// with Esc, and takes turns between the two ways. It runs scripts/demo.sh once first,
// which builds build/demo when it is missing or stale.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSource = PCBAS_SOURCE_DIR;

// Milliseconds from the start until the first screen has been written, or -1.
double first_screen_ms(const std::string& program, const std::string& folder) {
  int master = -1;
  winsize ws{25, 80, 0, 0};
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execl(program.c_str(), program.c_str(), "--no-sound", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string out;
  bool answered = false;
  double ms = -1;
  auto send = [&](std::string_view s) {
    [[maybe_unused]] ssize_t n = ::write(master, s.data(), s.size());
  };
  const auto give_up = start + std::chrono::seconds(10);
  while (Clock::now() < give_up) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[8192];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // The device attributes query ends the program's wait for the terminal's replies.
    if (!answered && out.find("\x1b[c") != std::string::npos) {
      send("\x1b[?62;22c");
      answered = true;
    }
    if (out.find("in the file)") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
  }
  send("\x1b");
  int status = 0;
  const auto stop_by = Clock::now() + std::chrono::seconds(3);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > stop_by) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    pollfd p{master, POLLIN, 0};
    char buf[8192];
    if (::poll(&p, 1, 20) > 0 && ::read(master, buf, sizeof buf) <= 0) ::usleep(1000);
  }
  ::close(master);
  return ms;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_CardFileFirstScreen(benchmark::State& state) {
  const std::string demo = kSource + "/scripts/demo.sh";
  const std::string program = kSource + "/build/demo/apps/pcbas-cards";
  if (std::system((quoted(demo) + " --help >/dev/null").c_str()) != 0) {
    state.SkipWithError("scripts/demo.sh could not build the card file");
    return;
  }
  const pcbas::test::ScratchDir scratch("start-bench");
  const std::string folder = scratch.str();
  std::vector<double> direct, through_script;
  for (auto _ : state) {
    for (int round = 0; round < state.range(0); ++round) {
      direct.push_back(first_screen_ms(program, folder));
      through_script.push_back(first_screen_ms(demo, folder));
    }
  }
  if (std::min(*std::min_element(direct.begin(), direct.end()),
               *std::min_element(through_script.begin(), through_script.end())) < 0) {
    state.SkipWithError("a start never showed its first screen");
    return;
  }
  const double d = median(direct), s = median(through_script);
  state.counters["program_ms"] = d;
  state.counters["demo_sh_ms"] = s;
  state.counters["added_ms"] = s - d;
  state.counters["added_over_program"] = (s - d) / d;
}
BENCHMARK(BM_CardFileFirstScreen)->Arg(25)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
