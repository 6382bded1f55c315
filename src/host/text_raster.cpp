/*
 * Loads a console font into code page 437 order and draws text screens with it as colour numbers,
 * repainting only cells that look different. find_font() tries its paths in turn through
 * load_font(). In TextRaster, draw() chooses which cells to examine, look_of() reduces each to a
 * Look, and paint() runs when that differs from the one kept in shown_ or everything is being
 * redrawn. The kept frame, look and list of blinking cells describe the last drawing, and let a
 * mere blink skip the rest of the screen.
 */
#include "host/text_raster.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "host/cp437.h"

namespace pcbas {

namespace {

// A PSF font with its table is well under a megabyte.
constexpr size_t kMaxFontBytes = size_t{1} << 20;
// The scan line a monochrome underline takes.
constexpr int kUnderlineLine = 14;

}  // namespace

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
  std::string data;
  char buf[16384];
  int n;
  // gzread passes uncompressed files through unchanged. The size is tested before each append, so
  // data can exceed the limit by less than one buffer.
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() < kMaxFontBytes)
    data.append(buf, static_cast<size_t>(n));
  gzclose(f);
  auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
  if (data.size() < 4 || byte(0) != 0x36 || byte(1) != 0x04) {
    error = path + ": not a PSF version 1 font";
    return false;
  }
  const uint8_t mode = byte(2), height = byte(3);
  // Mode bit 0 means 512 glyphs instead of 256; bit 1, tested below, means a Unicode table follows
  // them.
  const size_t count = mode & 1 ? 512 : 256;
  // Glyphs follow the 4-byte header at 16 bytes each, so 256 of them need 4 + 4096 = 4100 bytes.
  // This check is what keeps the glyph copies below inside data.
  if (height != kGlyphHeight || data.size() < 4 + count * kGlyphHeight) {
    error = path + ": not an 8x16 font";
    return false;
  }
  // The glyph of each code point, from the Unicode table when there is one: per glyph,
  // code points, then (after FFFEh) sequences of them, which are not single characters,
  // then FFFFh.
  std::unordered_map<uint32_t, size_t> glyph_of;
  if (mode & 2) {
    size_t at = 4 + count * kGlyphHeight, glyph = 0;
    bool in_sequences = false;
    // A table that is cut short ends the loop early, and the code points read so far still count.
    while (glyph < count && at + 1 < data.size()) {
      const uint32_t v = byte(at) | byte(at + 1) << 8;
      at += 2;
      if (v == 0xFFFF) {
        ++glyph;
        in_sequences = false;
      } else if (v == 0xFFFE) {
        in_sequences = true;
      } else if (!in_sequences) {
        // emplace keeps the first glyph given for a code point; later duplicates are ignored.
        glyph_of.emplace(v, glyph);
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    // Without a usable table the font's first 256 glyphs are taken in their own order.
    size_t g = static_cast<size_t>(b);
    if (!glyph_of.empty()) {
      // Byte 0 shows as a blank, as on the PC.
      auto it = glyph_of.find(b == 0 ? 0x20 : static_cast<uint32_t>(cp437_table()[g]));
      if (it == glyph_of.end()) it = glyph_of.find('?');
      // A character the font lacks shows as its question mark, or as glyph 0 if it lacks that too.
      g = it == glyph_of.end() ? 0 : it->second;
    }
    std::memcpy(font.glyphs[static_cast<size_t>(b)].data(), data.data() + 4 + g * kGlyphHeight,
                kGlyphHeight);
  }
  return true;
}

bool find_font(const std::string& named, Font& font, std::string& error) {
  const std::vector<std::string> paths = named.empty() ? default_font_paths()
                                                       : std::vector<std::string>{named};
  std::string first;
  for (const std::string& p : paths) {
    if (load_font(p, font, error)) return true;
    // load_font() overwrites error on each failure, so the first reason is kept apart for the
    // message.
    if (first.empty()) first = error;
  }
  error = "no 8x16 console font (" + first + ")" +
          (named.empty() ? "; install Debian's console-setup-linux" : "");
  return false;
}

CursorLines cursor_lines(uint8_t start, uint8_t end, bool monochrome) {
  if (start & 0x20) return {};
  const int s = start & 0x1F, e = end & 0x1F;
  if (s > e) return {};
  const int cell = monochrome ? 14 : 8;
  if (e < cell) return {s * kGlyphHeight / cell, (e + 1) * kGlyphHeight / cell};
  // An end outside the small cell means the shape already counts 16 lines: 0 to 15 in colour gives
  // [0, 16).
  return {std::min(s, kGlyphHeight), std::min(e + 1, kGlyphHeight)};
}

// The font is held by reference and must outlive the raster.
TextRaster::TextRaster(const Font& font)
    : font_(font), pixels_(static_cast<size_t>(kRasterWidth) * kRasterHeight, 0) {}

void TextRaster::invalidate() {
  valid_ = false;
}

TextRaster::Look TextRaster::look_of(const ScreenFrame& frame, int row, int column,
                                     const RasterLook& look, const CursorLines& cursor) const {
  const Cell cell = frame.cells[static_cast<size_t>(row * frame.columns + column)];
  const uint8_t a = cell.attr;
  const bool bit7 = (a & 0x80) != 0;
  Look l;
  l.glyph = cell.ch;
  bool blink = false;
  if (!frame.monochrome) {
    l.fg = a & 0x0F;
    l.bg = (a >> 4) & 0x07;
    if (bit7 && look.bright_background) l.bg |= 0x08;
    blink = bit7 && !look.bright_background;
  } else {
    // The monochrome adapter knows normal, intense, underline, reverse and invisible.
    const uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
    // So 00h shows nothing, 70h is black on colour 7, 01h is underlined in colour 7, and 09h is
    // underlined in colour 15.
    if (fg == 0 && bg == 0) {
      l.blank = true;
    } else if (fg == 0 && bg == 7) {
      l.fg = 0;
      l.bg = bit7 && look.bright_background ? 15 : 7;
    } else {
      l.fg = a & 0x08 ? 15 : 7;
      l.underline = fg == 1;
    }
    blink = bit7 && !look.bright_background;
  }
  const bool cursor_here = look.cursor_visible && row == frame.cursor_row &&
                           column == frame.cursor_column && cursor.top < cursor.bottom;
  if (blink && !look.blink_visible) {
    // The cursor keeps the cell's foreground colour, as the adapter draws it.
    if (!cursor_here) l.fg = l.bg;
    l.blank = true;
    l.underline = false;
  }
  if (cursor_here) {
    l.cursor_top = static_cast<int8_t>(cursor.top);
    l.cursor_bottom = static_cast<int8_t>(cursor.bottom);
  }
  return l;
}

void TextRaster::paint(const Look& l, int x0, int y0, int width) {
  const uint8_t fg = l.fg & 15, bg = l.bg & 15;
  const auto& glyph = font_.glyphs[l.glyph];
  for (int line = 0; line < kGlyphHeight; ++line) {
    uint8_t bits = l.blank ? 0 : glyph[static_cast<size_t>(line)];
    // This is tested apart from blank, so a blinking cell in its hidden half still gets its cursor
    // lines, as full rows of the foreground colour.
    if ((l.underline && line == kUnderlineLine) ||
        (line >= l.cursor_top && line < l.cursor_bottom)) {
      bits = 0xFF;
    }
    uint8_t* out = &pixels_[static_cast<size_t>(y0 + line) * kRasterWidth + static_cast<size_t>(x0)];
    for (int x = 0; x < width; ++x) {
      // In a 16-pixel cell each glyph bit covers two pixels: x 0 and 1 take the leftmost bit, 14
      // and 15 the rightmost.
      const int bit = width == kGlyphWidth ? x : x / 2;
      out[x] = bits & (0x80 >> bit) ? fg : bg;
    }
  }
}

const std::vector<PixelRect>& TextRaster::draw(const ScreenFrame& frame, const RasterLook& look) {
  changed_.clear();
  const int columns = std::clamp(frame.columns, 1, kRasterWidth / kGlyphWidth);
  const int rows = std::clamp(frame.rows, 0, kRasterHeight / kGlyphHeight);
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  // A frame with too few cells is not drawn, and the state of the last drawing stays as it was.
  if (frame.cells.size() < cells) return changed_;
  const bool redraw_all = !valid_ || columns != columns_ || rows != rows_;
  if (redraw_all) {
    // A new mode: everything is drawn, and what the rows do not cover is black.
    std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
    // This sizes shown_ for the new mode; the blank Looks are not compared in this drawing, since
    // every cell is painted.
    shown_.assign(cells, Look{});
    columns_ = columns;
    rows_ = rows;
    changed_.push_back({0, 0, kRasterWidth, kRasterHeight});
  }
  // The same screen in another half of a blink: only the cursor's cell and the blinking
  // cells can look different.
  const bool same_screen = !redraw_all && frame == frame_ && look.bright_background ==
                                                                  look_.bright_background;
  std::vector<size_t> some;
  if (same_screen) {
    if (look.blink_visible != look_.blink_visible) some = blinking_;
    if (look.cursor_visible != look_.cursor_visible && frame.cursor_row >= 0 &&
        frame.cursor_column >= 0 && frame.cursor_row < rows && frame.cursor_column < columns) {
      const size_t at = static_cast<size_t>(frame.cursor_row * columns + frame.cursor_column);
      // Inserting in order keeps the cells ascending, which the spans below rely on. A blinking
      // cell under the cursor may be listed twice; its second visit finds the Look already shown
      // and does nothing.
      some.insert(std::lower_bound(some.begin(), some.end(), at), at);
    }
  } else {
    frame_ = frame;
    blinking_.clear();
    for (size_t i = 0; i < cells; ++i) {
      // Bit 7 is enough to be listed, even when it means a bright background: such a cell's Look
      // does not change with the blink, so visit() skips it.
      if (frame.cells[i].attr & 0x80) blinking_.push_back(i);
    }
  }
  valid_ = true;
  look_ = look;
  const CursorLines cursor = cursor_lines(frame.cursor_start, frame.cursor_end, frame.monochrome);
  const int width = kRasterWidth / columns;
  // Cells changed on one row make a span; spans over the same columns on rows one under
  // the other make one rectangle.
  int span_row = -1, first = -1, last = -1;
  // At width 8, columns 0 to 9 changed on row 3 give {0, 48, 80, 16}. The same columns on row 4
  // start at y 64 = 48 + 16, so the first rectangle grows to height 32. In a full redraw the one
  // rectangle already added covers everything.
  auto close_span = [&] {
    if (span_row < 0 || redraw_all) return;
    const PixelRect rect{first * width, span_row * kGlyphHeight, (last - first + 1) * width,
                         kGlyphHeight};
    PixelRect* above = changed_.empty() ? nullptr : &changed_.back();
    if (above && above->x == rect.x && above->w == rect.w && above->y + above->h == rect.y) {
      above->h += kGlyphHeight;
    } else {
      changed_.push_back(rect);
    }
    span_row = -1;
  };
  auto visit = [&](size_t i) {
    const int r = static_cast<int>(i) / columns, c = static_cast<int>(i) % columns;
    const Look l = look_of(frame, r, c, look, cursor);
    if (!redraw_all && l == shown_[i]) return;
    shown_[i] = l;
    paint(l, c * width, r * kGlyphHeight, width);
    // A span reaches from the first to the last changed cell of its row, so unchanged cells
    // between them fall inside the rectangle too.
    if (r != span_row) {
      close_span();
      span_row = r;
      first = c;
    }
    last = c;
  };
  if (same_screen) {
    for (size_t i : some) visit(i);
  } else {
    for (size_t i = 0; i < cells; ++i) visit(i);
  }
  // Spans are otherwise closed by a change on a later row, which the last one does not have.
  close_span();
  return changed_;
}

}  // namespace pcbas
