#include "pc/dos_names.h"

#include <algorithm>
#include <cstdio>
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

uint64_t hash_bytes(const void* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325u;
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3u;
  return h ^ (h >> 29);
}

// An open-addressed table sized once for all the keys a folder can give it.
template <typename Key, typename Value>
class FlatTable {
 public:
  explicit FlatTable(size_t most) {
    size_t cap = 16;
    while (cap < 2 * most + 2) cap *= 2;
    slots_.resize(cap);
  }
  // The value of key, made from init if the key is new (then added is true).
  Value& at(const Key& key, Value init, bool& added) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash_bytes(&key, sizeof key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.full) {
        s = {key, init, true};
        added = true;
        return s.value;
      }
      if (s.key == key) {
        added = false;
        return s.value;
      }
    }
  }
  bool contains(const Key& key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash_bytes(&key, sizeof key) & mask;; i = (i + 1) & mask) {
      if (!slots_[i].full) return false;
      if (slots_[i].key == key) return true;
    }
  }
  template <typename F>
  void each(F f) const {
    for (const Slot& s : slots_)
      if (s.full) f(s.key, s.value);
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool full = false;
  };
  std::vector<Slot> slots_;
};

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

using NameSet = FlatTable<ShortName, bool>;
using Families = FlatTable<Family, unsigned>;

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

// The lowest free number of the name's family. Numbered names of different families
// never meet (the digits after the last '~' and the extension tell the family), so
// only a valid 8.3 host name with a '~' in it can take one first.
ShortName numbered_name(const Stem& stem, const NameSet& taken, Families& families) {
  unsigned low = 1;
  for (uint8_t digits = 1; digits <= 6; low *= 10, ++digits) {
    const unsigned high = low * 10 - 1;
    const size_t stem_n = std::min<size_t>(stem.base_n, 7u - digits);
    Family family;
    std::copy_n(stem.base, stem_n, family.stem.begin());
    std::copy_n(stem.ext, stem.ext_n, family.ext.begin());
    family.digits = digits;
    bool added = false;
    unsigned& next = families.at(family, low, added);
    for (; next <= high; ++next) {
      ShortName name{};
      size_t n = stem_n;
      std::copy_n(stem.base, stem_n, name.begin());
      name[n++] = '~';
      char number[8];
      const int len = std::snprintf(number, sizeof number, "%u", next);
      std::copy_n(number, len, name.begin() + static_cast<ptrdiff_t>(n));
      n += static_cast<size_t>(len);
      if (stem.ext_n) {
        name[n++] = '.';
        std::copy_n(stem.ext, stem.ext_n, name.begin() + static_cast<ptrdiff_t>(n));
      }
      if (!taken.contains(name)) {
        ++next;
        return name;
      }
    }
  }
  return {};
}

// The names' indices in byte order of the names. Names of one folder often share a long
// prefix, so they are sorted by the eight bytes after what all of them share, and
// compared in full only where those agree.
std::vector<uint32_t> byte_order(std::span<const std::string_view> names,
                                 std::vector<uint32_t> which) {
  if (which.size() < 2) return which;
  size_t common = names[which[0]].size();
  for (uint32_t i : which) {
    const std::string_view a = names[which[0]], b = names[i];
    size_t k = 0;
    const size_t stop = std::min({common, a.size(), b.size()});
    while (k < stop && a[k] == b[k]) ++k;
    common = k;
  }
  std::vector<std::pair<uint64_t, uint32_t>> keyed;
  keyed.reserve(which.size());
  for (uint32_t i : which) {
    uint64_t key = 0;
    const std::string_view n = names[i];
    for (size_t k = 0; k < 8; ++k) {
      key <<= 8;
      if (common + k < n.size()) key |= static_cast<unsigned char>(n[common + k]);
    }
    keyed.emplace_back(key, i);
  }
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const std::string_view x = names[a.second], y = names[b.second];
    const size_t from = std::min({common + 8, x.size(), y.size()});
    return x.substr(from) < y.substr(from);
  });
  for (size_t k = 0; k < keyed.size(); ++k) which[k] = keyed[k].second;
  return which;
}

}  // namespace

std::vector<ShortName> short_name_keys(std::span<const std::string_view> host_names) {
  const size_t n = host_names.size();
  std::vector<ShortName> out(n);
  // A valid 8.3 name keeps it; of names alike but for case, the first in byte order.
  FlatTable<ShortName, uint32_t> owners(n);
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
  size_t tilde = 0;
  owners.each([&](const ShortName& name, uint32_t i) {
    out[i] = name;
    tilde += std::memchr(name.data(), '~', name.size()) != nullptr;
  });
  NameSet taken(tilde);
  owners.each([&](const ShortName& name, uint32_t) {
    bool added = false;
    if (std::memchr(name.data(), '~', name.size())) taken.at(name, true, added);
  });
  // The stems are read in the order the names came, and numbered in byte order.
  std::vector<Stem> stems(n);
  for (uint32_t i : rest) stems[i] = stem_of(host_names[i]);
  Families families(rest.size());
  for (uint32_t i : byte_order(host_names, std::move(rest))) {
    out[i] = numbered_name(stems[i], taken, families);
  }
  return out;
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
