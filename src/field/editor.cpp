// The field editor's display, cursor placement and editing operations.
#include "field/editor.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "field/mask_chars.h"
#include "screen/zapwrt.h"

namespace pcbas {

namespace {

constexpr std::string_view kPunctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
static_assert(kPunctuation.size() == 33);

constexpr std::array<bool, 256> make_punctset() {
  std::array<bool, 256> set{};
  for (char c : kPunctuation) set[static_cast<uint8_t>(c)] = true;
  return set;
}
constexpr std::array<bool, 256> PUNCTSET = make_punctset();

// Colour adapters have 8-line cells; shapes are kept in the monochrome 14-line form.
uint8_t colour_line(uint8_t line) {
  return line > 7 ? static_cast<uint8_t>(line - 6) : line;
}

void place(EditorState& st, uint16_t position) {
  st.cursor = position;
  FIELDCURSOR(st, position);
}

// The two scans of the cursor search; each places the cursor on what it finds. A scan
// forward stops at the text length, a scan back at 0.
bool scan_forward(EditorState& st, uint16_t& p) {
  for (;;) {
    if (EDITABLE(st, p)) {
      place(st, p);
      return true;
    }
    if (p >= st.text_length) return false;
    ++p;
  }
}

bool scan_back(EditorState& st, uint16_t p) {
  for (;;) {
    if (EDITABLE(st, p)) {
      place(st, p);
      return true;
    }
    if (p == 0) return false;
    --p;
  }
}

}  // namespace

bool in_punctset(uint8_t ch) {
  return PUNCTSET[ch];
}

void load_template(EditorState& st) {
  const Library& lib = *st.lib;
  st.default_letter = default_letter(lib);
  st.default_editable = CHKTEMP(lib, st.default_letter);
  const uint32_t wanted = uint32_t{st.field_length} + 1;
  st.known = static_cast<uint16_t>(std::min<uint32_t>(wanted, kTemplatePositions));
  expand_template(lib, st.body, st.body_length, st.mask.data(), st.known);
  for (uint16_t p = 0; p < st.known; ++p) st.editable[p] = CHKTEMP(lib, st.mask[p]);
}

// Positions are never asked for past F, so the table holds all of them below 255.
uint8_t MASKAT(const EditorState& st, uint16_t position) {
  if (position < st.known) return st.mask[position];
  if (position < kTemplatePositions) return GETMASKC(*st.lib, st.body, st.body_length, position);
  return st.default_letter;
}

bool EDITABLE(const EditorState& st, uint16_t position) {
  if (position < st.known) return st.editable[position];
  if (position < kTemplatePositions) return CHKTEMP(*st.lib, MASKAT(st, position));
  return st.default_editable;
}

void FIELDDRAW(EditorState& st) {
  Library& lib = *st.lib;
  Platform& pc = lib.pc();
  pc.mouse_hide();
  if (st.has(kOptBrackets)) {
    const uint8_t left = lib.editor.left_bracket;
    const uint8_t right = lib.editor.right_bracket;
    ZAPWRT(lib, st.start_row, static_cast<uint8_t>(st.start_column - 1), 1, &left, st.attribute);
    ZAPWRT(lib, st.start_row, static_cast<uint8_t>(st.start_column + st.field_length), 1, &right,
           st.attribute);
  }
  if (st.text_length < st.field_length) {
    std::memset(st.buffer + st.text_length, st.fill(), st.field_length - st.text_length);
  }
  ZAPWRT(lib, st.start_row, st.start_column, st.field_length, st.buffer, st.attribute);
  pc.mouse_show();
}

void FIELDCURSOR(EditorState& st, uint16_t position) {
  Platform& pc = st.lib->pc();
  const VideoMode vm = pc.video_get_mode();
  auto column = static_cast<uint8_t>(st.start_column + position);
  // One past a field that ends at the right edge shows on the last column.
  if (column == vm.columns) --column;
  pc.video_set_cursor(vm.page, st.start_row, column);
}

void CURSORSHAPE(EditorState& st) {
  Library& lib = *st.lib;
  const bool insert = (lib.pc().kbd_flags() & kFlagInsert) != 0;
  const uint16_t shape = insert ? lib.editor.insert_shape : lib.editor.overwrite_shape;
  auto start = static_cast<uint8_t>(shape >> 8);
  auto end = static_cast<uint8_t>(shape);
  if (!st.has(kFlagMonochrome)) {
    start = colour_line(start);
    end = colour_line(end);
  }
  lib.pc().video_set_cursor_shape(start, end);
}

void PUTLITERALS(EditorState& st) {
  st.flags |= kFlagFreeLength;
  for (uint16_t p = 0; p < st.field_length; ++p) {
    if (!EDITABLE(st, p)) {
      st.buffer[p] = MASKAT(st, p);
      st.flags &= static_cast<uint16_t>(~kFlagFreeLength);
      st.text_length = st.field_length;
    }
  }
}

// With no editable position from 0 to the text length the two searches would hand over
// to each other for ever. Once both directions have covered 0 to the text length the
// search gives up and the cursor stays where it was.
void SEEKFWD(EditorState& st, uint16_t position) {
  uint16_t p = position;
  if (scan_forward(st, p)) return;
  if (p == 0) return;
  if (scan_back(st, static_cast<uint16_t>(p - 1))) return;
  FIELDCURSOR(st, st.cursor);
}

void SEEKBACK(EditorState& st, uint16_t position) {
  if (scan_back(st, position)) return;
  if (st.text_length == 0) return;
  uint16_t p = 1;
  if (scan_forward(st, p)) return;
  FIELDCURSOR(st, st.cursor);
}

uint16_t RUNEND(const EditorState& st, uint16_t position) {
  uint16_t q = position;
  while (q < st.text_length) {
    ++q;
    if (!EDITABLE(st, q)) break;
  }
  return static_cast<uint16_t>(q - 1);
}

void TYPECHAR(EditorState& st, uint8_t ch) {
  if (st.cursor >= st.field_length) {
    FIELDCURSOR(st, st.cursor);
    return;
  }
  const CharTest test = TESTCHAR(*st.lib, ch, MASKAT(st, st.cursor));
  if (!test.accepted) {
    FIELDCURSOR(st, st.cursor);
    return;
  }
  ch = test.store;
  if (st.has(kFlagClearOnFirstKey)) {
    CLEARFROM(st, st.cursor);
    st.flags &= static_cast<uint16_t>(~kFlagClearOnFirstKey);
  }
  const uint16_t at = st.cursor;
  if (at == st.text_length) {
    if (st.has(kFlagFreeLength)) ++st.text_length;
  } else if ((st.lib->pc().kbd_flags() & kFlagInsert) != 0) {
    uint16_t r;
    if (st.has(kFlagFreeLength) && st.text_length < st.field_length) {
      r = st.text_length;
      ++st.text_length;
    } else {
      // The run's last character makes the room and is lost.
      r = RUNEND(st, at);
    }
    if (r > at) std::memmove(st.buffer + at + 1, st.buffer + at, r - at);
  }
  st.buffer[at] = ch;
  FIELDDRAW(st);
  // Typing steps over literals; with no editable position ahead the cursor stays.
  uint32_t next = uint32_t{at} + 1;
  if (EDITABLE(st, static_cast<uint16_t>(next))) {
    st.cursor = static_cast<uint16_t>(next);
  } else {
    for (++next; next < st.text_length; ++next) {
      if (EDITABLE(st, static_cast<uint16_t>(next))) {
        st.cursor = static_cast<uint16_t>(next);
        break;
      }
    }
  }
  FIELDCURSOR(st, st.cursor);
}

void DELCHAR(EditorState& st, uint16_t position) {
  if (position >= st.text_length) {
    FIELDCURSOR(st, position);
    return;
  }
  const uint16_t r = RUNEND(st, position);
  // A deletion closes up its own run only, never pulling characters across a literal.
  if (r > position) std::memmove(st.buffer + position, st.buffer + position + 1, r - position);
  st.buffer[r] = st.fill();
  if (st.has(kFlagFreeLength)) --st.text_length;
  FIELDDRAW(st);
  FIELDCURSOR(st, position);
}

void CLEARFROM(EditorState& st, uint16_t position) {
  st.text_length = position;
  if (position < st.field_length) {
    std::memset(st.buffer + position, st.fill(), st.field_length - position);
  }
  PUTLITERALS(st);
  FIELDDRAW(st);
  FIELDCURSOR(st, position);
}

void WORDLEFT(EditorState& st) {
  if (st.cursor == 0) {
    SEEKFWD(st, 0);
    return;
  }
  uint16_t p = st.cursor;
  uint16_t seen = 0;
  // The character at 0 is never looked at: the move stops there.
  for (;;) {
    --p;
    if (p == 0) break;
    if (in_punctset(st.buffer[p])) {
      if (seen == 0) continue;
      ++p;
      break;
    }
    ++seen;
  }
  SEEKFWD(st, p);
}

void WORDRIGHT(EditorState& st) {
  uint16_t p = st.cursor;
  uint16_t seen = 0;
  while (p < st.text_length) {
    if (in_punctset(st.buffer[p])) {
      ++seen;
      ++p;
    } else if (seen == 0) {
      ++p;
    } else {
      break;
    }
  }
  SEEKBACK(st, p);
}

FieldHit FIELDHIT(const EditorState& st, uint16_t column, uint16_t row) {
  if (row != st.start_row) return {false, 0};
  const uint32_t first = st.start_column;
  if (column < first || column > first + st.text_length) return {false, 0};
  const auto position = static_cast<uint16_t>(column - first);
  if (!EDITABLE(st, position)) return {false, 0};
  return {true, position};
}

}  // namespace pcbas
