// BASIC's side of a call, for C++ callers and tests: strings with room already made
// for them, and string arrays, each in one line. Every string owns exactly its length
// in bytes, so a write past its end is caught by the sanitizers.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/basic.h"

namespace pcbas {

class BasicString {
 public:
  explicit BasicString(std::string_view text) : bytes_(new uint8_t[text.size() ? text.size() : 1]) {
    if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
    desc_.length = static_cast<int16_t>(text.size());
    desc_.address = bytes_.get();
  }
  // SPACE$(n) and STRING$(n, c).
  static BasicString spaces(int n, char c = ' ') { return BasicString(std::string(n, c)); }

  BasicString(const BasicString&) = delete;
  BasicString& operator=(const BasicString&) = delete;

  StringDescriptor& desc() { return desc_; }
  operator StringDescriptor&() { return desc_; }
  std::string str() const {
    return std::string(reinterpret_cast<const char*>(bytes_.get()), static_cast<size_t>(desc_.length));
  }
  uint8_t* data() { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  StringDescriptor desc_{};
};

// A string array: descriptors side by side, each string with its own bytes.
class BasicStringArray {
 public:
  BasicStringArray(std::initializer_list<std::string_view> items) {
    for (auto s : items) add(s);
  }
  BasicStringArray(size_t count, int length, char c = ' ') {
    for (size_t i = 0; i < count; ++i) add(std::string(length, c));
  }
  template <class Range>
  static BasicStringArray of(const Range& items) {
    BasicStringArray a{};
    for (const auto& s : items) a.add(std::string_view(s));
    return a;
  }

  BasicStringArray(const BasicStringArray&) = delete;
  BasicStringArray& operator=(const BasicStringArray&) = delete;
  BasicStringArray(BasicStringArray&&) = default;

  StringDescriptor& operator[](size_t i) { return descs_[i]; }
  size_t size() const { return descs_.size(); }
  std::string str(size_t i) const {
    return std::string(reinterpret_cast<const char*>(descs_[i].address),
                       static_cast<size_t>(descs_[i].length));
  }
  std::vector<std::string> strs() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < size(); ++i) out.push_back(str(i));
    return out;
  }

 private:
  void add(std::string_view s) {
    bufs_.emplace_back(new uint8_t[s.size() ? s.size() : 1]);
    if (!s.empty()) std::memcpy(bufs_.back().get(), s.data(), s.size());
    descs_.push_back({static_cast<int16_t>(s.size()), bufs_.back().get()});
  }
  std::vector<std::unique_ptr<uint8_t[]>> bufs_;
  std::vector<StringDescriptor> descs_;
};

}  // namespace pcbas
