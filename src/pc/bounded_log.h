// A log of the latest events, for a test or observer that asks for it: a ring of at most
// a fixed number, the oldest overwritten once it is full, its memory taken only as it
// fills. Nothing is moved as it runs, however long.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace pcbas {

template <typename T>
class BoundedLog {
 public:
  explicit BoundedLog(size_t limit) : limit_(limit) {}

  // Off, nothing is kept and reading it is a caller's mistake.
  bool kept() const { return kept_; }
  void keep(bool on) {
    kept_ = on;
    if (!on) {
      clear();
      items_.shrink_to_fit();
    }
  }

  // In line only as far as the test whether it is kept: every port access passes here.
  void push(const T& e) {
    if (kept_) [[unlikely]]
      store(e);
  }

  // Oldest first.
  std::vector<T> items() const {
    if (!kept_) throw std::logic_error("this log is read without having been kept");
    std::vector<T> out;
    out.reserve(items_.size());
    out.insert(out.end(), items_.begin() + static_cast<std::ptrdiff_t>(head_), items_.end());
    out.insert(out.end(), items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    return out;
  }
  size_t size() const { return items_.size(); }
  size_t limit() const { return limit_; }
  void clear() {
    items_.clear();
    head_ = 0;
  }

 private:
  [[gnu::noinline]] void store(const T& e) {
    if (limit_ == 0) return;
    if (items_.size() < limit_) {
      items_.push_back(e);
      return;
    }
    items_[head_] = e;
    head_ = head_ + 1 == limit_ ? 0 : head_ + 1;
  }

  size_t limit_;
  bool kept_ = false;
  std::vector<T> items_;
  size_t head_ = 0;  // the oldest, once full
};

}  // namespace pcbas
