// DOS services over host folders: drives, directories, names and searches. Every DOS
// path is walked from the drive's root descriptor, or from its held current directory,
// so nothing outside the drive's folder can be named or entered: ".." is taken
// logically and stops at the root, and links that lead outside are not listed.
//
// A name that is already a plain 8.3 name with no '~' is looked for by itself: a host
// name spelt exactly so, in capitals, is the first of its case variants in byte order,
// so the short-name table gives it that very name, and a run of such folders is opened
// in one walk of the kernel's that follows no link and never climbs out. Any other name
// is looked up in its folder's listing. A folder opened through a listing is taken
// again by a later walk only while that listing still matches its folder's status.
#include "pc/dos.h"
#include "frame/little_endian.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "pc/dos_names.h"

namespace pcbas {

namespace fs = std::filesystem;

namespace {

// Three listings of 131,072 names of 45 characters; with what reading a fourth takes
// for a while (about as much again as its own listing), well under 64 MB in all.
constexpr size_t kDefaultListingBudget = size_t{28} << 20;
// Each kept listing holds its folder open.
constexpr size_t kMaxListings = 64;
constexpr size_t kHeldChildren = 32;
// Folders searches ran in that are remembered; a search of one forgotten since (after
// this many searches of other folders began) ends with 8 rather than 18.
constexpr size_t kMaxSearchFolders = size_t{1} << 16;
constexpr uint8_t kSpecialBits = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;

bool plain_without_tilde(std::string_view name) {
  return name.find('~') == std::string_view::npos;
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

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void write_record(FindRecord& rec, std::string_view name, const EntryInfo& e) {
  rec.bytes[FindRecord::kAttrOffset] = e.attr;
  put16(rec.bytes + FindRecord::kTimeOffset, e.time);
  put16(rec.bytes + FindRecord::kDateOffset, e.date);
  put32(rec.bytes + FindRecord::kSizeOffset, e.size);
  std::memset(rec.bytes + FindRecord::kNameOffset, 0, 13);
  std::memcpy(rec.bytes + FindRecord::kNameOffset, name.data(), std::min<size_t>(name.size(), 12));
}

std::string_view record_name(const FindRecord& rec) {
  const char* p = reinterpret_cast<const char*>(rec.bytes + FindRecord::kNameOffset);
  return {p, strnlen(p, 13)};
}

// The volume label as a search shows it: a period after the eighth character.
std::string label_name(std::string_view label) {
  std::string s(label.substr(0, 11));
  if (s.size() > 8) s.insert(8, ".");
  return s;
}

// The search's place in the record's reserved bytes, after DOS's own drive, pattern and
// attributes: the folder's number, the position among its entries and which listing of
// the folder that position counts in.
constexpr int kPatternOffset = 1;
constexpr int kMaskOffset = 12;
constexpr int kFolderOffset = 13;
constexpr int kPositionOffset = 17;  // three bytes
constexpr int kGenerationOffset = 20;

struct SearchPlace {
  uint32_t folder = 0;
  uint32_t position = 0;
  uint8_t generation = 0;
};

SearchPlace read_place(const FindRecord& rec) {
  const uint8_t* b = rec.bytes;
  return {get32(b + kFolderOffset),
          static_cast<uint32_t>(b[kPositionOffset] | (b[kPositionOffset + 1] << 8) |
                                (b[kPositionOffset + 2] << 16)),
          b[kGenerationOffset]};
}

void write_place(FindRecord& rec, const SearchPlace& p) {
  uint8_t* b = rec.bytes;
  put32(b + kFolderOffset, p.folder);
  b[kPositionOffset] = static_cast<uint8_t>(p.position);
  b[kPositionOffset + 1] = static_cast<uint8_t>(p.position >> 8);
  b[kPositionOffset + 2] = static_cast<uint8_t>(p.position >> 16);
  b[kGenerationOffset] = p.generation;
}

}  // namespace

// One call's view of a search: the listing it goes through and where it stands, over
// the entries it returns ahead of the folder's own (the label at the root, "." and ".."
// elsewhere) and then the listing's.
struct Dos::Cursor {
  std::shared_ptr<const Listing> listing;  // null for a label-only search
  const Drive* drive = nullptr;
  bool label = false;
  bool dots = false;
  Fcb want{};
  bool any_name = false;  // the pattern is all '?', as "*.*" is
  uint8_t mask = 0;
  bool label_only = false;
  size_t dos_length = 0;  // of the folder's DOS path, for the depth rule
  size_t next = 0;        // over the extras, then the listing's entries

  void set_pattern(const Fcb& pattern) {
    want = pattern;
    any_name = std::all_of(want.begin(), want.end(), [](char ch) { return ch == '?'; });
  }
  void set_extras(const Drive& d, bool root) {
    drive = &d;
    label = root && !d.label.empty();
    dots = !root && listing;
  }
  size_t extras() const { return (label ? 1 : 0) + (dots ? 2 : 0); }
  size_t end() const { return extras() + (listing ? listing->entries.size() : 0); }
  bool is_label(size_t i) const { return label && i == 0; }
  std::string extra_name(size_t i) const {
    if (is_label(i)) return label_name(drive->label);
    return i == (label ? 1u : 0u) ? "." : "..";
  }
  Fcb extra_fcb(size_t i) const {
    if (!is_label(i)) return name_fcb(extra_name(i));
    Fcb fcb;
    fcb.fill(' ');
    std::copy_n(drive->label.begin(), std::min<size_t>(drive->label.size(), 11), fcb.begin());
    return fcb;
  }
  EntryInfo extra_info(size_t i, LocalStamps& stamps) const {
    if (is_label(i)) return {kAttrVolume, 0, 0, 0};
    EntryInfo here = entry_info(listing->st, "", stamps);
    here.attr = kAttrDirectory;
    return here;
  }

  // Whether the entry at index i is the one the record shows.
  bool shows(size_t i, const FindRecord& rec) const {
    const std::string_view name = record_name(rec);
    const uint8_t attr = rec.bytes[FindRecord::kAttrOffset];
    if (i < extras()) return extra_name(i) == name && is_label(i) == ((attr & kAttrVolume) != 0);
    if (!listing || i >= end()) return false;
    const HostEntry& e = listing->entries[i - extras()];
    return e.short_name() == name && e.dir() == ((attr & kAttrDirectory) != 0) &&
           !(attr & kAttrVolume);
  }

  // The position just after where the entry the record shows sorts: a listing read
  // again, or changed since, goes on from the same name.
  size_t after(const FindRecord& rec) const {
    for (size_t i = 0; i < extras(); ++i) {
      if (shows(i, rec)) return i + 1;
    }
    const uint8_t attr = rec.bytes[FindRecord::kAttrOffset];
    if ((attr & kAttrVolume) || !listing) return extras();  // the folder from its start
    const std::string_view name = record_name(rec);
    const auto& entries = listing->entries;
    const bool dir = attr & kAttrDirectory;
    auto begin = entries.begin() + (dir ? 0 : static_cast<ptrdiff_t>(listing->dirs));
    auto stop = dir ? entries.begin() + static_cast<ptrdiff_t>(listing->dirs) : entries.end();
    auto it = std::upper_bound(begin, stop, name, [](std::string_view n, const HostEntry& e) {
      return n < e.short_name();
    });
    return extras() + static_cast<size_t>(it - entries.begin());
  }
};

Dos::Dos() : listing_budget_(kDefaultListingBudget) {
  for (uint16_t h = kStdIn; h <= kStdPrn; ++h) {
    OpenFile device;
    device.device = true;
    device.access = h == kStdIn ? kOpenRead : kOpenReadWrite;
    handles_[h] = std::move(device);
  }
}

// --- Paths ---

std::shared_ptr<const Listing> Dos::listing_of(const Drive& drive, const DosFolder& folder,
                                               bool for_search) {
  const DirPtr& dir = folder.dir;
  struct stat now = folder.st;
  if (!folder.fresh && ::fstat(dir->fd.get(), &now) != 0) return nullptr;
  auto& list = listings_.listings;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->reusable && (*it)->same_folder(now, drive.root)) {
      auto found = *it;
      list.erase(it);
      list.push_front(found);
      return found;
    }
  }
  auto fresh = read_listing(drive.root, dir, now, [this](size_t bytes) { trim_listings(bytes); });
  if (fresh && (fresh->reusable || for_search)) keep_listing(fresh);
  return fresh;
}

void Dos::keep_listing(const std::shared_ptr<const Listing>& listing) {
  auto& list = listings_.listings;
  if (!list.empty() && list.front() == listing) return;
  auto it = std::find(list.begin(), list.end(), listing);
  if (it != list.end()) {
    list.erase(it);
  } else {
    listing_bytes_ += listing->bytes();
  }
  list.push_front(listing);
  trim_listings(0);
}

void Dos::trim_listings(size_t reading) {
  auto& list = listings_.listings;
  // The newest stays whatever its size, unless a folder being read needs the room.
  const size_t keep = reading ? 0 : 1;
  while (list.size() > keep &&
         (list.size() > kMaxListings || listing_bytes_ + reading > listing_budget_)) {
    listing_bytes_ -= list.back()->bytes();
    list.pop_back();
  }
}

size_t Dos::listing_bytes() const {
  return listing_bytes_;
}

std::optional<DosFolder> Dos::current_dir(Drive& drive) {
  if (drive.cwd.empty() || !drive.cwd_dir) return DosFolder{drive.root_dir, ""};
  // Usually the current directory's DOS path still leads to the folder held for it.
  if (auto again = resolve_dir(drive, "\\" + drive.cwd, true)) {
    if (again->dir->dev == drive.cwd_dir->dev && again->dir->ino == drive.cwd_dir->ino) {
      return DosFolder{drive.cwd_dir, drive.cwd, again->st, again->fresh};
    }
  }
  // Renamed or moved since it was entered: DOS holds on to it while it is in the drive.
  if (inside_root(drive.root, drive.cwd_dir->fd.get())) return DosFolder{drive.cwd_dir, drive.cwd};
  drive.cwd.clear();
  drive.cwd_dir = drive.root_dir;
  return std::nullopt;
}

// Walks a DOS directory path on one drive. Empty components are ignored, "." stays and
// ".." goes up but never above the root. A relative path that stays below the current
// directory starts from the folder held for it (once it is known to be still inside the
// drive); any other starts from the root. A folder found in a listing is entered through
// the descriptor that listing was read from, by the host name listed, so what was listed
// is what is entered.
std::optional<DosFolder> Dos::resolve_dir(Drive& drive, std::string_view path, bool probe) {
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
  if (length > kMaxDosDirectory) return std::nullopt;

  DosFolder r{drive.root_dir, ""};
  size_t i = 0;
  if (!absolute && in_cwd == cwd_parts && cwd_parts > 0) {
    auto cwd = current_dir(drive);
    if (!cwd) return std::nullopt;
    r = std::move(*cwd);
    i = cwd_parts;
  }
  if (!r.dir) return std::nullopt;
  auto append = [&](const std::string& part) {
    if (!r.dos.empty()) r.dos += '\\';
    r.dos += part;
  };
  // The plain names ahead, in one walk.
  size_t run = i;
  while (run < parts.size() && plain_without_tilde(parts[run])) ++run;
  if (run > i) {
    std::vector<std::string_view> names(parts.begin() + static_cast<ptrdiff_t>(i),
                                        parts.begin() + static_cast<ptrdiff_t>(run));
    if (UniqueFd fd = open_dir_path(r.dir->fd.get(), names, probe && run == parts.size())) {
      auto host = r.dir->host;
      host.insert(host.end(), names.begin(), names.end());
      DirPtr dir = make_dir(std::move(fd), std::move(host), &r.st);
      if (!dir) return std::nullopt;
      r.dir = std::move(dir);
      r.fresh = true;
      for (; i < run; ++i) append(parts[i]);
    }
  }
  for (; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (plain_without_tilde(part)) {
      if (UniqueFd fd = open_child_dir(r.dir->fd.get(), part)) {
        auto host = r.dir->host;
        host.push_back(part);
        r.dir = make_dir(std::move(fd), std::move(host), &r.st);
        if (!r.dir) return std::nullopt;
        r.fresh = true;
        append(part);
        continue;
      }
    }
    auto listing = listing_of(drive, r);
    if (!listing) return std::nullopt;
    const HostEntry* e = listing->find_dir(part);
    if (!e) return std::nullopt;
    const size_t index = static_cast<size_t>(e - listing->entries.data());
    std::string host(listing->host_name(*e));
    if (e->flags & HostEntry::kLink) {
      // Where a link leads depends on other folders too: walked anew every time.
      auto t = shown_link(drive.root, *r.dir, host);
      if (!t || !t->is_dir()) return std::nullopt;
      r.dir = make_dir(std::move(t->dir), std::move(t->host), &r.st);
      r.fresh = true;
    } else if (DirPtr held = held_child(listings_, drive.root, listing, index)) {
      r.dir = std::move(held);
      r.fresh = false;
    } else {
      UniqueFd fd = open_child_dir(listing->dir->fd.get(), host);
      auto names = r.dir->host;
      names.push_back(std::move(host));
      r.dir = make_dir(std::move(fd), std::move(names), &r.st);
      r.fresh = true;
      if (r.dir && listing->reusable) hold_child(listings_, drive.root, listing, index, r.dir);
    }
    if (!r.dir) return std::nullopt;
    append(part);
  }
  return r;
}

void Dos::look_up(const Drive& drive, DosEntry& out) {
  const HostDir& folder = *out.folder.dir;
  auto found = [&](DosEntry::Kind kind, std::string host) {
    out.kind = kind;
    out.host = std::move(host);
  };
  auto as_link = [&](HostTarget t) {
    out.link = true;
    out.st = t.st;
    if (t.is_dir()) {
      out.kind = DosEntry::Kind::kDir;
      out.at = make_dir(std::move(t.dir), std::move(t.host));
    } else {
      out.kind = DosEntry::Kind::kFile;
      t.host.pop_back();
      out.leaf = std::move(t.leaf);
      out.at = make_dir(std::move(t.dir), std::move(t.host));
    }
    if (!out.at) out.kind = DosEntry::Kind::kNone;
  };
  auto by_status = [&](const std::string& host, const struct stat& st) {
    out.st = st;
    out.at = out.folder.dir;
    out.leaf = host;
    found(S_ISDIR(st.st_mode)   ? DosEntry::Kind::kDir
          : S_ISREG(st.st_mode) ? DosEntry::Kind::kFile
                                : DosEntry::Kind::kOther,
          host);
  };
  struct stat st {};
  if (plain_without_tilde(out.dos) &&
      ::fstatat(folder.fd.get(), out.dos.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return by_status(out.dos, st);
    if (S_ISLNK(st.st_mode)) {
      if (auto t = shown_link(drive.root, folder, out.dos)) {
        out.host = out.dos;
        return as_link(std::move(*t));
      }
    }
    // Not shown itself: a case variant may hold the name.
  }
  auto listing = listing_of(drive, out.folder);
  if (!listing) {
    out.kind = DosEntry::Kind::kOther;  // an unreadable folder: nothing may be made in it
    return;
  }
  out.full = listing->full;
  const HostEntry* e = listing->find(out.dos);
  if (!e) return;
  std::string host(listing->host_name(*e));
  if (e->flags & HostEntry::kLink) {
    if (auto t = shown_link(drive.root, folder, host)) {
      out.host = std::move(host);
      as_link(std::move(*t));
    }
    return;
  }
  if (::fstatat(folder.fd.get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) by_status(host, st);
}

uint16_t Dos::locate(std::string_view path, DosEntry& out) {
  path = until_nul(path);
  const int d = take_drive(path, current_drive_);
  if (d < 0 || !drives_[d]) return kDosPathNotFound;
  Drive& drive = *drives_[d];
  auto [dir_part, name_part] = split_last(path);
  auto name = dos_component(name_part);
  if (!name) return kDosPathNotFound;
  auto folder = resolve_dir(drive, dir_part);
  if (!folder) return kDosPathNotFound;
  out = DosEntry{};
  out.drive = d;
  out.folder = std::move(*folder);
  out.dos = std::move(*name);
  look_up(drive, out);
  return kDosOk;
}

// --- Drives and directories ---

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
  auto r = resolve_dir(*drives_[d], path);
  if (!r) return kDosPathNotFound;
  drives_[d]->cwd = r->dos;
  drives_[d]->cwd_dir = std::move(r->dir);
  return kDosOk;
}

// --- Searches ---

namespace {

size_t slot_of(uint32_t id) {
  return (static_cast<size_t>(id) + kMaxSearchFolders - 1) % kMaxSearchFolders;
}

}  // namespace

SearchFolder* Dos::folder(uint32_t id) {
  const size_t at = slot_of(id);
  return id != 0 && at < folders_.size() && folders_[at].id == id ? &folders_[at] : nullptr;
}

uint32_t Dos::folder_id(uint8_t drive, const std::string& dos, const HostDir& dir) {
  const FolderKey key{static_cast<uint64_t>(dir.ino), static_cast<uint64_t>(dir.dev)};
  bool added = false;
  uint32_t& known = folder_ids_.at(key, 0, added);
  if (SearchFolder* f = folder(known); f && f->drive == drive && f->dos == dos) return known;
  // New, or reached by another DOS path (whose depth its entries are shown for) or
  // drive: searches of the one before keep theirs.
  const uint32_t id = next_folder_id_++;
  if (next_folder_id_ == 0) next_folder_id_ = 1;
  known = id;
  const size_t at = slot_of(id);
  if (at >= folders_.size()) folders_.resize(at + 1);
  folders_[at] = SearchFolder{id, drive, dos, dir.dev, dir.ino, {}, 0};
  if (folder_ids_.size() > 4 * kMaxSearchFolders) {
    folder_ids_.clear();
    for (const SearchFolder& f : folders_) {
      if (f.id != 0) folder_ids_.at({static_cast<uint64_t>(f.ino), static_cast<uint64_t>(f.dev)}, f.id, added);
    }
  }
  return id;
}

std::shared_ptr<const Listing> Dos::search_listing(SearchFolder& folder) {
  if (auto held = folder.listing.lock()) return held;
  // Let go of to stay within the budget: read again, if the path still leads there.
  if (!drives_[folder.drive]) return nullptr;
  Drive& drive = *drives_[folder.drive];
  auto r = resolve_dir(drive, "\\" + folder.dos);
  if (!r || r->dir->dev != folder.dev || r->dir->ino != folder.ino) return nullptr;
  auto listing = listing_of(drive, *r, true);
  if (listing) {
    folder.listing = listing;
    ++folder.generation;
  }
  return listing;
}

namespace {

bool admits(bool label_only, uint8_t mask, uint8_t attr) {
  return label_only ? (attr & kAttrVolume) != 0 : (attr & kSpecialBits & ~mask) == 0;
}

}  // namespace

// Moves the search to its next match and writes it into the record.
uint16_t Dos::advance(Cursor& c, FindRecord& rec) {
  for (; c.next < c.extras(); ++c.next) {
    const uint8_t attr = c.is_label(c.next) ? kAttrVolume : kAttrDirectory;
    if (admits(c.label_only, c.mask, attr) && fcb_matches(c.want, c.extra_fcb(c.next))) {
      write_record(rec, c.extra_name(c.next), c.extra_info(c.next, stamps_));
      ++c.next;
      return kDosOk;
    }
  }
  if (!c.listing) return kDosNoMoreFiles;
  const Listing& l = *c.listing;
  for (size_t i = c.next - c.extras(); i < l.entries.size(); ++i) {
    const HostEntry& e = l.entries[i];
    uint8_t special =
        (e.dir() ? kAttrDirectory : 0) | (e.flags & HostEntry::kHidden ? kAttrHidden : 0);
    if (!admits(c.label_only, c.mask, special)) continue;
    if (!c.any_name && !fcb_matches(c.want, name_fcb(e.short_name()))) continue;
    std::string_view name = e.short_name();
    // A directory whose DOS path would pass 63 characters could not be entered.
    if (e.dir() && dos_path_length(c.dos_length, name.size()) > kMaxDosDirectory) continue;
    auto info = l.info(i, stamps_);
    if (!info) continue;  // gone since the folder was read
    write_record(rec, name, *info);
    c.next = c.extras() + i + 1;
    return kDosOk;
  }
  c.next = c.end();
  // Names past those the listing holds were never looked at: not the end of the folder.
  return l.truncated ? kDosInsufficientMemory : kDosNoMoreFiles;
}

uint16_t Dos::find_first(std::string_view pattern, uint16_t attributes) {
  FindRecord& rec = record();
  // A new search ends the one the record held, even when it finds nothing.
  write_place(rec, {});
  pattern = until_nul(pattern);
  int d = take_drive(pattern, current_drive_);
  if (d < 0 || !drives_[d]) return kDosPathNotFound;
  Drive& drive = *drives_[d];
  auto [dir_part, file_part] = split_last(pattern);
  auto dir = resolve_dir(drive, dir_part);
  if (!dir) return kDosPathNotFound;
  if (!pattern_valid(file_part)) return kDosFileNotFound;

  // A search started after the zone is changed sees the new zone.
  stamps_ = LocalStamps{};
  Cursor c;
  c.set_pattern(pattern_fcb(file_part));
  c.mask = static_cast<uint8_t>(attributes);
  c.label_only = c.mask == kAttrVolume;
  c.dos_length = dir->dos.size();
  const uint32_t id = folder_id(static_cast<uint8_t>(d), dir->dos, *dir->dir);
  SearchFolder& folder = *this->folder(id);
  if (!c.label_only) {
    c.listing = listing_of(drive, *dir, true);
    if (!c.listing) return kDosNoMoreFiles;
    if (folder.listing.lock() != c.listing) {
      folder.listing = c.listing;
      ++folder.generation;
    }
  }
  c.set_extras(drive, dir->dos.empty());
  if (uint16_t err = advance(c, rec)) return err;

  std::memset(rec.bytes, 0, FindRecord::kAttrOffset);
  rec.bytes[0] = static_cast<uint8_t>(d + 1);
  std::copy(c.want.begin(), c.want.end(), rec.bytes + kPatternOffset);
  rec.bytes[kMaskOffset] = c.mask;
  write_place(rec, {id, static_cast<uint32_t>(c.next), folder.generation});
  return kDosOk;
}

uint16_t Dos::find_next() {
  FindRecord& rec = record();
  const SearchPlace place = read_place(rec);
  SearchFolder* found = this->folder(place.folder);
  if (!found) {
    // One of ours forgotten since, after many other folders were searched.
    return place.folder != 0 && place.folder < next_folder_id_ ? kDosInsufficientMemory
                                                               : kDosNoMoreFiles;
  }
  SearchFolder& folder = *found;
  if (!drives_[folder.drive]) return kDosNoMoreFiles;
  Cursor c;
  Fcb want;
  std::copy_n(rec.bytes + kPatternOffset, want.size(), want.begin());
  c.set_pattern(want);
  c.mask = rec.bytes[kMaskOffset];
  c.label_only = c.mask == kAttrVolume;
  c.dos_length = folder.dos.size();
  if (!c.label_only) {
    c.listing = search_listing(folder);
    // The folder is not where the search found it any more.
    if (!c.listing) return kDosPathNotFound;
    keep_listing(c.listing);
  }
  c.set_extras(*drives_[folder.drive], folder.dos.empty());
  const bool same = place.generation == folder.generation && place.position > 0 &&
                    place.position <= c.end() && c.shows(place.position - 1, rec);
  c.next = same ? place.position : c.after(rec);
  const uint16_t err = advance(c, rec);
  write_place(rec, {place.folder, static_cast<uint32_t>(c.next), folder.generation});
  return err;
}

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
  drive.root_dir = make_dir(fd.dup(), {});
  if (!drive.root_dir) return;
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
