// A small open-addressed hash table for keys of plain bytes, kept in one array so a
// lookup touches one place in memory: the short-name table and the folder numbers of
// the DOS model use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pcbas {

// A hash of a key of at most 16 bytes.
template <typename Key>
uint64_t hash_key(const Key& key) {
  static_assert(sizeof key <= 16);
  uint64_t a = 0, b = 0;
  std::memcpy(&a, &key, std::min(sizeof key, size_t{8}));
  if constexpr (sizeof key > 8) std::memcpy(&b, reinterpret_cast<const char*>(&key) + 8, sizeof key - 8);
  uint64_t h = a * 0x9E3779B97F4A7C15u ^ (b + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu;
  return h ^ (h >> 31);
}

// An open-addressed table that doubles while it is more than half full.
template <typename Key, typename Value>
class FlatTable {
 public:
  FlatTable() : slots_(16) {}
  // The value of key, made from init if the key is new (then added is true); valid until
  // the next key is added.
  Value& at(const Key& key, Value init, bool& added) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    Slot& s = slots_[find(key)];
    added = !s.full;
    if (added) {
      s = {key, init, true};
      ++size_;
    }
    return s.value;
  }
  bool contains(const Key& key) const { return slots_[find(key)].full; }
  size_t size() const { return size_; }
  void clear() {
    slots_.assign(16, Slot{});
    size_ = 0;
  }
  template <typename F>
  void each(F f) const {
    for (const Slot& s : slots_)
      if (s.full) f(s.key, s.value);
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool full = false;
  };
  size_t find(const Key& key) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash_key(key) & mask;
    while (slots_[i].full && !(slots_[i].key == key)) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.full) slots_[find(s.key)] = s;
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace pcbas
