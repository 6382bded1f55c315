// Every number from 0 to 65535 spelled into a 55-byte string, in each form, through the
// C++ face as a program calls it.
#include <benchmark/benchmark.h>
#include <pcbas/pcbas.hpp>

namespace pcbas {
namespace {

void BM_SpellnumberAll(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  BasicString text = BasicString::spaces(55);
  int16_t form = static_cast<int16_t>(state.range(0));
  for (auto _ : state) {
    for (int n = 0; n <= 65535; ++n) {
      int16_t number = static_cast<int16_t>(n), count = 0;
      SPELLNUMBER(lib, number, text, count, form);
      benchmark::DoNotOptimize(count);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 65536);
}

BENCHMARK(BM_SpellnumberAll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pcbas
