// A 10-row, 8-column table drawn at once against the same cells written with the screen
// writer directly.
#include <benchmark/benchmark.h>
#include <pcbas/pcbas.hpp>

#include <vector>

namespace pcbas {
namespace {

constexpr int kRows = 10, kColumns = 8, kWidth = 8;
// Neighbouring rows and columns share a rule, so a row adds its text line and one rule, a column
// its eight cells and one rule, and one more closes the far edge: 1 + 2 * 10 = 21 lines of 1 + 8 *
// 9 = 73 cells.
constexpr int kLines = 1 + 2 * kRows, kCells = 1 + kColumns * (kWidth + 1);

void BM_Grid(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  BasicString frame("ABCDEFGHIJKLMNOP");
  std::vector<int16_t> heights(kRows, 1), widths(kColumns, kWidth);
  // GRID gets only the first element of these lists and no length, so a -1 marks where the heights
  // and the widths end.
  heights.push_back(-1);
  widths.push_back(-1);
  int16_t attr = 0x1E, style = 0;
  for (auto _ : state) {
    GRID(lib, heights[0], widths[0], frame, attr, style);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines * kCells));
}
BENCHMARK(BM_Grid);

void BM_GridCellsWithZapwrt(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  ZAPINI(lib);
  uint8_t line[kCells];
  for (auto& c : line) c = 'F';
  for (auto _ : state) {
    for (int r = 0; r < kLines; ++r) {
      ZAPWRT(lib, static_cast<uint8_t>(r), 0, kCells, line, 0x1E);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines * kCells));
}
BENCHMARK(BM_GridCellsWithZapwrt);

}  // namespace
}  // namespace pcbas
