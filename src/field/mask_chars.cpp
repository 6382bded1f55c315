/*
 * Decides which typed characters a template letter takes and reads template letters out of a
 * run-encoded body. ACTIVET selects the letter set at the time of each call, so it must be set
 * before the first lookup and stay unchanged while results are kept. GETSTRD sets it,
 * load_template then stores expand_template's letters and CHKTEMP's answers, and TYPECHAR passes a
 * typed key with its letter to TESTCHAR and stores the character that comes back.
 */
#include "field/mask_chars.h"

#include <algorithm>

#include "text/casestr.h"

namespace pcbas {

namespace {

bool is_numeric_set(const Library& lib) { return lib.ACTIVET != 0; }

// A letter of one set can be a literal in the other: 'A' is editable in a general field and fixed
// text in a numeric one, and '$' the reverse.
bool in_set(const Library& lib, uint8_t c) {
  return is_numeric_set(lib) ? kIsNumericLetter[c] : kIsGeneralLetter[c];
}

bool is_digit(uint8_t c) { return in_range(CHARRANGES[kDigitRange], c); }
bool is_letter(uint8_t c, bool cp437) {
  return is_upper_letter(c, cp437) || is_lower_letter(c, cp437);
}
bool is_signed_digit(uint8_t c) { return is_digit(c) || c == '-' || c == '+'; }

}  // namespace

uint8_t default_letter(const Library& lib) {
  return is_numeric_set(lib) ? kDefaultNumericLetter : kDefaultGeneralLetter;
}

bool CHKTEMP(const Library& lib, uint8_t template_char) { return in_set(lib, template_char); }

CharTest TESTCHAR(const Library& lib, uint8_t ch, uint8_t template_char) {
  // Letters outside the set in force stop here, so the '$' and '*' cases below are reached only
  // with the numeric set.
  if (!in_set(lib, template_char)) return {false, ch};
  const bool cp437 = lib.cp437_letters;
  switch (template_char) {
    case '9':
      return {is_digit(ch), ch};
    case '#':
    case '$':
    case '*':
      return {is_signed_digit(ch), ch};
    case 'E': {
      const uint8_t up = XUPCASEX(ch);
      return {up == 'E' || up == 'D' || is_signed_digit(up), up};
    }
    case 'A':
      return {is_letter(ch, cp437), ch};
    case 'B': {
      const uint8_t up = XUPCASEX(ch);
      return {up == 'Y' || up == 'N', up};
    }
    case 'N':
      return {is_digit(ch) || is_letter(ch, cp437), ch};
    case 'X':
      return {in_range(CHARRANGES[kPrintableRange], ch) || (cp437 && is_letter(ch, true)), ch};
    case 'U': {
      // A small letter with no capital in the code page is taken as it is.
      const uint8_t up = to_upper_letter(ch, cp437);
      return {is_upper_letter(up, cp437) || (cp437 && kCp437.kind[up] == 1), up};
    }
    case 'L': {
      const uint8_t low = to_lower_letter(ch, cp437);
      return {is_lower_letter(low, cp437), low};
    }
    default:
      return {false, ch};
  }
}

void expand_template(const Library& lib, const uint8_t* body, uint16_t length, uint8_t* out,
                     int count) {
  count = std::clamp(count, 0, kMaxTemplatePositions);
  int filled = 0;
  if (body == nullptr) length = 0;
  for (uint32_t i = 0; i < length && filled < count;) {
    const uint8_t b = body[i];
    if (b != kRunMarker) {
      out[filled++] = b;
      ++i;
      continue;
    }
    // A record cut short by the end of the body covers nothing.
    if (length - i < static_cast<uint32_t>(kRunRecordSize)) break;
    // The run is cut to the room left in out. Body 'A', 1Bh, 3, '9' with count 6 gives k = min(3,
    // 5) = 3, and the general default fills the rest: A999XX.
    const int k = std::min<int>(body[i + 1], count - filled);
    std::fill_n(out + filled, k, body[i + 2]);
    filled += k;
    i += kRunRecordSize;
  }
  std::fill(out + filled, out + count, default_letter(lib));
}

// Has to agree with expand_template, since MASKAT reads the stored letters below known and comes
// here above it.
uint8_t GETMASKC(const Library& lib, const uint8_t* body, uint16_t length, uint16_t position) {
  if (position >= kMaxTemplatePositions || body == nullptr) return default_letter(lib);
  uint32_t covered = 0;
  for (uint32_t i = 0; i < length;) {
    const uint8_t b = body[i];
    if (b != kRunMarker) {
      if (covered == position) return b;
      ++covered;
      ++i;
      continue;
    }
    if (length - i < static_cast<uint32_t>(kRunRecordSize)) break;
    // Before this addition covered is at most position, so a run with count 0 cannot match. After
    // one literal, a run of 3 makes covered 4 and answers for positions 1 to 3.
    covered += body[i + 1];
    if (covered > position) return body[i + 2];
    i += kRunRecordSize;
  }
  return default_letter(lib);
}

}  // namespace pcbas
