#include "pc/dos_names.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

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

// The characters a long name contributes: spaces and dots go, anything DOS refuses
// becomes '_' (a run of bytes of one non-ASCII character becomes one '_').
std::string squeeze(std::string_view s) {
  std::string out;
  bool in_high = false;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      if (!in_high) out += '_';
      in_high = true;
      continue;
    }
    in_high = false;
    if (c == ' ' || c == '.') continue;
    out += valid_name_char(c) ? upper(c) : '_';
  }
  return out;
}

// The numbered candidates of one digit count share their stem (the base cut to leave
// room for "~N") and their extension. Each such family keeps the lowest number not yet
// tried, so a folder of names that share a prefix is numbered in linear time: every
// candidate a family passes over is taken for good.
struct Family {
  std::string stem;
  std::string ext;
  int digits;
  bool operator==(const Family&) const = default;
};

struct FamilyHash {
  size_t operator()(const Family& f) const {
    return std::hash<std::string>()(f.stem) ^ (std::hash<std::string>()(f.ext) << 1) ^
           static_cast<size_t>(f.digits);
  }
};

using Families = std::unordered_map<Family, unsigned, FamilyHash>;

std::string numbered_name(std::string_view host, std::unordered_set<std::string>& used,
                          Families& families) {
  auto start = host.find_first_not_of('.');
  std::string_view body = start == std::string_view::npos ? std::string_view{} : host.substr(start);
  size_t dot = body.rfind('.');
  std::string base = squeeze(body.substr(0, std::min(dot, body.size())));
  std::string ext =
      dot == std::string_view::npos ? std::string{} : squeeze(body.substr(dot + 1)).substr(0, 3);
  if (base.empty()) base = "_";
  unsigned low = 1;
  for (int digits = 1; digits <= 6; low *= 10, ++digits) {
    unsigned high = low * 10 - 1;
    Family family{base.substr(0, 7 - digits), ext, digits};
    unsigned& next = families.try_emplace(family, low).first->second;
    for (; next <= high; ++next) {
      std::string name = family.stem + "~" + std::to_string(next);
      if (!ext.empty()) name += "." + ext;
      if (used.insert(name).second) {
        ++next;
        return name;
      }
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
  return short_names(std::vector<std::string_view>(host_names.begin(), host_names.end()));
}

std::vector<std::string> short_names(const std::vector<std::string_view>& host_names) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  std::vector<std::string> out(host_names.size());
  std::vector<bool> done(host_names.size(), false);
  std::unordered_set<std::string> used;
  used.reserve(host_names.size() * 2);
  for (size_t i : order) {
    if (auto plain = plain_short_name(host_names[i]); plain && used.insert(*plain).second) {
      out[i] = *plain;
      done[i] = true;
    }
  }
  Families families;
  for (size_t i : order) {
    if (!done[i]) out[i] = numbered_name(host_names[i], used, families);
  }
  return out;
}

}  // namespace pcbas
