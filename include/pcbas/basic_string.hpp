// BASIC's side of a call for C++ programs: strings with their room already made, as
// SPACE$ makes it, and string arrays, each in one line. A procedure writes inside a
// string and never changes its length; every string here owns exactly its length in
// bytes, so nothing can be written past it unseen.
#ifndef PCBAS_BASIC_STRING_HPP
#define PCBAS_BASIC_STRING_HPP

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pcbas/descriptor.h"

namespace pcbas {
inline namespace v0 {

using ::StringDescriptor;

// The longest string BASIC has.
inline constexpr size_t kMaxStringLength = 32767;

class BasicString {
 public:
  // A string holding text; std::length_error past kMaxStringLength.
  explicit BasicString(std::string_view text = {})
      : bytes_(new uint8_t[text.empty() ? 1 : checked(text.size())]) {
    if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
    desc_ = {static_cast<int16_t>(text.size()), bytes_.get()};
  }
  // SPACE$(n), and STRING$(n, c).
  static BasicString spaces(int n, char c = ' ') {
    return BasicString(std::string(n > 0 ? static_cast<size_t>(n) : 0, c));
  }

  BasicString(BasicString&& other) noexcept
      : bytes_(std::move(other.bytes_)), desc_(std::exchange(other.desc_, {})) {}
  BasicString& operator=(BasicString&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    desc_ = std::exchange(other.desc_, {});
    return *this;
  }
  BasicString(const BasicString&) = delete;
  BasicString& operator=(const BasicString&) = delete;

  // The descriptor the procedures take.
  StringDescriptor& desc() { return desc_; }
  const StringDescriptor& desc() const { return desc_; }
  operator StringDescriptor&() { return desc_; }

  size_t size() const { return static_cast<size_t>(desc_.length); }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.get()), size()};
  }
  std::string str() const { return std::string(view()); }
  // LEFT$: the first n bytes, as many as there are; for the length a procedure reported.
  std::string left(int n) const {
    return std::string(view().substr(0, n > 0 ? static_cast<size_t>(n) : 0));
  }

 private:
  static size_t checked(size_t n) {
    if (n > kMaxStringLength) throw std::length_error("a BASIC string holds at most 32767 bytes");
    return n;
  }
  std::unique_ptr<uint8_t[]> bytes_;
  StringDescriptor desc_{};
};

// A string array: descriptors side by side, as BASIC lays them out, each string with
// bytes of its own. Pass it where a procedure takes an array, from its first element.
class BasicStringArray {
 public:
  BasicStringArray() = default;
  BasicStringArray(std::initializer_list<std::string_view> items) {
    for (auto s : items) add(s);
  }
  // count strings of length characters c.
  BasicStringArray(size_t count, int length, char c = ' ') {
    for (size_t i = 0; i < count; ++i) add(std::string(length > 0 ? static_cast<size_t>(length) : 0, c));
  }
  template <class Range>
  static BasicStringArray of(const Range& items) {
    BasicStringArray a;
    for (const auto& s : items) a.add(std::string_view(s));
    return a;
  }

  BasicStringArray(BasicStringArray&&) noexcept = default;
  BasicStringArray& operator=(BasicStringArray&&) noexcept = default;
  BasicStringArray(const BasicStringArray&) = delete;
  BasicStringArray& operator=(const BasicStringArray&) = delete;

  // Adds a string holding text at the end.
  void add(std::string_view text) {
    BasicString s(text);
    descs_.push_back(s.desc());
    strings_.push_back(std::move(s));
  }

  StringDescriptor& operator[](size_t i) { return descs_[i]; }
  const StringDescriptor& operator[](size_t i) const { return descs_[i]; }
  size_t size() const { return descs_.size(); }
  StringDescriptor* data() { return descs_.data(); }
  StringDescriptor* begin() { return descs_.data(); }
  StringDescriptor* end() { return descs_.data() + descs_.size(); }
  // The bytes of element i as they stand (a sort moves bytes, never descriptors).
  std::string str(size_t i) const {
    const StringDescriptor& d = descs_[i];
    return std::string(reinterpret_cast<const char*>(d.address),
                       d.length > 0 ? static_cast<size_t>(d.length) : 0);
  }
  std::vector<std::string> strs() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < size(); ++i) out.push_back(str(i));
    return out;
  }

 private:
  std::vector<BasicString> strings_;
  std::vector<StringDescriptor> descs_;
};

}  // namespace v0
}  // namespace pcbas

#endif
