/*
 * Turns the file found for TERM into a colour count and a truecolour flag, in one pass over its
 * bytes from front to back. The sections carry no markers: each one's place follows from the
 * counts read before it, so the order of reads and skips must match the layout. A Reader carries
 * the position and a failure flag through the pass. Where the data ends early or makes no sense,
 * what was found up to then is returned, so a colour count outlives a bad extended part.
 */
#include "host/term/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pcbas::term {
namespace {

constexpr size_t kMaxEntry = 1 << 16;
constexpr int kColorsNumber = 13;  // colors, in the standard order of numbers

// Reads little-endian shorts, never past the end.
struct Reader {
  std::string_view s;
  size_t at = 0;
  // Once false it stays false, so a run of reads can be checked once at its end; a failed read
  // gives 0, which must not be taken for data.
  bool ok = true;
  int16_t short_at() {
    if (at + 2 > s.size()) {
      ok = false;
      return 0;
    }
    auto v =
        static_cast<int16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
    at += 2;
    return v;
  }
  int32_t number(size_t width) {
    // The short is widened with its sign, so a negative 16-bit value stays negative and fails the
    // callers' tests for a value above 0.
    if (width == 2) return short_at();
    if (at + 4 > s.size()) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    at += 4;
    return static_cast<int32_t>(v);
  }
  // Past the end, the position stops at the size, so it stays a valid start for substr.
  void skip(size_t n) {
    if (at + n > s.size()) ok = false;
    at = std::min(at + n, s.size());
  }
  // Numbers and headers start on even offsets: 12 header bytes, 5 of names and 38 booleans end at
  // 55, so one padding byte leads to 56.
  void align() {
    if (at % 2) skip(1);
  }
};

// Empty when the file cannot be opened or holds nothing, which sends the search on to the next
// place.
std::string read_bounded(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while (out.size() < kMaxEntry && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

TerminfoColour terminfo_entry_colour(std::string_view entry) {
  TerminfoColour out;
  Reader r{entry};
  const int16_t magic = r.short_at();
  if (magic != 0432 && magic != 01036) return out;
  const size_t width = magic == 01036 ? 4 : 2;
  const int16_t names = r.short_at(), bools = r.short_at(), nums = r.short_at(),
                strs = r.short_at(), table = r.short_at();
  if (!r.ok || names < 0 || bools < 0 || nums < 0 || strs < 0 || table < 0) return out;
  r.skip(static_cast<size_t>(names) + static_cast<size_t>(bools));
  r.align();
  // Runs through every number even after the colours are found, since the string section starts
  // only after the last one.
  for (int i = 0; i < nums && r.ok; ++i) {
    const int32_t v = r.number(width);
    if (i == kColorsNumber && r.ok && v > 0) out.colours = v;
  }
  r.skip(static_cast<size_t>(strs) * 2 + static_cast<size_t>(table));
  r.align();
  if (!r.ok || r.at >= entry.size()) return out;  // no extended capabilities
  const int16_t ext_bools = r.short_at(), ext_nums = r.short_at(), ext_strs = r.short_at();
  r.short_at();  // items in the string table
  const int16_t ext_table = r.short_at();
  if (!r.ok || ext_bools < 0 || ext_nums < 0 || ext_strs < 0 || ext_table < 0) return out;
  std::string_view bool_values =
      entry.substr(std::min(r.at, entry.size()), static_cast<size_t>(ext_bools));
  r.skip(static_cast<size_t>(ext_bools));
  r.align();
  std::vector<int32_t> num_values;
  for (int i = 0; i < ext_nums && r.ok; ++i) num_values.push_back(r.number(width));
  const size_t count = static_cast<size_t>(ext_bools) + static_cast<size_t>(ext_nums) +
                       static_cast<size_t>(ext_strs);
  r.skip(static_cast<size_t>(ext_strs) * 2 + count * 2);  // value and name offsets
  if (!r.ok || r.at + static_cast<size_t>(ext_table) > entry.size()) return out;
  // The table holds the string values, then every extended name: the names are its
  // last strings, booleans first, then numbers, then strings.
  std::string_view t = entry.substr(r.at, static_cast<size_t>(ext_table));
  std::vector<std::string_view> all;
  size_t start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\0') {
      all.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  if (all.size() < count) return out;
  // Counted from the end because the number of value strings in front can vary: with 6 strings and
  // 1 boolean, 1 number and 2 strings, count is 4, so the names start at index 2.
  const size_t first = all.size() - count;
  for (size_t i = 0; i < static_cast<size_t>(ext_bools) && i < bool_values.size(); ++i) {
    const std::string_view name = all[first + i];
    if ((name == "RGB" || name == "Tc") && bool_values[i] == 1) out.truecolour = true;
  }
  for (size_t i = 0; i < num_values.size(); ++i) {
    if (all[first + static_cast<size_t>(ext_bools) + i] == "RGB" && num_values[i] > 0) {
      out.truecolour = true;
    }
  }
  return out;
}

TerminfoColour terminfo_colour() {
  const char* term = std::getenv("TERM");
  if (!term || !*term) return {};
  const std::string name = term;
  // A name is one file name: never a path.
  if (name.find('/') != std::string::npos || name[0] == '.' || name.size() > 255) return {};
  std::vector<std::string> dirs;
  if (const char* d = std::getenv("TERMINFO"); d && *d) dirs.emplace_back(d);
  if (const char* home = std::getenv("HOME"); home && *home) {
    dirs.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
    std::string l = list;
    size_t at = 0;
    // The last piece sets at to one past the size, which ends the loop; empty pieces, as in a::b,
    // are skipped.
    while (at <= l.size()) {
      size_t end = l.find(':', at);
      if (end == std::string::npos) end = l.size();
      if (end > at) dirs.push_back(l.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    dirs.emplace_back(d);
  char hex[3];
  // Some systems name the subdirectory by the first letter's hex code, so xterm is sought under x
  // and then 78. Without the unsigned cast, a byte above 7Fh could print as a negative int's
  // longer hex.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& d : dirs) {
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
      std::string entry = read_bounded(d + "/" + sub + "/" + name);
      // The first file with content decides, even if it does not parse, so the order of dirs is
      // the precedence.
      if (!entry.empty()) return terminfo_entry_colour(entry);
    }
  }
  return {};
}

}  // namespace pcbas::term
