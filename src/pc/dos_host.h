// Host folders as the DOS model reaches them. A drive holds its folder as an open
// descriptor taken when it is mapped; every folder below it is opened from its parent's
// descriptor one name at a time, never following a link, and is listed through the
// descriptor that was opened. A link is never followed by the kernel: its text is read
// and walked the same way, confined to the drive, so renaming folders or swapping links
// in while the model works can never lead it outside.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_names.h"

namespace pcbas {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  UniqueFd dup() const;

 private:
  int fd_ = -1;
};

// The folder a drive is mapped to.
struct HostRoot {
  UniqueFd fd;
  // The folder's host path when it was mapped, as given and canonical: an absolute link
  // target counts as inside the drive only below one of these.
  std::vector<std::string> paths;
  struct stat st {};  // of fd, taken when mapped; its identity never changes
};

// A folder reached from a drive's root and held open, with the host names that lead to
// it and its identity. Shared by the drive's current directory, listings, open searches
// and recently walked folders.
struct HostDir {
  UniqueFd fd;
  std::vector<std::string> host;
  dev_t dev = 0;
  ino_t ino = 0;
  // Whether a listing was read through fd, which then needs to be rewound.
  mutable bool listed = false;
};
using DirPtr = std::shared_ptr<const HostDir>;
// The folder open on fd, reached by those host names; null when its status cannot be
// read. st, if given, receives that status.
DirPtr make_dir(UniqueFd fd, std::vector<std::string> host, struct stat* st = nullptr);

// Where host path components lead from the root: a folder, or a file with the folder that
// holds it, and its status. A ".." never climbs above the root: such a path leads
// nowhere. Links are walked in the root, at most a few dozen of them.
struct HostTarget {
  UniqueFd dir;  // the folder itself, or the folder holding the file
  std::vector<std::string> host;  // names from the root to the folder or the file
  std::string leaf;               // the file's name in dir; empty for a folder
  struct stat st {};
  bool is_dir() const { return leaf.empty(); }
};
std::optional<HostTarget> resolve_host(const HostRoot& root, std::vector<std::string> components);

// Where the link of that name in dir leads when the drive shows it: to a regular file,
// or to a folder that does not hold the link (which would make the tree endless).
std::optional<HostTarget> shown_link(const HostRoot& root, const HostDir& dir,
                                     std::string_view name);

// Opens the folder of that name in parent; links and anything not a folder fail.
UniqueFd open_child_dir(int parent, const std::string& name);
// Opens the folder those names lead to from parent in one walk of the kernel's that
// follows no link and never climbs out (openat2), or name by name where the kernel has
// no such walk; fails on a link, a missing name or anything not a folder.
// With path_only the folder is opened only to be looked at (O_PATH).
UniqueFd open_dir_path(int parent, const std::vector<std::string_view>& names,
                       bool path_only = false);

// Whether the folder open on fd is the root or lies below it now, by its parents on the
// host. A folder moved out of the drive after it was entered is not.
bool inside_root(const HostRoot& root, int fd);

// What find first and next return for one entry.
struct EntryInfo {
  uint8_t attr = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};

// File times as DOS stamps them, in local time. localtime_r per entry was most of what a
// search cost beyond the host's own status call, so the zone's offset is looked up once
// per hour of UTC time and the rest is arithmetic; an hour whose two ends disagree (a
// zone change inside it) or where arithmetic and the C library differ (leap seconds)
// asks the C library for every time. Each search has its own, so a search started
// after the zone is changed sees the new zone.
class LocalStamps {
 public:
  void stamp(time_t t, uint16_t& date, uint16_t& time);

 private:
  time_t hour_ = -1;  // t / 3600 of the hour looked up last
  long offset_ = 0;   // seconds east of UTC through that hour
  bool plain_ = false;
};

EntryInfo entry_info(const struct stat& st, std::string_view host_name, LocalStamps& stamps);

// Folders longer than this show the entries of the first host names in byte order: more
// than a DOS directory can hold, and a bound on memory whatever a folder's size. A
// search of such a folder says so at its end, and no new name is made in it.
inline constexpr size_t kMaxFolderEntries = size_t{1} << 17;

// For tests, the listing's paths that hosts seldom take: a smaller bound than
// kMaxFolderEntries, and entries read as if the file system gave no types (DT_UNKNOWN).
struct ListingSeams {
  std::atomic<size_t> max_entries{kMaxFolderEntries};
  std::atomic<bool> untyped{false};
};
ListingSeams& listing_seams();

// One entry of a listing. Size, date and the read-only bit are read when a search
// returns the entry, so they are never stale.
struct HostEntry {
  std::array<char, 12> name{};  // short name, NUL-padded
  uint8_t flags = 0;
  uint16_t host_len = 0;
  uint32_t host_off = 0;
  static constexpr uint8_t kDir = 1, kHidden = 2, kLink = 4;
  bool dir() const { return flags & kDir; }
  std::string_view short_name() const;
};

// One host folder's entries as DOS shows them, without "." and "..": directories first,
// then files, each in order of their short names.
struct Listing {
  DirPtr dir;  // the descriptor the entries were read through
  struct stat st {};
  // A later search may take this listing instead of reading the folder again while the
  // folder's status is unchanged, but never for a folder changed within a second of
  // reading: its time stamp could not tell a change made just after.
  bool reusable = false;
  std::string names;  // host names, end to end
  std::vector<HostEntry> entries;
  size_t dirs = 0;  // entries[0, dirs) are directories
  bool truncated = false;  // it held more names than a listing holds: not all are here
  bool full = false;       // it held as many or more: no new name may be made in it
  // For a folder holding links, which are walked again whenever one is returned: the
  // drive they are walked in (the host names that lead here are dir's).
  std::optional<HostRoot> root;

  std::string_view host_name(const HostEntry& e) const {
    return {names.data() + e.host_off, e.host_len};
  }
  const HostEntry* find_dir(std::string_view short_name) const;
  // The directory or file shown under that short name.
  const HostEntry* find(std::string_view short_name) const;
  // The entry's status now; nullopt when it has gone or changed kind since it was listed.
  std::optional<EntryInfo> info(size_t index, LocalStamps& stamps) const;
  // Whether the listing still shows the folder with this status, on the drive whose root
  // this is.
  bool same_folder(const struct stat& now, const HostRoot& drive) const;
  size_t bytes() const;
};

// Reads the folder through dir (host names lead to it from root, for links), whose
// status st was taken just before. make_room is told the bytes the names read so far
// take, as they grow, so a holder of other listings can let go of some first.
std::shared_ptr<const Listing> read_listing(const HostRoot& root, DirPtr dir,
                                            const struct stat& st,
                                            const std::function<void(size_t)>& make_room = {});

}  // namespace pcbas
