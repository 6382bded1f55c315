#include "text/bsort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace pcbas {

namespace {

// Radix sorts, one byte a digit. Each pass that moves elements is stable, so equal
// elements keep their order, and a byte that is the same in every element costs no pass.

// Turns a byte's counts into the first place of each bucket, in the order asked for. False
// when one bucket holds all n elements: a pass on that byte would move nothing.
bool bucket_starts(uint32_t (&counts)[256], uint32_t n, bool ascending) {
  uint32_t place = 0;
  for (int k = 0; k < 256; ++k) {
    uint32_t& c = counts[ascending ? k : 255 - k];
    if (c == n) return false;
    const uint32_t here = c;
    c = place;
    place += here;
  }
  return true;
}

// INTEGER elements: both bytes counted in one pass, then least significant first, from a
// to work and back.
void radix_sort_integers(uint16_t* a, uint16_t* work, uint32_t n, bool ascending) {
  uint32_t low[256] = {}, high[256] = {};
  for (uint32_t i = 0; i < n; ++i) {
    ++low[a[i] & 0xFF];
    ++high[a[i] >> 8];
  }
  uint16_t* from = a;
  uint16_t* to = work;
  if (bucket_starts(low, n, ascending)) {
    for (uint32_t i = 0; i < n; ++i) to[low[from[i] & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (bucket_starts(high, n, ascending)) {
    for (uint32_t i = 0; i < n; ++i) to[high[from[i] >> 8]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::memcpy(a, from, n * sizeof *a);
}

// Below this many elements std::sort's insertion sort beats the radix sort's counting.
constexpr int kIntegerRadixMin = 160;

void sort_integers(uint16_t* a, uint32_t n, bool ascending) {
  // Equal values are indistinguishable, so an unstable sort gives the same array.
  if (n >= kIntegerRadixMin) {
    const std::unique_ptr<uint16_t[]> work(new (std::nothrow) uint16_t[n]);
    if (work) return radix_sort_integers(a, work.get(), n, ascending);
  }
  if (ascending) {
    std::sort(a, a + n);
  } else {
    std::sort(a, a + n, [](uint16_t x, uint16_t y) { return x > y; });
  }
}

// Eight key bytes as one word that orders as the bytes do compared signed: the first byte
// most significant, each sign bit flipped.
uint64_t key_word(const uint8_t* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w ^ 0x8080808080808080u;
}

// Signed byte order of two runs of equal length: <0, 0 or >0.
int compare_signed(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = key_word(a + i), y = key_word(b + i);
    if (x != y) return x < y ? -1 : 1;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int8_t>(a[i]) < static_cast<int8_t>(b[i]) ? -1 : 1;
  }
  return 0;
}

constexpr size_t kPrefixBytes = 8;

// The first eight key bytes as a key_word; a shorter key leaves the low bytes 0 in every
// element alike.
uint64_t prefix_of(const uint8_t* bytes, size_t key) {
  if (key >= kPrefixBytes) return key_word(bytes);
  uint64_t p = 0;
  for (size_t i = 0; i < key; ++i)
    p |= uint64_t{static_cast<uint8_t>(bytes[i] ^ 0x80u)} << (56 - 8 * i);
  return p;
}

struct Entry {
  uint64_t prefix;
  uint32_t index;
};

// Below this many entries a comparison sort beats counting a byte.
constexpr uint32_t kRadixMin = 96;

// Entries come in index order, which breaks ties among equal prefixes.
void comparison_sort(Entry* a, uint32_t n, bool ascending) {
  if (ascending) {
    std::sort(a, a + n, [](const Entry& x, const Entry& y) {
      return x.prefix != y.prefix ? x.prefix < y.prefix : x.index < y.index;
    });
  } else {
    std::sort(a, a + n, [](const Entry& x, const Entry& y) {
      return x.prefix != y.prefix ? x.prefix > y.prefix : x.index < y.index;
    });
  }
}

// Most significant digit first: a[0, n) goes into buckets on the prefix's byte `digit`
// (7 the first key byte) through work (n entries) and back, and each bucket on the
// bytes after. The depth is at most the prefix's eight bytes.
void radix_sort_prefixes(Entry* a, Entry* work, uint32_t n, int digit, bool ascending) {
  for (;; --digit) {
    if (n < kRadixMin) return comparison_sort(a, n, ascending);
    const int shift = 8 * digit;
    uint32_t counts[256] = {};
    for (uint32_t i = 0; i < n; ++i) ++counts[(a[i].prefix >> shift) & 0xFF];
    if (!bucket_starts(counts, n, ascending)) {
      if (digit == 0) return;
      continue;
    }
    for (uint32_t i = 0; i < n; ++i) work[counts[(a[i].prefix >> shift) & 0xFF]++] = a[i];
    std::memcpy(a, work, n * sizeof *a);
    if (digit == 0) return;
    // Each bucket's start has moved on to its end.
    uint32_t start = 0;
    for (int k = 0; k < 256; ++k) {
      const uint32_t end = counts[ascending ? k : 255 - k];
      if (end - start > 1)
        radix_sort_prefixes(a + start, work + start, end - start, digit - 1, ascending);
      start = end;
    }
    return;
  }
}

// Sorts through entries (n of them), work (n more, or none below kRadixMin) and held (key
// bytes). Only the ordering reads the keys, and all of it happens before the first key
// moves.
void sort_strings(StringDescriptor* elems, uint32_t n, size_t key, bool ascending, Entry* entries,
                  Entry* work, uint8_t* held) {
  for (uint32_t i = 0; i < n; ++i) entries[i] = {prefix_of(elems[i].address, key), i};
  radix_sort_prefixes(entries, work, n, 7, ascending);

  // Runs of equal prefixes are still in index order; the rest of the key decides among
  // them, and the index among equal keys, since their order cannot show and leaving them
  // where they are saves moves.
  if (key > kPrefixBytes) {
    auto tail_order = [&](const Entry& a, const Entry& b) {
      const int c = compare_signed(elems[a.index].address + kPrefixBytes,
                                   elems[b.index].address + kPrefixBytes, key - kPrefixBytes);
      return c != 0 ? (ascending ? c < 0 : c > 0) : a.index < b.index;
    };
    for (uint32_t i = 0; i < n;) {
      uint32_t end = i + 1;
      while (end < n && entries[end].prefix == entries[i].prefix) ++end;
      if (end - i > 1) std::sort(entries + i, entries + end, tail_order);
      i = end;
    }
  }

  // Element i takes the key of element entries[i].index; follow each cycle of that
  // permutation with one key held aside, marking each element filled by pointing it at
  // itself. memmove: a caller may pass overlapping strings.
  for (uint32_t i = 0; i < n; ++i) {
    if (entries[i].index == i) continue;
    std::memcpy(held, elems[i].address, key);
    uint32_t j = i;
    for (;;) {
      const uint32_t from = entries[j].index;
      entries[j].index = j;
      if (from == i) {
        std::memmove(elems[j].address, held, key);
        break;
      }
      std::memmove(elems[j].address, elems[from].address, key);
      j = from;
    }
  }
}

// The keys of a stretch compared and exchanged where they lie, for sorting without
// working memory.
class KeysInPlace {
 public:
  KeysInPlace(StringDescriptor* elems, size_t key, bool ascending)
      : elems_(elems), key_(key), ascending_(ascending) {}

  // Whether element i's key goes strictly before element j's.
  bool before(uint32_t i, uint32_t j) const {
    const int c = compare_signed(elems_[i].address, elems_[j].address, key_);
    return ascending_ ? c < 0 : c > 0;
  }

  void exchange(uint32_t i, uint32_t j) const {
    uint8_t* a = elems_[i].address;
    uint8_t* b = elems_[j].address;
    if (a == b) return;
    uint8_t hold[64];
    for (size_t k = 0; k < key_; k += sizeof hold) {
      const size_t m = std::min(sizeof hold, key_ - k);
      std::memcpy(hold, a + k, m);
      std::memmove(a + k, b + k, m);
      std::memcpy(b + k, hold, m);
    }
  }

  void reverse(uint32_t lo, uint32_t hi) const {
    for (; lo + 1 < hi; ++lo, --hi) exchange(lo, hi - 1);
  }

 private:
  StringDescriptor* elems_;
  size_t key_;
  bool ascending_;
};

// Merges the sorted runs [lo, mid) and [mid, hi) in place, stably: the larger run's middle
// element splits both, a rotation brings the two inner parts into place, and each side is
// merged again. Each level shrinks the work by a quarter at least, so the depth stays
// logarithmic.
void merge_in_place(const KeysInPlace& keys, uint32_t lo, uint32_t mid, uint32_t hi) {
  if (lo == mid || mid == hi) return;
  if (hi - lo == 2) {
    if (keys.before(mid, lo)) keys.exchange(lo, mid);
    return;
  }
  uint32_t cut1, cut2;
  if (mid - lo > hi - mid) {
    cut1 = lo + (mid - lo) / 2;
    // The first of the right run that does not go before cut1.
    uint32_t a = mid, b = hi;
    while (a < b) {
      const uint32_t m = a + (b - a) / 2;
      if (keys.before(m, cut1))
        a = m + 1;
      else
        b = m;
    }
    cut2 = a;
  } else {
    cut2 = mid + (hi - mid) / 2;
    // The first of the left run that cut2 goes before.
    uint32_t a = lo, b = mid;
    while (a < b) {
      const uint32_t m = a + (b - a) / 2;
      if (keys.before(cut2, m))
        b = m;
      else
        a = m + 1;
    }
    cut1 = a;
  }
  keys.reverse(cut1, mid);
  keys.reverse(mid, cut2);
  keys.reverse(cut1, cut2);
  const uint32_t new_mid = cut1 + (cut2 - mid);
  merge_in_place(keys, lo, cut1, new_mid);
  merge_in_place(keys, new_mid, cut2, hi);
}

void sort_in_place(const KeysInPlace& keys, uint32_t lo, uint32_t hi) {
  if (hi - lo <= 12) {
    for (uint32_t i = lo + 1; i < hi; ++i) {
      for (uint32_t j = i; j > lo && keys.before(j, j - 1); --j) keys.exchange(j, j - 1);
    }
    return;
  }
  const uint32_t mid = lo + (hi - lo) / 2;
  sort_in_place(keys, lo, mid);
  sort_in_place(keys, mid, hi);
  if (keys.before(mid, mid - 1)) merge_in_place(keys, lo, mid, hi);
}

// A short stretch with a short key sorts on the stack.
constexpr size_t kStackKey = 256;

// The key length of the call: the first element's, cut to the shortest element's.
size_t key_of(const StringDescriptor* elems, uint32_t n) {
  size_t key = length_of(elems[0]);
  for (uint32_t i = 1; i < n && key > 0; ++i) key = std::min<size_t>(key, length_of(elems[i]));
  return key;
}

}  // namespace

void BSORTN(Library& /*lib*/, int16_t& count, int16_t& first, int16_t& order) {
  if (count < 2) return;
  sort_integers(reinterpret_cast<uint16_t*>(&first), static_cast<uint32_t>(count), order != 0);
}

void BSORTS(Library& /*lib*/, int16_t& count, StringDescriptor& first, int16_t& order) {
  if (count < 2) return;
  const uint32_t n = static_cast<uint32_t>(count);
  StringDescriptor* elems = &first;
  const size_t key = key_of(elems, n);
  if (key == 0) return;
  const bool ascending = order != 0;
  if (n < kRadixMin && key <= kStackKey) {
    Entry entries[kRadixMin];
    uint8_t held[kStackKey];
    return sort_strings(elems, n, key, ascending, entries, nullptr, held);
  }
  const size_t held_entries = (key + sizeof(Entry) - 1) / sizeof(Entry);
  const std::unique_ptr<Entry[]> block(new (std::nothrow) Entry[2 * size_t{n} + held_entries]);
  if (block) {
    return sort_strings(elems, n, key, ascending, block.get(), block.get() + n,
                        reinterpret_cast<uint8_t*>(block.get() + 2 * size_t{n}));
  }
  // No memory to be had: the same order, reached in place.
  sort_in_place(KeysInPlace(elems, key, ascending), 0, n);
}

void sort_strings_in_place(Library& /*lib*/, int16_t& count, StringDescriptor& first,
                           int16_t& order) {
  if (count < 2) return;
  const uint32_t n = static_cast<uint32_t>(count);
  const size_t key = key_of(&first, n);
  if (key == 0) return;
  sort_in_place(KeysInPlace(&first, key, order != 0), 0, n);
}

}  // namespace pcbas
