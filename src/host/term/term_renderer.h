// Turns snapshots of the PC's text screen into the terminal bytes that show them:
// only the cells that changed, with the shortest cursor motion and colour changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/cell.h"
#include "host/screen_frame.h"

namespace pcbas::term {

// The terminal's own 16 colours, the 256-colour palette (whose cube and greys hold the
// PC's 16 closely), or truecolour.
enum class ColourDepth { kAnsi16, k256, kTrueColour };

struct Capabilities {
  ColourDepth colour = ColourDepth::kAnsi16;
  // Attribute bit 7 as a bright background instead of blink, as a program may ask
  // the adapter to show it.
  bool blink_as_bright_background = false;
  // The Linux console sets the cursor shape with its own sequence, not DECSCUSR.
  bool linux_cursor = false;
};

enum class CursorShape { kHidden, kUnderline, kBlock };

// How a cell looks on the terminal: colours 0-15 in PC numbering.
struct Style {
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  bool underline = false;
  bool operator==(const Style&) const = default;
};

// The PC palette, 0xRRGGBB, brown for colour 6.
uint32_t pc_rgb(uint8_t colour);
// The entry of the 256-colour palette (its 6x6x6 cube or its greys) nearest a PC colour.
uint8_t palette256_of(uint8_t colour);
// The colour an entry of that palette's cube or greys shows, 0xRRGGBB (16-255).
uint32_t palette256_rgb(uint8_t index);
// The style of a PC attribute; for invisible monochrome cells the glyph becomes blank.
Style style_of(uint8_t attribute, bool monochrome, bool blink_as_bright, bool* invisible = nullptr);
CursorShape cursor_shape_of(uint8_t start, uint8_t end, bool monochrome);

class TermRenderer {
 public:
  explicit TermRenderer(Capabilities caps = {});

  // The bytes that bring the terminal from what it shows now to the frame, for a
  // terminal of the given size. Empty when nothing changed.
  std::string render(const ScreenFrame& frame, int term_rows, int term_columns);

  // Forget what the terminal shows: the next render clears and repaints it.
  void invalidate();

  const Capabilities& capabilities() const { return caps_; }
  void set_capabilities(const Capabilities& caps);
  // The program's key to leave: a terminal too small for the screen shows it, with the
  // size needed, in its last row.
  void set_exit_hint(std::string hint);
  // The notice of a terminal too small, empty when the screen fits.
  std::string notice(int screen_columns, int screen_rows) const;
  // A line of the front-end's own, shown in the terminal's last row over the screen
  // until it is set empty; a notice of a terminal too small goes first.
  void set_banner(std::string text);

 private:
  struct Shown {
    uint8_t ch = ' ';
    Style style;
  };

  void full_clear(std::string& out);
  void move_to(std::string& out, int row, int col, int cell_width);
  void set_style(std::string& out, const Style& s);
  bool same_look(const Shown& a, const Shown& b) const;
  void put_cell(std::string& out, const Shown& cell, int cell_width);

  Capabilities caps_;
  bool valid_ = false;
  int term_rows_ = 0, term_cols_ = 0, columns_ = 0, rows_ = 0;
  bool mono_ = false;
  std::vector<Shown> shown_;
  std::optional<Style> sgr_;  // the terminal's current SGR state, when known
  bool pos_known_ = false;
  int pos_row_ = 0, pos_col_ = 0;  // terminal columns, 0-based
  std::optional<CursorShape> shape_;
  std::optional<bool> cursor_visible_;
  std::string exit_hint_;
  std::string notice_shown_;
  std::string banner_;
};

}  // namespace pcbas::term
