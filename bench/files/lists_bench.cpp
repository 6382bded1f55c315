// The directory walk and the file list over generated host trees, through the installed
// interface, each against a plain listing of the same tree by the host in the same run:
// std::filesystem's recursive iterator for the walk, readdir for the file list.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <pcbas/pcbas.hpp>

#include "support/scratch.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;

using Tree = test::ScratchDir;

// Dates a folder an hour back (or to now), as a folder nobody is writing to is: the DOS
// model takes a folder's listing again only when its time stamp is over a second old.
void date_folder(const fs::path& dir, bool now) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  clock_gettime(CLOCK_REALTIME, &times[1]);
  if (!now) times[1].tv_sec -= 3600;
  utimensat(AT_FDCWD, dir.c_str(), times, 0);
}

// Fanout 10, depth 4, names D0 to D9: 10,000 directories at the bottom, 11,110 in all.
void make_dirs(const fs::path& at, int depth) {
  if (depth == 0) return;
  for (int i = 0; i < 10; ++i) {
    const fs::path d = at / ("D" + std::to_string(i));
    fs::create_directory(d);
    make_dirs(d, depth - 1);
    date_folder(d, false);
  }
}

void date_tree(const fs::path& root, bool now) {
  for (const auto& e : fs::recursive_directory_iterator(root)) date_folder(e.path(), now);
  date_folder(root, now);
}

// Made once, removed at exit.
const Tree& dir_tree() {
  static const Tree tree("lists-bench");
  static const bool made = (make_dirs(tree.path(), 4), date_folder(tree.path(), false), true);
  (void)made;
  return tree;
}

const Tree& file_folder() {
  static const Tree tree("lists-bench");
  static const bool made = [] {
    char name[16];
    for (int i = 0; i < 5000; ++i) {
      std::snprintf(name, sizeof name, "F%04d.TXT", i);
      std::ofstream{tree.path() / name};
    }
    date_folder(tree.path(), false);
    return true;
  }();
  (void)made;
  return tree;
}

// Elements for the lists, each with its own bytes.
struct Elements {
  std::vector<uint8_t> pool;
  std::vector<StringDescriptor> descs;
  Elements(size_t n, int length) : pool(n * length), descs(n) {
    for (size_t i = 0; i < n; ++i) descs[i] = {static_cast<int16_t>(length), &pool[i * length]};
  }
};

constexpr size_t kDirs = 11110;

// The walk of the whole tree; with just_changed, every folder is written to just before
// each walk, so no listing can be taken again and each is read whenever a path passes
// through it.
void walk_tree(benchmark::State& state, bool just_changed) {
  Session session;
  session.map_drive('C', dir_tree().path().string());
  const auto current = session.make_current();
  Library& lib = session.library();
  Elements elems(kDirs + 1, 16);
  StringDescriptor drive{1, reinterpret_cast<uint8_t*>(const_cast<char*>("C"))};
  int16_t count = 0;
  for (auto _ : state) {
    if (just_changed) {
      state.PauseTiming();
      date_tree(dir_tree().path(), true);
      state.ResumeTiming();
    }
    count = static_cast<int16_t>(kDirs + 1);
    int16_t status = 0;
    ALLDIRS(lib, elems.descs[0], count, drive, status);
    if (status != 0) state.SkipWithError("walk incomplete");
  }
  if (just_changed) date_tree(dir_tree().path(), false);
  state.counters["dirs"] = count - 1;
}

void BM_AllDirs(benchmark::State& state) {
  walk_tree(state, false);
}
void BM_AllDirsJustChanged(benchmark::State& state) {
  walk_tree(state, true);
}

void BM_RecursiveDirectoryIterator(benchmark::State& state) {
  const fs::path root = dir_tree().path();
  size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_directory()) ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["dirs"] = static_cast<double>(n);
}

void BM_AllFiles(benchmark::State& state) {
  Session session;
  session.map_drive('C', file_folder().path().string());
  const auto current = session.make_current();
  Library& lib = session.library();
  Elements elems(5000, 12);
  StringDescriptor pattern{4, reinterpret_cast<uint8_t*>(const_cast<char*>("*.*\0"))};
  int16_t count = 0;
  for (auto _ : state) {
    count = 5000;
    int16_t attribute = 0, status = 0;
    ALLFILES(lib, pattern, attribute, elems.descs[0], count, status);
    if (status != 0) state.SkipWithError("list incomplete");
  }
  state.counters["files"] = count;
}

// A plain readdir of the folder; with_stat adds what the file list must also give for
// each entry: its size, date and attributes.
void readdir_folder(benchmark::State& state, bool with_stat) {
  const std::string root = file_folder().path().string();
  size_t n = 0;
  for (auto _ : state) {
    n = 0;
    DIR* d = opendir(root.c_str());
    if (d == nullptr) {
      state.SkipWithError("opendir failed");
      break;
    }
    struct stat st {};
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      if (!with_stat || fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++n;
      benchmark::DoNotOptimize(st.st_size);
    }
    closedir(d);
    benchmark::DoNotOptimize(n);
  }
  state.counters["files"] = static_cast<double>(n);
}

void BM_Readdir(benchmark::State& state) {
  readdir_folder(state, false);
}
void BM_ReaddirStat(benchmark::State& state) {
  readdir_folder(state, true);
}

BENCHMARK(BM_AllDirs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllDirsJustChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursiveDirectoryIterator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Readdir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pcbas
