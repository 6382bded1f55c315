// Reads back the 8-bit RGB PNG pictures the program writes, checking every chunk's CRC.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pcbas::test {

struct Picture {
  uint32_t width = 0, height = 0;
  std::string pixels;  // the filtered rows as stored: a filter byte, then RGB triples
  // The pixel as 0xRRGGBB (the pictures' rows carry no filter).
  uint32_t rgb(uint32_t x, uint32_t y) const {
    // Each row takes width * 3 + 1 bytes, and the lone + 1 steps over this row's filter byte. At
    // width 2, pixel (1, 1) starts at 7 + 1 + 3 = 11.
    const size_t at = static_cast<size_t>(y) * (width * 3 + 1) + 1 + static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(pixels[at]) << 16 |
                                 static_cast<uint8_t>(pixels[at + 1]) << 8 |
                                 static_cast<uint8_t>(pixels[at + 2]));
  }
};

inline uint32_t be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
         static_cast<uint8_t>(s[at + 3]);
}

// On false, out may already hold the size or some pixels.
inline bool decode_png(const std::string& png, Picture& out) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return false;
  std::string idat;
  size_t at = 8;
  // A chunk is 12 bytes besides its data: length, type and CRC, 4 each.
  while (at + 12 <= png.size()) {
    uint32_t len = be32(png, at);
    if (at + 12 + len > png.size()) return false;
    std::string type = png.substr(at + 4, 4);
    // The CRC covers the type and the data but not the length, hence 4 + len from at + 4.
    if (crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), 4 + len) !=
        be32(png, at + 8 + len))
      return false;
    if (type == "IHDR") {
      out.width = be32(png, at + 8);
      out.height = be32(png, at + 12);
      // The explicit length 5 keeps the zero bytes, where a plain C string would end after two.
      if (png.substr(at + 16, 5) != std::string("\x08\x02\x00\x00\x00", 5)) return false;
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating.
      idat += png.substr(at + 8, len);
    } else if (type == "IEND") {
      // Room going in, bytes produced coming out, so a stream that is too short fails the
      // comparison below.
      uLongf size = (out.width * 3 + 1) * out.height;
      out.pixels.assign(size, '\0');
      return uncompress(reinterpret_cast<Bytef*>(out.pixels.data()), &size,
                        reinterpret_cast<const Bytef*>(idat.data()), idat.size()) == Z_OK &&
             size == out.pixels.size();
    }
    at += 12 + len;
  }
  return false;
}

}  // namespace pcbas::test
