// Numeric fields: the number is lined up on the template's decimal point at entry, and
// normalised (integer digits right-aligned, decimals padded) at the point key and at
// every exit.
#include <array>
#include <cstring>

#include "field/editor.h"
#include "field/mask_chars.h"

namespace pcbas {

namespace {

constexpr uint8_t kPoint = '.';
constexpr uint8_t kComma = ',';

bool is_digit(uint8_t ch) {
  return ch >= '0' && ch <= '9';
}

// The most characters a field holds, so the collected integer digits always fit.
constexpr size_t kMaxField = 32767;

}  // namespace

DecimalPoint DECIMALPOS(const EditorState& st) {
  const uint16_t f = st.field_length;
  uint16_t p = 0;
  while (p < f && MASKAT(st, p) != kPoint) ++p;
  return {p, p + 1 < f};
}

void ALIGNPOINT(EditorState& st) {
  const uint16_t f = st.field_length;
  const DecimalPoint point = DECIMALPOS(st);
  if (point.has_decimals) {
    const void* found = std::memchr(st.buffer, kPoint, f);
    if (found != nullptr) {
      const auto t = static_cast<uint16_t>(static_cast<const uint8_t*>(found) - st.buffer);
      // Shifting one place at a time |t - P| times is one shift by that distance, with
      // fill characters entering where the text moved away.
      if (t < point.position) {
        const uint16_t d = static_cast<uint16_t>(point.position - t);
        std::memmove(st.buffer + d, st.buffer, f - d);
        std::memset(st.buffer, st.fill(), d);
      } else if (t > point.position) {
        const uint16_t d = static_cast<uint16_t>(t - point.position);
        std::memmove(st.buffer, st.buffer + d, f - d);
        std::memset(st.buffer + (f - d), st.fill(), d);
      }
    }
  }
  if (point.position < f) st.buffer[point.position] = kPoint;
  NUMNORMAL(st);
}

void NUMNORMAL(EditorState& st) {
  INTPART(st);
  PADDECIMALS(st);
}

Significant FIRSTSIG(const EditorState& st) {
  for (uint16_t p = 0; p < st.field_length; ++p) {
    const uint8_t ch = st.buffer[p];
    if (ch == '+' || ch == '0') continue;
    if (ch == kPoint) break;
    if (!TESTCHAR(*st.lib, ch, '#').accepted) continue;
    return {true, p};
  }
  return {false, 0};
}

void INTPART(EditorState& st) {
  static_assert(kMaxField <= 32767);
  std::array<uint8_t, kMaxField> collected;
  size_t count = 0;
  const uint16_t f = st.field_length;
  const Significant first = FIRSTSIG(st);
  if (first.found) {
    collected[count++] = st.buffer[first.position];
    for (uint32_t q = uint32_t{first.position} + 1; q < f; ++q) {
      const auto pos = static_cast<uint16_t>(q);
      const uint8_t ch = st.buffer[pos];
      if (is_digit(ch)) {
        collected[count++] = ch;
      } else if (EDITABLE(st, pos) || MASKAT(st, pos) == kPoint) {
        break;
      }
    }
  }
  if (count == 0) collected[count++] = '0';
  BLANKINT(st);
  const DecimalPoint point = DECIMALPOS(st);
  int32_t start;
  if (point.position < f) {
    start = int32_t{point.position} - 1;
  } else {
    start = st.has(kFlagFreeLength) ? int32_t{st.text_length} - 1 : int32_t{f} - 1;
  }
  // Last first, going left; what does not fit left of position 0 is dropped.
  for (int32_t p = start; p >= 0 && count > 0; --p) {
    const auto pos = static_cast<uint16_t>(p);
    if (!EDITABLE(st, pos)) {
      st.buffer[pos] = MASKAT(st, pos);
    } else {
      st.buffer[pos] = collected[--count];
    }
  }
}

void BLANKINT(EditorState& st) {
  for (uint16_t p = 0; p < st.text_length; ++p) {
    const uint8_t t = MASKAT(st, p);
    if (t == kPoint) break;
    if (t == '9' || t == '#') {
      st.buffer[p] = st.fill();
    } else if (t == kComma && p != 0) {
      // A separator shows what its left neighbour shows.
      st.buffer[p] = st.buffer[p - 1];
    } else {
      st.buffer[p] = t;
    }
  }
}

void PADDECIMALS(EditorState& st) {
  const DecimalPoint point = DECIMALPOS(st);
  if (!point.has_decimals) return;
  uint16_t p = static_cast<uint16_t>(point.position + 1);
  while (p < st.field_length && is_digit(st.buffer[p])) ++p;
  if (p < st.field_length) std::memset(st.buffer + p, '0', st.field_length - p);
}

void decimal_key(EditorState& st) {
  NUMNORMAL(st);
  const DecimalPoint point = DECIMALPOS(st);
  if (point.has_decimals) {
    st.cursor = static_cast<uint16_t>(point.position + 1);
  } else if (point.position < st.field_length) {
    st.cursor = point.position;
  } else {
    st.cursor = st.text_length;
  }
  FIELDDRAW(st);
  FIELDCURSOR(st, st.cursor);
}

}  // namespace pcbas
