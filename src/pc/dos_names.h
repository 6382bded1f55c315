// DOS 8.3 names: the blank-padded 8 + 3 form that searches compare, search patterns in
// that form, and the deterministic short names that host names are shown under.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pcbas {

using Fcb = std::array<char, 11>;

// A DOS path or pattern ends at its first NUL or at the end of the text.
std::string_view until_nul(std::string_view s);

inline bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Splits a leading "X:" off a path: the drive index 0-25, or -1 for a character that is
// no letter; the current drive when the path names none.
int take_drive(std::string_view& path, uint8_t current);

// Splits a path after its last separator: the folder part (with the separator) and the
// name.
std::pair<std::string_view, std::string_view> split_last(std::string_view path);

// The 8 + 3 form of a search pattern: upper case, '*' fills the rest of its field with
// '?' and drops what follows it in that field, each field is cut to its width.
Fcb pattern_fcb(std::string_view pattern);

// Whether DOS takes the text as a name pattern at all: a second period in it (as in
// "A.B.C" or "*.*.*") makes it an invalid name, which finds nothing.
bool pattern_valid(std::string_view pattern);

// '?' in the pattern matches any character, the blank padding included.
bool fcb_matches(const Fcb& pattern, const Fcb& name);

// The 8 + 3 form of a name as DOS shows it ("NAME.EXT", ".", "..").
Fcb name_fcb(std::string_view name);

// A component of a DOS path as the name it refers to: upper case, the name cut to 8
// and the extension to 3 as DOS does. Empty, wildcards or characters DOS refuses in a
// name give nullopt.
std::optional<std::string> dos_component(std::string_view component);

// The host name upper-cased when it already is a valid 8.3 name.
std::optional<std::string> plain_short_name(std::string_view host);

// A short name as a fixed key: up to 12 characters, NUL-padded.
using ShortName = std::array<char, 12>;

// Short names for the host names of one folder, index for index. Names that are valid
// 8.3 names keep them (the first in byte order wins a clash of case); the rest become
// BASIS~N.EXT, numbered in byte order of their host names. An empty string means the
// name is left out (no free number).
std::vector<std::string> short_names(const std::vector<std::string>& host_names);
std::vector<std::string> short_names(const std::vector<std::string_view>& host_names);
// The same as fixed keys, all NUL where a name is left out.
std::vector<ShortName> short_name_keys(std::span<const std::string_view> host_names);

// The short names as keys, and the indices of the names that have one in order of their
// group (0, the default, before 1) and then their short name.
struct ShortNameTable {
  std::vector<ShortName> names;
  std::vector<uint32_t> order;
};
ShortNameTable short_name_table(std::span<const std::string_view> host_names,
                                std::span<const uint8_t> groups);

}  // namespace pcbas
