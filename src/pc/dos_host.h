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
// it. Shared by the drive's current directory, listings and recently walked folders.
struct HostDir {
  UniqueFd fd;
  std::vector<std::string> host;
};
using DirPtr = std::shared_ptr<const HostDir>;

// Where host path components lead from the root: a folder (dir is set) or a file, with
// its status. Links are walked in the root, at most a few dozen of them.
struct HostTarget {
  UniqueFd dir;
  std::vector<std::string> host;
  struct stat st {};
};
std::optional<HostTarget> resolve_host(const HostRoot& root, std::vector<std::string> components);

// Opens the folder of that name in parent; links and anything not a folder fail.
UniqueFd open_child_dir(int parent, const std::string& name);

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
// than a DOS directory can hold, and a bound on memory whatever a folder's size.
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
  Fcb fcb{};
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
  // For a folder holding links, which are walked again whenever one is returned: the
  // drive they are walked in (the host names that lead here are dir's).
  std::optional<HostRoot> root;

  std::string_view host_name(const HostEntry& e) const {
    return {names.data() + e.host_off, e.host_len};
  }
  const HostEntry* find_dir(std::string_view short_name) const;
  // The entry's status now; nullopt when it has gone or changed kind since it was listed.
  std::optional<EntryInfo> info(size_t index, LocalStamps& stamps) const;
  // Whether the listing still shows the folder with this status, on the drive whose root
  // this is.
  bool same_folder(const struct stat& now, const HostRoot& drive) const;
  size_t bytes() const;
};

// Reads the folder through dir (host names lead to it from root, for links), whose
// status st was taken just before.
std::shared_ptr<const Listing> read_listing(const HostRoot& root, DirPtr dir,
                                            const struct stat& st);

}  // namespace pcbas
