// Where the PC's picture goes in a window of any size, and the copy of the raster's
// pixels there: each window pixel shows the raster pixel it falls on (no smoothing), so
// at a whole multiple every PC pixel is a square block of window pixels.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/text_raster.h"

namespace pcbas::window {

enum class Fit : uint8_t {
  kWhole,    // the largest whole multiple that fits, square pixels, centred
  kMonitor,  // the largest area of a PC monitor's 4:3 shape that fits, centred
};

// A rectangle of window pixels.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Area&) const = default;
};

// The picture's place in a window of that size. Below 640 x 400 the whole fit keeps the
// picture's shape and shrinks it.
Area fit_picture(int window_width, int window_height, Fit fit);

class Scaler {
 public:
  // The window's size in pixels and how the picture fits it.
  void set(int window_width, int window_height, Fit fit);
  const Area& picture() const { return picture_; }
  int window_width() const { return window_w_; }
  int window_height() const { return window_h_; }

  // The window pixels that show a rectangle of the raster.
  Area to_window(const PixelRect& r) const;
  // The raster pixel a window pixel shows; outside the picture, the nearest on its edge.
  std::pair<int, int> to_raster(int x, int y) const;
  bool inside(int x, int y) const;

  // Copies a rectangle of the raster, as colours through mapped (the window's pixel value
  // of each PC colour), into window pixels of bytes_per_pixel bytes, rows pitch bytes
  // apart.
  void copy(const TextRaster& raster, const PixelRect& r, const uint32_t (&mapped)[16],
            uint8_t* pixels, int pitch, int bytes_per_pixel) const;

 private:
  int window_w_ = 0, window_h_ = 0;
  Area picture_;
  std::vector<int> column_of_, row_of_;  // the raster column and row of each picture pixel
};

}  // namespace pcbas::window
