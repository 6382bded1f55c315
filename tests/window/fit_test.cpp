// Where the picture goes in a window of any size, and the window pixels each raster
// pixel becomes.
#include "host/window/fit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pcbas::window {
namespace {

TEST(Fit, ThePictureIsCentredAtItsSize) {
  struct Case {
    int w, h;
    Fit fit;
    Area want;
  };
  const Case cases[] = {
      {640, 400, Fit::kWhole, {0, 0, 640, 400}},
      {1280, 800, Fit::kWhole, {0, 0, 1280, 800}},
      {1000, 700, Fit::kWhole, {180, 150, 640, 400}},    // whole multiples only
      {1920, 1080, Fit::kWhole, {320, 140, 1280, 800}},  // 3x would not fit down
      {320, 300, Fit::kWhole, {0, 50, 320, 200}},        // smaller: shrunk, same shape
      {1280, 800, Fit::kMonitor, {107, 0, 1066, 800}},   // a PC monitor's 4:3
      {640, 480, Fit::kMonitor, {0, 0, 640, 480}},
      {0, 0, Fit::kWhole, {0, 0, 0, 0}},
      {-5, 100, Fit::kMonitor, {0, 50, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_picture(c.w, c.h, c.fit), c.want) << c.w << "x" << c.h;
  }
}

TEST(Fit, EachRasterPixelBecomesTheWindowPixelsOverIt) {
  Scaler s;
  s.set(1000, 700, Fit::kWhole);
  EXPECT_EQ(s.to_window({8, 16, 8, 16}), (Area{188, 166, 8, 16}));
  s.set(1280, 800, Fit::kWhole);
  EXPECT_EQ(s.to_window({8, 16, 8, 16}), (Area{16, 32, 16, 32}));
  EXPECT_EQ(s.to_raster(17, 33), (std::pair{8, 16}));
  // Outside the picture: the nearest pixel on its edge.
  s.set(1000, 700, Fit::kWhole);
  EXPECT_FALSE(s.inside(10, 10));
  EXPECT_EQ(s.to_raster(10, 10), (std::pair{0, 0}));
  EXPECT_EQ(s.to_raster(999, 699), (std::pair{639, 399}));
  // A fit that is no whole multiple: neighbouring rectangles meet without gap or overlap.
  s.set(1066, 800, Fit::kMonitor);
  const Area left = s.to_window({0, 0, 8, 16}), right = s.to_window({8, 0, 8, 16});
  EXPECT_EQ(left.x + left.w, right.x);
  EXPECT_EQ(s.to_window({0, 0, kRasterWidth, kRasterHeight}), s.picture());
  for (int x = right.x; x < right.x + right.w; ++x) EXPECT_GE(s.to_raster(x, 0).first, 8);
  EXPECT_LT(s.to_raster(left.x + left.w - 1, 0).first, 8);
}

TEST(Fit, CopiesTheRasterIntoPixelsOfAnyWidth) {
  Font font;
  font.glyphs['A'].fill(0xF0);  // left half set
  TextRaster raster(font);
  ScreenFrame f;
  f.cells.assign(80 * 25, Cell{' ', 0x07});
  f.cells[0] = {'A', 0x1E};
  f.cursor_start = 0x20;
  const PixelRect cell{0, 0, 8, 16};
  raster.draw(f, {});
  const uint32_t mapped[16] = {0x000000, 0x0000AA, 0, 0, 0, 0, 0, 0xAAAAAA,
                               0,        0,        0, 0, 0, 0, 0xFFFF55, 0};
  Scaler s;
  s.set(1280, 800, Fit::kWhole);
  for (int bpp : {4, 3, 2}) {
    std::vector<uint8_t> px(static_cast<size_t>(1280 * 800 * bpp), 0xEE);
    s.copy(raster, cell, mapped, px.data(), 1280 * bpp, bpp);
    auto at = [&](int x, int y) {
      uint32_t v = 0;
      std::memcpy(&v, &px[static_cast<size_t>((y * 1280 + x) * bpp)], static_cast<size_t>(bpp));
      return v;
    };
    const uint32_t mask = bpp == 4 ? 0xFFFFFFFF : bpp == 3 ? 0xFFFFFF : 0xFFFF;
    EXPECT_EQ(at(0, 0), 0xFFFF55 & mask) << bpp;   // yellow glyph, doubled
    EXPECT_EQ(at(7, 31), 0xFFFF55 & mask) << bpp;
    EXPECT_EQ(at(8, 0), 0x0000AA & mask) << bpp;   // blue background
    EXPECT_EQ(at(15, 31), 0x0000AA & mask) << bpp;
    EXPECT_EQ(at(16, 0), 0xEEEEEEEE & mask) << bpp;  // the next cell was not asked for
    EXPECT_EQ(at(0, 32), 0xEEEEEEEE & mask) << bpp;
  }
}

}  // namespace
}  // namespace pcbas::window
