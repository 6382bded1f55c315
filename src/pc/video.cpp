// Video BIOS and text video RAM. The BIOS data area holds the video state, as on a real
// PC, so a routine that reads it directly sees what the BIOS calls report.
#include "pc/video.h"

#include <algorithm>

namespace pcbas {

// A mode not listed, known or not, counts as 80 columns; set_mode stores the result in the BIOS
// data area.
int columns_of_mode(uint8_t mode) {
  switch (mode) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 0x0D:
    case 0x13:
      return 40;
    default:
      return 80;
  }
}

bool is_text_mode(uint8_t mode) {
  return mode <= 3 || mode == 7;
}

// Zero means there are no pages to flip: set_mode then stores 0x4000 as the size, and
// set_active_page takes page 0 alone.
uint32_t page_size_of_mode(uint8_t mode) {
  if (is_text_mode(mode)) return columns_of_mode(mode) == 40 ? 2048 : 4096;
  return 0;  // graphics modes here have a single page
}

Video::Video(Board& board, PortTable& ports) : board_(board) {
  ports.attach(kPortCgaStatus, *this);
}

uint8_t Video::port_read(uint16_t) {
  switch (retrace_.kind) {
    case RetraceScript::Kind::kAlways:
      return kStatusRetrace | kStatusVerticalRetrace;
    case RetraceScript::Kind::kNever:
      return 0x00;
    case RetraceScript::Kind::kPattern:
      break;
  }
  if (retrace_.pattern.empty()) return 0x00;
  // Each read uses up one byte of the pattern, and the position wraps: three bytes are read at 0,
  // 1, 2, then 0 again.
  uint8_t v = retrace_.pattern[retrace_pos_ % retrace_.pattern.size()];
  retrace_pos_ = (retrace_pos_ + 1) % retrace_.pattern.size();
  return v;
}

void Video::set_retrace(RetraceScript script) {
  retrace_ = std::move(script);
  // A new script plays from its first byte, not from where the last one had got to.
  retrace_pos_ = 0;
}

void Video::set_monochrome_equipment(bool mono) {
  mono_ = mono;
  uint16_t eq = board_.bda16(kBdaEquipment);
  // Only the video bits of the equipment word change; its other bits keep their values. The
  // current mode stays as it is.
  eq = static_cast<uint16_t>((eq & ~kEquipmentVideoMask) |
                             (mono ? kEquipmentMono : kEquipmentColour80));
  board_.set_bda16(kBdaEquipment, eq);
}

void Video::set_ega_bios(bool answers) {
  ega_ = answers;
}

void Video::ega_info(uint8_t& colour_mono) const {
  // Without an EGA BIOS the caller's value is left untouched, so it must be set beforehand.
  if (ega_) colour_mono = mono_ ? 1 : 0;
}

void Video::set_mode(uint8_t mode) {
  mode_ = mode;
  board_.bda8(kBdaVideoMode) = mode;
  board_.set_bda16(kBdaColumns, static_cast<uint16_t>(columns_of_mode(mode)));
  uint32_t page_size = page_size_of_mode(mode);
  board_.set_bda16(kBdaPageSize, static_cast<uint16_t>(page_size ? page_size : 0x4000));
  board_.set_bda16(kBdaPageOffset, 0);
  board_.bda8(kBdaActivePage) = 0;
  for (int p = 0; p < kPages; ++p)
    board_.set_bda16(static_cast<uint16_t>(kBdaCursorPos + 2 * p), 0);
  bool mono_text = mode == 7;
  // The low byte is the cursor's last scan line and the high byte its first: 11 to 12 in mode 7,
  // otherwise 6 to 7.
  board_.bda8(kBdaCursorShape) = mono_text ? 12 : 7;
  board_.bda8(kBdaCursorShape + 1) = mono_text ? 11 : 6;
  board_.set_bda16(kBdaCrtcPort, mono_text ? 0x3B4 : 0x3D4);
  board_.bda8(kBdaRowsLess1) = kTextRows - 1;

  uint8_t* window = board_.mem.data();
  if (is_text_mode(mode)) {
    uint8_t* p = window + text_base_of_mode(mode);
    // 0x8000 bytes span eight pages of 4096, so hidden pages are blanked too, each cell a space
    // with attribute 7.
    for (uint32_t i = 0; i < 0x8000; i += 2) {
      p[i] = ' ';
      p[i + 1] = 0x07;
    }
  } else {
    std::fill(window + 0xB8000, window + 0xC0000, uint8_t{0});
    if (mode >= 0x0D) std::fill(window + 0xA0000, window + 0xB0000, uint8_t{0});
  }
}

void Video::set_active_page(uint8_t page) {
  if (page >= kPages) return;
  uint32_t size = page_size_of_mode(mode_);
  // A refused page changes nothing. An accepted one moves only the stored page and offset: page 2
  // in 80 columns gives 2 * 4096 = 8192.
  if (size == 0 && page != 0) return;
  board_.bda8(kBdaActivePage) = page;
  board_.set_bda16(kBdaPageOffset, static_cast<uint16_t>(page * size));
}

Cell Video::cell_on_page(int page, int row, int column) const {
  const auto a = cell_address(page, row, column);
  // A position without an address reads as character 0, attribute 0.
  if (!a) return {0, 0};
  return {board_.mem[*a], board_.mem[*a + 1]};
}

Cell Video::cell(int row, int column) const {
  return cell_on_page(active_page(), row, column);
}

std::vector<std::string> Video::screen_rows() const {
  std::vector<std::string> rows;
  int cols = text_columns();
  for (int r = 0; r < kTextRows; ++r) {
    std::string line(static_cast<size_t>(cols), ' ');
    // Characters are copied as raw screen bytes, without translation, and attributes are dropped.
    for (int c = 0; c < cols; ++c) line[static_cast<size_t>(c)] = static_cast<char>(cell(r, c).ch);
    rows.push_back(std::move(line));
  }
  return rows;
}

std::string Video::screen_text() const {
  std::string out;
  auto rows = screen_rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // Line ends go between rows, so none follows the last.
    if (i) out += '\n';
    out += rows[i];
  }
  return out;
}

CursorInfo Video::cursor() const {
  uint8_t page = active_page();
  // Each page has its own word, column low and row high; the mask keeps the lookup within eight of
  // them.
  uint16_t pos = static_cast<uint16_t>(kBdaCursorPos + 2 * (page & 7));
  return {board_.bda8(static_cast<uint16_t>(pos + 1)), board_.bda8(pos),
          board_.bda8(kBdaCursorShape + 1), board_.bda8(kBdaCursorShape)};
}

}  // namespace pcbas
