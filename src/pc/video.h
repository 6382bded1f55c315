// The video adapter and its BIOS. The BIOS keeps its own record of the video state in
// the BIOS data area (mode, columns, page, cursors), as on a PC; the adapter itself
// knows its mode, its monitor and what its status port shows. Text video memory is the
// board's, at B000:0000 to BFFF:000F.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/cell.h"
#include "frame/platform.h"
#include "pc/board.h"
#include "pc/ports.h"

namespace pcbas {

inline constexpr int kTextRows = 25;
inline constexpr int kPages = 8;

// The BIOS's record of the video state in its data area, kept in step by the BIOS
// calls (the columns and page offset are in frame/platform.h).
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaPageSize = 0x4C;
inline constexpr uint16_t kBdaCursorPos = 0x50;    // 8 words: column, row
inline constexpr uint16_t kBdaCursorShape = 0x60;  // end, start
inline constexpr uint16_t kBdaActivePage = 0x62;
inline constexpr uint16_t kBdaCrtcPort = 0x63;
inline constexpr uint16_t kBdaRowsLess1 = 0x84;  // EGA and later: text rows - 1

// Status port 3DAh bits.
inline constexpr uint8_t kStatusRetrace = 0x01;          // horizontal or vertical retrace
inline constexpr uint8_t kStatusVerticalRetrace = 0x08;  // vertical retrace

// Equipment word bits 4-5: the initial video mode.
inline constexpr uint16_t kEquipmentVideoMask = 0x0030;
inline constexpr uint16_t kEquipmentColour80 = 0x0020;
inline constexpr uint16_t kEquipmentMono = 0x0030;

// Status port 3DAh behaviour: retrace bits on every read, never, or a repeating pattern.
struct RetraceScript {
  enum class Kind { kAlways, kNever, kPattern } kind = Kind::kPattern;
  std::vector<uint8_t> pattern = {0x00, 0x01, 0x09, 0x08};  // repeats
};

int columns_of_mode(uint8_t mode);
bool is_text_mode(uint8_t mode);
uint32_t page_size_of_mode(uint8_t mode);
// Where the text pages begin: the monochrome adapter's memory, or the colour one's.
constexpr uint32_t text_base_of_mode(uint8_t mode) {
  return mode == 7 ? kVideoBase : kVideoBase + 0x8000;
}

class Video final : public PortDevice {
 public:
  // Answers the colour adapter's status port.
  Video(Board& board, PortTable& ports);

  // --- The BIOS, interrupt 10h ---
  VideoMode get_mode() const;                                  // 0Fh
  CursorInfo get_cursor(uint8_t page) const;                   // 03h
  void set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 02h
  void set_cursor_shape(uint8_t start, uint8_t end);           // 01h
  void ega_info(uint8_t& colour_mono) const;                   // 12h/10h

  uint8_t port_read(uint16_t port) override;  // 3DAh: the next reading of the status port
  void port_write(uint16_t, uint8_t) override {}

  // --- Controls ---
  void set_monochrome_equipment(bool mono);  // equipment word bits 4-5
  void set_ega_bios(bool answers);           // does 12h/10h answer (false: a CGA)
  void set_retrace(RetraceScript script);
  // Setting a mode clears its pages, selects page 0 and updates the BIOS data area
  // (columns, page offset). Modes 0-7 and graphics numbers such as 13h are known.
  void set_mode(uint8_t mode);
  void set_active_page(uint8_t page);
  uint8_t active_page() const;
  uint8_t mode() const { return mode_; }
  int text_columns() const;  // of the mode in force
  int text_rows() const { return kTextRows; }
  // The cell of the active page (or of the given page) at 0-based row and column.
  Cell cell(int row, int column) const;
  Cell cell_on_page(int page, int row, int column) const;
  // Where that cell lies in memory, in the text mode in force; nullopt off the page.
  std::optional<uint32_t> cell_address(int page, int row, int column) const;
  // The active page's characters, one string of raw bytes per row.
  std::vector<std::string> screen_rows() const;
  // The same rows joined by '\n'.
  std::string screen_text() const;
  CursorInfo cursor() const;  // of the active page
  // Start/end scan lines of the cursor shape.
  std::pair<uint8_t, uint8_t> cursor_shape() const;
  // Text video memory through its one bounded view.
  VideoRamWindow ram() const;

 private:
  Board& board_;
  uint8_t mode_ = 3;   // the mode the adapter is in
  bool mono_ = false;  // a monochrome monitor: what 12h/10h reports
  bool ega_ = true;    // the BIOS answers 12h/10h (false: a CGA)
  RetraceScript retrace_;
  size_t retrace_pos_ = 0;
};

inline VideoMode Video::get_mode() const {
  return {board_.bda8(kBdaVideoMode), static_cast<uint8_t>(board_.bda16(kBdaColumns)),
          board_.bda8(kBdaActivePage)};
}

inline CursorInfo Video::get_cursor(uint8_t page) const {
  CursorInfo c{0, 0, board_.bda8(kBdaCursorShape + 1), board_.bda8(kBdaCursorShape)};
  // Pages past the eighth have no cursor slot; the BIOS would read unrelated data.
  if (page < kPages) {
    c.column = board_.bda8(static_cast<uint16_t>(kBdaCursorPos + 2 * page));
    c.row = board_.bda8(static_cast<uint16_t>(kBdaCursorPos + 2 * page + 1));
  }
  return c;
}

inline void Video::set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  // A page past the eighth would overwrite the cursor shape and page words.
  if (page >= kPages) return;
  board_.bda8(static_cast<uint16_t>(kBdaCursorPos + 2 * page)) = column;
  board_.bda8(static_cast<uint16_t>(kBdaCursorPos + 2 * page + 1)) = row;
}

inline void Video::set_cursor_shape(uint8_t start, uint8_t end) {
  board_.bda8(kBdaCursorShape) = end;
  board_.bda8(kBdaCursorShape + 1) = start;
}

inline uint8_t Video::active_page() const {
  return board_.bda8(kBdaActivePage);
}

inline int Video::text_columns() const {
  return columns_of_mode(mode_);
}

inline std::pair<uint8_t, uint8_t> Video::cursor_shape() const {
  return {board_.bda8(kBdaCursorShape + 1), board_.bda8(kBdaCursorShape)};
}

inline std::optional<uint32_t> Video::cell_address(int page, int row, int column) const {
  const int cols = text_columns();
  if (page < 0 || page >= kPages || row < 0 || row >= kTextRows || column < 0 || column >= cols) {
    return std::nullopt;
  }
  return text_base_of_mode(mode_) + static_cast<uint32_t>(page) * page_size_of_mode(mode_) +
         2u * static_cast<uint32_t>(row * cols + column);
}

inline VideoRamWindow Video::ram() const {
  return {kVideoBase, board_.mem.data() + kVideoBase, kVideoSize};
}

}  // namespace pcbas
