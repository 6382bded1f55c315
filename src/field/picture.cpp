#include "field/picture.h"

#include <algorithm>
#include <cstring>

#include "field/mask_chars.h"

namespace pcbas {

namespace {

// The function letter's index in CFUNCTIONS, or -1.
int function_index(uint8_t c) {
  for (int i = 0; i < EFLEN; ++i) {
    if (CFUNCTIONS[i] == c) return i;
  }
  return -1;
}

// Encodes the template into STR after the function byte; returns the compiled size.
int compile_template(Library& lib, const uint8_t* src, size_t n, size_t limit) {
  uint8_t* out = lib.STR.data();
  size_t used = 1;
  int positions = 0;
  for (size_t i = 0; i < n && positions < kMaxTemplatePositions;) {
    const uint8_t ch = src[i];
    size_t run = 1;
    while (i + run < n && src[i + run] == ch) ++run;
    const int k = static_cast<int>(std::min<size_t>(run, kMaxTemplatePositions - positions));
    const bool record = k >= 3 || ch == kRunMarker;
    const size_t size = record ? kRunRecordSize : static_cast<size_t>(k);
    if (used + size > limit) {
      // Keep the longest prefix that fits: the run's first characters, written out,
      // unless only a record can give them.
      if (ch != kRunMarker) {
        while (used < limit) out[used++] = ch;
      }
      break;
    }
    if (record) {
      out[used++] = kRunMarker;
      out[used++] = static_cast<uint8_t>(k);
      out[used++] = ch;
    } else {
      for (int j = 0; j < k; ++j) out[used++] = ch;
    }
    positions += k;
    i += run;
  }
  return static_cast<int>(used);
}

// The literal flags and characters of the first count positions, under the general set
// (the callers have just set ACTIVET to 0).
struct Literals {
  uint8_t chars[kMaxTemplatePositions];
  bool is_literal[kMaxTemplatePositions];
  int count;
};

void read_literals(const Library& lib, std::span<const uint8_t> picture, size_t data_length,
                   Literals& lits) {
  lits.count = static_cast<int>(std::min<size_t>(data_length, kMaxTemplatePositions));
  const uint8_t* body = picture.data() + 1;
  const auto body_length = static_cast<uint16_t>(picture.size() - 1);
  expand_template(lib, body, body_length, lits.chars, lits.count);
  for (int p = 0; p < lits.count; ++p) lits.is_literal[p] = !kIsGeneralLetter[lits.chars[p]];
}

}  // namespace

void MAKEPICTURE(Library& lib, StringDescriptor& picture, int16_t& length, int16_t& code) {
  const auto src = bytes_of(picture);
  length = 0;
  if (src.empty()) {
    code = kPictureEmpty;
    return;
  }
  const size_t n = src.size();
  size_t i = src[0] == '@' ? 1 : 0;
  uint8_t function_byte = 0;
  int compiled = 0;
  while (true) {
    if (i >= n) {
      code = kPictureUnfinished;
      return;
    }
    const uint8_t c = src[i];
    const int f = function_index(c);
    if (f >= 0) {
      function_byte |= CFCODES[f];
      if (c == '#') {
        // The one character after # is the whole template.
        if (i + 1 >= n) {
          code = kPictureUnfinished;
          return;
        }
        lib.STR[0] = function_byte;
        lib.STR[1] = src[i + 1];
        compiled = 2;
        break;
      }
      ++i;
      continue;
    }
    if (c != ' ') {
      code = kPictureBadFunction;
      return;
    }
    lib.STR[0] = function_byte;
    const size_t limit = std::min<size_t>(kMaxCompiledPicture, n);
    compiled = compile_template(lib, src.data() + i + 1, n - i - 1, limit);
    break;
  }
  lib.STR[compiled] = 0;  // end mark
  std::memcpy(src.data(), lib.STR.data(), static_cast<size_t>(compiled));
  length = static_cast<int16_t>(compiled);
  code = kPictureCompiled;
}

void PICTURELEN(Library& /*lib*/, StringDescriptor& picture, int16_t& positions) {
  const auto bytes = bytes_of(picture);
  uint8_t count = 0;
  for (size_t i = 1; i < bytes.size();) {
    if (bytes[i] != kRunMarker) {
      ++count;
      ++i;
      continue;
    }
    // A record cut short by the end covers nothing, as GETMASKC reads it.
    if (bytes.size() - i < static_cast<size_t>(kRunRecordSize)) break;
    count = static_cast<uint8_t>(count + bytes[i + 1]);
    i += kRunRecordSize;
  }
  positions = count;
}

void MERGEPICTURE(Library& lib, StringDescriptor& data, StringDescriptor& picture) {
  const auto text = bytes_of(data);
  const auto pic = bytes_of(picture);
  if (text.empty() || pic.empty()) return;
  lib.ACTIVET = 0;
  Literals lits;
  read_literals(lib, pic, text.size(), lits);
  int before = 0;  // literals among positions below p, for p past the template
  for (int p = 0; p < lits.count; ++p) before += lits.is_literal[p] ? 1 : 0;
  // From the end backwards: position p takes the data character that as many non-literal
  // positions precede, which never lies after p, so nothing still needed is overwritten.
  for (size_t p = text.size(); p-- > 0;) {
    if (p < static_cast<size_t>(lits.count) && lits.is_literal[p]) {
      --before;
      text[p] = lits.chars[p];
    } else {
      text[p] = text[p - static_cast<size_t>(before)];
    }
  }
}

void STRIPPICTURE(Library& lib, StringDescriptor& data, StringDescriptor& picture, int16_t& count) {
  const auto text = bytes_of(data);
  const auto pic = bytes_of(picture);
  if (text.empty()) {
    count = 0;
    return;
  }
  if (pic.empty()) {
    count = static_cast<int16_t>(text.size());
    return;
  }
  lib.ACTIVET = 0;
  Literals lits;
  read_literals(lib, pic, text.size(), lits);
  const uint8_t last = text.back();
  size_t kept = 0;
  for (size_t p = 0; p < text.size(); ++p) {
    if (p < static_cast<size_t>(lits.count) && lits.is_literal[p]) continue;
    text[kept++] = text[p];
  }
  // Each deletion leaves the string's last character where it stood.
  std::fill(text.begin() + static_cast<ptrdiff_t>(kept), text.end(), last);
  count = static_cast<int16_t>(kept);
}

void MESHPICTURE(Library& lib, StringDescriptor& data, StringDescriptor& picture) {
  const auto text = bytes_of(data);
  const auto pic = bytes_of(picture);
  if (text.empty() || pic.empty()) return;
  lib.ACTIVET = 0;
  Literals lits;
  read_literals(lib, pic, text.size(), lits);
  for (int p = 0; p < lits.count; ++p) {
    if (lits.is_literal[p]) text[static_cast<size_t>(p)] = lits.chars[p];
  }
}

}  // namespace pcbas
