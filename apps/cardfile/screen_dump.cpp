#include "screen_dump.h"

#include <zlib.h>

#include <cstdio>

#include "cards.h"
#include "host/cp437.h"
#include "host/screen_frame.h"
#include "pc/video.h"

namespace cards {

namespace {

void put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, crc32(body));
}

}  // namespace

std::string screen_text(const pcbas::VirtualPc& pc) {
  std::string out;
  for (const std::string& row : pc.video().screen_rows()) out += pcbas::cp437_to_utf8(row) + "\n";
  return out;
}

std::string screen_attributes(const pcbas::VirtualPc& pc) {
  std::string out;
  for (int r = 0; r < pc.video().text_rows(); ++r) {
    for (int c = 0; c < pc.video().text_columns(); ++c) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", pc.video().cell(r, c).attr);
      out += hex;
    }
    out += "\n";
  }
  return out;
}

std::string screen_png(const pcbas::VirtualPc& pc, const pcbas::Font& font) {
  pcbas::TextRaster raster(font);
  raster.draw(pcbas::snapshot_with_pointer(pc), pcbas::RasterLook{});
  const uint32_t width = pcbas::kRasterWidth, height = pcbas::kRasterHeight;
  std::string raw;
  raw.reserve((width * 3 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t rgb = raster.rgb(static_cast<int>(x), static_cast<int>(y));
      raw.push_back(static_cast<char>(rgb >> 16));
      raw.push_back(static_cast<char>(rgb >> 8));
      raw.push_back(static_cast<char>(rgb));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  put32(header, width);
  put32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace cards
