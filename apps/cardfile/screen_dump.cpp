#include "screen_dump.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "cards.h"

namespace cards {

namespace {

// The PC's sixteen text colours.
constexpr std::array<std::array<uint8_t, 3>, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The code point a code page 437 byte shows as.
uint32_t code_point(uint8_t b) {
  return pcbas_glyph_unicode(b);
}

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

std::vector<std::string> default_font_paths() {
  return {"/usr/share/consolefonts/FullGreek-VGA16.psf.gz",
          "/usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz",
          "/usr/share/consolefonts/Uni2-VGA16.psf.gz"};
}

bool load_font(const std::string& path, Font& font, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": cannot open";
    return false;
  }
  // A PSF font with its table is well under a megabyte.
  std::string data;
  char buf[16384];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() < (1u << 20))
    data.append(buf, static_cast<size_t>(n));
  gzclose(f);
  auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
  if (data.size() < 4 || byte(0) != 0x36 || byte(1) != 0x04) {
    error = path + ": not a PSF version 1 font";
    return false;
  }
  uint8_t mode = byte(2), height = byte(3);
  size_t count = mode & 1 ? 512 : 256;
  if (height != 16 || data.size() < 4 + count * 16) {
    error = path + ": not an 8x16 font";
    return false;
  }
  // Glyph of each code point, from the Unicode table when there is one.
  std::unordered_map<uint32_t, size_t> glyph_of;
  if (mode & 2) {
    size_t at = 4 + count * 16, glyph = 0;
    while (glyph < count && at + 1 < data.size()) {
      uint32_t v = byte(at) | byte(at + 1) << 8;
      at += 2;
      if (v == 0xFFFF) {
        ++glyph;
      } else if (v != 0xFFFE) {
        glyph_of.emplace(v, glyph);
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    size_t g = static_cast<size_t>(b);
    if (!glyph_of.empty()) {
      auto it = glyph_of.find(b == 0 ? 0x20 : code_point(static_cast<uint8_t>(b)));
      if (it == glyph_of.end()) it = glyph_of.find('?');
      g = it == glyph_of.end() ? 0 : it->second;
    }
    std::memcpy(font.glyphs[static_cast<size_t>(b)].data(), data.data() + 4 + g * 16, 16);
  }
  return true;
}

std::string screen_png(pcbas::Session& session, const Font& font) {
  // As the terminal shows it: video memory, the mouse pointer where the driver drew it.
  const pcbas::ScreenCells frame = session.screen_cells(true);
  const int rows = frame.rows, columns = frame.columns;
  const int cell_width = columns == 40 ? 16 : 8;
  const uint32_t width = static_cast<uint32_t>(80 * 8), height = static_cast<uint32_t>(rows * 16);
  std::string raw;
  raw.reserve((width * 3 + 1) * height);
  for (int r = 0; r < rows; ++r) {
    for (int line = 0; line < 16; ++line) {
      raw.push_back(0);  // no filter
      for (int c = 0; c < columns; ++c) {
        const uint8_t ch = frame.ch(r, c), attr = frame.attr(r, c);
        uint8_t bits = font.glyphs[ch][static_cast<size_t>(line)];
        const auto& fg = kPalette[attr & 0x0F];
        const auto& bg = kPalette[(attr >> 4) & 0x07];
        for (int x = 0; x < cell_width; ++x) {
          int bit = cell_width == 16 ? x / 2 : x;
          const auto& rgb = bits & (0x80 >> bit) ? fg : bg;
          raw.append(reinterpret_cast<const char*>(rgb.data()), 3);
        }
      }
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
