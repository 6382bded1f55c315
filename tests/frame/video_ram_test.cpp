#include "frame/video_ram.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pcbas {
namespace {

// Byte by byte, where each byte of a run lands, or nullptr when it is dropped.
std::vector<uint8_t*> landing(const VideoRamWindow& w, uint16_t seg, uint16_t off, uint32_t n) {
  std::vector<uint8_t*> at(n, nullptr);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t offset = (off + k) % VideoRamWindow::kSegmentSize;
    const uint32_t linear = ((uint32_t{seg} << 4) + offset) % VideoRamWindow::kAddressSpace;
    const uint32_t index =
        (linear - w.base % VideoRamWindow::kAddressSpace + VideoRamWindow::kAddressSpace) %
        VideoRamWindow::kAddressSpace;
    if (index < w.size) at[k] = w.bytes + index;
  }
  return at;
}

void expect_pieces_match(const VideoRamWindow& w, uint16_t seg, uint16_t off, uint32_t n) {
  std::vector<uint8_t*> want = landing(w, seg, off, n);
  std::vector<uint8_t*> got(n, nullptr);
  uint32_t last_end = 0;
  for (const VideoRamPiece& p : w.pieces(seg, off, n)) {
    EXPECT_GE(p.skip, last_end) << "pieces come in the order of the run";
    last_end = p.skip + p.length;
    ASSERT_LE(last_end, n);
    for (uint32_t i = 0; i < p.length; ++i) got[p.skip + i] = p.at + i;
  }
  EXPECT_EQ(got, want) << std::hex << "base " << w.base << " size " << w.size << " seg " << seg
                       << " off " << off << " length " << n;
  // The one-test path answers only for a run that is whole and unwrapped (it may leave
  // a run that wraps round the top of the address space to the pieces).
  uint8_t* whole = w.contiguous(seg, off, n);
  if (n == 0) return;
  bool unwrapped = want[0] != nullptr;
  for (uint32_t k = 1; k < n && unwrapped; ++k) unwrapped = want[k] == want[0] + k;
  if (whole != nullptr) {
    EXPECT_TRUE(unwrapped);
    EXPECT_EQ(whole, want[0]);
  }
}

TEST(VideoRam, PiecesAreWhereEachByteLands) {
  std::vector<uint8_t> memory(0x10000);
  struct Case {
    uint32_t base, size;
    uint16_t seg, off;
    uint32_t length;
  };
  for (Case c : {
           Case{0xB0000, 0x10000, 0xB800, 0, 4000},          // the usual run
           Case{0xB0000, 0x10000, 0xB800, 0x7FF0, 0x40},     // off the end of video RAM
           Case{0xB0000, 0x10000, 0xB800, 0xFFF0, 0x40},     // the offset wraps
           Case{0xB0000, 0x10000, 0xA000, 0xFFF0, 0x40},     // into it from below
           Case{0xB0000, 0x10000, 0x0000, 0x0000, 0x100},    // nowhere near
           Case{0xB0000, 0x10000, 0xB000, 0, 0x10000},       // all of a segment
           Case{0xF8000, 0x10000, 0xFFFF, 0x0000, 0x10000},  // the view wraps at 1 MiB
           Case{0xF8000, 0x10000, 0xF000, 0x7FF0, 0x20000},  // longer than a segment
           Case{0xB0000, 0x10000, 0xB800, 0, 0},
       }) {
    VideoRamWindow w{c.base, memory.data(), c.size};
    expect_pieces_match(w, c.seg, c.off, std::min<uint32_t>(c.length, 0x10000));
  }
  std::mt19937 rng(9);
  for (int i = 0; i < 2000; ++i) {
    VideoRamWindow w{static_cast<uint32_t>(rng() % 0x100000), memory.data(),
                     static_cast<uint32_t>(1 + rng() % 0x10000)};
    expect_pieces_match(w, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                        static_cast<uint32_t>(rng() % 0x10001));
  }
}

TEST(VideoRam, TheUsualRunTakesTheOneTestPath) {
  std::vector<uint8_t> memory(0x10000);
  VideoRamWindow w{0xB0000, memory.data(), 0x10000};
  EXPECT_EQ(w.contiguous(0xB800, 160, 4000), memory.data() + 0x8000 + 160);
  EXPECT_EQ(w.contiguous(0xB800, 0x7FF0, 0x10), memory.data() + 0xFFF0);
  EXPECT_EQ(w.contiguous(0xB800, 0x7FF0, 0x11), nullptr);  // one byte past video RAM
  EXPECT_EQ(w.contiguous(0xB800, 0xFFF0, 0x20), nullptr);  // the offset wraps
}

TEST(VideoRam, AViewWithoutMemoryHoldsNothing) {
  VideoRamWindow w{0xB0000, nullptr, 0x10000};
  EXPECT_EQ(w.pieces(0xB800, 0, 10).count, 0);
  EXPECT_EQ(w.contiguous(0xB800, 0, 10), nullptr);
}

}  // namespace
}  // namespace pcbas
