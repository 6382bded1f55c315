// The processor time a program waiting for keys in the window costs, on a virtual X
// server of the bench's own, against SDL programs that do the least their window needs:
// the usual game loop that polls SDL's events and sleeps 10 ms (the baseline), one that
// sleeps in SDL_WaitEvent (the floor of any SDL window), and one that only blinks a
// cursor-sized rectangle as the adapter blinks the cursor (the floor of a blinking
// cursor). Measured: a library loop polling the keyboard with the cursor hidden, and the
// card file on its form with the cursor in a field, blinking (the first seconds) and at
// rest (from 10 s after the last key, when the window stops the blink), silent and with
// its live sound open on SDL's dummy audio driver (whose stopped device would wake the
// program every 10 ms if it stayed open). Each runs
// PCBAS_IDLE_SECONDS (5) seconds, the blinking one 5 at most; the time counted is every
// thread's, from /proc.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "frame/library.h"
#include "host/session.h"
#include "host/window/window.h"
#include "keys/showkeys.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"
#include "support/x_display.h"

namespace {

struct Usage {
  double cpu_seconds = 0;
  double wakes = 0;  // voluntary context switches: times the program went to sleep
};

// All of a process's threads, from /proc.
Usage usage_of(pid_t pid) {
  Usage u;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream sched(t.path() / "schedstat");
    double on_cpu_ns = 0;
    if (sched >> on_cpu_ns) u.cpu_seconds += on_cpu_ns / 1e9;
    std::ifstream status(t.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakes += std::atof(line.c_str() + 24);
    }
  }
  return u;
}

double idle_seconds() {
  const char* s = std::getenv("PCBAS_IDLE_SECONDS");
  return s ? std::max(1.0, std::atof(s)) : 5.0;
}

// Runs program in a child on the display, lets it settle for settle_ms, and measures it
// idle for seconds.
Usage idle_usage(const pcbas::test::VirtualDisplay& display, const std::function<void()>& program,
                 int settle_ms = 1500, double seconds = idle_seconds()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    program();
    ::_exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  const Usage before = usage_of(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Usage after = usage_of(pid);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return {(after.cpu_seconds - before.cpu_seconds) / seconds, (after.wakes - before.wakes) / seconds};
}

enum class Idle { kPoll, kWait, kBlink };

void sdl_window(Idle how) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
  SDL_Window* w = SDL_CreateWindow("baseline", 0, 0, 640, 400, 0);
  SDL_Surface* s = SDL_GetWindowSurface(w);
  SDL_FillRect(s, nullptr, 0);
  SDL_UpdateWindowSurface(w);
  const Uint32 half = 8 * 1000 / 70;  // the adapter's cursor: 8 frames on, 8 off at 70 Hz
  bool on = false;
  for (Uint32 next = SDL_GetTicks() + half;;) {
    SDL_Event e;
    switch (how) {
      case Idle::kPoll:
        while (SDL_PollEvent(&e)) {
        }
        SDL_Delay(10);
        break;
      case Idle::kWait:
        SDL_WaitEvent(&e);
        break;
      case Idle::kBlink: {
        const Uint32 now = SDL_GetTicks();
        if (SDL_WaitEventTimeout(&e, now < next ? static_cast<int>(next - now) : 0)) break;
        next += half;
        on = !on;
        SDL_Rect cursor{80, 92, 8, 4};
        SDL_FillRect(s, &cursor, on ? SDL_MapRGB(s->format, 0xAA, 0xAA, 0xAA) : 0);
        SDL_UpdateWindowSurfaceRects(w, &cursor, 1);
        break;
      }
    }
  }
}

// A program of the library's waiting for a key: the key display's loop.
void library_loop() {
  pcbas::Session session;
  pcbas::window::WindowOptions options;
  options.scale = 1;
  std::string error;
  auto window = pcbas::window::Window::open(session, options, error);
  if (!window) return;
  pcbas::VirtualPc& pc = session.pc();
  pc.video_set_cursor_shape(0x20, 0);
  for (;;) {
    int16_t mode = 0;
    pcbas::KEYSTATS(session.library(), mode);
    uint16_t key = 0;
    if (pc.kbd_peek(key)) pc.kbd_read();
  }
}

void card_file(const std::string& folder, bool sound = false) {
  // With sound the argument list ends before --no-sound.
  const char* quiet = sound ? nullptr : "--no-sound";
  ::execl(PCBAS_CARDS, "pcbas-cards", "--window", "--folder", folder.c_str(), quiet,
          static_cast<char*>(nullptr));
}

void BM_WindowIdleCpu(benchmark::State& state) {
  pcbas::test::VirtualDisplay display;
  if (!display.ok()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  if (!pcbas::window::Window::available()) {
    state.SkipWithError("built without SDL2");
    return;
  }
  const pcbas::test::ScratchDir scratch("window-bench");
  const std::string folder = scratch.str();
  Usage polling, waiting, blinking, library, cards, resting, resting_sound;
  for (auto _ : state) {
    polling = idle_usage(display, [] { sdl_window(Idle::kPoll); });
    waiting = idle_usage(display, [] { sdl_window(Idle::kWait); });
    blinking = idle_usage(display, [] { sdl_window(Idle::kBlink); });
    library = idle_usage(display, library_loop);
    cards = idle_usage(display, [&] { card_file(folder); }, 1500, std::min(idle_seconds(), 5.0));
    resting = idle_usage(display, [&] { card_file(folder); }, 11'000);
    resting_sound = idle_usage(display, [&] { card_file(folder, true); }, 11'000);
  }
  auto put = [&](const char* name, const Usage& u) {
    state.counters[std::string(name) + "_cpu_percent_of_core"] = u.cpu_seconds * 100;
    state.counters[std::string(name) + "_wakes_per_second"] = u.wakes;
  };
  put("baseline_sdl_poll_10ms", polling);
  put("sdl_wait_event", waiting);
  put("sdl_blink_only", blinking);
  put("library_key_loop", library);
  put("card_file_form", cards);
  put("card_file_form_at_rest", resting);
  put("card_file_form_at_rest_with_sound", resting_sound);
  if (polling.cpu_seconds > 0) {
    state.counters["library_key_loop_vs_baseline"] = library.cpu_seconds / polling.cpu_seconds;
    state.counters["card_file_form_vs_baseline"] = cards.cpu_seconds / polling.cpu_seconds;
  }
  if (blinking.cpu_seconds > 0) {
    state.counters["card_file_form_vs_sdl_blink_only"] = cards.cpu_seconds / blinking.cpu_seconds;
  }
}
BENCHMARK(BM_WindowIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
