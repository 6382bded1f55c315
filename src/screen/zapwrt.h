// The fast screen writer: runs of characters stored straight into text video memory.
#pragma once

#include <cstdint>

#include "frame/library.h"

namespace pcbas {

// Picks the video segment and whether stores wait for the display retrace.
void ZAPINI(Library& lib);

namespace zapwrt_detail {

#if defined(__x86_64__) && defined(__SSE2__)
#define PCBAS_ZAPWRT_AVX2 1
extern const bool kHasAvx2;
__attribute__((target("avx2"))) void store_pairs_avx2(uint8_t* dst, const uint8_t* text,
                                                      uint32_t cells, uint8_t attribute);
#else
#define PCBAS_ZAPWRT_AVX2 0
#endif
void store_pairs_scalar(uint8_t* dst, const uint8_t* text, uint32_t cells, uint8_t attribute);
void store_chars(uint8_t* dst, const uint8_t* text, uint32_t cells);
// Every run but the usual one, out of line.
void store_run(Library& lib, uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,
               uint8_t attribute, bool chars_only);

// Character and attribute pairs, the straight store's inner loop: no tests inside.
inline void store_pairs(uint8_t* dst, const uint8_t* text, uint32_t cells, uint8_t attribute) {
#if PCBAS_ZAPWRT_AVX2
  if (kHasAvx2) {
    store_pairs_avx2(dst, text, cells, attribute);
    return;
  }
#endif
  store_pairs_scalar(dst, text, cells, attribute);
}

}  // namespace zapwrt_detail

// As ZAPWRT; with bit 7 of mode set only the characters are stored and the attributes
// on the screen stay as they are. Inline: the usual run (no retrace to wait for, the
// BIOS data area in place, the run whole in one stretch of video RAM) is a few tests and
// the loop, in the caller.
inline void ZAPWRT2(Library& lib, uint8_t row, uint8_t column, uint16_t length,
                    const uint8_t* text, uint8_t attribute, uint8_t mode) {
  if (length == 0 || text == nullptr) return;
  const bool chars_only = (mode & 0x80) != 0;
  const Platform& pc = lib.pc();
  const uint8_t* const bda = pc.direct_bda();
  if (bda != nullptr && (lib.ZWAIT == 0 || lib.retrace_port_dead)) {
    // Only the low byte of the column count word counts.
    const uint32_t columns = bda[kBdaColumns];
    const uint32_t page_offset = bda[kBdaPageOffset] | bda[kBdaPageOffset + 1] << 8;
    const auto first = static_cast<uint16_t>(page_offset + 2 * (row * columns + column));
    if (uint8_t* dst = pc.direct_video().contiguous(lib.ZSEG, first, 2u * length)) {
      if (chars_only) {
        zapwrt_detail::store_chars(dst, text, length);
      } else {
        zapwrt_detail::store_pairs(dst, text, length, attribute);
      }
      return;
    }
  }
  zapwrt_detail::store_run(lib, row, column, length, text, attribute, chars_only);
}

// Writes length characters from text at a 0-based row and column, all in one attribute.
inline void ZAPWRT(Library& lib, uint8_t row, uint8_t column, uint16_t length,
                   const uint8_t* text, uint8_t attribute) {
  ZAPWRT2(lib, row, column, length, text, attribute, 0);
}

}  // namespace pcbas
