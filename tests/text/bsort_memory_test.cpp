// The sorts through the C ABI when no working memory can be had: every allocation they
// ask for is refused, yet the array comes back sorted and the call reports success.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "pcbas/pcbas.h"

namespace {

std::atomic<bool> g_refuse{false};
std::atomic<int> g_refused{0};

}  // namespace

// The sorts ask for their working memory without exceptions; while g_refuse is set,
// such a request fails as it would with memory used up. Otherwise it is the ordinary
// allocation, which the ordinary delete[] gives back.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_refuse.load()) {
    ++g_refused;
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

TEST(SortsWithoutMemory, SortAndSaySo) {
  // Long enough for the sorts that take working memory.
  constexpr int kCount = 3000;
  std::vector<std::string> bytes;
  std::vector<int16_t> numbers;
  for (int i = 0; i < kCount; ++i) {
    const int v = (i * 7919) % kCount;
    bytes.push_back("k" + std::to_string(100000 + v));
    numbers.push_back(static_cast<int16_t>(v * 11));
  }
  std::vector<StringDescriptor> strings;
  for (auto& b : bytes) {
    strings.push_back({static_cast<int16_t>(b.size()), reinterpret_cast<unsigned char*>(b.data())});
  }
  std::vector<std::string> want_strings = bytes;
  std::vector<int16_t> want_numbers = numbers;
  std::sort(want_strings.begin(), want_strings.end());
  std::sort(want_numbers.begin(), want_numbers.end(),
            [](int16_t a, int16_t b) { return static_cast<uint16_t>(a) < static_cast<uint16_t>(b); });

  int16_t count = kCount, ascending = 1;
  g_refuse = true;
  BSORTS(&count, strings.data(), &ascending);
  const int strings_outcome = pcbas_last_error();
  BSORTN(&count, numbers.data(), &ascending);
  const int numbers_outcome = pcbas_last_error();
  g_refuse = false;

  EXPECT_GT(g_refused.load(), 0) << "the sorts asked for no working memory";
  EXPECT_EQ(strings_outcome, PCBAS_OK);
  EXPECT_EQ(numbers_outcome, PCBAS_OK);
  EXPECT_EQ(bytes, want_strings);
  EXPECT_EQ(numbers, want_numbers);
}

}  // namespace
