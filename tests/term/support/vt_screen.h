// A small terminal model for the tests: replays what the renderer wrote and says what a
// terminal would show. It knows just the sequences a front-end may send.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pcbas::term::testing {

struct VtCell {
  char32_t ch = U' ';
  uint32_t fg = 0;  // 0xRRGGBB, an ANSI index | kIndexed, or a 256-palette index | kPalette
  uint32_t bg = 0;
  bool blink = false;
  bool underline = false;
};

inline constexpr uint32_t kIndexed = 0x80000000u;
inline constexpr uint32_t kPalette = 0x40000000u;

class VtScreen {
 public:
  VtScreen(int rows, int columns);
  // Feeds terminal output; returns false on a sequence this model does not know.
  bool feed(std::string_view bytes);
  const VtCell& at(int row, int column) const { return cells_[row * columns_ + column]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_style() const { return cursor_style_; }  // DECSCUSR value
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Row text as UTF-8.
  std::string row_text(int row) const;

 private:
  bool csi(std::string_view params, char final_byte);
  void put(char32_t ch);
  int rows_, columns_;
  std::vector<VtCell> cells_;
  int row_ = 0, col_ = 0;
  VtCell pen_;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
};

}  // namespace pcbas::term::testing
