/*
 * Draws a text screen by comparing each frame with shown_, a record of what each cell of the
 * terminal now holds, and writing bytes just for the differences. render() starts over with a
 * clear when the sizes or the mode change or valid_ is false; otherwise it walks the visible
 * cells, then the notice or banner row, then the cursor. Motions go through move_to() and colours
 * through set_style(), which rely on pos_row_, pos_col_ and sgr_ to pick short sequences. These
 * records must match the bytes sent, so the returned string has to reach the terminal whole and in
 * order.
 */
#include "host/term/term_renderer.h"

#include <algorithm>
#include <array>

#include "host/cp437.h"

namespace pcbas::term {
namespace {

// PC colour bits are blue, green, red; ANSI numbers run red, green, blue.
constexpr uint8_t kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// What a cleared terminal shows: the bios default of light grey on black.
constexpr Style kEraseStyle{7, 0, false, false};

// NUL counts as a blank like the space, so a change from one to the other sends nothing.
bool is_blank(uint8_t ch) {
  return ch == ' ' || ch == 0;
}

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

// A CSI sequence with one number, leaving the number out where 1 is the default.
std::string csi_n(int n, char final_byte) {
  // n must be at least 1, since terminals take a motion of 0 as 1.
  std::string s = "\x1b[";
  if (n != 1) append_number(s, n);
  s += final_byte;
  return s;
}

constexpr uint32_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Takes 16-255 only: below 16 the subtraction would wrap and index past kCubeLevels. Entry 130
// gives i = 114, so levels 3, 1 and 0, which is 0xAF5F00; entry 232 is the first grey, 0x080808.
constexpr uint32_t rgb256(uint8_t index) {
  if (index >= 232) {
    const uint32_t g = 8 + 10 * (index - 232u);
    return g << 16 | g << 8 | g;
  }
  const uint32_t i = index - 16u;
  return kCubeLevels[i / 36] << 16 | kCubeLevels[i / 6 % 6] << 8 | kCubeLevels[i % 6];
}

constexpr uint32_t distance(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int shift : {16, 8, 0}) {
    const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += static_cast<uint32_t>(x * x);
  }
  return d;
}

// The nearest entry for each PC colour, found once: entries 0-15 are left out, since
// they are the terminal's own 16 colours, whatever it made of them.
constexpr std::array<uint8_t, 16> kPalette256 = [] {
  std::array<uint8_t, 16> t{};
  for (size_t c = 0; c < 16; ++c) {
    uint8_t best = 16;
    for (int i = 16; i < 256; ++i) {
      // Brown 0xAA5500 ends at entry 130 (0xAF5F00), at distance 25 + 100 + 0 = 125.
      if (distance(rgb256(static_cast<uint8_t>(i)), kPalette[c]) <
          distance(rgb256(best), kPalette[c])) {
        best = static_cast<uint8_t>(i);
      }
    }
    t[c] = best;
  }
  return t;
}();

// Adds one colour to a parameter list, with its own separator, so a caller may pass a list that is
// empty or already begun.
void colour_params(std::string& p, uint8_t colour, bool background, ColourDepth depth) {
  if (!p.empty()) p += ';';
  if (depth == ColourDepth::k256) {
    p += background ? "48;5;" : "38;5;";
    append_number(p, kPalette256[colour & 15]);
    return;
  }
  if (depth == ColourDepth::kTrueColour) {
    uint32_t rgb = kPalette[colour & 15];
    p += background ? "48;2;" : "38;2;";
    append_number(p, static_cast<int>(rgb >> 16));
    p += ';';
    append_number(p, static_cast<int>((rgb >> 8) & 0xFF));
    p += ';';
    append_number(p, static_cast<int>(rgb & 0xFF));
    return;
  }
  // Blue (1) as foreground gives 30 + 4 = 34; light red (12) as background gives 100 + 1 = 101.
  int base = colour < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
  append_number(p, base + kAnsiOf[colour & 7]);
}

}  // namespace

uint32_t pc_rgb(uint8_t colour) {
  return kPalette[colour & 15];
}

uint8_t palette256_of(uint8_t colour) {
  return kPalette256[colour & 15];
}

// Entries below 16 give 0, because their colours are the terminal's choice and rgb256 cannot take
// them.
uint32_t palette256_rgb(uint8_t index) {
  return index < 16 ? 0 : rgb256(index);
}

// In colour, 9Eh is yellow on blue with blink, or yellow on background 9 when bit 7 means
// brightness.
Style style_of(uint8_t a, bool monochrome, bool blink_as_bright, bool* invisible) {
  if (invisible) *invisible = false;
  Style s;
  bool bit7 = (a & 0x80) != 0;
  if (!monochrome) {
    s.fg = a & 0x0F;
    s.bg = (a >> 4) & 0x07;
    if (bit7) {
      if (blink_as_bright) {
        s.bg |= 0x08;
      } else {
        s.blink = true;
      }
    }
    return s;
  }
  // The monochrome adapter knows normal, intense, underline, reverse and invisible.
  uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
  bool intense = (a & 0x08) != 0;
  // 00h, 08h, 80h and 88h all come here. The style returned would still show a glyph, so the
  // caller has to blank it when the flag is set.
  if (fg == 0 && bg == 0) {
    if (invisible) *invisible = true;
    return kEraseStyle;
  }
  if (fg == 0 && bg == 7) {
    s.fg = 0;
    s.bg = 7;
  } else {
    // Other background bits are dropped: 17h looks like 07h. 01h is underlined, 09h underlined and
    // intense.
    s.fg = intense ? 15 : 7;
    s.bg = 0;
    s.underline = fg == 1;
  }
  s.blink = bit7 && !blink_as_bright;
  return s;
}

CursorShape cursor_shape_of(uint8_t start, uint8_t end, bool monochrome) {
  if (start & 0x20) return CursorShape::kHidden;
  int s = start & 0x1F, e = end & 0x1F;
  if (s > e) return CursorShape::kHidden;
  int cell_height = monochrome ? 14 : 8;
  // A block covers more than half the cell. With 8 lines, 6-7 is an underline (4 > 8 fails), 0-7 a
  // block (16 > 8), and exactly half, 4-7, still an underline.
  return (e - s + 1) * 2 > cell_height ? CursorShape::kBlock : CursorShape::kUnderline;
}

TermRenderer::TermRenderer(Capabilities caps) : caps_(caps) {}

void TermRenderer::invalidate() {
  valid_ = false;
}

void TermRenderer::set_exit_hint(std::string hint) {
  exit_hint_ = std::move(hint);
  valid_ = false;
}

// Judges by the terminal size stored at the last render, so render() stores the new size before it
// calls this. Before any render the size is 0x0 and the text is cut to nothing.
std::string TermRenderer::notice(int screen_columns, int screen_rows) const {
  // A screen of up to 40 columns is drawn two terminal columns to a cell, so 40 needs 80.
  const int need_cols = screen_columns <= 40 ? 2 * screen_columns : screen_columns;
  if (term_rows_ >= screen_rows && term_cols_ >= need_cols) return {};
  std::string n = exit_hint_.empty() ? "" : exit_hint_ + " | ";
  n += "terminal " + std::to_string(term_cols_) + "x" + std::to_string(term_rows_) +
       ", the screen needs " + std::to_string(need_cols) + "x" + std::to_string(screen_rows);
  if (static_cast<int>(n.size()) > term_cols_)
    n.resize(static_cast<size_t>(std::max(term_cols_, 0)));
  return n;
}

// No repaint is needed: the next render compares the text with notice_shown_ and redraws that row
// alone.
void TermRenderer::set_banner(std::string text) {
  banner_ = std::move(text);
}

void TermRenderer::set_capabilities(const Capabilities& caps) {
  caps_ = caps;
  // shown_ and sgr_ hold PC colours, not the codes sent for them, so a new colour depth would go
  // unnoticed without a full repaint.
  valid_ = false;
}

// On a blank the foreground and blink cannot be seen, so they do not count as a difference; the
// background and underline do.
bool TermRenderer::same_look(const Shown& a, const Shown& b) const {
  if (is_blank(a.ch) && is_blank(b.ch)) {
    return a.style.bg == b.style.bg && a.style.underline == b.style.underline;
  }
  return a.ch == b.ch && a.style == b.style;
}

void TermRenderer::set_style(std::string& out, const Style& t) {
  std::string p;
  // With the state unknown, a reset comes first and everything is stated. Otherwise only the
  // differences go out: from 7 on 0 to 15 on 0 is just 97 in the 16-colour mode.
  if (!sgr_) {
    p = "0";
    if (t.blink) p += ";5";
    if (t.underline) p += ";4";
    colour_params(p, t.fg, false, caps_.colour);
    colour_params(p, t.bg, true, caps_.colour);
  } else {
    const Style& c = *sgr_;
    if (c == t) return;
    if (c.blink != t.blink) p += t.blink ? "5" : "25";
    if (c.underline != t.underline) {
      if (!p.empty()) p += ';';
      p += t.underline ? "4" : "24";
    }
    if (c.fg != t.fg) colour_params(p, t.fg, false, caps_.colour);
    if (c.bg != t.bg) colour_params(p, t.bg, true, caps_.colour);
  }
  out += "\x1b[";
  out += p;
  out += 'm';
  sgr_ = t;
}

void TermRenderer::full_clear(std::string& out) {
  sgr_.reset();
  // The style goes before the erase, because many terminals fill erased cells with the current
  // background. shown_ is filled with this same style.
  set_style(out, kEraseStyle);
  out += "\x1b[2J";
  pos_known_ = false;
}

// The absolute position is the fallback and wins ties; relative motions are tried only while the
// cursor's place is known. Columns here are terminal columns, not screen cells.
void TermRenderer::move_to(std::string& out, int row, int col, int cell_width) {
  if (pos_known_ && pos_row_ == row && pos_col_ == col) return;
  std::string best = "\x1b[";
  if (row != 0 || col != 0) append_number(best, row + 1);
  if (col != 0) {
    best += ';';
    append_number(best, col + 1);
  }
  best += 'H';
  if (pos_known_) {
    std::string vertical;
    int dr = row - pos_row_;
    if (dr > 0) {
      // LF has to move straight down and keep the column, since the horizontal part is counted
      // from pos_col_. The target row lies below, so the cursor is not on the last row and nothing
      // scrolls.
      vertical = dr <= 4 ? std::string(static_cast<size_t>(dr), '\n') : csi_n(dr, 'B');
    } else if (dr < 0) {
      vertical = csi_n(-dr, 'A');
    }
    if (dr != 0) {
      std::string vpa = "\x1b[";
      append_number(vpa, row + 1);
      vpa += 'd';
      // From row 22 up to row 4, the relative form needs ESC [18A, five bytes, and the absolute
      // row ESC [5d, four.
      if (vpa.size() < vertical.size()) vertical = vpa;
    }
    int dc = col - pos_col_;
    std::string horizontal;
    if (dc != 0) {
      std::vector<std::string> options;
      if (dc > 0) {
        options.push_back(csi_n(dc, 'C'));
        // Rewriting the cells in between is often shorter than a motion.
        if (dr == 0 && dc <= 8 * cell_width && sgr_) {
          std::string gap;
          bool ok = true;
          for (int tc = pos_col_; tc < col && ok; tc += cell_width) {
            const Shown& s = shown_[static_cast<size_t>(row * columns_ + tc / cell_width)];
            bool blank = is_blank(s.ch);
            // A cell may be written again only if the style in force shows it exactly as it is; a
            // blank needs just the same background and underline.
            ok = blank ? (s.style.bg == sgr_->bg && s.style.underline == sgr_->underline)
                       : s.style == *sgr_;
            gap += cp437_utf8(s.ch);
            if (cell_width == 2) gap += ' ';
          }
          if (ok) options.push_back(gap);
        }
      } else {
        options.push_back(csi_n(-dc, 'D'));
        if (-dc <= 3) options.emplace_back(static_cast<size_t>(-dc), '\b');
      }
      if (col == 0) {
        options.emplace_back("\r");
      } else {
        std::string cr = "\r";  // built in place: GCC 12 misreads "\r" + string at -O3
        cr += csi_n(col, 'C');
        options.push_back(std::move(cr));
      }
      std::string cha = "\x1b[";
      append_number(cha, col + 1);
      cha += 'G';
      options.push_back(cha);
      horizontal = *std::min_element(options.begin(), options.end(),
                                     [](auto& a, auto& b) { return a.size() < b.size(); });
    }
    if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
  }
  out += best;
  pos_known_ = true;
  pos_row_ = row;
  pos_col_ = col;
}

void TermRenderer::put_cell(std::string& out, const Shown& cell, int cell_width) {
  Style st = cell.style;
  // A blank shows only its background and underline: keep the colours in force.
  if (is_blank(cell.ch) && sgr_) {
    // This saves a colour change for something invisible. The caller records the cell's own
    // colours in shown_, which does no harm as same_look() ignores them on blanks.
    st.fg = sgr_->fg;
    st.blink = sgr_->blink;
  }
  set_style(out, st);
  out += cp437_utf8(cell.ch);
  if (cell_width == 2) out += ' ';
  pos_col_ += cell_width;
  // Past the last column the terminal's idea of the cursor is its own.
  if (pos_col_ >= term_cols_) pos_known_ = false;
}

std::string TermRenderer::render(const ScreenFrame& frame, int term_rows, int term_columns) {
  std::string out;
  // A frame with fewer cells than its size promises is ignored, and the records stay as they were.
  if (frame.columns <= 0 || frame.rows <= 0 ||
      frame.cells.size() < static_cast<size_t>(frame.columns) * static_cast<size_t>(frame.rows)) {
    return out;
  }
  term_rows = std::max(term_rows, 0);
  term_columns = std::max(term_columns, 0);
  if (!valid_ || term_rows != term_rows_ || term_columns != term_cols_ ||
      frame.columns != columns_ || frame.rows != rows_ || frame.monochrome != mono_) {
    term_rows_ = term_rows;
    term_cols_ = term_columns;
    columns_ = frame.columns;
    rows_ = frame.rows;
    mono_ = frame.monochrome;
    // The record matches the cleared terminal, so blank cells on black cost nothing in the
    // repaint. The cursor's shape and visibility are forgotten and sent anew.
    shown_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_),
                  Shown{' ', kEraseStyle});
    full_clear(out);
    shape_.reset();
    cursor_visible_.reset();
    notice_shown_.clear();
    valid_ = true;
  }
  const int cell_width = columns_ <= 40 ? 2 : 1;
  // A terminal too small shows the top-left part and, in its last row, what it needs.
  std::string notice_text = notice(columns_, rows_);
  if (notice_text.empty()) notice_text = banner_.substr(0, static_cast<size_t>(term_cols_));
  if (notice_text != notice_shown_ && !notice_shown_.empty() && term_rows_ - 1 < rows_ &&
      term_rows_ > 0) {
    // The row under a line that goes away is drawn again.
    for (int c = 0; c < columns_; ++c) {
      // style_of() gives no colour of FFh, so this marker equals no wanted cell and the whole row
      // is redrawn once it is visible.
      shown_[static_cast<size_t>((term_rows_ - 1) * columns_ + c)] = Shown{1, Style{0xFF, 0xFF}};
    }
  }
  // A notice or banner takes the terminal's last row away from the screen. On a terminal with no
  // rows this may be -1, which draws no cells and keeps the cursor out of view.
  const int vis_rows = std::min(rows_, notice_text.empty() ? term_rows_ : term_rows_ - 1);
  const int vis_cols = std::min(columns_, term_cols_ / cell_width);
  // An erase runs to the terminal's edge, not the screen's: with 80 columns shown in 100, a blue
  // run would colour the 20 beyond. So where the edges differ, only black runs are erased.
  const bool el_reaches_edge = vis_cols * cell_width == term_cols_;

  for (int r = 0; r < vis_rows; ++r) {
    for (int c = 0; c < vis_cols; ++c) {
      size_t i = static_cast<size_t>(r * columns_ + c);
      const Cell& cell = frame.cells[i];
      bool invisible = false;
      Shown want{cell.ch, style_of(cell.attr, mono_, caps_.blink_as_bright_background, &invisible)};
      if (invisible) want.ch = ' ';
      if (same_look(shown_[i], want)) continue;

      // A run of blanks to the end of the row goes out as one erase.
      if (is_blank(want.ch) && !want.style.underline &&
          (el_reaches_edge || want.style.bg == kEraseStyle.bg)) {
        int differing = 0;
        bool all_blank = true;
        for (int k = c; k < vis_cols && all_blank; ++k) {
          const Cell& kc = frame.cells[static_cast<size_t>(r * columns_ + k)];
          bool inv = false;
          Shown w{kc.ch, style_of(kc.attr, mono_, caps_.blink_as_bright_background, &inv)};
          if (inv) w.ch = ' ';
          all_blank = is_blank(w.ch) && w.style.bg == want.style.bg && !w.style.underline;
          if (!same_look(shown_[static_cast<size_t>(r * columns_ + k)], w)) ++differing;
        }
        // The erase itself takes three bytes, so up to three differing cells are written one by
        // one instead.
        if (all_blank && differing > 3) {
          move_to(out, r, c * cell_width, cell_width);
          Style st = want.style;
          if (sgr_) {
            st.fg = sgr_->fg;
            st.blink = sgr_->blink;
          }
          set_style(out, st);
          out += "\x1b[K";
          for (int k = c; k < vis_cols; ++k) {
            shown_[static_cast<size_t>(r * columns_ + k)] = Shown{' ', st};
          }
          // The erase has settled the rest of the row. It leaves the cursor where it was, so the
          // known position still holds.
          break;
        }
      }
      move_to(out, r, c * cell_width, cell_width);
      put_cell(out, want, cell_width);
      shown_[i] = want;
    }
  }

  // A row of the screen under a line that went away was drawn again above; a row below
  // the screen is cleared.
  if (notice_text != notice_shown_ && term_rows_ > 0 &&
      (!notice_text.empty() || term_rows_ - 1 >= rows_)) {
    move_to(out, term_rows_ - 1, 0, 1);
    set_style(out, Style{0, 7, false, false});
    for (char c : notice_text) out += c;
    // The text is sent as bytes without counting columns, so the next motion must be absolute.
    pos_known_ = false;
    set_style(out, kEraseStyle);
    // A text that fills the row leaves the cursor at the last column, where an erase could take
    // its last character.
    if (static_cast<int>(notice_text.size()) < term_cols_) out += "\x1b[K";
  }
  notice_shown_ = notice_text;

  CursorShape shape = cursor_shape_of(frame.cursor_start, frame.cursor_end, mono_);
  bool in_view = frame.cursor_row >= 0 && frame.cursor_row < vis_rows && frame.cursor_column >= 0 &&
                 frame.cursor_column < vis_cols;
  bool visible = shape != CursorShape::kHidden && in_view;
  if (visible) {
    // This comes after all drawing, so that the cursor rests on its own cell. A hidden cursor is
    // not moved, and its shape waits until it shows again.
    move_to(out, frame.cursor_row, frame.cursor_column * cell_width, cell_width);
    if (shape_ != shape) {
      if (caps_.linux_cursor) {
        out += shape == CursorShape::kBlock ? "\x1b[?6c" : "\x1b[?2c";
      } else {
        out += shape == CursorShape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
      }
      shape_ = shape;
    }
  }
  if (cursor_visible_ != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  return out;
}

}  // namespace pcbas::term
