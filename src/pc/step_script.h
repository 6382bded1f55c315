// Step scripts: the input of a headless run, written as text. Tests, the demo and C
// callers share this one parser; a ScriptPlayer (host/script_player.h) feeds the steps
// to a session's PC, one each time the program waits for input.
//
// A script is a list of steps split by blanks or line ends. '#' at the start of a step
// makes the rest of the line a comment. A step is one of:
//
//   KEY                 a key by name, as frame/bios_keys.h names them (bios_code):
//                       a single character ("a", "A", "?", "7"), or a key name with
//                       an optional Shift+, Ctrl+ or Alt+ in front:
//                         Esc Enter Tab Backspace Space          (Escape Return)
//                         Up Down Left Right Home End PgUp PgDn Ins Del
//                                                 (PageUp PageDown Insert Delete)
//                         F1 .. F12
//                         A .. Z  0 .. 9  - = [ ] ; ' ` \ , . /   (with a shift)
//                         Pad0 .. Pad9  Pad. Pad/ Pad* Pad- Pad+ Pad= Pad, PadEnter
//                         PadHome PadUp PadPgUp PadLeft PadRight PadEnd PadDown
//                         PadPgDn PadIns PadDel  (the keypad's, Num Lock off)
//                       e.g. Ctrl+A, Alt+X, Alt+Del, Ctrl+Left, Shift+Tab, Shift+F1,
//                       Ctrl+Enter, Ctrl+Backspace, Alt+1, Ctrl+2, Ctrl+[.
//   "TEXT"              each byte typed as the key that types it; inside the quotes
//                       \" \\ \n (Enter) \t \e (Esc) and \xHH are escapes.
//   mouse:COL,ROW       the mouse moves to that text cell (1-based)
//   press:COL,ROW,B     it moves there and button B goes down (0 left, 1 right,
//   release:COL,ROW,B   2 middle), or comes up
//
// Cells outside the screen are taken at its edge. Anything else is an error that
// names its line and step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/virtual_pc.h"

namespace pcbas {

struct Step {
  enum class Kind : uint8_t { kKey, kText, kMouseMove, kPress, kRelease };
  Kind kind = Kind::kKey;
  uint16_t key = 0;  // scan << 8 | character
  std::string text;  // the bytes of a text step
  int column = 0;    // 1-based text cell of a mouse step
  int row = 0;
  int button = 0;
  int line = 0;  // where the step stands in its script
  bool operator==(const Step&) const = default;
};

struct StepScript {
  std::vector<Step> steps;
  // Empty when the whole script parsed; otherwise "line L, step N: ..." and no steps.
  std::string error;
  int error_line = 0;
  bool ok() const { return error.empty(); }
};

// Reads a whole script. Cost is linear in its length; a script is taken whole or not at
// all.
StepScript parse_steps(std::string_view text);

// Does one step to the PC, as far as the keyboard ring takes it: a key waits while the
// ring is full, and a text types its bytes from `done` on for as long as there is room.
// Returns how much of the step is now done: the bytes of a text typed, and for any other
// step 1 once it is done, 0 while the ring is full. The step is whole at step_size(step).
size_t apply_step(VirtualPc& pc, const Step& step, size_t done = 0);
size_t step_size(const Step& step);

}  // namespace pcbas
