// Drawing and input for every screen: text through the screen writer, boxes, the top
// row and the status line, and one pass of input (a key or a click) at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "families.h"

namespace cards {

// Colours.
inline constexpr uint8_t kDesk = 0x17;      // white on blue
inline constexpr uint8_t kLabel = 0x1E;     // yellow on blue
inline constexpr uint8_t kBar = 0x70;       // black on grey
inline constexpr uint8_t kBarKey = 0x74;    // red on grey
inline constexpr uint8_t kField = 0x30;     // black on cyan
inline constexpr uint8_t kEditing = 0x3F;   // white on cyan
inline constexpr uint8_t kSelected = 0x2F;  // white on green
inline constexpr uint8_t kWarning = 0x4F;   // white on red
inline constexpr uint8_t kTitle = 0x1F;

// The program lays itself out in 24 rows, so an 80x24 terminal (the default of most)
// shows all of it; the terminal is asked to show those rows alone.
inline constexpr int kScreenRows = 24;
inline constexpr int kTopRow = 0;
inline constexpr int kMessageRow = 21;
inline constexpr int kHelpRow = 22;
inline constexpr int kStatusRow = 23;

// Frames in the PC's line-drawing set: corners, edges and fill.
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9";
inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC";

// Scan codes the program acts on.
namespace scan {
inline constexpr uint8_t kEsc = 0x01, kTab = 0x0F, kEnter = 0x1C, kF1 = 0x3B, kF2 = 0x3C,
                         kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41, kF8 = 0x42,
                         kF9 = 0x43, kF10 = 0x44, kHome = 0x47, kUp = 0x48, kPgUp = 0x49,
                         kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51,
                         kDel = 0x53, kAltT = 0x14, kAltP = 0x19;
// Tab as the program's key filter stores it (app.cpp).
inline constexpr uint8_t kFieldTab = 0x02;
// The window's close box, as a key no keyboard gives (see App): the 3 key's scan code
// with character 0, which function 00h passes as it stands.
inline constexpr uint8_t kClose = 0x04;
}
// Esc as the BIOS gives it, what a request to close is unless the program says.
inline constexpr uint16_t kEscKey = 0x011B;

struct Input {
  // kClose: the window's close box (or the window manager) asks the program to end.
  enum class Kind { kNone, kKey, kClick, kClose } kind = Kind::kNone;
  uint8_t ch = 0;    // character code of a key
  uint8_t scan = 0;  // scan code of a key
  int row = 0;       // 0-based cell of a click
  int column = 0;
  bool key(uint8_t s) const { return kind == Kind::kKey && scan == s; }
  bool extended(uint8_t s) const { return kind == Kind::kKey && ch == 0 && scan == s; }
};

class Ui {
 public:
  explicit Ui(pcbas::Session& session) : session_(session), lib_(session.library()) {}

  pcbas::Library& lib() { return lib_; }
  // The cursor, where a box, a table or a field goes: row and column from 0.
  void locate(int row, int column) { session_.locate(row + 1, column + 1); }

  void write(int row, int column, std::string_view text, uint8_t attr);
  // Text padded or cut to width.
  void write_padded(int row, int column, std::string_view text, int width, uint8_t attr);
  void fill(int row, int column, int width, uint8_t attr, char ch = ' ');
  void clear_desk();  // rows 1-22
  // A framed box with inner rows x columns at (row, column); style 0 at once.
  void box(int row, int column, int rows, int columns, std::string_view frame, uint8_t attr,
           int style);

  // The top row: title, file name and the key status display.
  void top_row(std::string_view title, std::string_view file);
  // The help line: "F1 Help" items, keys drawn in their own colour. A click on the
  // line picks the item under it, given back as its key.
  void help_line(std::string_view items);
  // The status line: the date, the time and the printer, redrawn when they change.
  void status_line(std::string_view left);
  void message(std::string_view text, uint8_t attr = kDesk);

  // One pass: the key display and the clock refreshed, then a key or a click if one
  // waits. A click on the help line comes back as that item's key.
  Input poll();
  // Passes until there is input.
  Input wait();
  // After the field editor ended on a press at this 0-based cell: waits for the
  // button to come up, and says whether it came up on the same cell, so the press is a
  // click there.
  bool released_on(int row, int column);
  // The key a click on the help line at this column picks, if any.
  bool help_item_at(int column, Input& key) const;

  // Asks whoever feeds the input to let a pass run again in ms milliseconds even with no
  // input, so the clock can change; the terminal front-end waits for input until then.
  std::function<void(int ms)> wake_in = [](int) {};

  // The field editor hides the mouse pointer when it ends; the next pass shows it again,
  // so the pointer is in view wherever a click does something.
  void pointer_hidden_by_editor() { pointer_shown_ = false; }

  // Whether printer 1 prints onto anything; without, the status line says "no printer".
  bool printer_attached = true;

  // Sound cues: a short rising sweep for a save, a shot for a refused action.
  void cue_saved();
  void cue_refused();

 private:
  void refresh_clock(bool always);
  // Where the left button came up, once it is up; nullopt while it is held.
  std::optional<std::pair<int, int>> release_cell();
  void show_pointer(bool show);

  pcbas::Session& session_;
  pcbas::Library& lib_;
  std::string help_;    // the help line's items
  std::string status_;  // the left part of the status line
  std::string clock_;   // what the clock part last showed
  bool pointer_shown_ = false;
  std::optional<std::pair<int, int>> press_;  // the cell of a press not yet released
  // The rows above the message row a long message covers, as they were.
  static constexpr int kMessageRows = 4;
  struct Covered {
    int row;
    std::array<uint16_t, 80> cells;
  };
  std::vector<Covered> covered_;
};

// A readable name of a scan code for an item such as "F2".
Input key_named(std::string_view name);

}  // namespace cards
