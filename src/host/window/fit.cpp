/*
 * Places the raster's picture in a window and converts points and rectangles between the two.
 * Scaler::set() works out the place and, for each picture pixel, the raster column and row it
 * shows; the other methods only read these, so set() has to run again whenever the window or fit
 * changes. to_window() rounds up where the tables round down, so rectangles that touch in the
 * raster touch in the window without gap or overlap.
 */
#include "host/window/fit.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pcbas::window {

Area fit_picture(int window_width, int window_height, Fit fit) {
  const int64_t ww = std::max(window_width, 0), wh = std::max(window_height, 0);
  // The largest area of the shape aw:ah that fits.
  auto largest = [&](int64_t aw, int64_t ah) {
    // Compares the shapes by cross-multiplying, in 64 bits. For 640:400 in 800 x 600, 800 * 400 <=
    // 600 * 640, so the width limits and the height is 800 * 400 / 640 = 500.
    return ww * ah <= wh * aw ? std::pair{ww, ww * ah / aw} : std::pair{wh * aw / ah, wh};
  };
  auto [w, h] = fit == Fit::kWhole ? largest(kRasterWidth, kRasterHeight) : largest(4, 3);
  if (fit == Fit::kWhole) {
    // A 1920 x 1080 window gives min(3, 2) = 2, so 1280 x 800. With s at 0 the shrunken size from
    // largest() stands.
    const int64_t s = std::min(ww / kRasterWidth, wh / kRasterHeight);
    if (s >= 1) {
      w = s * kRasterWidth;
      h = s * kRasterHeight;
    }
  }
  return {static_cast<int>((ww - w) / 2), static_cast<int>((wh - h) / 2), static_cast<int>(w),
          static_cast<int>(h)};
}

void Scaler::set(int window_width, int window_height, Fit fit) {
  window_w_ = std::max(window_width, 0);
  window_h_ = std::max(window_height, 0);
  picture_ = fit_picture(window_w_, window_h_, fit);
  column_of_.resize(static_cast<size_t>(picture_.w));
  row_of_.resize(static_cast<size_t>(picture_.h));
  // An empty picture runs neither loop, so nothing is divided by zero.
  for (int x = 0; x < picture_.w; ++x)
    column_of_[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * kRasterWidth / picture_.w);
  for (int y = 0; y < picture_.h; ++y)
    row_of_[static_cast<size_t>(y)] = static_cast<int>(int64_t{y} * kRasterHeight / picture_.h);
}

Area Scaler::to_window(const PixelRect& r) const {
  // The picture pixels whose raster pixel lies in [from, to): from the first whose
  // place reaches from up to the first whose place reaches to.
  auto first = [](int from, int picture, int raster) {
    // A division rounded up. In a picture 1000 wide, raster column 1 starts at (1000 + 639) / 640
    // = 2: pixel 1 still shows column 0, and pixel 2 shows 1280 / 1000 = 1.
    return static_cast<int>((int64_t{from} * picture + raster - 1) / raster);
  };
  const int x0 = first(r.x, picture_.w, kRasterWidth), x1 = first(r.x + r.w, picture_.w, kRasterWidth);
  const int y0 = first(r.y, picture_.h, kRasterHeight), y1 = first(r.y + r.h, picture_.h, kRasterHeight);
  return {picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0};
}

std::pair<int, int> Scaler::to_raster(int x, int y) const {
  // An empty picture has empty tables and would give clamp an upper bound below its lower one.
  if (picture_.w <= 0 || picture_.h <= 0) return {0, 0};
  const int px = std::clamp(x - picture_.x, 0, picture_.w - 1);
  const int py = std::clamp(y - picture_.y, 0, picture_.h - 1);
  return {column_of_[static_cast<size_t>(px)], row_of_[static_cast<size_t>(py)]};
}

bool Scaler::inside(int x, int y) const {
  return x >= picture_.x && y >= picture_.y && x < picture_.x + picture_.w &&
         y < picture_.y + picture_.h;
}

void Scaler::copy(const TextRaster& raster, const PixelRect& r, const uint32_t (&mapped)[16],
                  uint8_t* pixels, int pitch, int bytes_per_pixel) const {
  const Area a = to_window(r);
  const std::vector<uint8_t>& src = raster.pixels();
  if (bytes_per_pixel < 1 || bytes_per_pixel > 4) return;
  const size_t bpp = static_cast<size_t>(bytes_per_pixel);
  for (int wy = a.y; wy < a.y + a.h; ++wy) {
    const uint8_t* line =
        &src[static_cast<size_t>(row_of_[static_cast<size_t>(wy - picture_.y)]) * kRasterWidth];
    // pixels is the window's top left corner, not the rectangle's, so the offsets count from
    // there.
    uint8_t* out = pixels + static_cast<size_t>(wy) * static_cast<size_t>(pitch) +
                   static_cast<size_t>(a.x) * bpp;
    for (int wx = a.x; wx < a.x + a.w; ++wx, out += bpp) {
      const uint32_t v = mapped[line[column_of_[static_cast<size_t>(wx - picture_.x)]] & 15];
      // The value's low bytes, in the order the machine keeps them.
      const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
      // On a big-endian machine the low bytes come last, so a 3-byte pixel is copied from offset
      // 1.
      std::memcpy(out, bytes + (std::endian::native == std::endian::big ? 4 - bpp : 0), bpp);
    }
  }
}

}  // namespace pcbas::window
