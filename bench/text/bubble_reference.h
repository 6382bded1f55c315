// The neighbour-exchange sort as first written, the baseline the fast sorts are
// measured against: full passes until a pass exchanges nothing, keys swapped byte by
// byte.
#pragma once

#include <cstdint>

#include "frame/basic.h"

namespace pcbas::bench {

inline void bubble_sort_integers(int16_t* a, int n, bool ascending) {
  if (n < 2) return;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = 0; i < n - 1; ++i) {
      const uint16_t x = static_cast<uint16_t>(a[i]), y = static_cast<uint16_t>(a[i + 1]);
      if (ascending ? x > y : x < y) {
        const int16_t t = a[i];
        a[i] = a[i + 1];
        a[i + 1] = t;
        exchanged = true;
      }
    }
  }
}

inline void bubble_sort_strings(StringDescriptor* a, int n, bool ascending) {
  if (n < 2) return;
  const int key = a[0].length;
  auto compare = [key](const uint8_t* x, const uint8_t* y) {
    for (int k = 0; k < key; ++k) {
      const auto p = static_cast<int8_t>(x[k]), q = static_cast<int8_t>(y[k]);
      if (p != q) return p < q ? -1 : 1;
    }
    return 0;
  };
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = 0; i < n - 1; ++i) {
      const int c = compare(a[i].address, a[i + 1].address);
      if (ascending ? c > 0 : c < 0) {
        for (int k = 0; k < key; ++k) {
          const uint8_t t = a[i].address[k];
          a[i].address[k] = a[i + 1].address[k];
          a[i + 1].address[k] = t;
        }
        exchanged = true;
      }
    }
  }
}

}  // namespace pcbas::bench
