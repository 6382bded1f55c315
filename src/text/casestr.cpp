#include "text/casestr.h"

#include "frame/char_ranges.h"

namespace pcbas {

namespace {
constexpr uint8_t kCaseBit = 0x20;
}  // namespace

void CONVERT(uint8_t mode, uint8_t* bytes, uint16_t count) {
  if (bytes == nullptr) return;
  const CharRange upper = CHARRANGES[kUpperRange];
  const CharRange lower = CHARRANGES[kLowerRange];
  switch (mode) {
    case kCaseLower:
      for (uint16_t i = 0; i < count; ++i) {
        if (in_range(upper, bytes[i])) bytes[i] = static_cast<uint8_t>(bytes[i] + kCaseBit);
      }
      break;
    case kCaseUpper:
      for (uint16_t i = 0; i < count; ++i) {
        if (in_range(lower, bytes[i])) bytes[i] = static_cast<uint8_t>(bytes[i] - kCaseBit);
      }
      break;
    case kCaseSwap:
      // Each byte is tested once, so a letter just lowered is not raised again.
      for (uint16_t i = 0; i < count; ++i) {
        if (in_range(upper, bytes[i])) {
          bytes[i] = static_cast<uint8_t>(bytes[i] + kCaseBit);
        } else if (in_range(lower, bytes[i])) {
          bytes[i] = static_cast<uint8_t>(bytes[i] - kCaseBit);
        }
      }
      break;
    default:
      break;
  }
}

uint8_t XUPCASEX(uint8_t c) {
  return in_range(CHARRANGES[kLowerRange], c) ? static_cast<uint8_t>(c - kCaseBit) : c;
}

uint8_t XLOCASEX(uint8_t c) {
  return in_range(CHARRANGES[kUpperRange], c) ? static_cast<uint8_t>(c + kCaseBit) : c;
}

void CASESTR(Library& /*lib*/, StringDescriptor& text, int16_t& mode) {
  if (as_unsigned(mode) > kCaseSwap) return;
  const auto bytes = bytes_of(text);
  if (bytes.empty()) return;
  CONVERT(static_cast<uint8_t>(mode), bytes.data(), static_cast<uint16_t>(bytes.size()));
}

void CASERANGE(Library& /*lib*/, StringDescriptor& text, int16_t& start, int16_t& count,
               int16_t& mode) {
  if (count == 0) return;
  if (as_unsigned(mode) > kCaseSwap) return;
  if (start == 0) return;
  // Negative starts and counts are refused too: the range must lie inside the string.
  if (start < 1 || count < 1) return;
  const int32_t end = int32_t{start} - 1 + int32_t{count};
  if (end > int32_t{length_of(text)}) return;
  CONVERT(static_cast<uint8_t>(mode), bytes_of(text).data() + (start - 1),
          static_cast<uint16_t>(count));
}

}  // namespace pcbas
