/*
 * Turns a session's screen into text, two hex digits for each cell's attribute, or into a PNG file
 * held in a string. For the PNG, the session's RGB picture is cut into rows with a filter byte
 * before each, packed with zlib and wrapped in chunks between the signature and IEND.
 */
#include "screen_dump.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "cards.h"

namespace cards {

namespace {

void put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
}

// The length counts data alone while the checksum covers type and data, so the empty IEND has
// length 0 but still a checksum over its name.
void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, crc32(body));
}

}  // namespace

std::string screen_attributes(pcbas::Session& session) {
  const pcbas::ScreenCells screen = session.screen_cells();
  std::string out;
  for (int r = 0; r < screen.rows; ++r) {
    for (int c = 0; c < screen.columns; ++c) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", screen.attr(r, c));
      out += hex;
    }
    out += "\n";
  }
  return out;
}

std::string screen_png(pcbas::Session& session, const std::string& font) {
  const std::vector<uint8_t> rgb = session.screen_picture(font);
  const uint32_t width = PCBAS_PICTURE_WIDTH, height = PCBAS_PICTURE_HEIGHT;
  std::string raw;
  raw.reserve((width * 3 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.append(reinterpret_cast<const char*>(rgb.data()) + y * width * 3, width * 3);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  // compress2 has put the packed length into size; without the cut, IDAT would end in the unused
  // part of the worst-case buffer.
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
