// Screen writer throughput through the C++ face against memcpy of the same bytes into a
// buffer of a screen's size.
#include <benchmark/benchmark.h>
#include <pcbas/pcbas.hpp>

#include <cstring>
#include <vector>

namespace pcbas {
namespace {

std::vector<uint8_t> text_of(size_t n) {
  std::vector<uint8_t> t(n);
  // The letters repeat after 26, so index 26 is 'A' again.
  for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>('A' + i % 26);
  return t;
}

void BM_MemcpyCells(benchmark::State& state) {
  const size_t cells = static_cast<size_t>(state.range(0));
  // A cell is a character byte and an attribute byte, so 80 cells copy 160 bytes.
  const auto src = text_of(2 * cells);
  // Room for 2000 cells, 80 by 25, which the larger argument fills exactly; a bigger one would
  // need a bigger buffer.
  std::vector<uint8_t> screen(2 * 2000);
  uint8_t* dst = screen.data();
  for (auto _ : state) {
    std::memcpy(dst, src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells));
}
BENCHMARK(BM_MemcpyCells)->Arg(80)->Arg(2000);

void BM_Zapwrt(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  ZAPINI(lib);
  lib.ZWAIT() = 0;
  const auto cells = static_cast<uint16_t>(state.range(0));
  // One byte a cell here, since the attribute goes to ZAPWRT as an argument of its own.
  const auto text = text_of(cells);
  for (auto _ : state) {
    ZAPWRT(lib, 0, 0, cells, text.data(), 0x1E);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells));
}
BENCHMARK(BM_Zapwrt)->Arg(80)->Arg(2000);

}  // namespace
}  // namespace pcbas
