// Mask letters: which typed characters a template position takes, and the template
// character at each position of a compiled picture's run-encoded body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/char_ranges.h"
#include "frame/library.h"

namespace pcbas {

// The general set (ACTIVET 0) and the numeric set (ACTIVET nonzero), in lookup order.
inline constexpr std::array<uint8_t, 9> MASKCHARS = {'9', '#', 'E', 'A', 'B', 'N', 'X', 'U', 'L'};
inline constexpr std::array<uint8_t, 5> NUMMASKCHARS = {'9', '$', '*', '#', 'E'};

// Whether each byte is a letter of the set: the lookup tables behind CHKTEMP.
template <size_t N>
constexpr std::array<bool, 256> letter_membership(const std::array<uint8_t, N>& letters) {
  std::array<bool, 256> m{};
  for (uint8_t c : letters) m[c] = true;
  return m;
}
inline constexpr std::array<bool, 256> kIsGeneralLetter = letter_membership(MASKCHARS);
inline constexpr std::array<bool, 256> kIsNumericLetter = letter_membership(NUMMASKCHARS);

// The template character of every position past the end of a template.
inline constexpr uint8_t kDefaultGeneralLetter = 'X';
inline constexpr uint8_t kDefaultNumericLetter = '9';

// Bits of a compiled picture's function byte (its byte 0).
inline constexpr uint8_t kFunctionK = 1;     // first typed character clears the field on
inline constexpr uint8_t kFunctionN = 2;     // numeric field
inline constexpr uint8_t kFunctionHash = 4;  // refused by the field editor

// A body byte 1Bh starts a run record: 1Bh, count (0-255), template character.
inline constexpr uint8_t kRunMarker = 0x1B;
inline constexpr int kRunRecordSize = 3;

// A template describes at most this many positions, 0 to 254.
inline constexpr int kMaxTemplatePositions = 255;

struct CharTest {
  bool accepted;
  uint8_t store;  // the character to store, folded where the letter says; only when accepted
};

// Whether ch fits template_char under the set ACTIVET chooses. A literal accepts nothing.
CharTest TESTCHAR(const Library& lib, uint8_t ch, uint8_t template_char);

// True when template_char is a letter of the set in force (the position is editable).
bool CHKTEMP(const Library& lib, uint8_t template_char);

// The default letter of the set in force.
uint8_t default_letter(const Library& lib);

// The template character at position (from 0) of a body (the compiled picture without
// its function byte); body may be null when length is 0. Past the end of the body, and
// at every position from 255 on (no template has more), the default letter. A run
// record cut short by the end of the body covers nothing. Positions are counted
// exactly, so a body that describes more than 255 positions still reads true below 255.
uint8_t GETMASKC(const Library& lib, const uint8_t* body, uint16_t length, uint16_t position);

// The template characters of positions 0 to count - 1 in one walk of the body, as
// GETMASKC gives them one at a time; count at most kMaxTemplatePositions.
void expand_template(const Library& lib, const uint8_t* body, uint16_t length, uint8_t* out,
                     int count);

}  // namespace pcbas
