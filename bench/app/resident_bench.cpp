// The card file's resident size after an hour's worth of use, headless, against the same
// program after a minute's worth: flat means the hour ends where the minute did. A
// minute is three cards typed and saved (each save sounds its cue), the files screen
// listed over a folder of 40 directories and 400 files, and 50 sweeps and a volley of
// shots played on the tour's speaker page, all rendered into a WAV file. The hour is 60
// of them: 12,000 keystrokes, 180 saves, 60 listings and a minute of sound.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch.h"

extern char** environ;

namespace {

#ifdef PCBAS_CARDS_PROGRAM

// One minute of use, from the form and back to it.
std::string minute_of_use(int minute) {
  std::string s;
  for (int card = 0; card < 3; ++card) {
    const std::string n = std::to_string(minute * 3 + card);
    s += "F5 \"Ada Lovelace " + n + "\" Tab \"Analytical Engines\" Tab \"5551234567\" Tab " +
         "\"12101815\" Tab \"1234.5\" Tab y Tab \"a note on card " + n + "\" Tab F2\n";
  }
  s += "F4 Esc\n";
  // The tour's speaker page is its tenth.
  s += "F6";
  for (int i = 0; i < 9; ++i) s += " PgDn";
  for (int i = 0; i < 50; ++i) s += " g";
  s += " s Esc\n";
  return s;
}

// Runs the card file headless on the script; its peak resident size in kB, or -1.
long run_cards(const std::string& folder, const std::string& script, const std::string& wav) {
  std::vector<std::string> args = {PCBAS_CARDS_PROGRAM, "--headless", "--folder", folder,
                                   "--script", script, "--wav", wav,
                                   "--clock", "2026-12-22 09:30:00"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

void BM_CardFileResidentAfterAnHour(benchmark::State& state) {
  const pcbas::test::ScratchDir scratch("rss-bench");
  const std::string drive = (scratch / "C").string();
  std::filesystem::create_directory(drive);
  for (int d = 0; d < 40; ++d) {
    const auto dir = scratch / "C" / ("DIR" + std::to_string(d));
    std::filesystem::create_directory(dir);
    for (int f = 0; f < 10; ++f) std::ofstream(dir / ("FILE" + std::to_string(f) + ".TXT")) << f;
  }
  auto script = [&](int minutes) {
    const std::string path = (scratch / ("use" + std::to_string(minutes) + ".script")).string();
    std::ofstream out(path);
    for (int m = 0; m < minutes; ++m) out << minute_of_use(m);
    return path;
  };
  const std::string minute = script(1), hour = script(60);
  const std::string wav = (scratch / "sound.wav").string();
  long after_minute = -1, after_hour = -1;
  for (auto _ : state) {
    // Each run starts from an empty card file.
    auto fresh = [&] {
      if (std::filesystem::exists(scratch / "C/CARDS.DAT")) scratch.remove_inside("C/CARDS.DAT");
    };
    fresh();
    after_minute = run_cards(drive, minute, wav);
    fresh();
    after_hour = run_cards(drive, hour, wav);
  }
  if (after_minute < 0 || after_hour < 0) {
    state.SkipWithError("the card file did not run its script to the end");
    return;
  }
  state.counters["minute_rss_kb"] = static_cast<double>(after_minute);
  state.counters["hour_rss_kb"] = static_cast<double>(after_hour);
  state.counters["growth_kb"] = static_cast<double>(after_hour - after_minute);
  state.counters["hour_over_minute"] =
      static_cast<double>(after_hour) / static_cast<double>(after_minute);
}
BENCHMARK(BM_CardFileResidentAfterAnHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

#endif

}  // namespace
