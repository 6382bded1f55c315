// Code page 437 as the PC shows it, glyphs for the control codes included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcbas {

// The Unicode character that shows the glyph of each byte on a PC screen.
const std::array<char32_t, 256>& cp437_table();

// The glyph of a byte as UTF-8 (1 to 3 bytes).
std::string_view cp437_utf8(uint8_t code);

// Appends a code point as UTF-8; values that are not characters become U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// The byte whose glyph is cp, for typed and pasted text; none for characters the
// code page lacks. Control glyphs are not matched: bytes 0-31 and 127 come from keys.
std::optional<uint8_t> cp437_from_unicode(char32_t cp);

// A row of raw screen bytes as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace pcbas
