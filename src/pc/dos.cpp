// DOS services over host folders. Every DOS path is walked from the drive's root
// descriptor, or from its held current directory, one listed entry at a time (see
// dos_host.h), so nothing outside the drive's folder can be named or entered: ".." is
// taken logically and stops at the root, and links that lead outside are not listed.
// A folder opened on the way is taken again by a later walk only while the listing it
// was found in still matches its folder's status, so a walk costs one status call per
// level once its folders are known.
#include "pc/dos.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <set>
#include <system_error>

#include "pc/dos_names.h"

namespace pcbas {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxCwd = 63;
constexpr size_t kMaxSearches = 64;
// Listings held by open searches and kept for reuse, counted together. Past it, the
// oldest searches are forgotten, as DOS forgets searches left half way.
constexpr size_t kListingBudget = size_t{32} << 20;
constexpr size_t kRecentListings = 16;
constexpr size_t kHeldChildren = 32;
constexpr uint8_t kSpecialBits = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;

std::string_view until_nul(std::string_view s) {
  auto nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// The listing of a folder: a recent one while the folder is unchanged, else read anew.
std::shared_ptr<const Listing> listing_of(RecentListings& recent, const HostRoot& root,
                                          const DirPtr& dir) {
  struct stat now {};
  if (::fstat(dir->fd.get(), &now) != 0) return nullptr;
  auto& list = recent.listings;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->same_folder(now, root)) {
      auto found = *it;
      list.erase(it);
      list.push_front(found);
      return found;
    }
  }
  auto fresh = read_listing(root, dir, now);
  if (fresh && fresh->reusable) {
    list.push_front(fresh);
    if (list.size() > kRecentListings) list.pop_back();
  }
  return fresh;
}

// The folder entry index of parent names, when it was opened from a listing that still
// shows its folder: the caller has just checked that listing against the folder's status.
DirPtr held_child(RecentListings& recent, const HostRoot& root,
                  const std::shared_ptr<const Listing>& parent, size_t index) {
  auto& held = recent.children;
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->index == index && it->root_ino == root.st.st_ino && it->root_dev == root.st.st_dev &&
        it->parent.lock() == parent) {
      DirPtr dir = it->dir;
      if (it != held.begin()) {
        HeldChild moved = std::move(*it);
        held.erase(it);
        held.push_front(std::move(moved));
      }
      return dir;
    }
  }
  return nullptr;
}

void hold_child(RecentListings& recent, const HostRoot& root,
                const std::shared_ptr<const Listing>& parent, size_t index, DirPtr dir) {
  auto& held = recent.children;
  std::erase_if(held, [](const HeldChild& h) { return h.parent.expired(); });
  held.push_front({parent, index, std::move(dir), root.st.st_dev, root.st.st_ino});
  if (held.size() > kHeldChildren) held.pop_back();
}

struct Resolved {
  DirPtr dir;
  std::string dos;  // without leading backslash
};

// Walks a DOS directory path on one drive. Empty components are ignored, "." stays and
// ".." goes up but never above the root. A relative path that stays below the current
// directory starts from the folder held for it; any other starts from the root. Each
// folder is entered through the descriptor its listing was read from, by the host name
// listed, so what was listed is what is entered.
std::optional<Resolved> resolve_dir(RecentListings& recent, const Drive& drive,
                                    std::string_view path) {
  std::vector<std::string> parts;
  bool absolute = !path.empty() && is_separator(path[0]);
  size_t in_cwd = 0;  // leading parts that are still the current directory's
  if (!absolute) {
    std::string_view cwd = drive.cwd;
    while (!cwd.empty()) {
      auto sep = cwd.find('\\');
      parts.emplace_back(cwd.substr(0, sep));
      cwd = sep == std::string_view::npos ? std::string_view{} : cwd.substr(sep + 1);
    }
    in_cwd = parts.size();
  }
  const size_t cwd_parts = in_cwd;
  while (!path.empty()) {
    size_t n = 0;
    while (n < path.size() && !is_separator(path[n])) ++n;
    std::string_view comp = path.substr(0, n);
    path = n < path.size() ? path.substr(n + 1) : std::string_view{};
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      in_cwd = std::min(in_cwd, parts.size());
      continue;
    }
    auto name = dos_component(comp);
    if (!name) return std::nullopt;
    parts.push_back(*name);
  }
  size_t length = parts.empty() ? 0 : parts.size() - 1;
  for (const auto& part : parts) length += part.size();
  if (length > kMaxCwd) return std::nullopt;

  Resolved r{drive.root_dir, ""};
  size_t from = 0;
  if (!absolute && in_cwd == cwd_parts && drive.cwd_dir) {
    r = {drive.cwd_dir, drive.cwd};
    from = in_cwd;
  }
  if (!r.dir) return std::nullopt;
  for (size_t i = from; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    auto listing = listing_of(recent, drive.root, r.dir);
    if (!listing) return std::nullopt;
    const HostEntry* e = listing->find_dir(part);
    if (!e) return std::nullopt;
    const size_t index = static_cast<size_t>(e - listing->entries.data());
    std::string host(listing->host_name(*e));
    if (e->flags & HostEntry::kLink) {
      // Where a link leads depends on other folders too: walked anew every time.
      auto path_to = r.dir->host;
      path_to.push_back(host);
      auto t = resolve_host(drive.root, std::move(path_to));
      if (!t || !t->dir) return std::nullopt;
      r.dir = std::make_shared<const HostDir>(HostDir{std::move(t->dir), std::move(t->host)});
    } else if (DirPtr held = held_child(recent, drive.root, listing, index)) {
      r.dir = std::move(held);
    } else {
      UniqueFd fd = open_child_dir(listing->dir->fd.get(), host);
      if (!fd) return std::nullopt;
      auto names = r.dir->host;
      names.push_back(std::move(host));
      r.dir = std::make_shared<const HostDir>(HostDir{std::move(fd), std::move(names)});
      if (listing->reusable) hold_child(recent, drive.root, listing, index, r.dir);
    }
    if (!r.dos.empty()) r.dos += '\\';
    r.dos += part;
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

void write_record(FindRecord& rec, std::string_view name, const EntryInfo& e) {
  rec.bytes[FindRecord::kAttrOffset] = e.attr;
  put16(rec.bytes + FindRecord::kTimeOffset, e.time);
  put16(rec.bytes + FindRecord::kDateOffset, e.date);
  put32(rec.bytes + FindRecord::kSizeOffset, e.size);
  std::memset(rec.bytes + FindRecord::kNameOffset, 0, 13);
  std::memcpy(rec.bytes + FindRecord::kNameOffset, name.data(), std::min<size_t>(name.size(), 12));
}

// The volume label as a search shows it: a period after the eighth character.
std::string label_name(std::string_view label) {
  std::string s(label.substr(0, 11));
  if (s.size() > 8) s.insert(8, ".");
  return s;
}

constexpr int kSearchIdOffset = 13;

uint32_t search_id(const FindRecord& rec) {
  const uint8_t* p = rec.bytes + kSearchIdOffset;
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool admits(const Search& s, uint8_t attr) {
  return s.label_only ? (attr & kAttrVolume) != 0 : (attr & kSpecialBits & ~s.mask) == 0;
}

// Moves the search to its next match and writes it into the record.
bool advance(Search& s, FindRecord& rec) {
  for (; s.next < s.extras.size(); ++s.next) {
    const SearchExtra& x = s.extras[s.next];
    if (admits(s, x.info.attr) && fcb_matches(s.want, x.fcb)) {
      write_record(rec, x.name, x.info);
      ++s.next;
      return true;
    }
  }
  if (!s.listing) return false;
  const Listing& l = *s.listing;
  for (size_t i = s.next - s.extras.size(); i < l.entries.size(); ++i) {
    const HostEntry& e = l.entries[i];
    uint8_t special =
        (e.dir() ? kAttrDirectory : 0) | (e.flags & HostEntry::kHidden ? kAttrHidden : 0);
    if (!admits(s, special) || !fcb_matches(s.want, e.fcb)) continue;
    std::string_view name = e.short_name();
    // A directory whose DOS path would pass 63 characters could not be entered.
    if (e.dir() && s.dos_length + (s.dos_length ? 1 : 0) + name.size() > kMaxCwd) continue;
    auto info = l.info(i, s.stamps);
    if (!info) continue;  // gone since the folder was read
    write_record(rec, name, *info);
    s.next = s.extras.size() + i + 1;
    return true;
  }
  s.next = s.extras.size() + l.entries.size();
  return false;
}

// Forgets the oldest searches, and then recent listings, while more than the budget of
// listings is held or there are too many searches.
void bound_searches(std::map<uint32_t, Search>& searches, RecentListings& recent);

}  // namespace

uint8_t Dos::select_drive(uint8_t drive) {
  if (drive < 26 && drives_[drive]) current_drive_ = drive;
  // DOS reports the number of drive letters: LASTDRIVE, at least E:.
  uint8_t count = 5;
  for (uint8_t d = 0; d < 26; ++d) {
    if (drives_[d]) count = std::max<uint8_t>(count, static_cast<uint8_t>(d + 1));
  }
  return count;
}

uint16_t Dos::get_current_directory(uint8_t drive, char (&path)[64]) const {
  int d = drive == 0 ? current_drive_ : drive - 1;
  if (d >= 26 || !drives_[d]) return kDosInvalidDrive;
  const std::string& cwd = drives_[d]->cwd;
  size_t n = std::min(cwd.size(), sizeof path - 1);
  std::memcpy(path, cwd.data(), n);
  path[n] = '\0';
  return kDosOk;
}

uint16_t Dos::change_directory(std::string_view path) {
  path = until_nul(path);
  int d = take_drive(path, current_drive_);
  if (d < 0 || !drives_[d] || path.empty()) return kDosPathNotFound;
  auto r = resolve_dir(listings_, *drives_[d], path);
  if (!r) return kDosPathNotFound;
  drives_[d]->cwd = r->dos;
  drives_[d]->cwd_dir = std::move(r->dir);
  return kDosOk;
}

uint16_t Dos::find_first(std::string_view pattern, uint16_t attributes) {
  FindRecord& rec = record();
  // A new search ends the one the record held, even when it finds nothing.
  searches_.erase(search_id(rec));
  put32(rec.bytes + kSearchIdOffset, 0);
  pattern = until_nul(pattern);
  int d = take_drive(pattern, current_drive_);
  if (d < 0 || !drives_[d]) return kDosPathNotFound;
  const Drive& drive = *drives_[d];
  size_t cut = pattern.size();
  while (cut > 0 && !is_separator(pattern[cut - 1])) --cut;
  std::string_view dir_part = pattern.substr(0, cut);
  std::string_view file_part = pattern.substr(cut);
  auto dir = resolve_dir(listings_, drive, dir_part);
  if (!dir) return kDosPathNotFound;
  if (!pattern_valid(file_part)) return kDosFileNotFound;

  Search search;
  search.want = pattern_fcb(file_part);
  search.mask = static_cast<uint8_t>(attributes);
  search.label_only = search.mask == kAttrVolume;
  search.dos_length = dir->dos.size();
  bool root = dir->dos.empty();
  if (root && !drive.label.empty()) {
    SearchExtra label;
    label.name = label_name(drive.label);
    label.fcb.fill(' ');
    std::copy_n(drive.label.begin(), std::min<size_t>(drive.label.size(), 11), label.fcb.begin());
    label.info.attr = kAttrVolume;
    search.extras.push_back(std::move(label));
  }
  if (!search.label_only) {
    search.listing = listing_of(listings_, drive.root, dir->dir);
    if (!search.listing) return kDosNoMoreFiles;
    if (!root) {
      EntryInfo here = entry_info(search.listing->st, "", search.stamps);
      here.attr = kAttrDirectory;
      for (const char* n : {".", ".."}) search.extras.push_back({n, name_fcb(n), here});
    }
  }
  if (!advance(search, rec)) return kDosNoMoreFiles;

  std::memset(rec.bytes, 0, FindRecord::kAttrOffset);
  rec.bytes[0] = static_cast<uint8_t>(d + 1);
  std::copy(search.want.begin(), search.want.end(), rec.bytes + 1);
  rec.bytes[12] = search.mask;
  uint32_t id = next_search_id_++;
  if (next_search_id_ == 0) next_search_id_ = 1;
  put32(rec.bytes + kSearchIdOffset, id);
  searches_[id] = std::move(search);
  bound_searches(searches_, listings_);
  return kDosOk;
}

uint16_t Dos::find_next() {
  FindRecord& rec = record();
  auto it = searches_.find(search_id(rec));
  if (it == searches_.end()) return kDosNoMoreFiles;
  if (advance(it->second, rec)) return kDosOk;
  searches_.erase(it);
  return kDosNoMoreFiles;
}

namespace {

void bound_searches(std::map<uint32_t, Search>& searches, RecentListings& recent) {
  auto& listings = recent.listings;
  while (searches.size() > kMaxSearches) searches.erase(searches.begin());
  // Counted with shared listings more than once, it is an upper bound: within the
  // budget, no need to look closer.
  size_t upper = 0;
  for (const auto& [id, s] : searches) upper += s.listing ? s.listing->bytes() : 0;
  for (const auto& l : listings) upper += l->bytes();
  if (upper <= kListingBudget) return;
  for (;;) {
    std::set<const Listing*> held;
    size_t bytes = 0;
    auto count = [&](const std::shared_ptr<const Listing>& l) {
      if (l && held.insert(l.get()).second) bytes += l->bytes();
    };
    for (const auto& [id, s] : searches) count(s.listing);
    for (const auto& l : listings) count(l);
    if (bytes <= kListingBudget) return;
    if (!listings.empty()) {
      listings.pop_back();
    } else if (searches.size() > 1) {
      searches.erase(searches.begin());
    } else {
      return;
    }
  }
}

}  // namespace

void Dos::map_drive(char letter, const fs::path& folder) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26) return;
  std::error_code ec;
  auto canonical = fs::canonical(folder, ec);
  if (ec) return;
  UniqueFd fd(::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return;
  Drive drive;
  if (::fstat(fd.get(), &drive.root.st) != 0) return;
  drive.root_dir = std::make_shared<const HostDir>(HostDir{fd.dup(), {}});
  if (!drive.root_dir->fd) return;
  drive.cwd_dir = drive.root_dir;
  drive.root.fd = std::move(fd);
  drive.root.paths.push_back(canonical.string());
  auto given = fs::absolute(folder, ec).lexically_normal();
  if (!ec && given != canonical) drive.root.paths.push_back(given.string());
  drive.folder = canonical;
  drives_[d] = std::move(drive);
}

void Dos::unmap_drive(char letter) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26) return;
  drives_[d].reset();
}

void Dos::set_volume_label(char letter, std::string_view label) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26 || !drives_[d]) return;
  std::string l;
  for (char c : label.substr(0, 11)) l += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  drives_[d]->label = l;
}

std::optional<std::filesystem::path> Dos::drive_folder(char letter) const {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26 || !drives_[d]) return std::nullopt;
  return drives_[d]->folder;
}

// --- Clock ---

namespace {

uint8_t weekday_of(const DosDate& d) {
  using namespace std::chrono;
  year_month_day ymd{year{d.year}, month{d.month}, day{d.day}};
  if (!ymd.ok()) return d.weekday;
  return static_cast<uint8_t>(weekday{sys_days{ymd}}.c_encoding());
}

}  // namespace

DosDate Dos::get_date() const {
  if (fixed_date_) return *fixed_date_;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
          static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_wday)};
}

DosTime Dos::get_time() const {
  if (fixed_time_) return *fixed_time_;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  return {static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
          static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
          static_cast<uint8_t>(ms.count() / 10)};
}

void Dos::set_clock(DosDate date, DosTime time) {
  // DOS derives the weekday from the date, so a test need not work it out.
  date.weekday = weekday_of(date);
  fixed_date_ = date;
  fixed_time_ = time;
}

void Dos::use_host_clock() {
  fixed_date_.reset();
  fixed_time_.reset();
}

}  // namespace pcbas
