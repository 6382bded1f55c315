// Whole numbers 0 to 65535 in English words, cardinal or ordinal.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Every word piece, cut as overlapping slices from one text.
inline constexpr std::string_view NUMWORDS =
    "zeronethreeightwofourfivelevensixseveninetentwenfirstwelfiforsecondthirdtwelve "
    "hundred thousand tiethty-teen";

struct WordSlice {
  uint8_t start;
  uint8_t length;
};

constexpr std::string_view piece_text(WordSlice s) {
  return NUMWORDS.substr(s.start, s.length);
}

// Indexed by a decimal digit; {0, 0} where a digit has no word.
inline constexpr std::array<WordSlice, 10> ONESWORDS = {
    {{0, 0}, {3, 3}, {14, 3}, {6, 5}, {17, 4}, {21, 4}, {30, 3}, {33, 5}, {10, 5}, {37, 4}}};
// Entries 4 to 9 are stems that take "th".
inline constexpr std::array<WordSlice, 10> ORDWORDS = {
    {{0, 0}, {48, 5}, {61, 6}, {67, 5}, {17, 4}, {56, 3}, {30, 3}, {33, 5}, {10, 4}, {37, 3}}};
// 10 + digit; entries 3 to 9 are stems that take "teen".
inline constexpr std::array<WordSlice, 10> TEENWORDS = {
    {{41, 3}, {24, 6}, {72, 6}, {67, 4}, {17, 4}, {56, 3}, {30, 3}, {33, 5}, {10, 4}, {37, 4}}};
// 10 x digit, from 2.
inline constexpr std::array<WordSlice, 10> TENSWORDS = {
    {{0, 0}, {0, 0}, {44, 4}, {67, 4}, {58, 3}, {56, 3}, {30, 3}, {33, 5}, {10, 4}, {37, 4}}};

inline constexpr WordSlice kZeroWord{0, 4};
inline constexpr WordSlice kTwelfWord{52, 5};
inline constexpr WordSlice kHundredWord{78, 9};
inline constexpr WordSlice kThousandWord{86, 10};
inline constexpr WordSlice kAndWord{92, 4};
inline constexpr WordSlice kTiethWord{96, 5};
inline constexpr WordSlice kThWord{99, 2};
inline constexpr WordSlice kTyWord{101, 2};
inline constexpr WordSlice kTyHyphenWord{101, 3};
inline constexpr WordSlice kTeenWord{104, 4};

// Writes the words for number (taken unsigned) into text from its first byte, ordinal
// when the low byte of form is not 0. Each piece goes in only if it fits whole, and
// count receives the length of the whole text, fitted or not. A 55-byte string holds
// every text.
void SPELLNUMBER(Library& lib, int16_t& number, StringDescriptor& text, int16_t& count,
                 int16_t& form);

}  // namespace pcbas
