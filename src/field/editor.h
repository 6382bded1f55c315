// The field editor's work state and the routines its entry, key loop and numeric fields
// share. Internal to src/field.
#pragma once

#include <array>
#include <cstdint>

#include "field/mask_chars.h"
#include "frame/library.h"

namespace pcbas {

// EditorState flags. The low ones are the option bits of the caller's sixth argument.
inline constexpr uint16_t kOptOtherKeys = 0x01;
inline constexpr uint16_t kOptBrackets = 0x02;
inline constexpr uint16_t kOptDisplayOnly = 0x04;
inline constexpr uint16_t kOptClickExit = 0x08;
inline constexpr uint16_t kFlagMouseInUse = 0x40;
inline constexpr uint16_t kOptionMask = 0x4F;
inline constexpr uint16_t kFlagMonochrome = 0x80;
inline constexpr uint16_t kFlagClearOnFirstKey = 0x100;
inline constexpr uint16_t kFlagNumeric = 0x200;
inline constexpr uint16_t kFlagFreeLength = 0x800;

// Template positions whose mask letters are looked up once per call. A template
// describes at most 255 positions; from 255 on every position has the default letter.
inline constexpr uint16_t kTemplatePositions = kMaxTemplatePositions;

struct EditorState {
  Library* lib;
  uint8_t start_row;
  uint8_t start_column;
  uint16_t entry_shape;  // start scan line << 8 | end scan line
  uint8_t* buffer;
  uint16_t field_length;  // F
  const uint8_t* body;
  uint16_t body_length;
  uint16_t text_length;
  uint16_t flags;
  uint8_t attribute;
  uint16_t cursor;
  uint8_t fill_char;  // the fill character setting, taken at entry

  // MASKAT and EDITABLE of positions below `known`, from the template body.
  uint16_t known;
  uint8_t default_letter;
  bool default_editable;
  std::array<uint8_t, kTemplatePositions> mask;
  std::array<bool, kTemplatePositions> editable;

  bool has(uint16_t flag) const { return (flags & flag) != 0; }
  uint8_t fill() const { return fill_char; }
};

// Looks up the template's letters for positions 0 to F (the cursor can rest at F).
void load_template(EditorState& st);

uint8_t MASKAT(const EditorState& st, uint16_t position);
bool EDITABLE(const EditorState& st, uint16_t position);

void FIELDDRAW(EditorState& st);
void FIELDCURSOR(EditorState& st, uint16_t position);
void CURSORSHAPE(EditorState& st);
void PUTLITERALS(EditorState& st);

void SEEKFWD(EditorState& st, uint16_t position);
void SEEKBACK(EditorState& st, uint16_t position);
uint16_t RUNEND(const EditorState& st, uint16_t position);
void TYPECHAR(EditorState& st, uint8_t ch);
void DELCHAR(EditorState& st, uint16_t position);
void CLEARFROM(EditorState& st, uint16_t position);
void WORDLEFT(EditorState& st);
void WORDRIGHT(EditorState& st);

struct FieldHit {
  bool hit;
  uint16_t position;
};
FieldHit FIELDHIT(const EditorState& st, uint16_t column, uint16_t row);

// Numeric fields. P is the template's first '.' within the field, or F.
struct DecimalPoint {
  uint16_t position;
  bool has_decimals;  // some position of the field follows the point
};
DecimalPoint DECIMALPOS(const EditorState& st);
void ALIGNPOINT(EditorState& st);
void NUMNORMAL(EditorState& st);
void INTPART(EditorState& st);
// The first significant character (a digit 1-9 or '-') of the text, before any '.'.
struct Significant {
  bool found;
  uint16_t position;
};
Significant FIRSTSIG(const EditorState& st);
void BLANKINT(EditorState& st);
void PADDECIMALS(EditorState& st);
// The decimal point key: normalise, then move into the decimal places.
void decimal_key(EditorState& st);

// Word separators: every printable character that is neither a letter nor a digit.
bool in_punctset(uint8_t ch);

}  // namespace pcbas
