#include "text/casestr.h"

#include "frame/char_ranges.h"

namespace pcbas {

namespace {
constexpr uint8_t kCaseBit = 0x20;
}  // namespace

namespace {

// CONVERT's work, with code page 437's letters when cp437 is set. Each byte is tested
// once, so in a swap a letter just lowered is not raised again.
void convert_case(uint8_t mode, uint8_t* bytes, uint16_t count, bool cp437) {
  if (bytes == nullptr || mode > kCaseSwap) return;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t c = bytes[i];
    const bool up = is_upper_letter(c, cp437), low = is_lower_letter(c, cp437);
    if ((mode == kCaseLower || mode == kCaseSwap) && up) {
      bytes[i] = to_lower_letter(c, cp437);
    } else if ((mode == kCaseUpper || mode == kCaseSwap) && low) {
      bytes[i] = to_upper_letter(c, cp437);
    }
  }
}

}  // namespace

void CONVERT(uint8_t mode, uint8_t* bytes, uint16_t count) {
  convert_case(mode, bytes, count, false);
}

uint8_t XUPCASEX(uint8_t c) {
  return in_range(CHARRANGES[kLowerRange], c) ? static_cast<uint8_t>(c - kCaseBit) : c;
}

uint8_t XLOCASEX(uint8_t c) {
  return in_range(CHARRANGES[kUpperRange], c) ? static_cast<uint8_t>(c + kCaseBit) : c;
}

void CASESTR(Library& lib, StringDescriptor& text, int16_t& mode) {
  if (as_unsigned(mode) > kCaseSwap) return;
  const auto bytes = bytes_of(text);
  if (bytes.empty()) return;
  convert_case(static_cast<uint8_t>(mode), bytes.data(), static_cast<uint16_t>(bytes.size()),
               lib.cp437_letters);
}

void CASERANGE(Library& lib, StringDescriptor& text, int16_t& start, int16_t& count,
               int16_t& mode) {
  if (count == 0) return;
  if (as_unsigned(mode) > kCaseSwap) return;
  if (start == 0) return;
  // Negative starts and counts are refused too: the range must lie inside the string.
  if (start < 1 || count < 1) return;
  const int32_t end = int32_t{start} - 1 + int32_t{count};
  if (end > int32_t{length_of(text)}) return;
  convert_case(static_cast<uint8_t>(mode), bytes_of(text).data() + (start - 1),
               static_cast<uint16_t>(count), lib.cp437_letters);
}

}  // namespace pcbas
