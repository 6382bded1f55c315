// The video adapter's part of the PC model. The BIOS keeps its own record of the video
// state in the BIOS data area (mode, columns, page, cursors), as on a PC; the adapter
// itself knows its mode, its monitor and what its status port shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/virtual_pc.h"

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

struct Video {
  uint8_t mode = 3;   // the mode the adapter is in
  bool mono = false;  // a monochrome monitor: what 12h/10h reports
  bool ega = true;    // the BIOS answers 12h/10h (false: a CGA)
  RetraceScript retrace;
  size_t retrace_pos = 0;

  // The next reading of the status port.
  uint8_t status();
};

int columns_of_mode(uint8_t mode);
bool is_text_mode(uint8_t mode);
uint32_t page_size_of_mode(uint8_t mode);

}  // namespace pcbas
