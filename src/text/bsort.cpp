#include "text/bsort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace pcbas {

namespace {

// The first eight key bytes, each with its sign bit flipped, so that comparing these
// words unsigned orders the bytes as signed values.
struct Entry {
  uint64_t prefix;
  uint32_t index;
};

constexpr size_t kPrefixBytes = 8;

uint64_t prefix_of(const uint8_t* bytes, size_t key) {
  uint64_t p = 0;
  const size_t n = std::min(key, kPrefixBytes);
  for (size_t i = 0; i < n; ++i)
    p |= uint64_t{static_cast<uint8_t>(bytes[i] ^ 0x80u)} << (56 - 8 * i);
  return p;
}

// Signed byte order of two runs of equal length: <0, 0 or >0.
int compare_signed(const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) {
      return static_cast<int8_t>(a[i]) < static_cast<int8_t>(b[i]) ? -1 : 1;
    }
  }
  return 0;
}

void sort_strings(StringDescriptor* elems, uint32_t n, size_t key, bool ascending) {
  std::vector<Entry> entries(n);
  for (uint32_t i = 0; i < n; ++i) entries[i] = {prefix_of(elems[i].address, key), i};
  std::vector<uint8_t> held(key);
  std::vector<bool> placed(n);

  // Equal keys hold equal bytes, so their order cannot show; the index tie-break keeps
  // them where they are, which saves moves.
  auto key_order = [&](const Entry& a, const Entry& b) -> int {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (key <= kPrefixBytes) return 0;
    return compare_signed(elems[a.index].address + kPrefixBytes,
                          elems[b.index].address + kPrefixBytes, key - kPrefixBytes);
  };
  if (ascending) {
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      const int c = key_order(a, b);
      return c != 0 ? c < 0 : a.index < b.index;
    });
  } else {
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      const int c = key_order(a, b);
      return c != 0 ? c > 0 : a.index < b.index;
    });
  }

  // Element i takes the key of element entries[i].index; follow each cycle of that
  // permutation with one key held aside. memmove: a caller may pass overlapping strings.
  for (uint32_t i = 0; i < n; ++i) {
    if (placed[i] || entries[i].index == i) continue;
    std::memcpy(held.data(), elems[i].address, key);
    uint32_t j = i;
    for (;;) {
      placed[j] = true;
      const uint32_t from = entries[j].index;
      if (from == i) {
        std::memmove(elems[j].address, held.data(), key);
        break;
      }
      std::memmove(elems[j].address, elems[from].address, key);
      j = from;
    }
  }
}

}  // namespace

void BSORTN(Library& /*lib*/, int16_t& count, int16_t& first, int16_t& order) {
  const int16_t n = count;
  if (n < 2) return;
  int16_t* a = &first;
  // Equal values are indistinguishable, so an unstable sort gives the same array.
  if (order != 0) {
    std::sort(a, a + n, [](int16_t x, int16_t y) { return as_unsigned(x) < as_unsigned(y); });
  } else {
    std::sort(a, a + n, [](int16_t x, int16_t y) { return as_unsigned(x) > as_unsigned(y); });
  }
}

void BSORTS(Library& /*lib*/, int16_t& count, StringDescriptor& first, int16_t& order) {
  const int16_t n = count;
  if (n < 2) return;
  const bool ascending = order != 0;
  StringDescriptor* elems = &first;
  size_t key = length_of(first);
  for (int16_t i = 1; i < n && key > 0; ++i) key = std::min<size_t>(key, length_of(elems[i]));
  if (key == 0) return;
  try {
    sort_strings(elems, static_cast<uint32_t>(n), key, ascending);
  } catch (const std::bad_alloc&) {
    // Work space is taken before any key moves, so the array is still as passed.
  }
}

}  // namespace pcbas
