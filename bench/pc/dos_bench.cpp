// Find first and find next through folders of 100,000 files, against reading the same
// folder with readdir plus a status call per entry; and the memory that any number of
// unfinished searches over folders of 131,072 long names hold, all of which go on.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;

// The folders, built once per run and removed at exit. They are dated an hour back, as
// a folder nobody is writing to is: a listing is taken again only for such a folder.
class Folders {
 public:
  Folders() {
    fill(base_ / "long", "a long file name sharing a prefix %06d.text");
    fill(base_ / "short", "F%07d.TXT");
  }
  fs::path long_names() const { return base_ / "long"; }
  fs::path short_names() const { return base_ / "short"; }

  static void age(const fs::path& dir) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 3600;
    utimensat(AT_FDCWD, dir.c_str(), times, 0);
  }

 private:
  static void fill(const fs::path& dir, const char* format) {
    fs::create_directory(dir);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kFiles; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, format, i);
      int f = openat(fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (f < 0) std::abort();
      close(f);
    }
    close(fd);
    age(dir);
  }
  test::ScratchDir scratch_{"dos-bench"};
  fs::path base_ = scratch_.path();
};

const Folders& folders() {
  static Folders f;
  return f;
}

fs::path folder_of(int which) {
  return which == 0 ? folders().long_names() : folders().short_names();
}

void BM_Readdir(benchmark::State& state) {
  fs::path dir = folder_of(static_cast<int>(state.range(0)));
  int64_t n = 0;
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) benchmark::DoNotOptimize(e->d_name[0] + n++);
    closedir(d);
  }
  state.counters["entries"] = static_cast<double>(n) / static_cast<double>(state.iterations());
}

// What DOS must also give for each entry: its size, date and attributes.
void BM_ReaddirStat(benchmark::State& state) {
  fs::path dir = folder_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    struct stat st {};
    while (dirent* e = readdir(d)) {
      fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
      benchmark::DoNotOptimize(st.st_size);
    }
    closedir(d);
  }
}

int find_all(VirtualPc& pc) {
  int n = 0;
  for (uint16_t err = pc.dos_find_first("*.*", 0x16); !err; err = pc.dos_find_next()) ++n;
  return n;
}

// The folder unchanged since an earlier search: its listing is taken again.
void BM_FindAll(benchmark::State& state) {
  fs::path dir = folder_of(static_cast<int>(state.range(0)));
  VirtualPc pc;
  pc.dos().map_drive('C', dir);
  int n = 0;
  for (auto _ : state) n = find_all(pc);
  if (n != kFiles) state.SkipWithError("wrong count");
}

// The folder changed before every search: it is read and its short names made anew.
void BM_FindAllChanged(benchmark::State& state) {
  fs::path dir = folder_of(static_cast<int>(state.range(0)));
  VirtualPc pc;
  pc.dos().map_drive('C', dir);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Folders::age(dir);  // a new status time: the listing no longer counts
    state.ResumeTiming();
    n = find_all(pc);
  }
  if (n != kFiles) state.SkipWithError("wrong count");
}

long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t len = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, len, key) == 0) return std::atol(line.c_str() + len);
  }
  return -1;
}

// Folders of 131,072 long names each (as many as a listing holds), made when first asked.
// The listings of three fit in the budget together.
constexpr int kFullFolders = 6;
fs::path full_folder(int which) {
  static test::ScratchDir scratch{"dos-bench-full"};
  static const bool made = [] {
    for (int f = 0; f < kFullFolders; ++f) {
      const fs::path dir = scratch.path() / ("F" + std::to_string(f));
      fs::create_directory(dir);
      int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (size_t i = 0; i < kMaxFolderEntries; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "a long file name sharing a prefix %06zu.text", i);
        int file = openat(fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file < 0) std::abort();
        close(file);
      }
      close(fd);
      Folders::age(dir);
    }
    return true;
  }();
  (void)made;
  return scratch.path() / ("F" + std::to_string(which));
}

// range(0) searches, each on a record of its own, over range(1) of the folders in turn,
// left after their first entry; then each goes on, round after round for range(2)
// rounds. Over more folders than the budget holds listings of, those are let go of and
// read again as their searches go on. The growth of the peak resident size over it all,
// the heap held at the end, and how many searches went on every round. In a child
// process, so the figures are this work's alone.
void BM_OpenSearches(benchmark::State& state) {
  const size_t searches = static_cast<size_t>(state.range(0));
  const int spread = static_cast<int>(state.range(1));
  const int rounds = static_cast<int>(state.range(2));
  for (int f = 0; f < kFullFolders; ++f) full_folder(f);
  long grown_kb = 0, alive = 0, held_kb = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // Measured from here: the heap the parent left is given back, and the peak
      // resident size starts again from the current one.
      malloc_trim(0);
      std::ofstream("/proc/self/clear_refs") << "5";
      long before = status_kb("VmRSS:");
      size_t heap_before = mallinfo2().uordblks + mallinfo2().hblkhd;
      long result[3] = {0, 0, 0};
      {
        VirtualPc pc;
        for (int f = 0; f < kFullFolders; ++f)
          pc.dos().map_drive(static_cast<char>('C' + f), full_folder(f));
        std::vector<FindRecord> records(searches);
        for (size_t r = 0; r < searches; ++r) {
          pc.dos_set_dta(&records[r]);
          const std::string pattern = std::string(1, static_cast<char>('C' + r % spread)) + ":*.*";
          if (pc.dos_find_first(pattern, 0) != kDosOk) _exit(1);
        }
        std::vector<int> steps(searches, 0);
        for (int round = 0; round < rounds; ++round) {
          for (size_t r = 0; r < searches; ++r) {
            pc.dos_set_dta(&records[r]);
            if (pc.dos_find_next() == kDosOk) ++steps[r];
          }
        }
        result[0] = status_kb("VmHWM:") - before;
        result[2] =
            static_cast<long>((mallinfo2().uordblks + mallinfo2().hblkhd - heap_before) >> 10);
        for (int s : steps) result[1] += s == rounds;
      }
      if (write(fds[1], result, sizeof result) != sizeof result) _exit(1);
      _exit(0);
    }
    close(fds[1]);
    long result[3] = {-1, -1, -1};
    if (read(fds[0], result, sizeof result) != sizeof result) state.SkipWithError("child failed");
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    grown_kb = result[0];
    alive = result[1];
    held_kb = result[2];
  }
  state.counters["peak_rss_MB"] = static_cast<double>(grown_kb) / 1024.0;
  state.counters["heap_held_MB"] = static_cast<double>(held_kb) / 1024.0;
  state.counters["searches_alive"] = static_cast<double>(alive);
}

// 0: 100,000 long names sharing a prefix; 1: 100,000 8.3 names.
BENCHMARK(BM_Readdir)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSearches)
    ->Args({1000, 3, 10})
    ->Args({12, 6, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pcbas
