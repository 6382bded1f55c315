// The field editor: entry checks, the key and mouse loop, and the exits.
#include "field/getstrd.h"

#include <algorithm>
#include <optional>

#include "field/editor.h"
#include "keys/showkeys.h"
#include "mouse/mouse_services.h"
#include "frame/bios_keys.h"
#include "screen/zapwrt.h"

namespace pcbas {

namespace {

constexpr uint8_t kModeMono = 7;
// Modes 0 to 3 pass this limit; mode 7 is tested before it, and any other mode ends the call with
// an error.
constexpr uint8_t kLastColourTextMode = 3;

constexpr uint16_t kErrorVideoMode = 1;
constexpr uint16_t kErrorEmptyField = 2;
constexpr uint16_t kErrorHashFunction = 3;

// Zero or negative, which keeps them apart from a click's exit code, a column counted from 1.
constexpr int16_t kCodeEnter = 0;
constexpr int16_t kCodeEsc = -1;
constexpr int16_t kCodeOtherKey = -2;
constexpr int16_t kCodeError = -3;

constexpr uint8_t kTab = 9;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlBackspace = 127;
constexpr uint8_t kEsc = 27;

// The editing keys, searched in this order.
enum class Edit {
  kWordLeft,
  kWordRight,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kClearAll,
  kClearToEnd,
  kDelete,
  kInsert
};
struct EditingKey {
  uint8_t scan;
  Edit op;
};
consteval EditingKey key(std::string_view name, Edit op) { return {scan_of(bios_key(name)), op}; }
constexpr EditingKey kEditingKeys[] = {
    key("Ctrl+Left", Edit::kWordLeft), key("Ctrl+Right", Edit::kWordRight),
    key("Left", Edit::kLeft),          key("Right", Edit::kRight),
    key("Home", Edit::kHome),          key("End", Edit::kEnd),
    key("Ctrl+Home", Edit::kClearAll), key("Ctrl+End", Edit::kClearToEnd),
    key("Del", Edit::kDelete),         key("Ins", Edit::kInsert),
};
// How the input ended: the exit code for argument 6 and, where there is one, the detail
// for argument 5.
struct Exit {
  int16_t code;
  // Empty leaves argument 5 as the caller passed it.
  std::optional<int16_t> detail;
};

struct Arguments {
  int16_t& text_length;
  int16_t& cursor;
  int16_t& attribute;
  int16_t& options;
};

void run_edit(EditorState& st, Edit op) {
  switch (op) {
    case Edit::kWordLeft:
      WORDLEFT(st);
      break;
    case Edit::kWordRight:
      WORDRIGHT(st);
      break;
    case Edit::kLeft:
      // The test for 0 keeps cursor - 1 from wrapping to 65535.
      if (st.cursor != 0) SEEKBACK(st, static_cast<uint16_t>(st.cursor - 1));
      break;
    case Edit::kRight:
      if (st.cursor != st.text_length) SEEKFWD(st, static_cast<uint16_t>(st.cursor + 1));
      break;
    case Edit::kHome:
      SEEKFWD(st, 0);
      break;
    case Edit::kEnd:
      SEEKBACK(st, st.text_length);
      break;
    case Edit::kClearAll:
      // SEEKFWD falls back to st.cursor when nothing is editable, and CLEARFROM does not set it,
      // so it is moved here first.
      st.cursor = 0;
      CLEARFROM(st, 0);
      SEEKFWD(st, 0);
      break;
    case Edit::kClearToEnd:
      CLEARFROM(st, st.cursor);
      SEEKFWD(st, st.cursor);
      break;
    case Edit::kDelete:
      DELCHAR(st, st.cursor);
      break;
    case Edit::kInsert:
      // The BIOS has already switched its Insert state; the cursor only shows it.
      CURSORSHAPE(st);
      break;
  }
}

// Steps left over literals to the nearest editable position and deletes there. In 12-34 with a
// literal at 2 and the cursor at 3, position 2 is skipped and the digit at position 1 goes. With
// nothing editable to the left, nothing changes.
void backspace(EditorState& st) {
  for (uint16_t q = st.cursor; q > 0;) {
    --q;
    if (EDITABLE(st, q)) {
      st.cursor = q;
      DELCHAR(st, q);
      return;
    }
  }
}

// One key from the keyboard; an exit when the key ends the input.
std::optional<Exit> handle_key(EditorState& st, uint16_t key) {
  Library& lib = *st.lib;
  const auto ch = static_cast<uint8_t>(key);
  const auto scan = static_cast<uint8_t>(key >> 8);
  // A low byte of 0 marks an extended key, told apart by the scan code in the high byte.
  if (ch == 0) {
    for (const EditingKey& k : kEditingKeys) {
      if (k.scan == scan) {
        // After an editing key the next typed character goes into the existing text instead of
        // clearing it first.
        st.flags &= static_cast<uint16_t>(~kFlagClearOnFirstKey);
        run_edit(st, k.op);
        return std::nullopt;
      }
    }
    if (st.has(kOptOtherKeys)) return Exit{kCodeOtherKey, scan};
    return std::nullopt;
  }
  switch (ch) {
    case kTab:
      // Each space goes through TYPECHAR, so it is tested against the mask at the cursor and can
      // be refused.
      for (uint16_t i = 0; i < lib.editor.tab_width; ++i) TYPECHAR(st, ' ');
      return std::nullopt;
    case kBackspace:
      backspace(st);
      return std::nullopt;
    case kEnter:
      return Exit{kCodeEnter, std::nullopt};
    case kCtrlBackspace:
      // Brings the mouse back for later calls too, even after the program switched it off.
      OVERIDEM(lib);
      lib.pc().mouse_show();
      return std::nullopt;
    case '.':
      if (!st.has(kFlagNumeric)) break;
      decimal_key(st);
      return std::nullopt;
    case kEsc:
      return Exit{kCodeEsc, kEsc};
    default:
      break;
  }
  if (ch < 32) return std::nullopt;
  TYPECHAR(st, ch);
  return std::nullopt;
}

// A button is down: a click on the text's editable positions moves the cursor there.
std::optional<Exit> handle_click(EditorState& st, uint16_t x, uint16_t y) {
  Library& lib = *st.lib;
  const CellPos cell = CURSORM(lib, x, y);
  const FieldHit hit = FIELDHIT(st, cell.column, cell.row);
  if (hit.hit) {
    st.cursor = hit.position;
  } else if (st.has(kOptClickExit)) {
    int16_t buttons = 0, qx = 0, qy = 0;
    // The mouse is read again, so the exit reports where it is now and not the x and y passed in.
    // Cell column 9, row 4 gives code 10 and detail 5.
    lib.pc().mouse_get_state(buttons, qx, qy);
    const CellPos at = CURSORM(lib, as_unsigned(qx), as_unsigned(qy));
    return Exit{static_cast<int16_t>(at.column + 1), static_cast<int16_t>(at.row + 1)};
  }
  FIELDCURSOR(st, st.cursor);
  return std::nullopt;
}

// Keys come before the mouse: the button state is looked at only on a pass with no key waiting. A
// button held down is handled again on each such pass.
Exit key_loop(EditorState& st) {
  Library& lib = *st.lib;
  Platform& pc = lib.pc();
  for (;;) {
    SHOWKEYS(lib);
    uint16_t key = 0;
    if (pc.kbd_peek(key)) {
      key = pc.kbd_read();
      if (auto exit = handle_key(st, key)) return *exit;
      continue;
    }
    int16_t buttons = 0, x = 0, y = 0;  // as no button down when no driver answers
    pc.mouse_get_state(buttons, x, y);
    if ((buttons & 0x07) == 0) continue;
    if (auto exit = handle_click(st, as_unsigned(x), as_unsigned(y))) return *exit;
  }
}

void leave(EditorState& st, Arguments& args, const Exit& exit) {
  Platform& pc = st.lib->pc();
  args.options = exit.code;
  if (exit.detail) args.attribute = *exit.detail;
  if (st.has(kFlagNumeric)) {
    // The caller always receives a normalised number, whichever way the input ended.
    NUMNORMAL(st);
    FIELDDRAW(st);
    FIELDCURSOR(st, st.cursor);
  }
  args.text_length = static_cast<int16_t>(st.text_length);
  // Back to counting from 1, as GETSTRD takes it: a cursor resting after five characters returns
  // 6.
  args.cursor = static_cast<int16_t>(static_cast<uint16_t>(st.cursor + 1));
  pc.video_set_cursor_shape(static_cast<uint8_t>(st.entry_shape >> 8),
                            static_cast<uint8_t>(st.entry_shape));
  if (st.has(kFlagMouseInUse)) pc.mouse_hide();
}

// Called only before CURSORSHAPE has run, so there is no cursor shape to restore; text length and
// cursor stay as the caller passed them.
void leave_with_error(EditorState& st, Arguments& args, uint16_t error) {
  args.options = kCodeError;
  args.attribute = static_cast<int16_t>(error);
  if (st.has(kFlagMouseInUse)) st.lib->pc().mouse_hide();
}

}  // namespace

void GETSTRD(Library& lib, StringDescriptor& field, int16_t& text_length, StringDescriptor& picture,
             int16_t& cursor, int16_t& attribute, int16_t& options) {
  Arguments args{text_length, cursor, attribute, options};
  Platform& pc = lib.pc();
  EditorState st{};
  st.lib = &lib;

  ZAPINI(lib);
  // The mask keeps the caller's bits from setting internal flags such as kFlagNumeric or
  // kFlagClearOnFirstKey.
  st.flags = static_cast<uint16_t>(as_unsigned(options) & kOptionMask);
  // Unless the answer is -2, the mouse is shown here and the flag makes both exit routines hide it
  // again.
  if (DOVADEM(lib) != -2) {
    st.flags |= kFlagMouseInUse;
    pc.mouse_show();
  }

  const VideoMode vm = pc.video_get_mode();
  if (vm.mode == kModeMono) {
    st.flags |= kFlagMonochrome;
  } else if (vm.mode > kLastColourTextMode) {
    leave_with_error(st, args, kErrorVideoMode);
    return;
  }

  const CursorInfo at = pc.video_get_cursor(vm.page);
  st.start_row = at.row;
  // The left bracket is drawn in the cursor's own cell, one left of the text: with the cursor at
  // column 10 the text starts at 11.
  st.start_column = st.has(kOptBrackets) ? static_cast<uint8_t>(at.column + 1) : at.column;
  st.entry_shape = static_cast<uint16_t>(at.start << 8 | at.end);
  st.attribute = low_byte(attribute);
  st.fill_char = lib.editor.fill;

  const auto pic = bytes_of(picture);
  // An empty picture sets no function bits and leaves body null, so each position takes the set's
  // default letter.
  const uint8_t functions = pic.empty() ? 0 : pic[0];
  if (pic.size() > 1) {
    st.body = pic.data() + 1;
    st.body_length = static_cast<uint16_t>(pic.size() - 1);
  }
  if ((functions & kFunctionHash) != 0) {
    leave_with_error(st, args, kErrorHashFunction);
    return;
  }
  if ((functions & kFunctionK) != 0) st.flags |= kFlagClearOnFirstKey;
  if ((functions & kFunctionN) != 0) st.flags |= kFlagNumeric;
  // Has to be set before load_template, which stores the letters and editable answers for the set
  // chosen here.
  lib.ACTIVET = 0;
  if (st.has(kFlagNumeric)) {
    lib.ACTIVET = 0xFF;
    st.flags |= kFlagClearOnFirstKey;
    // A fill character the normalisation reads as part of the number (a digit, the
    // minus sign, the point) would change the number at the next normalisation; a
    // numeric field shows empty positions as spaces instead.
    const uint8_t f = st.fill_char;
    if ((f >= '0' && f <= '9') || f == '-' || f == '.') st.fill_char = ' ';
  }

  const auto bytes = bytes_of(field);
  if (bytes.empty()) {
    leave_with_error(st, args, kErrorEmptyField);
    return;
  }
  st.buffer = bytes.data();
  st.field_length = static_cast<uint16_t>(bytes.size());
  load_template(st);

  st.text_length = std::min(as_unsigned(text_length), st.field_length);
  st.cursor = st.text_length;
  // A cursor of 0 or beyond the text length stays after the text. With length 5, a cursor of 3
  // becomes position 2 and 9 becomes 5.
  const uint16_t asked = as_unsigned(cursor);
  if (asked >= 1 && asked <= st.text_length) st.cursor = static_cast<uint16_t>(asked - 1);

  if (st.has(kFlagNumeric)) {
    // BLANKINT, reached through ALIGNPOINT, stops at text_length, so the length is widened to the
    // whole field first.
    st.text_length = st.field_length;
    ALIGNPOINT(st);
  } else {
    PUTLITERALS(st);
  }
  FIELDDRAW(st);
  if (st.has(kOptDisplayOnly)) {
    leave(st, args, Exit{kCodeEnter, std::nullopt});
    return;
  }
  // The first typed character clears from the cursor on, so starting at 0 lets the old text go as
  // a whole.
  if (st.has(kFlagClearOnFirstKey)) st.cursor = 0;
  CURSORSHAPE(st);
  SEEKFWD(st, st.cursor);
  leave(st, args, key_loop(st));
}

}  // namespace pcbas
