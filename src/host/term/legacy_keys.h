// Keys as terminals have sent them since the VT100 and xterm: plain bytes, Esc as the
// Alt prefix, CSI and SS3 sequences with xterm's modifier parameter.
#pragma once

#include <cstdint>
#include <optional>

#include "host/term/key_codes.h"

namespace pcbas::term {

// A byte outside any sequence; alt: it came after an Esc. erase: the terminal's
// Backspace byte (7Fh or 08h), the other of the two being Ctrl+Backspace.
std::optional<KeyEvent> legacy_byte(uint8_t b, bool alt, uint8_t erase);
// A CSI sequence with no prefix and no intermediate bytes, by its final byte.
std::optional<KeyEvent> legacy_csi(uint8_t final_byte, const Params& p);
// An SS3 sequence: F1-F4, cursor keys and the keypad in application mode.
std::optional<KeyEvent> legacy_ss3(uint8_t final_byte, const Params& p);

}  // namespace pcbas::term
