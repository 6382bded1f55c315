#include "text/bsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "frame/basic.h"
#include "pcbas/basic_string.hpp"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

// The neighbour-exchange sort as written: full passes until one exchanges nothing.
void bubble_integers(std::vector<int16_t>& a, bool ascending) {
  bool exchanged = true;
  while (exchanged && a.size() >= 2) {
    exchanged = false;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      const uint16_t x = static_cast<uint16_t>(a[i]), y = static_cast<uint16_t>(a[i + 1]);
      if (ascending ? x > y : x < y) {
        std::swap(a[i], a[i + 1]);
        exchanged = true;
      }
    }
  }
}

// The same on strings: the first key bytes compared signed and swapped byte by byte.
void bubble_strings(std::vector<std::string>& a, size_t key, bool ascending) {
  auto less = [&](const std::string& x, const std::string& y) {
    for (size_t k = 0; k < key; ++k) {
      const auto p = static_cast<int8_t>(x[k]), q = static_cast<int8_t>(y[k]);
      if (p != q) return p < q;
    }
    return false;
  };
  bool exchanged = true;
  while (exchanged && a.size() >= 2) {
    exchanged = false;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      if (ascending ? less(a[i + 1], a[i]) : less(a[i], a[i + 1])) {
        for (size_t k = 0; k < key; ++k) std::swap(a[i][k], a[i + 1][k]);
        exchanged = true;
      }
    }
  }
}

class SortTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};

  std::vector<int16_t> sortn(std::vector<int16_t> a, int16_t count, int16_t order) {
    const int16_t count_before = count, order_before = order;
    BSORTN(lib, count, a[0], order);
    EXPECT_EQ(count, count_before);
    EXPECT_EQ(order, order_before);
    return a;
  }

  // Sorts with BSORTS and, on a copy, as BSORTS does without working memory; checks that
  // both agree and that no descriptor moved.
  std::vector<std::string> sorts(const std::vector<std::string>& items, int16_t count,
                                 int16_t order) {
    using Sort = void (*)(Library&, int16_t&, StringDescriptor&, int16_t&);
    std::vector<std::string> results[2];
    const Sort sorts[2] = {BSORTS, sort_strings_in_place};
    for (int way = 0; way < 2; ++way) {
      auto a = BasicStringArray::of(items);
      std::vector<StringDescriptor> before;
      for (size_t i = 0; i < a.size(); ++i) before.push_back(a[i]);
      int16_t c = count, o = order;
      sorts[way](lib, c, a[0], o);
      EXPECT_EQ(c, count);
      EXPECT_EQ(o, order);
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].length, before[i].length);
        EXPECT_EQ(a[i].address, before[i].address);
      }
      results[way] = a.strs();
    }
    EXPECT_EQ(results[1], results[0]) << "sorted in place";
    return results[0];
  }
};

using Ints = std::vector<int16_t>;
using Strs = std::vector<std::string>;

TEST_F(SortTest, IntegersCompareUnsigned) {
  EXPECT_EQ(sortn({3, -1, 5, 0, 2}, 5, 1), (Ints{0, 2, 3, 5, -1}));
  EXPECT_EQ(sortn({3, -1, 5, 0, 2}, 5, 0), (Ints{-1, 5, 3, 2, 0}));
  EXPECT_EQ(sortn({3, -1, 5, 0, 2}, 5, 256), (Ints{0, 2, 3, 5, -1}));
  EXPECT_EQ(sortn({3, -32768, 32767, -1, 0}, 5, -1), (Ints{0, 3, 32767, -32768, -1}));
  EXPECT_EQ(sortn({3, 3, 1, 3}, 4, 0), (Ints{3, 3, 3, 1}));
}

TEST_F(SortTest, IntegersPastTheCountAreUntouched) {
  EXPECT_EQ(sortn({5, 4, 3, 2, 1}, 3, 1), (Ints{3, 4, 5, 2, 1}));
}

TEST_F(SortTest, CountsBelowTwoChangeNothing) {
  for (int16_t count : {1, 0, -1, -32768}) {
    EXPECT_EQ(sortn({5, 4, 3}, count, 1), (Ints{5, 4, 3})) << count;
    EXPECT_EQ(sorts({"c", "b", "a"}, count, 1), (Strs{"c", "b", "a"})) << count;
  }
}

TEST_F(SortTest, StringsOnTheirKey) {
  const Strs fruit = {"pear", "fig ", "kiwi", "appl"};
  EXPECT_EQ(sorts(fruit, 4, 1), (Strs{"appl", "fig ", "kiwi", "pear"}));
  EXPECT_EQ(sorts(fruit, 4, 0), (Strs{"pear", "kiwi", "fig ", "appl"}));
  EXPECT_EQ(sorts({"pear", "pear", "kiwi"}, 3, 0), (Strs{"pear", "pear", "kiwi"}));
  EXPECT_EQ(sorts({"pear", "pear", "kiwi"}, 3, 1), (Strs{"kiwi", "pear", "pear"}));
}

TEST_F(SortTest, OnlyTheKeyMovesAndTailsStay) {
  EXPECT_EQ(sorts({"b", "abc", "xyz"}, 3, 1), (Strs{"a", "bbc", "xyz"}));
  EXPECT_EQ(sorts({"ab", "abYY", "aaZZ"}, 3, 1), (Strs{"aa", "abYY", "abZZ"}));
}

TEST_F(SortTest, HighBytesSortBeforeAscii) {
  EXPECT_EQ(sorts({"apple", "\xE9tude", "\x7Fxxxx"}, 3, 1),
            (Strs{"\xE9tude", "apple", "\x7Fxxxx"}));
}

// Keys alike up to their last byte, around the eight-byte words the comparison reads,
// and keys too long to sort on the stack.
TEST_F(SortTest, LongKeysDifferAnywhere) {
  for (size_t length : {9, 16, 17, 300}) {
    for (size_t at : {size_t{7}, size_t{8}, length - 1}) {
      Strs a;
      for (char c : {'c', '\x90', 'a', 'b'}) {
        a.push_back(std::string(length, 'x'));
        a.back()[at] = c;
      }
      EXPECT_EQ(sorts(a, 4, 1), (Strs{a[1], a[2], a[3], a[0]})) << length << " " << at;
      EXPECT_EQ(sorts(a, 4, 0), (Strs{a[0], a[3], a[2], a[1]})) << length << " " << at;
    }
  }
}

TEST_F(SortTest, EmptyFirstElementMeansEqualKeys) {
  EXPECT_EQ(sorts({"", "zz", "aa"}, 3, 1), (Strs{"", "zz", "aa"}));
}

// An element shorter than the first shortens the key of the whole call, so only bytes
// inside every element are compared and moved. The strings own exactly their bytes,
// so the sanitizers catch any touch beyond.
TEST_F(SortTest, ShortElementShortensTheKey) {
  EXPECT_EQ(sorts({"zzz", "yb", "xaa", "wcc"}, 4, 1), (Strs{"wcz", "xa", "yba", "zzc"}));
  EXPECT_EQ(sorts({"zzz", "", "aaa"}, 3, 1), (Strs{"zzz", "", "aaa"}));
  // Elements past the count do not take part, short or not.
  EXPECT_EQ(sorts({"zz", "aa", ""}, 2, 1), (Strs{"aa", "zz", ""}));
}

TEST_F(SortTest, NegativeOrNullElementsTakeNoPart) {
  uint8_t b0[] = {'z'}, b1[] = {'a'};
  StringDescriptor a[] = {{1, b0}, {-1, b1}};
  int16_t count = 2, order = 1;
  BSORTS(lib, count, a[0], order);
  EXPECT_EQ(b0[0], 'z');
  StringDescriptor n[] = {{1, b0}, {1, nullptr}};
  BSORTS(lib, count, n[0], order);
  EXPECT_EQ(b0[0], 'z');
}

TEST_F(SortTest, IntegersMatchTheBubbleOnRandomArrays) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    const int n = std::uniform_int_distribution<int>(2, 400)(rng);
    // Narrow spans give many equal keys; the wide one covers the negatives.
    const int span = round % 3 == 0 ? 4 : round % 3 == 1 ? 300 : 65536;
    std::uniform_int_distribution<int> value(0, span - 1);
    Ints a(n);
    for (auto& v : a) v = static_cast<int16_t>(value(rng) - span / 2);
    for (int16_t order : {0, 1}) {
      Ints expected = a;
      bubble_integers(expected, order != 0);
      EXPECT_EQ(sortn(a, static_cast<int16_t>(n), order), expected) << round;
    }
  }
}

TEST_F(SortTest, StringsMatchTheBubbleOnRandomArrays) {
  std::mt19937 rng(11);
  // Few distinct bytes, high ones included, so keys often tie and tails tell the
  // elements apart.
  const std::string alphabet = "ab\x80\xFF";
  for (int round = 0; round < 60; ++round) {
    const int n = std::uniform_int_distribution<int>(2, 300)(rng);
    const size_t key = std::uniform_int_distribution<size_t>(1, round % 2 ? 3 : 12)(rng);
    Strs a(n);
    for (auto& s : a) {
      const size_t len = key + std::uniform_int_distribution<size_t>(0, 4)(rng);
      for (size_t k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
    }
    a[0].resize(key);
    // Now and then one element is shorter, which shortens the key for everyone.
    size_t used_key = key;
    if (round % 5 == 4) {
      used_key = key / 2;
      a[n / 2].resize(used_key);
    }
    for (int16_t order : {0, 1}) {
      Strs expected = a;
      bubble_strings(expected, used_key, order != 0);
      EXPECT_EQ(sorts(a, static_cast<int16_t>(n), order), expected) << round;
    }
  }
}

// The sorted order at any size: the keys sorted stably, each element keeping its tail.
Ints sorted_integers(Ints a, bool ascending) {
  std::stable_sort(a.begin(), a.end(), [ascending](int16_t x, int16_t y) {
    return ascending ? as_unsigned(x) < as_unsigned(y) : as_unsigned(x) > as_unsigned(y);
  });
  return a;
}

Strs sorted_strings(Strs a, size_t key, bool ascending) {
  Strs keys;
  for (const auto& s : a) keys.push_back(s.substr(0, key));
  std::stable_sort(keys.begin(), keys.end(), [&](const std::string& x, const std::string& y) {
    for (size_t k = 0; k < key; ++k) {
      const auto p = static_cast<int8_t>(x[k]), q = static_cast<int8_t>(y[k]);
      if (p != q) return ascending ? p < q : p > q;
    }
    return false;
  });
  for (size_t i = 0; i < a.size(); ++i) a[i].replace(0, key, keys[i]);
  return a;
}

// The largest count there is, on values that leave out one byte or both from the sort.
TEST_F(SortTest, IntegersAtTheLargestCount) {
  std::mt19937 rng(13);
  const std::pair<const char*, int16_t (*)(std::mt19937&)> kinds[] = {
      {"any", [](std::mt19937& r) { return static_cast<int16_t>(r()); }},
      {"one high byte", [](std::mt19937& r) { return static_cast<int16_t>(r() % 256); }},
      {"one low byte", [](std::mt19937& r) { return static_cast<int16_t>((r() % 256) << 8 | 7); }},
      {"around zero", [](std::mt19937& r) { return static_cast<int16_t>(int(r() % 9) - 4); }},
      {"all equal", [](std::mt19937&) { return int16_t{-300}; }},
  };
  for (const auto& [name, value] : kinds) {
    Ints a(32767);
    for (auto& v : a) v = value(rng);
    for (int16_t order : {0, 1}) {
      EXPECT_EQ(sortn(a, 32767, order), sorted_integers(a, order != 0)) << name << order;
    }
  }
}

// Keys short of eight bytes, of eight, and long ones alike in their first eight; few
// distinct bytes make deep buckets and many equal keys.
TEST_F(SortTest, StringsAtTheLargestCount) {
  std::mt19937 rng(17);
  struct Kind {
    const char* name;
    size_t key;
    std::string alphabet, common;
  };
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const Kind kinds[] = {
      {"3 bytes", 3, every_byte, ""},
      {"8 bytes, 4 letters", 8, "ab\x80\xFF", ""},
      {"40 bytes", 40, every_byte, ""},
      {"40 bytes, one start", 40, "ab\x80\xFF", "SMITH   "},
  };
  for (const auto& k : kinds) {
    Strs a(32767);
    for (auto& s : a) {
      s = k.common;
      while (s.size() < k.key + rng() % 3) s += k.alphabet[rng() % k.alphabet.size()];
    }
    a[0].resize(k.key);
    for (int16_t order : {0, 1}) {
      EXPECT_EQ(sorts(a, 32767, order), sorted_strings(a, k.key, order != 0)) << k.name << order;
    }
  }
}

// A stretch that starts inside an array: what lies before and after it stays.
TEST_F(SortTest, AStretchInsideAnArray) {
  std::mt19937 rng(19);
  Ints ints(3000);
  for (auto& v : ints) v = static_cast<int16_t>(rng());
  Ints expected = ints;
  const Ints middle = sorted_integers(Ints(ints.begin() + 500, ints.begin() + 2500), true);
  std::copy(middle.begin(), middle.end(), expected.begin() + 500);
  int16_t count = 2000, order = 1;
  BSORTN(lib, count, ints[500], order);
  EXPECT_EQ(ints, expected);

  Strs strs(3000);
  for (auto& s : strs) s = {static_cast<char>('a' + rng() % 26), static_cast<char>(rng())};
  const Strs mid = sorted_strings(Strs(strs.begin() + 500, strs.begin() + 2500), 2, false);
  Strs want = strs;
  std::copy(mid.begin(), mid.end(), want.begin() + 500);
  auto a = BasicStringArray::of(strs);
  int16_t n = 2000, descending = 0;
  BSORTS(lib, n, a[500], descending);
  EXPECT_EQ(a.strs(), want);
}

}  // namespace
}  // namespace pcbas
