// What a call through the C ABI costs on each kind of session: ZAPWRT of 80 cells on the
// default session and on a session of one's own (each lent to the one thread that uses
// it), and the routine called inside the library with no entry around it, against a
// loop that stores the same characters and attribute as cells.
#include <benchmark/benchmark.h>
#include <pcbas/pcbas.h>

#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace {

constexpr uint16_t kCells = 80;

std::array<uint8_t, kCells> text() {
  std::array<uint8_t, kCells> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>('A' + i % 26);
  return t;
}

// The baseline: characters and one attribute into 80 cells, a loop the compiler
// vectorises.
void BM_CellLoop(benchmark::State& state) {
  const auto t = text();
  alignas(64) std::array<uint16_t, kCells> cells{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.data());
    for (size_t i = 0; i < kCells; ++i) cells[i] = static_cast<uint16_t>(0x1E00 | t[i]);
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CellLoop);

void zapwrt_loop(benchmark::State& state) {
  const auto t = text();
  ZAPINI();
  *pcbas_ZWAIT() = 0;
  for (auto _ : state) {
    ZAPWRT(0, 0, kCells, t.data(), 0x1E);
    benchmark::ClobberMemory();
  }
  if (pcbas_last_error() != PCBAS_OK) state.SkipWithError(pcbas_last_error_message());
}

void BM_ZapwrtDefaultSession(benchmark::State& state) {
  pcbas_session_use(nullptr);
  zapwrt_loop(state);
}
BENCHMARK(BM_ZapwrtDefaultSession);

void BM_ZapwrtOwnSession(benchmark::State& state) {
  pcbas_session* s = pcbas_session_new();
  pcbas_session_use(s);
  zapwrt_loop(state);
  pcbas_session_use(nullptr);
  pcbas_session_free(s);
}
BENCHMARK(BM_ZapwrtOwnSession);

// The routine alone, on a library of its own: what is left is the entry's.
void BM_ZapwrtRoutine(benchmark::State& state) {
  const auto t = text();
  pcbas::VirtualPc pc;
  pcbas::Library lib(pc);
  pcbas::ZAPINI(lib);
  lib.ZWAIT = 0;
  for (auto _ : state) {
    pcbas::ZAPWRT(lib, 0, 0, kCells, t.data(), 0x1E);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ZapwrtRoutine);

// An uncontended lock and unlock alone, as the default session takes it.
void BM_MutexLockUnlock(benchmark::State& state) {
  std::mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::ClobberMemory();
    m.unlock();
  }
}
BENCHMARK(BM_MutexLockUnlock);

}  // namespace
