// The loaded library: all state that outlives a call.
#pragma once

#include <array>
#include <cstdint>

#include "frame/platform.h"

namespace pcbas {

// One indicator of the key status display.
struct KeyIndicator {
  uint8_t label[15];
  uint8_t length;
  uint8_t fill;
  uint8_t on_attribute;
  uint8_t column;
  uint8_t row;
  uint8_t off_attribute;
};

inline constexpr std::array<KeyIndicator, 4> kInitialKeyTable = {{
    {{' ', 'I', 'N', 'S', 'E', 'R', 'T', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 8, ' ', 0x07, 0, 0, 0x07},
    {{' ', 'C', 'A', 'P', 'S', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 6, ' ', 0x07, 7, 0, 0x07},
    {{' ', 'N', 'U', 'M', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 5, ' ', 0x07, 12, 0, 0x07},
    {{' ', 'S', 'C', 'R', 'O', 'L', 'L', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 8, ' ', 0x07, 20, 0, 0x07},
}};

// The field editor's settings; CNFGSD changes them. Shapes are start scan line in the
// high byte, end scan line in the low byte, in the 14-line cells of the monochrome mode.
struct EditorSettings {
  uint8_t fill = '_';
  uint16_t insert_shape = 0x0B0D;
  uint16_t overwrite_shape = 0x000D;
  uint16_t tab_width = 1;  // 0 to 10
  uint8_t left_bracket = '[';
  uint8_t right_bracket = ']';
};

inline constexpr int kStrSize = 80;

// Constructed in its load-time state. Every procedure takes the library it runs in, so
// each test or program can have its own freshly loaded one. Copying a Library copies
// its state; the platform is shared.
class Library {
 public:
  explicit Library(Platform& platform) : platform_(&platform) {}

  Platform& pc() const { return *platform_; }

  // Mouse: -1 not yet tested, -2 switched off, else the reported button count.
  int16_t MOUSESTATE = -1;

  // Screen writer.
  uint16_t ZSEG = 0;
  uint8_t ZWAIT = 0;
  // A run found the CGA status port showing no retrace at all (no adapter behind it):
  // later runs store without waiting, so each does not wait out the port again, until
  // ZAPINI looks at the adapter anew.
  bool retrace_port_dead = false;

  // Mask letter set in force.
  uint8_t ACTIVET = 0;
  // Off by default: the letter masks and CASESTR, CASERANGE take ASCII letters alone.
  // On, the letters of code page 437 too (see cp437_letters.h).
  bool cp437_letters = false;

  // Field editor settings.
  EditorSettings editor;

  // Scratch line buffer shared within single calls.
  std::array<uint8_t, kStrSize> STR{};

  // Key status display.
  std::array<KeyIndicator, 4> KEYTABLE = kInitialKeyTable;
  uint8_t KEYMASK = 0x0F;
  uint8_t KEYLAST = 0;
  uint8_t KEYACTIVE = 0;

 private:
  Platform* platform_;
};

}  // namespace pcbas
