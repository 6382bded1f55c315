// The key display's polling path against a bare reading of the flag byte, and the
// drawing path for contrast.
#include <benchmark/benchmark.h>

#include "keys/showkeys.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"

namespace pcbas {
namespace {

constexpr uint8_t kFlags = kFlagCaps | kFlagNum;

// What the polling path may cost at most: one reading through the platform, one compare.
void BM_FlagReadBaseline(benchmark::State& state) {
  VirtualPc pc;
  pc.keyboard().set_shift_flags(kFlags);
  Platform* platform = &pc;
  benchmark::DoNotOptimize(platform);  // keep the call virtual, as the library's is
  uint8_t last = kFlags;
  for (auto _ : state) {
    const bool changed = platform->kbd_flags() != last;
    benchmark::DoNotOptimize(changed);
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(BM_FlagReadBaseline);

void BM_ShowKeysDisplayOff(benchmark::State& state) {
  VirtualPc pc;
  Library lib(pc);
  pc.keyboard().set_shift_flags(kFlags);
  for (auto _ : state) {
    SHOWKEYS(lib);
    benchmark::DoNotOptimize(lib.KEYLAST);
  }
}
BENCHMARK(BM_ShowKeysDisplayOff);

void BM_ShowKeysUnchanged(benchmark::State& state) {
  VirtualPc pc;
  Library lib(pc);
  pc.keyboard().set_shift_flags(kFlags);
  int16_t mode = 1;
  KEYSTATS(lib, mode);
  for (auto _ : state) {
    SHOWKEYS(lib);
    benchmark::DoNotOptimize(lib.KEYLAST);
  }
}
BENCHMARK(BM_ShowKeysUnchanged);

void BM_ShowKeysDraw(benchmark::State& state) {
  VirtualPc pc;
  Library lib(pc);
  pc.keyboard().set_shift_flags(kFlags);
  int16_t mode = 1;
  KEYSTATS(lib, mode);
  for (auto _ : state) {
    lib.KEYLAST = static_cast<uint8_t>(~kFlags);  // as if a key had changed
    SHOWKEYS(lib);
    benchmark::DoNotOptimize(lib.KEYLAST);
  }
}
BENCHMARK(BM_ShowKeysDraw);

}  // namespace
}  // namespace pcbas
