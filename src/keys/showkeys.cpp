#include "keys/showkeys.h"

#include <algorithm>

#include "screen/zapwrt.h"

namespace pcbas {

namespace {

constexpr uint8_t kShiftKeys = kFlagLeftShift | kFlagRightShift;
constexpr uint8_t kLabelSize = sizeof(KeyIndicator::label);

// Kept out of line so the polling path stays one read and one compare.
[[gnu::noinline]] void draw_indicators(Library& lib, uint8_t flags) {
  for (int i = 0; i < 4; ++i) {
    if ((lib.KEYMASK & (1u << i)) == 0) continue;
    const KeyIndicator& k = lib.KEYTABLE[i];
    bool on = (flags & (0x80u >> i)) != 0;
    // Shift makes the two case keys act reversed, so show what typing would give.
    if ((i == 1 || i == 2) && (flags & kShiftKeys) != 0) on = !on;
    // The record holds at most 15 label bytes, whatever was stored in its length.
    const uint8_t length = std::min(k.length, kLabelSize);
    if (on) {
      ZAPWRT(lib, k.row, k.column, length, k.label, k.on_attribute);
    } else {
      std::fill_n(lib.STR.begin(), length, k.fill);
      ZAPWRT(lib, k.row, k.column, length, lib.STR.data(), k.off_attribute);
    }
  }
}

}  // namespace

void SHOWKEYS(Library& lib) {
  if (lib.KEYACTIVE == 0) return;
  const uint8_t flags = lib.pc().kbd_flags();
  if (flags == lib.KEYLAST) return;
  lib.KEYLAST = flags;
  draw_indicators(lib, flags);
}

void KEYSTATS(Library& lib, int16_t& mode) {
  ZAPINI(lib);
  if (mode == -1) {
    lib.KEYACTIVE = 0;
    return;
  }
  if (mode != 0) lib.KEYLAST = 0;
  lib.KEYACTIVE = 0xFF;
  SHOWKEYS(lib);
}

void GETKSTATS(Library& lib, int16_t& flags, int16_t& result) {
  const uint8_t byte = lib.pc().kbd_flags();
  const uint8_t selector = low_byte(flags);
  set_low_byte(flags, byte);
  // Shifting left by s puts bit 8 - s out last; past 8 places only zeros go out.
  const bool set = selector >= 1 && selector <= 8 && (byte & (0x100u >> selector)) != 0;
  result = set ? -1 : 0;
}

}  // namespace pcbas
