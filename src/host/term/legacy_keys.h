// Keys as terminals have sent them since the VT100 and xterm: plain bytes, Esc as the
// Alt prefix, CSI and SS3 sequences with xterm's modifier parameter, and rxvt's own
// suffixes for Shift and Ctrl.
#pragma once

#include <cstdint>
#include <optional>

#include "host/term/key_codes.h"

namespace pcbas::term {

// Where a terminal's keys mean something else than xterm's, once the front-end knows
// which terminal it is.
struct KeyQuirks {
  // st in application keypad mode sends the keypad's cursor keys (Num Lock off) as the
  // SS3 codes xterm gives its digits; with Num Lock on st sends plain digits.
  bool keypad_ss3_is_cursor = false;
  // Alacritty sends LF for the keypad's Enter.
  bool lf_is_enter = false;
};

// A byte outside any sequence; alt: it came after an Esc. erase: the terminal's
// Backspace byte (7Fh or 08h), the other of the two being Ctrl+Backspace.
std::optional<KeyEvent> legacy_byte(uint8_t b, bool alt, uint8_t erase);
// A CSI sequence with no prefix and no intermediate bytes, by its final byte ('$' for
// rxvt's Shift suffix). extra_mods: modifiers beyond the sequence's own (Alt, when an
// Esc came before it).
std::optional<KeyEvent> legacy_csi(uint8_t final_byte, const Params& p, unsigned extra_mods = 0);
// An SS3 sequence: F1-F4, cursor keys, the keypad in application mode, rxvt's
// Ctrl+cursor keys.
std::optional<KeyEvent> legacy_ss3(uint8_t final_byte, const Params& p, unsigned extra_mods = 0,
                                   const KeyQuirks& quirks = {});

}  // namespace pcbas::term
