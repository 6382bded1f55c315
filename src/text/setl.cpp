#include "text/setl.h"

#include <algorithm>
#include <cstring>

namespace pcbas {

namespace {
constexpr uint8_t kSpace = ' ';
}  // namespace

// Both blank the destination before reading the source, so a string passed as both
// comes back all spaces. memmove keeps overlapping strings safe.

void SETL(Library& /*lib*/, StringDescriptor& source, StringDescriptor& destination) {
  const auto dst = bytes_of(destination);
  std::fill(dst.begin(), dst.end(), kSpace);
  const auto src = bytes_of(source);
  if (src.empty()) return;
  size_t first = 0;
  while (first < src.size() && src[first] == kSpace) ++first;
  const size_t n = std::min(src.size() - first, dst.size());
  if (n > 0) std::memmove(dst.data(), src.data() + first, n);
}

void SETR(Library& /*lib*/, StringDescriptor& source, StringDescriptor& destination) {
  const auto dst = bytes_of(destination);
  std::fill(dst.begin(), dst.end(), kSpace);
  const auto src = bytes_of(source);
  if (src.empty()) return;
  size_t t = src.size();
  while (t > 0 && src[t - 1] == kSpace) --t;
  if (t == 0 || dst.empty()) return;
  if (t <= dst.size()) {
    std::memmove(dst.data() + (dst.size() - t), src.data(), t);
  } else {
    std::memmove(dst.data(), src.data(), dst.size());
  }
}

}  // namespace pcbas
