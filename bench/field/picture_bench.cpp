// Compiling the telephone picture and merging a 14-character number into it through the
// installed interface, each against a plain loop copying as many bytes. Every run starts from a fresh copy of the
// source or the data, in both the procedure and its baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <pcbas/pcbas.hpp>

namespace pcbas {
namespace {

const std::string kTelephoneSource = " (999) 999-9999";
const std::string kData = "5551234567    ";

// Copies n bytes one at a time.
void plain_copy(uint8_t* to, const uint8_t* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

void BM_MakepictureTelephone(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  BasicString source(kTelephoneSource);
  int16_t length = 0, code = 0;
  for (auto _ : state) {
    std::memcpy(source.data(), kTelephoneSource.data(), kTelephoneSource.size());
    MAKEPICTURE(lib, source, length, code);
    benchmark::DoNotOptimize(source.data());
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  if (code != 0 || length != 14) state.SkipWithError("telephone picture did not compile");
}

void BM_CopyTelephoneSourceBytes(benchmark::State& state) {
  BasicString source(kTelephoneSource);
  BasicString out(kTelephoneSource);
  for (auto _ : state) {
    std::memcpy(source.data(), kTelephoneSource.data(), kTelephoneSource.size());
    benchmark::ClobberMemory();
    plain_copy(out.data(), source.data(), kTelephoneSource.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_MergepictureTelephone(benchmark::State& state) {
  Session session;
  const auto current = session.make_current();
  Library& lib = session.library();
  BasicString source(kTelephoneSource);
  int16_t length = 0, code = 0;
  MAKEPICTURE(lib, source, length, code);
  BasicString picture(source.str().substr(0, static_cast<size_t>(length)));
  BasicString data(kData);
  for (auto _ : state) {
    std::memcpy(data.data(), kData.data(), kData.size());
    MERGEPICTURE(lib, data, picture);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  if (data.str() != "(555) 123-4567") state.SkipWithError("merge gave the wrong text");
}

void BM_CopyDataBytes(benchmark::State& state) {
  BasicString data(kData);
  BasicString out(kData);
  for (auto _ : state) {
    std::memcpy(data.data(), kData.data(), kData.size());
    benchmark::ClobberMemory();
    plain_copy(out.data(), data.data(), kData.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_MakepictureTelephone);
BENCHMARK(BM_CopyTelephoneSourceBytes);
BENCHMARK(BM_MergepictureTelephone);
BENCHMARK(BM_CopyDataBytes);

}  // namespace
}  // namespace pcbas
