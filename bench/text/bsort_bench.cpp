// The array sorts against the literal neighbour-exchange sort, and against std::sort
// (INTEGER) and std::stable_sort (string keys) on the same random keys. Every run starts
// from the same unsorted copy. For figures that hold still, pin the program to one core
// and repeat: taskset -c 3 bench_text --benchmark_filter=Bsort --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <pcbas/pcbas.hpp>

#include "text/bubble_reference.h"
#include "text/string_keys.h"

namespace pcbas {
namespace {

std::vector<int16_t> random_integers(int n) {
  std::mt19937 rng(1234);
  std::vector<int16_t> a(n);
  for (auto& v : a) v = static_cast<int16_t>(rng());
  return a;
}

using bench::StringArray;

void BM_BsortnBubble(benchmark::State& state) {
  const auto original = random_integers(static_cast<int>(state.range(0)));
  std::vector<int16_t> a;
  for (auto _ : state) {
    a = original;
    bench::bubble_sort_integers(a.data(), static_cast<int>(a.size()), true);
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_BsortnStdSort(benchmark::State& state) {
  const auto original = random_integers(static_cast<int>(state.range(0)));
  std::vector<int16_t> a;
  for (auto _ : state) {
    a = original;
    std::sort(a.begin(), a.end(), [](int16_t x, int16_t y) {
      return static_cast<uint16_t>(x) < static_cast<uint16_t>(y);
    });
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_Bsortn(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  const auto original = random_integers(static_cast<int>(state.range(0)));
  std::vector<int16_t> a;
  for (auto _ : state) {
    a = original;
    int16_t count = static_cast<int16_t>(a.size()), order = 1;
    BSORTN(lib, count, a[0], order);
    benchmark::DoNotOptimize(a.data());
  }
}

template <int Key>
void BM_BsortsBubble(benchmark::State& state) {
  StringArray s(static_cast<int>(state.range(0)), Key);
  for (auto _ : state) {
    s.restore();
    bench::bubble_sort_strings(s.descs.data(), static_cast<int>(s.descs.size()), true);
    benchmark::DoNotOptimize(s.pool.data());
  }
}

// The keys as fixed arrays of signed bytes, whose own ordering is the signed compare.
template <int Key, class Sort>
void sort_keys(benchmark::State& state, Sort sort) {
  StringArray s(static_cast<int>(state.range(0)), Key);
  std::vector<std::array<int8_t, Key>> original(s.descs.size()), keys;
  std::memcpy(original.data(), s.original.data(), s.original.size());
  for (auto _ : state) {
    keys = original;
    sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}
template <int Key>
void BM_BsortsStdSort(benchmark::State& state) {
  sort_keys<Key>(state, [](auto from, auto to) { std::sort(from, to); });
}
template <int Key>
void BM_BsortsStableSort(benchmark::State& state) {
  sort_keys<Key>(state, [](auto from, auto to) { std::stable_sort(from, to); });
}

template <int Key>
void BM_Bsorts(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  StringArray s(static_cast<int>(state.range(0)), Key);
  for (auto _ : state) {
    s.restore();
    int16_t count = static_cast<int16_t>(s.descs.size()), order = 1;
    BSORTS(lib, count, s.descs[0], order);
    benchmark::DoNotOptimize(s.pool.data());
  }
}

// The quadratic baseline takes seconds at the largest size, so it runs once there. 16
// elements is a short list, where a fixed cost would show; std::sort at that size is
// what BSORTN was before the radix sort.
BENCHMARK(BM_BsortnBubble)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsortnBubble)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsortnStdSort)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bsortn)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_BsortsBubble<8>)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsortsBubble<8>)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsortsStdSort<8>)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BsortsStableSort<8>)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bsorts<8>)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_BsortsBubble<40>)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsortsBubble<40>)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsortsStdSort<40>)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BsortsStableSort<40>)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bsorts<40>)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pcbas
