#include "text/spellnumber.h"

#include <cstring>

namespace pcbas {

namespace {

constexpr std::array<uint16_t, 4> kDivisors = {10000, 1000, 100, 10};

// Work state of one call. write never passes count, so a piece that fits by count
// also fits by place.
struct Speller {
  uint8_t* out;
  uint16_t capacity;
  uint16_t count = 0;
  uint16_t write = 0;
  bool ordinal = false;

  void SPELLPIECE(WordSlice s) {
    count = static_cast<uint16_t>(count + s.length);
    if (count > capacity) return;
    std::memcpy(out + write, NUMWORDS.data() + s.start, s.length);
    write = static_cast<uint16_t>(write + s.length);
  }

  // The last piece of a whole hundred or thousand, when it fits only without its
  // trailing space; count already leaves that space out.
  void piece_without_space(WordSlice s) {
    const uint16_t n = static_cast<uint16_t>(s.length - 1);
    std::memcpy(out + write, NUMWORDS.data() + s.start, n);
    write = static_cast<uint16_t>(write + n);
  }

  void units(uint8_t u) {
    if (!ordinal) {
      SPELLPIECE(ONESWORDS[u]);
      return;
    }
    SPELLPIECE(ORDWORDS[u]);
    if (u >= 4) SPELLPIECE(kThWord);
  }

  // The last two digits of a group, never 00.
  void SPELLPAIR(uint8_t t, uint8_t u) {
    if (t == 0) {
      units(u);
    } else if (t == 1) {
      SPELLPIECE(ordinal && u == 2 ? kTwelfWord : TEENWORDS[u]);
      if (u >= 3) SPELLPIECE(kTeenWord);
      if (ordinal) SPELLPIECE(kThWord);
    } else {
      SPELLPIECE(TENSWORDS[t]);
      if (u == 0) {
        SPELLPIECE(ordinal ? kTiethWord : kTyWord);
      } else {
        SPELLPIECE(kTyHyphenWord);
        units(u);
      }
    }
  }
};

}  // namespace

void SPELLNUMBER(Library& /*lib*/, int16_t& number, StringDescriptor& text, int16_t& count,
                 int16_t& form) {
  const uint16_t n = as_unsigned(number);
  const bool ordinal = low_byte(form) != 0;
  Speller s{bytes_of(text).data(), length_of(text)};

  std::array<uint8_t, 5> d{};  // ten-thousands down to units
  uint16_t rest = n;
  for (size_t i = 0; i < kDivisors.size(); ++i) {
    d[i] = static_cast<uint8_t>(rest / kDivisors[i]);
    rest = static_cast<uint16_t>(rest % kDivisors[i]);
  }
  d[4] = static_cast<uint8_t>(rest);
  const bool last_two = d[3] != 0 || d[4] != 0;

  // The thousands and the hundreds are always cardinal.
  if (d[0] != 0 || d[1] != 0) {
    s.SPELLPAIR(d[0], d[1]);
    s.SPELLPIECE(kThousandWord);
    if (d[2] == 0 && last_two) s.SPELLPIECE(kAndWord);
  }
  if (d[2] != 0) {
    s.SPELLPAIR(0, d[2]);
    s.SPELLPIECE(kHundredWord);
    if (last_two) s.SPELLPIECE(kAndWord);
  }
  s.ordinal = ordinal;
  if (last_two) {
    s.SPELLPAIR(d[3], d[4]);
  } else if (n != 0) {
    // The trailing space of " hundred " or " thousand " leaves the count; an ordinal
    // writes "th" over it. When nothing was written, count already exceeds the
    // capacity and "th" cannot fit, so the write place never goes before the start.
    s.count = static_cast<uint16_t>(s.count - 1);
    if (ordinal) {
      if (s.write > 0) s.write = static_cast<uint16_t>(s.write - 1);
      s.SPELLPIECE(kThWord);
    } else if (s.write < s.count && s.count <= s.capacity) {
      // Only the uncounted trailing space kept the last piece out. A count that fits
      // must mean the text is there, so the piece goes in without its space.
      const WordSlice last = d[2] != 0 ? kHundredWord : kThousandWord;
      s.piece_without_space(last);
    }
  } else if (!ordinal) {
    s.SPELLPIECE(kZeroWord);
  }
  count = static_cast<int16_t>(s.count);
}

}  // namespace pcbas
