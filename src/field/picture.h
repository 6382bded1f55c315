// Picture templates: compiling a picture source into a compiled picture, and
// formatting and unformatting data strings with one.
#pragma once

#include <array>
#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// The function letters of a picture source and the bits they set in the function byte.
inline constexpr std::array<uint8_t, 3> CFUNCTIONS = {'K', 'N', '#'};
inline constexpr uint8_t EFLEN = 3;
inline constexpr std::array<uint8_t, 3> CFCODES = {1, 2, 4};

// Result codes of MAKEPICTURE.
inline constexpr int16_t kPictureCompiled = 0;
inline constexpr int16_t kPictureEmpty = 1;
inline constexpr int16_t kPictureBadFunction = 2;
inline constexpr int16_t kPictureUnfinished = 3;

// A compiled picture never passes this many bytes: STR holds it and its end mark.
inline constexpr int kMaxCompiledPicture = kStrSize - 1;

// Compiles the picture source in place, building it in STR first. On code 0, length is
// the compiled picture's size and the string's first length bytes hold it; otherwise
// length is 0 and the string is unchanged. The template keeps at most its first 255
// positions, and only as many as fit in 79 bytes and in the string's own length: a run
// that does not fit as a record gives the characters of it that fit, written out. The
// byte 1Bh in a template is always written as a run record, so it is kept only whole;
// 0 is an ordinary template character. A source ending right after # is unfinished
// (code 3).
void MAKEPICTURE(Library& lib, StringDescriptor& picture, int16_t& length, int16_t& code);

// The number of positions the compiled picture describes, counted modulo 256.
void PICTURELEN(Library& lib, StringDescriptor& picture, int16_t& positions);

// The three below read the template under the general set (ACTIVET becomes 0 unless the
// data or the picture is empty). Only positions 0 to 254 can be literals; data beyond
// them is treated as lying under the default letter X.

// Inserts the template's literals into data, moving the data right; the data's length
// stays, so characters pushed past its end are lost.
void MERGEPICTURE(Library& lib, StringDescriptor& data, StringDescriptor& picture);

// Takes out the characters at literal positions; the first count characters are the
// stripped data and the rest repeat the data's last character.
void STRIPPICTURE(Library& lib, StringDescriptor& data, StringDescriptor& picture, int16_t& count);

// Writes the literals over the data at their positions.
void MESHPICTURE(Library& lib, StringDescriptor& data, StringDescriptor& picture);

}  // namespace pcbas
