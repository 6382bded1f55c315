// Random string keys for the sort benchmarks: n strings of the same length side by side
// in one pool, with a copy to start every run from.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pcbas/descriptor.h"

namespace pcbas::bench {

struct StringArray {
  std::vector<uint8_t> pool, original;
  std::vector<StringDescriptor> descs;

  StringArray(int n, int key) : pool(static_cast<size_t>(n) * key), descs(n) {
    std::mt19937 rng(5678);
    for (auto& b : pool) b = static_cast<uint8_t>(rng());
    original = pool;
    for (int i = 0; i < n; ++i) {
      descs[i] = {static_cast<int16_t>(key), pool.data() + static_cast<size_t>(i) * key};
    }
  }
  void restore() { std::memcpy(pool.data(), original.data(), pool.size()); }
};

}  // namespace pcbas::bench
