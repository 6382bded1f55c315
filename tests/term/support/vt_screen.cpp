/*
 * Replays terminal output into a grid of cells that tests can read back. feed() cuts the bytes
 * into control characters, CSI sequences and UTF-8 characters; csi() moves the cursor, clears
 * cells or changes the pen, and put() stamps the pen's look on a cell. Cursor, pen and cells last
 * from one feed() to the next, but an unfinished sequence does not, so each call must hold whole
 * sequences. A false result leaves everything before the refused sequence applied.
 */
#include "term/support/vt_screen.h"

#include <algorithm>

#include "host/cp437.h"

namespace pcbas::term::testing {

VtScreen::VtScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {
  // Light grey on black by index; the 0 that VtCell starts with would mean RGB black. Filling the
  // cells with this pen makes untouched cells compare equal to ones written in the default
  // colours.
  pen_.fg = kIndexed | 7;
  pen_.bg = kIndexed | 0;
  for (auto& c : cells_) c = pen_;
}

std::string VtScreen::row_text(int row) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) append_utf8(s, at(row, c).ch);
  return s;
}

void VtScreen::put(char32_t ch) {
  if (row_ < rows_ && col_ < columns_) {
    VtCell c = pen_;
    c.ch = ch;
    cells_[static_cast<size_t>(row_ * columns_ + col_)] = c;
  }
  // No autowrap: the cursor stays on the last column.
  if (col_ < columns_ - 1) ++col_;
}

bool VtScreen::csi(std::string_view p, char f) {
  std::string_view priv;
  if (!p.empty() && p[0] == '?') {
    priv = "?";
    p.remove_prefix(1);
  }
  // A missing number is stored as -1 so that arg() can tell it from a typed 0. The last push runs
  // even for an empty string, so n has at least one entry and a bare "m" becomes a reset.
  std::vector<int> n;
  std::string inter;
  {
    int v = -1;
    for (char c : p) {
      if (c >= '0' && c <= '9') {
        v = (v < 0 ? 0 : v * 10) + (c - '0');
      } else if (c == ';') {
        n.push_back(v);
        v = -1;
      } else {
        inter += c;
      }
    }
    n.push_back(v);
  }
  auto arg = [&](size_t i, int def) { return i < n.size() && n[i] >= 0 ? n[i] : def; };
  if (!priv.empty()) {
    if ((f == 'h' || f == 'l') && arg(0, 0) == 25) {
      cursor_visible_ = f == 'h';
      return true;
    }
    // Other private modes are accepted without effect.
    return f == 'h' || f == 'l';
  }
  if (inter == " " && f == 'q') {
    cursor_style_ = arg(0, 0);
    return true;
  }
  if (!inter.empty()) return false;
  switch (f) {
    case 'H':
      // Positions arrive counted from 1: "11;11" lands on row 10, column 10, and a bare H goes
      // home.
      row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(arg(1, 1) - 1, 0, columns_ - 1);
      return true;
    case 'A':
      row_ = std::max(0, row_ - arg(0, 1));
      return true;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + arg(0, 1));
      return true;
    case 'C':
      col_ = std::min(columns_ - 1, col_ + arg(0, 1));
      return true;
    case 'D':
      col_ = std::max(0, col_ - arg(0, 1));
      return true;
    case 'G':
      col_ = std::clamp(arg(0, 1) - 1, 0, columns_ - 1);
      return true;
    case 'd':
      row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      return true;
    case 'J':
      // Just the whole-screen form is known. Cells take the pen's current colours, and the cursor
      // stays where it is.
      if (arg(0, 0) != 2) return false;
      for (auto& c : cells_) {
        c = pen_;
        c.ch = U' ';
      }
      return true;
    case 'K':
      for (int c = col_; c < columns_; ++c) {
        VtCell& cell = cells_[static_cast<size_t>(row_ * columns_ + c)];
        cell = pen_;
        cell.ch = U' ';
      }
      return true;
    case 'm': {
      for (size_t i = 0; i < n.size(); ++i) {
        int v = n[i] < 0 ? 0 : n[i];
        if (v == 0) {
          pen_ = VtCell{};
          pen_.fg = kIndexed | 7;
          pen_.bg = kIndexed | 0;
        } else if (v == 4) {
          pen_.underline = true;
        } else if (v == 24) {
          pen_.underline = false;
        } else if (v == 5) {
          pen_.blink = true;
        } else if (v == 25) {
          pen_.blink = false;
        } else if (v >= 30 && v <= 37) {
          pen_.fg = kIndexed | static_cast<uint32_t>(v - 30);
        } else if (v >= 90 && v <= 97) {
          // The bright half follows the first eight: 93 becomes index 11.
          pen_.fg = kIndexed | static_cast<uint32_t>(v - 90 + 8);
        } else if (v >= 40 && v <= 47) {
          pen_.bg = kIndexed | static_cast<uint32_t>(v - 40);
        } else if (v >= 100 && v <= 107) {
          pen_.bg = kIndexed | static_cast<uint32_t>(v - 100 + 8);
        } else if ((v == 38 || v == 48) && i + 2 < n.size() && n[i + 1] == 5 && n[i + 2] >= 0 &&
                   n[i + 2] < 256) {
          (v == 38 ? pen_.fg : pen_.bg) = kPalette | static_cast<uint32_t>(n[i + 2]);
          // Skips the 5 and the index, which would otherwise be read as attributes of their own;
          // the loop steps past the 38 or 48.
          i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < n.size() && n[i + 1] == 2) {
          // No tag bit is set, which marks a direct colour: 170, 85, 0 gives 0xAA5500.
          uint32_t rgb = static_cast<uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
          (v == 38 ? pen_.fg : pen_.bg) = rgb;
          i += 4;
        } else {
          return false;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

bool VtScreen::feed(std::string_view b) {
  size_t i = 0;
  while (i < b.size()) {
    auto c = static_cast<uint8_t>(b[i]);
    if (c == 0x1B) {
      if (i + 1 >= b.size() || b[i + 1] != '[') return false;
      size_t j = i + 2;
      // Parameter and intermediate bytes lie in 0x20 to 0x3F; the first byte outside that range is
      // the final one.
      while (j < b.size() && static_cast<uint8_t>(b[j]) >= 0x20 &&
             static_cast<uint8_t>(b[j]) <= 0x3F)
        ++j;
      if (j >= b.size()) return false;
      if (!csi(b.substr(i + 2, j - i - 2), b[j])) return false;
      i = j + 1;
    } else if (c == '\r') {
      col_ = 0;
      ++i;
    } else if (c == '\n') {
      // The column is kept, and at the bottom row nothing scrolls.
      row_ = std::min(rows_ - 1, row_ + 1);
      ++i;
    } else if (c == '\b') {
      col_ = std::max(0, col_ - 1);
      ++i;
    } else if (c < 0x20) {
      return false;
    } else {
      // The lead byte gives the length and the top bits, and each following byte adds six more: E2
      // 95 90 gives 0x2550.
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (size_t k = 1; k < len && i + k < b.size(); ++k) {
        cp = (cp << 6) | (static_cast<uint8_t>(b[i + k]) & 0x3F);
      }
      put(cp);
      i += len;
    }
  }
  return true;
}

}  // namespace pcbas::term::testing
