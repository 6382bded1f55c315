#include "pc/dos_names.h"

#include "pc/flat_table.h"

#include <algorithm>
#include <cstring>

namespace pcbas {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Characters DOS accepts in a name besides letters and digits.
bool valid_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Fills one field of the 8 + 3 form from text up to the next '.', and returns where
// that field's text ended.
size_t fill_field(std::string_view text, size_t i, Fcb& fcb, size_t pos, size_t end) {
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] == '*') {
      for (; pos < end; ++pos) fcb[pos] = '?';
      while (i < text.size() && text[i] != '.') ++i;
      break;
    }
    if (pos < end) fcb[pos++] = upper(text[i]);
  }
  return i;
}

}  // namespace

std::string_view until_nul(std::string_view s) {
  auto nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

int take_drive(std::string_view& path, uint8_t current) {
  if (path.size() >= 2 && path[1] == ':') {
    int d = (path[0] | 0x20) - 'a';
    path.remove_prefix(2);
    return d >= 0 && d < 26 ? d : -1;
  }
  return current;
}

std::pair<std::string_view, std::string_view> split_last(std::string_view path) {
  size_t cut = path.size();
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  return {path.substr(0, cut), path.substr(cut)};
}

Fcb pattern_fcb(std::string_view pattern) {
  Fcb fcb;
  fcb.fill(' ');
  if (pattern == "." || pattern == "..") {
    std::copy(pattern.begin(), pattern.end(), fcb.begin());
    return fcb;
  }
  size_t i = fill_field(pattern, 0, fcb, 0, 8);
  if (i < pattern.size() && pattern[i] == '.') fill_field(pattern, i + 1, fcb, 8, 11);
  return fcb;
}

bool pattern_valid(std::string_view pattern) {
  if (pattern == "." || pattern == "..") return true;
  auto dot = pattern.find('.');
  return dot == std::string_view::npos || pattern.find('.', dot + 1) == std::string_view::npos;
}

bool fcb_matches(const Fcb& pattern, const Fcb& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

Fcb name_fcb(std::string_view name) {
  Fcb fcb;
  fcb.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), fcb.begin());
    return fcb;
  }
  size_t dot = name.find('.');
  auto base = name.substr(0, std::min(dot, name.size()));
  for (size_t i = 0; i < base.size() && i < 8; ++i) fcb[i] = upper(base[i]);
  if (dot != std::string_view::npos) {
    auto ext = name.substr(dot + 1);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) fcb[8 + i] = upper(ext[i]);
  }
  return fcb;
}

std::optional<std::string> dos_component(std::string_view component) {
  size_t dot = component.find('.');
  auto base = component.substr(0, std::min(dot, component.size()));
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
  if (base.empty()) return std::nullopt;
  for (char c : base) {
    if (!valid_name_char(c)) return std::nullopt;
  }
  for (char c : ext) {
    if (!valid_name_char(c)) return std::nullopt;
  }
  std::string out;
  for (size_t i = 0; i < base.size() && i < 8; ++i) out += upper(base[i]);
  if (!ext.empty()) {
    out += '.';
    for (size_t i = 0; i < ext.size() && i < 3; ++i) out += upper(ext[i]);
  }
  return out;
}

std::optional<std::string> plain_short_name(std::string_view host) {
  size_t dot = host.find('.');
  auto base = host.substr(0, std::min(dot, host.size()));
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "NAME."
  for (char c : base) {
    if (!valid_name_char(c)) return std::nullopt;
  }
  for (char c : ext) {
    if (!valid_name_char(c)) return std::nullopt;
  }
  std::string out;
  for (char c : host) out += upper(c);
  return out;
}

namespace {

// What a long name contributes, up to limit characters: spaces and dots go, anything
// DOS refuses becomes '_' (a run of bytes of one non-ASCII character becomes one '_').
// Only the stem and the extension of a numbered name are ever used, so a long name is
// read no further than they need.
size_t squeeze(std::string_view s, char* out, size_t limit) {
  size_t n = 0;
  bool in_high = false;
  for (char c : s) {
    if (n == limit) break;
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      if (!in_high) out[n++] = '_';
      in_high = true;
      continue;
    }
    in_high = false;
    if (c == ' ' || c == '.') continue;
    out[n++] = valid_name_char(c) ? upper(c) : '_';
  }
  return n;
}

// The numbered candidates of one digit count share their stem (the base cut to leave
// room for "~N") and their extension. Each such family keeps the lowest number not yet
// tried, so a folder of names that share a prefix is numbered in linear time: every
// candidate a family passes over is taken for good.
struct Family {
  std::array<char, 6> stem{};
  std::array<char, 3> ext{};
  uint8_t digits = 0;
  bool operator==(const Family&) const = default;
};

// A family's next number, and its runs of names (one for each group) in numbering
// order, which is their order by short name: all of one family differ only in a number
// of the same width.
struct FamilyState {
  unsigned next = 0;
  uint32_t runs[2] = {UINT32_MAX, UINT32_MAX};
};

using NameSet = FlatTable<ShortName, bool>;
using Families = FlatTable<Family, FamilyState>;

// An entry's place in the order by group and short name, as two words: the group and
// the first seven characters, then the last five and the entry's index.
using OrderKey = std::pair<uint64_t, uint64_t>;

OrderKey order_key(const ShortName& n, uint8_t group, uint32_t index) {
  uint64_t hi = static_cast<uint64_t>(group != 0) << 63, lo = index;
  for (size_t c = 0; c < 7; ++c) hi |= static_cast<uint64_t>(static_cast<uint8_t>(n[c])) << (48 - 8 * c);
  for (size_t c = 7; c < 12; ++c) lo |= static_cast<uint64_t>(static_cast<uint8_t>(n[c])) << (112 - 8 * c);
  return {hi, lo};
}

uint32_t index_of(const OrderKey& k) {
  return static_cast<uint32_t>(k.second & 0xFFFFFF);
}

// What a name that is not a valid 8.3 name contributes to its numbered one: the first
// six characters of its base (after any leading periods, before the last period) and
// the first three of its extension.
struct Stem {
  char base[6];
  char ext[3];
  uint8_t base_n = 0;
  uint8_t ext_n = 0;
};

Stem stem_of(std::string_view host) {
  Stem s;
  auto start = host.find_first_not_of('.');
  std::string_view body = start == std::string_view::npos ? std::string_view{} : host.substr(start);
  size_t dot = body.rfind('.');
  s.base_n = static_cast<uint8_t>(squeeze(body.substr(0, std::min(dot, body.size())), s.base, 6));
  s.ext_n = dot == std::string_view::npos
                ? 0
                : static_cast<uint8_t>(squeeze(body.substr(dot + 1), s.ext, 3));
  if (s.base_n == 0) s.base[s.base_n++] = '_';
  return s;
}

// Names sorted by host name that share a stem come one after another: the digit count
// the last of them was numbered with, below which that stem's families are full.
struct Hint {
  Stem stem{};
  uint8_t digits = 0;
  FamilyState* state = nullptr;  // of that family, while no family was added since
  bool same(const Stem& s) const {
    return s.base_n == stem.base_n && s.ext_n == stem.ext_n &&
           std::equal(s.base, s.base + s.base_n, stem.base) &&
           std::equal(s.ext, s.ext + s.ext_n, stem.ext);
  }
};

// The lowest free number of the name's family, and the family's state. Numbered names
// of different families never meet (the digits after the last '~' and the extension
// tell the family), so only a valid 8.3 host name with a '~' in it can take one first.
ShortName numbered_name(const Stem& stem, const NameSet& taken, Families& families, Hint& hint,
                        FamilyState*& state) {
  uint8_t digits = hint.same(stem) ? hint.digits : 1;
  unsigned low = 1;
  for (uint8_t d = 1; d < digits; ++d) low *= 10;
  for (; digits <= 6; low *= 10, ++digits) {
    const unsigned high = low * 10 - 1;
    const size_t stem_n = std::min<size_t>(stem.base_n, 7u - digits);
    FamilyState* known = hint.state && digits == hint.digits && hint.same(stem) ? hint.state : nullptr;
    if (!known) {
      Family family;
      std::copy_n(stem.base, stem_n, family.stem.begin());
      std::copy_n(stem.ext, stem.ext_n, family.ext.begin());
      family.digits = digits;
      bool added = false;
      known = &families.at(family, FamilyState{low}, added);
    }
    FamilyState& f = *known;
    for (; f.next <= high; ++f.next) {
      ShortName name{};
      size_t n = stem_n;
      std::copy_n(stem.base, stem_n, name.begin());
      name[n++] = '~';
      for (unsigned p = low; p > 0; p /= 10) name[n++] = static_cast<char>('0' + f.next / p % 10);
      if (stem.ext_n) {
        name[n++] = '.';
        std::copy_n(stem.ext, stem.ext_n, name.begin() + static_cast<ptrdiff_t>(n));
      }
      if (!taken.contains(name)) {
        ++f.next;
        hint = {stem, digits, &f};
        state = &f;
        return name;
      }
    }
  }
  hint = {stem, 7, nullptr};
  return {};
}

// A name waiting for its number, sorted into byte order of the host names. Names of
// one folder often share a long prefix, so they are sorted by the eight bytes after what
// all of them share, and compared in full only where those agree; each carries its stem,
// so numbering them reads the sorted array straight through.
struct Pending {
  uint64_t key;
  uint32_t index;
  Stem stem;
};

void sort_by_name(std::span<const std::string_view> names, std::vector<Pending>& pending) {
  if (pending.size() < 2) return;
  const std::string_view first = names[pending[0].index];
  size_t common = first.size();
  for (const Pending& p : pending) {
    const std::string_view b = names[p.index];
    size_t k = 0;
    const size_t stop = std::min({common, b.size()});
    while (k < stop && first[k] == b[k]) ++k;
    common = k;
  }
  for (Pending& p : pending) {
    const std::string_view n = names[p.index];
    uint64_t key = 0;
    for (size_t k = 0; k < 8; ++k) {
      key <<= 8;
      if (common + k < n.size()) key |= static_cast<unsigned char>(n[common + k]);
    }
    p.key = key;
  }
  // By the keys a byte at a time, least significant first, passing over bytes all keys
  // share; then names whose keys agree are compared in full.
  std::vector<Pending> other(pending.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t count[257] = {};
    for (const Pending& p : pending) ++count[((p.key >> shift) & 0xFF) + 1];
    if (std::find(count + 1, count + 257, pending.size()) != count + 257) continue;
    for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
    for (const Pending& p : pending) other[count[(p.key >> shift) & 0xFF]++] = p;
    pending.swap(other);
  }
  auto by_tail = [&](const Pending& a, const Pending& b) {
    const std::string_view x = names[a.index], y = names[b.index];
    const size_t from = std::min({common + 8, x.size(), y.size()});
    return x.substr(from) < y.substr(from);
  };
  for (auto run = pending.begin(); run != pending.end();) {
    auto end = std::find_if(run, pending.end(), [&](const Pending& p) { return p.key != run->key; });
    if (end - run > 1) std::sort(run, end, by_tail);
    run = end;
  }
}

}  // namespace

ShortNameTable short_name_table(std::span<const std::string_view> host_names,
                                std::span<const uint8_t> groups) {
  const size_t n = host_names.size();
  ShortNameTable t;
  if (n == 0) return t;
  t.names.resize(n);
  auto group = [&](uint32_t i) -> uint8_t { return i < groups.size() && groups[i] ? 1 : 0; };
  // A valid 8.3 name keeps it; of names alike but for case, the first in byte order.
  FlatTable<ShortName, uint32_t> owners;
  std::vector<uint32_t> rest;
  for (uint32_t i = 0; i < n; ++i) {
    auto p = plain_short_name(host_names[i]);
    if (!p) {
      rest.push_back(i);
      continue;
    }
    ShortName key{};
    std::copy(p->begin(), p->end(), key.begin());
    bool added = false;
    uint32_t& owner = owners.at(key, i, added);
    if (added) continue;
    if (host_names[i] < host_names[owner]) {
      rest.push_back(owner);
      owner = i;
    } else {
      rest.push_back(i);
    }
  }
  // Runs of names already in order by short name: the plain ones once sorted, and each
  // family's as it is numbered.
  std::vector<std::vector<OrderKey>> runs(2);
  NameSet taken;
  owners.each([&](const ShortName& name, uint32_t i) {
    t.names[i] = name;
    runs[group(i)].push_back(order_key(name, group(i), i));
    bool added = false;
    if (std::memchr(name.data(), '~', name.size())) taken.at(name, true, added);
  });
  for (auto& r : runs) std::sort(r.begin(), r.end());
  std::vector<Pending> pending;
  pending.reserve(rest.size());
  for (uint32_t i : rest) pending.push_back({0, i, stem_of(host_names[i])});
  sort_by_name(host_names, pending);
  Families families;
  Hint hint;
  for (const Pending& p : pending) {
    FamilyState* f = nullptr;
    const ShortName name = numbered_name(p.stem, taken, families, hint, f);
    if (!f) continue;  // no free number: left out
    t.names[p.index] = name;
    uint32_t& run = f->runs[group(p.index)];
    if (run == UINT32_MAX) {
      run = static_cast<uint32_t>(runs.size());
      runs.emplace_back();
    }
    runs[run].push_back(order_key(name, group(p.index), p.index));
  }
  // Merged, a few runs at a time; very many (names of as many stems) are sorted anew.
  size_t total = 0;
  for (const auto& r : runs) total += r.size();
  t.order.reserve(total);
  constexpr size_t kMergeRuns = 64;
  if (runs.size() > kMergeRuns) {
    std::vector<OrderKey> all;
    all.reserve(total);
    for (const auto& r : runs) all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end());
    for (const OrderKey& k : all) t.order.push_back(index_of(k));
    return t;
  }
  std::vector<size_t> at(runs.size(), 0);
  std::vector<uint32_t> heap;  // runs with names left, by their next name
  auto later = [&](uint32_t a, uint32_t b) { return runs[b][at[b]] < runs[a][at[a]]; };
  for (uint32_t r = 0; r < runs.size(); ++r)
    if (!runs[r].empty()) heap.push_back(r);
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const uint32_t r = heap.back();
    t.order.push_back(index_of(runs[r][at[r]]));
    if (++at[r] < runs[r].size()) {
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
    }
  }
  return t;
}

std::vector<ShortName> short_name_keys(std::span<const std::string_view> host_names) {
  return short_name_table(host_names, {}).names;
}

std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
  return short_names(std::vector<std::string_view>(host_names.begin(), host_names.end()));
}

std::vector<std::string> short_names(const std::vector<std::string_view>& host_names) {
  std::vector<std::string> out;
  out.reserve(host_names.size());
  for (const ShortName& k : short_name_keys(host_names))
    out.emplace_back(k.data(), strnlen(k.data(), k.size()));
  return out;
}

}  // namespace pcbas
