// Text video memory as the routines reach it: one bounded view of the real-mode address
// space, owned by the platform. Where a run of offsets in a segment lands, with the
// offset wrapping at 64 KB, the address wrapping at 1 MiB and everything outside video
// memory dropped, is worked out here once, so no routine computes it for itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace pcbas {

// A piece of a run that lies in video memory: the bytes from skip bytes into the run
// on, length of them, at at.
struct VideoRamPiece {
  uint32_t skip;
  uint8_t* at;
  uint32_t length;
};

// At most four pieces: two where the offset wraps inside the segment, each cut in two
// where the view wraps round the top of the address space.
struct VideoRamPieces {
  std::array<VideoRamPiece, 4> piece;
  int count = 0;
  const VideoRamPiece* begin() const { return piece.data(); }
  const VideoRamPiece* end() const { return piece.data() + count; }
};

// A store at seg:off lands at bytes[(seg * 16 + off) - base] when that falls inside
// [0, size); every other store is dropped.
struct VideoRamWindow {
  static constexpr uint32_t kAddressSpace = 1u << 20;
  static constexpr uint32_t kSegmentSize = 1u << 16;

  uint32_t base;
  uint8_t* bytes;
  uint32_t size;

  // The bytes of a whole run, when all of it lies in video memory without wrapping;
  // nullptr otherwise. The common case, so it is one test.
  uint8_t* contiguous(uint16_t seg, uint16_t off, uint32_t length) const {
    const uint64_t linear = (uint64_t{seg} << 4) + off;
    if (bytes == nullptr || off + uint64_t{length} > kSegmentSize || linear < base ||
        linear + length > uint64_t{base} + size || linear + length > kAddressSpace) {
      return nullptr;
    }
    return bytes + (linear - base);
  }

  // The pieces of the run of length bytes (at most 64 KB) at seg:off that lie in video
  // memory, in the order of the run.
  VideoRamPieces pieces(uint16_t seg, uint16_t off, uint32_t length) const {
    VideoRamPieces out;
    if (bytes == nullptr || size == 0 || length == 0) return out;
    length = std::min(length, kSegmentSize);
    // The segment's offsets that land in the view: at most two ranges, two only when
    // the view wraps round the top of the address space.
    struct Range {
      uint32_t begin, end;
      uint8_t* at_begin;
    };
    Range ranges[2];
    int range_count = 0;
    const int64_t view = std::min<uint32_t>(size, kAddressSpace);
    const int64_t d =
        ((int64_t{seg} << 4) - (base % kAddressSpace) + kAddressSpace) % kAddressSpace;
    for (int64_t turn : {int64_t{0}, int64_t{kAddressSpace}}) {
      const int64_t lo = std::max<int64_t>(turn - d, 0);
      const int64_t hi = std::min<int64_t>(turn - d + view, kSegmentSize);
      if (lo < hi) {
        ranges[range_count++] = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi),
                                 bytes + (d + lo - turn)};
      }
    }
    // The run's offsets, before and after they wrap at the end of the segment.
    const uint32_t start = off;
    const uint32_t piece_begin[2] = {start, 0};
    const uint32_t piece_end[2] = {
        std::min(start + length, kSegmentSize),
        start + length > kSegmentSize ? start + length - kSegmentSize : 0};
    for (int p = 0; p < 2; ++p) {
      for (int r = 0; r < range_count; ++r) {
        const uint32_t lo = std::max(piece_begin[p], ranges[r].begin);
        const uint32_t hi = std::min(piece_end[p], ranges[r].end);
        if (lo >= hi) continue;
        out.piece[static_cast<size_t>(out.count++)] = {(lo - start + kSegmentSize) % kSegmentSize,
                                                       ranges[r].at_begin + (lo - ranges[r].begin),
                                                       hi - lo};
      }
    }
    return out;
  }
};

}  // namespace pcbas
