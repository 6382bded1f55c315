// A 4 MB file written and read through the DOS handle services in blocks of 64 KB, and
// the same through the host's own open, read and write, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "pc/dos.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;

// Must stay a whole multiple of kBlock: the write loops step by whole blocks and the reads check
// for exactly this total. Here 4,194,304 / 65,536 makes 64 blocks a pass.
constexpr size_t kFileBytes = size_t{4} << 20;
constexpr size_t kBlock = size_t{64} << 10;

const fs::path& folder() {
  static test::ScratchDir scratch{"dos-files-bench"};
  return scratch.path();
}

// One buffer serves all four benchmarks. The reads overwrite it, but with the same 0x5A bytes the
// writes put in the files.
std::vector<uint8_t>& block() {
  static std::vector<uint8_t> b(kBlock, 0x5A);
  return b;
}

void BM_HostWrite(benchmark::State& state) {
  const fs::path path = folder() / "HOST.DAT";
  for (auto _ : state) {
    // O_TRUNC starts every pass from an empty file, so the size stays at 4 MB however many passes
    // run.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (size_t done = 0; done < kFileBytes; done += kBlock)
      if (::write(fd, block().data(), kBlock) != static_cast<ssize_t>(kBlock)) std::abort();
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_HostRead(benchmark::State& state) {
  const fs::path path = folder() / "HOST.DAT";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    // End of file (0) and an error (-1) both end the loop; an error, even from a failed open, then
    // shows as a short total below.
    for (ssize_t n; (n = ::read(fd, block().data(), kBlock)) > 0;) got += static_cast<size_t>(n);
    ::close(fd);
    if (got != kFileBytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// The DOS calls take the whole vector, so its size sets the block length, and n returns the count
// moved.
void BM_DosWrite(benchmark::State& state) {
  VirtualPc pc;
  pc.dos().map_drive('C', folder());
  for (auto _ : state) {
    uint16_t h = 0;
    if (pc.dos_create("DOS.DAT", 0, h) != kDosOk) std::abort();
    size_t n = 0;
    for (size_t done = 0; done < kFileBytes; done += kBlock)
      if (pc.dos_write(h, block(), n) != kDosOk || n != kBlock) std::abort();
    pc.dos_close(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Needs DOS.DAT left by BM_DosWrite: run alone through a filter, the open fails and the process
// aborts, where BM_HostRead only reports a short read.
void BM_DosRead(benchmark::State& state) {
  VirtualPc pc;
  pc.dos().map_drive('C', folder());
  for (auto _ : state) {
    uint16_t h = 0;
    if (pc.dos_open("DOS.DAT", kOpenRead, h) != kDosOk) std::abort();
    size_t got = 0, n = 0;
    while (pc.dos_read(h, block(), n) == kDosOk && n > 0) got += n;
    pc.dos_close(h);
    if (got != kFileBytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Each write comes before the read of the same file.
BENCHMARK(BM_HostWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pcbas
