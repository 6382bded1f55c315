// One keystroke of the field editor, headless, against one ZAPWRT of the field's 40 cells.
// Each call types 20 characters into the middle of a 40-position text (positions 10 to
// 29, each with its redraw) and ends with Enter, so the figure per keystroke carries its
// share of the call's entry and exit as well; the Enter-only call shows that share.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "field/getstrd.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"

namespace pcbas {
namespace {

constexpr int kField = 40;
constexpr int kTyped = 20;

const std::string kText = "The quick brown fox jumps over a lazy do";

void BM_Zapwrt40(benchmark::State& state) {
  VirtualPc pc;
  Library lib(pc);
  ZAPINI(lib);
  for (auto _ : state) {
    ZAPWRT(lib, 5, 10, kField, reinterpret_cast<const uint8_t*>(kText.data()), 0x1E);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Zapwrt40);

void run_calls(benchmark::State& state, int typed) {
  VirtualPc pc;
  Library lib(pc);
  uint8_t bytes[kField];
  StringDescriptor field{kField, bytes};
  StringDescriptor picture{0, nullptr};
  // The keys go into the BIOS ring as it drains, as a fast typist's would: it holds 15.
  int next = 0;
  pc.set_idle_hook([&](Idle why) {
    if (why != Idle::kKeyPeek && why != Idle::kKeyRead) return true;
    for (; next <= typed && pc.keyboard().room() != 0; ++next) {
      if (next < typed) {
        pc.keyboard().push_key(static_cast<uint8_t>('a' + next % 26), 0x1E);
      } else {
        pc.keyboard().push_key(0x0D, 0x1C);
      }
    }
    return true;
  });
  for (auto _ : state) {
    std::memcpy(bytes, kText.data(), kField);
    next = 0;
    pc.video_set_cursor(0, 5, 10);
    int16_t length = kField, cursor = 11, attribute = 0x1E, options = 0;
    GETSTRD(lib, field, length, picture, cursor, attribute, options);
    benchmark::DoNotOptimize(options);
  }
  if (typed > 0) {
    state.counters["per_key"] =
        benchmark::Counter(static_cast<double>(state.iterations() * typed),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

void BM_GetstrdTyping(benchmark::State& state) {
  run_calls(state, kTyped);
}
BENCHMARK(BM_GetstrdTyping);

void BM_GetstrdEnterOnly(benchmark::State& state) {
  run_calls(state, 0);
}
BENCHMARK(BM_GetstrdEnterOnly);

}  // namespace
}  // namespace pcbas
