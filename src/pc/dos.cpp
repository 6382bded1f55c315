// DOS services over host folders. Every DOS path is walked from the drive's root one
// listed entry at a time, so nothing outside the drive's folder can be named: ".."
// is taken logically and stops at the root, and links that lead outside are not listed.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "pc/dos_names.h"
#include "pc/pc_state.h"

namespace pcbas {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxCwd = 63;
constexpr size_t kMaxSearches = 64;
constexpr uint8_t kSpecialBits = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;

std::string_view until_nul(std::string_view s) {
  auto nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Whether path lies inside (or is) root; both canonical.
bool inside(const fs::path& path, const fs::path& root) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

void dos_stamp(fs::file_time_type t, uint16_t& date, uint16_t& time) {
  date = (0 << 9) | (1 << 5) | 1;
  time = 0;
  // In whole seconds first, so far-off stamps cannot overflow the conversion.
  auto secs =
      std::chrono::file_clock::to_sys(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return;
  int year = tm.tm_year + 1900;
  if (year < 1980) return;
  if (year > 2107) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time =
      static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

bool entry_before(const DosEntry& a, const DosEntry& b) {
  auto rank = [](const DosEntry& e) {
    if (e.attr & kAttrVolume) return 0;
    if (e.name == ".") return 1;
    if (e.name == "..") return 2;
    return e.attr & kAttrDirectory ? 3 : 4;
  };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  return a.name < b.name;
}

// The entries of one host folder as DOS shows them, without "." and "..", in order.
std::vector<DosEntry> list_host(const fs::path& dir, const fs::path& root) {
  std::vector<DosEntry> out;
  std::vector<std::string> host_names;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return out;
  fs::path dir_canonical = fs::canonical(dir, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code e2;
    if (fs::is_symlink(it->symlink_status(e2))) {
      fs::path target = fs::canonical(p, e2);
      if (e2 || !inside(target, root)) continue;  // dangling, or leads outside the drive
      // A link to a folder that holds it would make the tree endless.
      if (fs::is_directory(target, e2) && inside(dir_canonical, target)) continue;
    }
    auto st = fs::status(p, e2);
    if (e2) continue;
    DosEntry d;
    if (fs::is_directory(st)) {
      d.attr = kAttrDirectory;
    } else if (fs::is_regular_file(st)) {
      d.attr = kAttrArchive;
      auto size = fs::file_size(p, e2);
      d.size = e2 ? 0 : static_cast<uint32_t>(std::min<uintmax_t>(size, 0xFFFFFFFFu));
    } else {
      continue;  // devices, pipes and sockets have no DOS form
    }
    std::string host = p.filename().string();
    if (!host.empty() && host[0] == '.') d.attr |= kAttrHidden;
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) d.attr |= kAttrReadOnly;
    auto mtime = fs::last_write_time(p, e2);
    if (!e2) dos_stamp(mtime, d.date, d.time);
    d.host = p;
    out.push_back(std::move(d));
    host_names.push_back(std::move(host));
  }
  auto names = short_names(host_names);
  std::vector<DosEntry> kept;
  for (size_t i = 0; i < out.size(); ++i) {
    if (names[i].empty()) continue;
    out[i].name = names[i];
    out[i].fcb = name_fcb(names[i]);
    kept.push_back(std::move(out[i]));
  }
  std::sort(kept.begin(), kept.end(), entry_before);
  return kept;
}

struct Resolved {
  fs::path host;
  std::string dos;  // without leading backslash
};

// Walks a DOS directory path on one drive. Empty components are ignored, "." stays and
// ".." goes up but never above the root.
std::optional<Resolved> resolve_dir(const Drive& drive, std::string_view path) {
  std::vector<std::string> parts;
  bool absolute = !path.empty() && is_separator(path[0]);
  if (!absolute) {
    std::string_view cwd = drive.cwd;
    while (!cwd.empty()) {
      auto sep = cwd.find('\\');
      parts.emplace_back(cwd.substr(0, sep));
      cwd = sep == std::string_view::npos ? std::string_view{} : cwd.substr(sep + 1);
    }
  }
  while (!path.empty()) {
    size_t n = 0;
    while (n < path.size() && !is_separator(path[n])) ++n;
    std::string_view comp = path.substr(0, n);
    path = n < path.size() ? path.substr(n + 1) : std::string_view{};
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    auto name = dos_component(comp);
    if (!name) return std::nullopt;
    parts.push_back(*name);
  }
  Resolved r{drive.root, ""};
  for (const auto& part : parts) {
    auto entries = list_host(r.host, drive.root);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const DosEntry& e) {
      return (e.attr & kAttrDirectory) && e.name == part;
    });
    if (it == entries.end()) return std::nullopt;
    r.host = it->host;
    if (!r.dos.empty()) r.dos += '\\';
    r.dos += part;
    if (r.dos.size() > kMaxCwd) return std::nullopt;
  }
  return r;
}

// Splits an optional "X:" off a path; returns the drive index, or -1 for a bad letter.
int take_drive(std::string_view& path, uint8_t current) {
  if (path.size() >= 2 && path[1] == ':') {
    int d = (path[0] | 0x20) - 'a';
    path.remove_prefix(2);
    return d >= 0 && d < 26 ? d : -1;
  }
  return current;
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, static_cast<uint16_t>(v));
  put16(p + 2, static_cast<uint16_t>(v >> 16));
}

void write_record(FindRecord& rec, const DosEntry& e) {
  rec.bytes[FindRecord::kAttrOffset] = e.attr;
  put16(rec.bytes + FindRecord::kTimeOffset, e.time);
  put16(rec.bytes + FindRecord::kDateOffset, e.date);
  put32(rec.bytes + FindRecord::kSizeOffset, e.size);
  std::memset(rec.bytes + FindRecord::kNameOffset, 0, 13);
  std::memcpy(rec.bytes + FindRecord::kNameOffset, e.name.data(),
              std::min<size_t>(e.name.size(), 12));
}

// The volume label as a search shows it: a period after the eighth character.
std::string label_name(std::string_view label) {
  std::string s(label.substr(0, 11));
  if (s.size() > 8) s.insert(8, ".");
  return s;
}

constexpr int kSearchIdOffset = 13;

}  // namespace

DosVersion VirtualPc::dos_version() {
  s_->count(Service::kDos);
  return s_->version;
}

FindRecord* VirtualPc::dos_get_dta() {
  s_->count(Service::kDos);
  return s_->dta;
}

void VirtualPc::dos_set_dta(FindRecord* area) {
  s_->count(Service::kDos);
  s_->dta = area;
}

uint8_t VirtualPc::dos_current_drive() {
  s_->count(Service::kDos);
  return s_->current_drive;
}

uint8_t VirtualPc::dos_select_drive(uint8_t drive) {
  s_->count(Service::kDos);
  if (drive < 26 && s_->drives[drive]) s_->current_drive = drive;
  // DOS reports the number of drive letters: LASTDRIVE, at least E:.
  uint8_t count = 5;
  for (uint8_t d = 0; d < 26; ++d) {
    if (s_->drives[d]) count = std::max<uint8_t>(count, static_cast<uint8_t>(d + 1));
  }
  return count;
}

uint16_t VirtualPc::dos_get_current_directory(uint8_t drive, char (&path)[64]) {
  s_->count(Service::kDos);
  int d = drive == 0 ? s_->current_drive : drive - 1;
  if (d >= 26 || !s_->drives[d]) return kDosInvalidDrive;
  const std::string& cwd = s_->drives[d]->cwd;
  size_t n = std::min(cwd.size(), sizeof path - 1);
  std::memcpy(path, cwd.data(), n);
  path[n] = '\0';
  return kDosOk;
}

uint16_t VirtualPc::dos_change_directory(std::string_view path) {
  s_->count(Service::kDos);
  path = until_nul(path);
  int d = take_drive(path, s_->current_drive);
  if (d < 0 || !s_->drives[d] || path.empty()) return kDosPathNotFound;
  auto r = resolve_dir(*s_->drives[d], path);
  if (!r) return kDosPathNotFound;
  s_->drives[d]->cwd = r->dos;
  return kDosOk;
}

uint16_t VirtualPc::dos_find_first(std::string_view pattern, uint16_t attributes) {
  s_->count(Service::kDos);
  FindRecord& rec = s_->dta ? *s_->dta : s_->default_dta;
  // A new search ends the one the record held, even when it finds nothing.
  put32(rec.bytes + kSearchIdOffset, 0);
  pattern = until_nul(pattern);
  int d = take_drive(pattern, s_->current_drive);
  if (d < 0 || !s_->drives[d]) return kDosPathNotFound;
  const Drive& drive = *s_->drives[d];
  size_t cut = pattern.size();
  while (cut > 0 && !is_separator(pattern[cut - 1])) --cut;
  std::string_view dir_part = pattern.substr(0, cut);
  std::string_view file_part = pattern.substr(cut);
  auto dir = dir_part.empty() ? resolve_dir(drive, "") : resolve_dir(drive, dir_part);
  if (!dir) return kDosPathNotFound;

  Fcb want = pattern_fcb(file_part);
  auto mask = static_cast<uint8_t>(attributes);
  bool label_only = mask == kAttrVolume;
  bool root = dir->dos.empty();

  std::vector<DosEntry> candidates;
  if (root && !drive.label.empty()) {
    DosEntry label;
    label.name = label_name(drive.label);
    label.fcb.fill(' ');
    std::copy_n(drive.label.begin(), std::min<size_t>(drive.label.size(), 11), label.fcb.begin());
    label.attr = kAttrVolume;
    candidates.push_back(label);
  }
  if (!label_only) {
    if (!root) {
      uint16_t date = 0, time = 0;
      std::error_code ec;
      auto mtime = fs::last_write_time(dir->host, ec);
      if (!ec) dos_stamp(mtime, date, time);
      for (const char* n : {".", ".."}) {
        DosEntry e;
        e.name = n;
        e.fcb = name_fcb(n);
        e.attr = kAttrDirectory;
        e.date = date;
        e.time = time;
        candidates.push_back(e);
      }
    }
    auto listed = list_host(dir->host, drive.root);
    candidates.insert(candidates.end(), listed.begin(), listed.end());
  }

  Search search;
  for (auto& e : candidates) {
    if (label_only ? !(e.attr & kAttrVolume) : (e.attr & kSpecialBits & ~mask) != 0) continue;
    if (!fcb_matches(want, e.fcb)) continue;
    search.found.push_back(std::move(e));
  }
  std::stable_sort(search.found.begin(), search.found.end(), entry_before);
  if (search.found.empty()) return kDosNoMoreFiles;

  std::memset(rec.bytes, 0, FindRecord::kAttrOffset);
  rec.bytes[0] = static_cast<uint8_t>(d + 1);
  std::copy(want.begin(), want.end(), rec.bytes + 1);
  rec.bytes[12] = mask;
  uint32_t id = s_->next_search_id++;
  if (s_->next_search_id == 0) s_->next_search_id = 1;
  put32(rec.bytes + kSearchIdOffset, id);
  write_record(rec, search.found[0]);
  search.next = 1;
  if (search.next < search.found.size()) {
    s_->searches[id] = std::move(search);
    // Searches abandoned half way are forgotten, oldest first.
    if (s_->searches.size() > kMaxSearches) s_->searches.erase(s_->searches.begin());
  }
  return kDosOk;
}

uint16_t VirtualPc::dos_find_next() {
  s_->count(Service::kDos);
  FindRecord& rec = s_->dta ? *s_->dta : s_->default_dta;
  const uint8_t* p = rec.bytes + kSearchIdOffset;
  uint32_t id = static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
                (static_cast<uint32_t>(p[3]) << 24);
  auto it = s_->searches.find(id);
  if (it == s_->searches.end()) return kDosNoMoreFiles;
  Search& search = it->second;
  write_record(rec, search.found[search.next++]);
  if (search.next >= search.found.size()) s_->searches.erase(it);
  return kDosOk;
}

void VirtualPc::map_drive(char letter, const fs::path& folder) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26) return;
  std::error_code ec;
  auto root = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root, ec)) return;
  s_->drives[d] = Drive{root, "", ""};
}

void VirtualPc::unmap_drive(char letter) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26) return;
  s_->drives[d].reset();
}

void VirtualPc::set_volume_label(char letter, std::string_view label) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26 || !s_->drives[d]) return;
  std::string l;
  for (char c : label.substr(0, 11)) l += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  s_->drives[d]->label = l;
}

std::optional<std::filesystem::path> VirtualPc::drive_folder(char letter) const {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26 || !s_->drives[d]) return std::nullopt;
  return s_->drives[d]->root;
}

}  // namespace pcbas
