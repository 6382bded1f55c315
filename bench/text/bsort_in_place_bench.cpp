// BSORTS as it sorts when it cannot have working memory: merged in place. No call can
// ask for that path, so this one runs on the library's internals.
#include <benchmark/benchmark.h>

#include "pc/virtual_pc.h"
#include "text/bsort.h"
#include "text/string_keys.h"

namespace pcbas {
namespace {

template <int Key>
void BM_BsortsInPlace(benchmark::State& state) {
  VirtualPc pc;
  Library lib(pc);
  bench::StringArray s(static_cast<int>(state.range(0)), Key);
  for (auto _ : state) {
    s.restore();
    int16_t count = static_cast<int16_t>(s.descs.size()), order = 1;
    sort_strings_in_place(lib, count, s.descs[0], order);
    benchmark::DoNotOptimize(s.pool.data());
  }
}
BENCHMARK(BM_BsortsInPlace<8>)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BsortsInPlace<40>)->Arg(16)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pcbas
