// A box drawn at once against the same cells written with the screen writer directly,
// both through the C++ face as a program calls them.
#include <benchmark/benchmark.h>
#include <pcbas/pcbas.hpp>

namespace pcbas {
namespace {

constexpr int16_t kRows = 23, kColumns = 78;
constexpr int kLines = kRows + 2, kCells = kColumns + 2;

void BM_Box(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  BasicString frame("ABCDEFGHI");
  int16_t rows = kRows, columns = kColumns, attr = 0x1E, style = 0;
  for (auto _ : state) {
    BOX(lib, rows, columns, frame, attr, style);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines * kCells));
}
BENCHMARK(BM_Box);

void BM_BoxCellsWithZapwrt(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  ZAPINI(lib);
  uint8_t line[kCells];
  for (auto& c : line) c = 'E';
  for (auto _ : state) {
    for (int r = 0; r < kLines; ++r) {
      ZAPWRT(lib, static_cast<uint8_t>(r), 0, kCells, line, 0x1E);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines * kCells));
}
BENCHMARK(BM_BoxCellsWithZapwrt);

}  // namespace
}  // namespace pcbas
