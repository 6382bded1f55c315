#include "screen/zapwrt.h"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace pcbas {

namespace {

constexpr uint32_t kSegmentSize = VideoRamWindow::kSegmentSize;
// Cells i and i + kSegmentCells of one run share an address, so a longer run ends
// up as its last kSegmentCells cells.
constexpr uint32_t kSegmentCells = kSegmentSize / 2;

// Status port bits: a retrace of either kind, and the vertical retrace.
constexpr uint8_t kInRetrace = 0x01;
constexpr uint8_t kInVerticalRetrace = 0x08;

// Cells left in a run below which a vertical retrace takes them all in one burst.
constexpr uint32_t kBurstCells = 144;
constexpr uint32_t kBurstCellsCharsOnly = 128;

// A real adapter starts a retrace every scan line; a status port that shows none in
// this many readings is taken for one with no adapter behind it.
constexpr uint32_t kRetraceReadLimit = 1u << 16;

// From cell i on, one cell at a time.
void store_pairs_tail(uint8_t* dst, const uint8_t* text, uint32_t i, uint32_t cells,
                      uint8_t attribute) {
  for (; i < cells; ++i) {
    dst[2 * i] = text[i];
    dst[2 * i + 1] = attribute;
  }
}

}  // namespace

namespace zapwrt_detail {

#if PCBAS_ZAPWRT_AVX2
// Each character widened to a 16-bit cell with the attribute in its high byte.
__attribute__((target("avx2"))) void store_pairs_avx2(uint8_t* dst, const uint8_t* text,
                                                      uint32_t cells, uint8_t attribute) {
  const __m256i attr = _mm256_set1_epi16(static_cast<short>(attribute << 8));
  uint32_t i = 0;
  for (; i + 64 <= cells; i += 64) {
    for (uint32_t k = 0; k < 64; k += 16) {
      const __m256i a =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + k)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * (i + k)), _mm256_or_si256(a, attr));
    }
  }
  for (; i + 32 <= cells; i += 32) {
    __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    __m256i b =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_or_si256(a, attr));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 32), _mm256_or_si256(b, attr));
  }
  if (i + 16 <= cells) {
    __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_or_si256(a, attr));
    i += 16;
  }
  store_pairs_tail(dst, text, i, cells, attribute);
}

// Asked once at load time, so that a run pays no guard for it; false until then, so a
// run before it stores one cell at a time.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void store_pairs_scalar(uint8_t* dst, const uint8_t* text, uint32_t cells, uint8_t attribute) {
  store_pairs_tail(dst, text, 0, cells, attribute);
}

void store_chars(uint8_t* dst, const uint8_t* text, uint32_t cells) {
  for (uint32_t i = 0; i < cells; ++i) dst[2 * i] = text[i];
}

}  // namespace zapwrt_detail

namespace {

using zapwrt_detail::store_chars;
using zapwrt_detail::store_pairs;

struct Run {
  VideoRamWindow window;
  uint16_t seg;
  uint16_t first;  // offset of the run's first cell
  const uint8_t* text;
  uint8_t attribute;
  bool chars_only;
};

// Stores the bytes at run positions [k, k_end) (2 per cell, character first) from dst on.
// text is the character of position 0.
void store_span(const Run& run, const uint8_t* text, uint8_t* dst, uint32_t k, uint32_t k_end) {
  if (k & 1) {  // the range opens on an attribute byte
    if (!run.chars_only) *dst = run.attribute;
    ++dst;
    ++k;
  }
  const uint32_t cells = (k_end - k) / 2;
  text += k / 2;
  if (run.chars_only) {
    store_chars(dst, text, cells);
  } else {
    store_pairs(dst, text, cells, run.attribute);
  }
  if (k + 2 * cells < k_end) dst[2 * cells] = text[cells];  // closes on a character byte
}

// Stores cells [first_cell, first_cell + count) of the run, in order, dropping every byte
// that falls outside video RAM: the view cuts the run into the pieces that land in it.
void store_cells(const Run& run, uint32_t first_cell, uint32_t count) {
  if (count > kSegmentCells) {
    first_cell += count - kSegmentCells;
    count = kSegmentCells;
  }
  const auto start = static_cast<uint16_t>(run.first + 2 * first_cell);
  for (const VideoRamPiece& p : run.window.pieces(run.seg, start, 2 * count)) {
    store_span(run, run.text + first_cell, p.at, p.skip, p.skip + p.length);
  }
}

// Whether the status port showed no retrace in kRetraceReadLimit readings.
bool store_synchronised(Platform& pc, const Run& run, uint32_t length) {
  const uint32_t burst = run.chars_only ? kBurstCellsCharsOnly : kBurstCells;
  const bool caller_enabled = pc.interrupts_enabled();
  for (uint32_t i = 0; i < length; ++i) {
    pc.cli();
    uint32_t reads = 0;
    bool port_dead = false;
    for (;;) {
      uint8_t status = pc.in(kPortCgaStatus);
      ++reads;
      if (status & kInVerticalRetrace) {
        if (length - i < burst) {
          // Vertical retrace: the short rest fits in it, interrupts still off.
          store_cells(run, i, length - i);
          pc.sti();
          if (!caller_enabled) pc.cli();
          return false;
        }
        break;
      }
      if ((status & kInRetrace) == 0) {
        // Wait for the next retrace to begin, so the store lands in the whole of it.
        while ((pc.in(kPortCgaStatus)&kInRetrace) == 0) {
          if (++reads >= kRetraceReadLimit) {
            port_dead = true;
            break;
          }
        }
        break;
      }
      if (reads >= kRetraceReadLimit) {
        port_dead = true;
        break;
      }
    }
    store_cells(run, i, 1);
    pc.sti();
    if (port_dead) {
      store_cells(run, i + 1, length - i - 1);
      if (!caller_enabled) pc.cli();
      return true;
    }
  }
  pc.sti();
  if (!caller_enabled) pc.cli();
  return false;
}

}  // namespace

void ZAPINI(Library& lib) {
  Platform& pc = lib.pc();
  const uint16_t equipment = pc.peek16(kBiosDataSeg, kBdaEquipment);
  lib.retrace_port_dead = false;
  if ((equipment & 0x30) == 0x30) {
    lib.ZSEG = kMonoTextSeg;
    lib.ZWAIT = 0;
    return;
  }
  lib.ZSEG = kColourTextSeg;
  uint8_t colour_mono = 0xFF;
  pc.video_ega_info(colour_mono);
  lib.ZWAIT = colour_mono == 0xFF ? 1 : 0;
}

namespace zapwrt_detail {

// A run that waits for retraces or does not lie whole in one stretch of video RAM, or a
// platform that keeps its BIOS data area out of reach.
void store_run(Library& lib, uint8_t row, uint8_t column, uint16_t length, const uint8_t* text,
               uint8_t attribute, bool chars_only) {
  // Only the low byte of the column count word counts.
  const Platform::TextScreen screen = lib.pc().text_screen();
  const uint32_t columns = screen.columns;
  Run run;
  run.window = screen.window;
  run.seg = lib.ZSEG;
  run.first = static_cast<uint16_t>(screen.page_offset + 2 * (row * columns + column));
  run.text = text;
  run.attribute = attribute;
  run.chars_only = chars_only;
  if (lib.ZWAIT == 0 || lib.retrace_port_dead) {
    store_cells(run, 0, length);
  } else if (store_synchronised(lib.pc(), run, length)) {
    lib.retrace_port_dead = true;
  }
}

}  // namespace zapwrt_detail

}  // namespace pcbas
