// Screen writer throughput against memcpy of the same bytes into the same video RAM.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"

namespace pcbas {
namespace {

std::vector<uint8_t> text_of(size_t n) {
  std::vector<uint8_t> t(n);
  for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>('A' + i % 26);
  return t;
}

void BM_MemcpyCells(benchmark::State& state) {
  VirtualPc pc;
  const size_t cells = static_cast<size_t>(state.range(0));
  const auto src = text_of(2 * cells);
  uint8_t* dst = pc.video_ram().bytes + 0x8000;
  for (auto _ : state) {
    std::memcpy(dst, src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells));
}
BENCHMARK(BM_MemcpyCells)->Arg(80)->Arg(2000);

void BM_Zapwrt(benchmark::State& state) {
  VirtualPc pc;
  Library lib(pc);
  ZAPINI(lib);
  lib.ZWAIT = 0;
  const auto cells = static_cast<uint16_t>(state.range(0));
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
