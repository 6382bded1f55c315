#include "pc/dos_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "frame/platform.h"

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define PCBAS_HAVE_OPENAT2 1
#endif

namespace pcbas {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd UniqueFd::dup() const {
  return UniqueFd(fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
}

namespace {

constexpr int kMaxLinks = 40;      // as the kernel allows in one path
constexpr size_t kMaxDepth = 256;  // folders open at once while walking
constexpr size_t kMaxSteps = 4096;

bool is_dot_name(std::string_view n) {
  return n == "." || n == "..";
}

#ifdef PCBAS_HAVE_OPENAT2
// openat2 also refuses a name that would climb out or cross a link; kernels without it
// (or sandboxes that refuse it) use openat, whose O_NOFOLLOW does the same for the single
// names passed here.
std::atomic<bool> g_openat2{true};
#endif

}  // namespace

ListingSeams& listing_seams() {
  static ListingSeams seams;
  return seams;
}

UniqueFd open_child_dir(int parent, const std::string& name) {
  if (name.empty() || is_dot_name(name) || name.find('/') != std::string::npos) return {};
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#ifdef PCBAS_HAVE_OPENAT2
  if (g_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = kFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, parent, name.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL) return {};
    g_openat2.store(false, std::memory_order_relaxed);
  }
#endif
  return UniqueFd(::openat(parent, name.c_str(), kFlags));
}

namespace {

std::optional<std::string> read_link(int parent, const std::string& name) {
  std::string text(256, '\0');
  for (;;) {
    ssize_t n = ::readlinkat(parent, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    if (text.size() >= 65536) return std::nullopt;
    text.resize(text.size() * 2);
  }
}

// The part of an absolute path below one of the root's paths, if it is below one.
std::optional<std::string_view> below_root(std::string_view path, const HostRoot& root) {
  for (const auto& r : root.paths) {
    std::string_view base = r;
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    if (base == "/") return path;
    if (path.substr(0, base.size()) == base &&
        (path.size() == base.size() || path[base.size()] == '/')) {
      return path.substr(base.size());
    }
  }
  return std::nullopt;
}

// Pushes the components of a path onto a work stack, first component on top.
void push_components(std::string_view path, std::vector<std::string>& work) {
  size_t end = path.size();
  while (end > 0) {
    size_t start = path.rfind('/', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    if (end > start) work.emplace_back(path.substr(start, end - start));
    if (start == 0) break;
    end = start - 1;
  }
}

}  // namespace

DirPtr make_dir(UniqueFd fd, std::vector<std::string> host, struct stat* status) {
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) return nullptr;
  if (status) *status = st;
  return std::make_shared<const HostDir>(
      HostDir{std::move(fd), std::move(host), st.st_dev, st.st_ino});
}

UniqueFd open_dir_path(int parent, const std::vector<std::string_view>& names, bool path_only) {
  std::string path;
  for (std::string_view n : names) {
    if (n.empty() || is_dot_name(n) || n.find('/') != std::string_view::npos) return {};
    if (!path.empty()) path += '/';
    path += n;
  }
  if (path.empty()) return UniqueFd(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
#ifdef PCBAS_HAVE_OPENAT2
  if (g_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = (path_only ? O_PATH : O_RDONLY) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, parent, path.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL) return {};
    g_openat2.store(false, std::memory_order_relaxed);
  }
#endif
  UniqueFd at;
  for (std::string_view n : names) {
    UniqueFd next = open_child_dir(at ? at.get() : parent, std::string(n));
    if (!next) return {};
    at = std::move(next);
  }
  return at;
}

bool inside_root(const HostRoot& root, int fd) {
  UniqueFd at;
  struct stat st {};
  for (size_t up = 0; up <= kMaxDepth; ++up) {
    if (::fstat(at ? at.get() : fd, &st) != 0) return false;
    if (st.st_dev == root.st.st_dev && st.st_ino == root.st.st_ino) return true;
    // Only looked at: a folder above that this user may not read is still passed.
    UniqueFd parent(::openat(at ? at.get() : fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return false;
    struct stat pst {};
    // The host's own root is its own parent: the walk went past every folder above.
    if (::fstat(parent.get(), &pst) != 0 || (pst.st_dev == st.st_dev && pst.st_ino == st.st_ino))
      return false;
    at = std::move(parent);
  }
  return false;
}

std::optional<HostTarget> resolve_host(const HostRoot& root, std::vector<std::string> components) {
  std::vector<std::string> work(std::make_move_iterator(components.rbegin()),
                                std::make_move_iterator(components.rend()));
  std::vector<std::pair<std::string, UniqueFd>> walked;  // below the root, in order
  auto top = [&] { return walked.empty() ? root.fd.get() : walked.back().second.get(); };
  auto names = [&] {
    std::vector<std::string> h;
    for (auto& [n, fd] : walked) h.push_back(n);
    return h;
  };
  int links = 0;
  for (size_t steps = 0; !work.empty(); ++steps) {
    if (steps > kMaxSteps) return std::nullopt;
    std::string comp = std::move(work.back());
    work.pop_back();
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // A link that climbs above the root leads outside the drive, never to the root.
      if (walked.empty()) return std::nullopt;
      walked.pop_back();
      continue;
    }
    struct stat st {};
    if (::fstatat(top(), comp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return std::nullopt;
      auto text = read_link(top(), comp);
      if (!text || text->empty()) return std::nullopt;
      std::string_view rest = *text;
      if (rest[0] == '/') {
        auto below = below_root(rest, root);
        if (!below) return std::nullopt;  // leads outside the drive
        rest = *below;
        walked.clear();
      }
      push_components(rest, work);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (walked.size() >= kMaxDepth) return std::nullopt;
      UniqueFd fd = open_child_dir(top(), comp);
      if (!fd) return std::nullopt;
      walked.emplace_back(std::move(comp), std::move(fd));
      continue;
    }
    for (const auto& w : work) {
      if (!w.empty() && w != ".") return std::nullopt;  // a file in the middle of a path
    }
    HostTarget t;
    t.host = names();
    t.host.push_back(comp);
    t.leaf = std::move(comp);
    t.st = st;
    t.dir = walked.empty() ? root.fd.dup() : std::move(walked.back().second);
    if (!t.dir) return std::nullopt;
    return t;
  }
  HostTarget t;
  t.host = names();
  t.dir = walked.empty() ? root.fd.dup() : std::move(walked.back().second);
  if (!t.dir || ::fstat(t.dir.get(), &t.st) != 0) return std::nullopt;
  return t;
}

namespace {

bool is_prefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

std::optional<HostTarget> shown_link(const HostRoot& root, const HostDir& dir,
                                     std::string_view name) {
  auto path = dir.host;
  path.emplace_back(name);
  auto t = resolve_host(root, std::move(path));
  if (!t) return std::nullopt;
  if (t->is_dir() ? is_prefix(t->host, dir.host) : !S_ISREG(t->st.st_mode)) return std::nullopt;
  return t;
}

namespace {

// The calendar fields of a count of seconds since 1970 in a zone with no offset.
void civil(long long t, std::tm& tm) {
  long long days = t / 86400, secs = t % 86400;
  if (secs < 0) secs += 86400, --days;
  // Days to civil date, counting eras of 400 years from 1 March of year 0.
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long mon = mp < 10 ? mp + 3 : mp - 9;
  tm.tm_year = static_cast<int>(yoe + era * 400 + (mon <= 2 ? 1 : 0) - 1900);
  tm.tm_mon = static_cast<int>(mon - 1);
  tm.tm_mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  tm.tm_hour = static_cast<int>(secs / 3600);
  tm.tm_min = static_cast<int>(secs / 60 % 60);
  tm.tm_sec = static_cast<int>(secs % 60);
}

bool same_fields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

void dos_fields(const std::tm& tm, uint16_t& date, uint16_t& time) {
  date = (0 << 9) | (1 << 5) | 1;
  time = 0;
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

}  // namespace

void LocalStamps::stamp(time_t t, uint16_t& date, uint16_t& time) {
  std::tm tm{};
  if (t >= 0 && t / 3600 != hour_) {
    hour_ = t / 3600;
    const time_t first = hour_ * 3600, last = first + 3599;
    std::tm a{}, b{}, ca{}, cb{};
    plain_ = localtime_r(&first, &a) && localtime_r(&last, &b) && a.tm_gmtoff == b.tm_gmtoff;
    if (plain_) {
      offset_ = a.tm_gmtoff;
      civil(static_cast<long long>(first) + offset_, ca);
      civil(static_cast<long long>(last) + offset_, cb);
      plain_ = same_fields(a, ca) && same_fields(b, cb);
    }
  }
  if (t >= 0 && plain_) {
    civil(static_cast<long long>(t) + offset_, tm);
  } else if (!localtime_r(&t, &tm)) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  dos_fields(tm, date, time);
}

EntryInfo entry_info(const struct stat& st, std::string_view host_name, LocalStamps& stamps) {
  EntryInfo e;
  if (S_ISDIR(st.st_mode)) {
    e.attr = kAttrDirectory;
  } else {
    e.attr = kAttrArchive;
    e.size =
        static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
  }
  if (!host_name.empty() && host_name[0] == '.') e.attr |= kAttrHidden;
  if (!(st.st_mode & S_IWUSR)) e.attr |= kAttrReadOnly;
  stamps.stamp(st.st_mtim.tv_sec, e.date, e.time);
  return e;
}

std::string_view HostEntry::short_name() const {
  return {name.data(), strnlen(name.data(), name.size())};
}

namespace {

const HostEntry* find_in(const HostEntry* begin, const HostEntry* end, std::string_view name) {
  auto it = std::lower_bound(begin, end, name, [](const HostEntry& e, std::string_view n) {
    return e.short_name() < n;
  });
  return it != end && it->short_name() == name ? it : nullptr;
}

}  // namespace

const HostEntry* Listing::find_dir(std::string_view short_name) const {
  return find_in(entries.data(), entries.data() + dirs, short_name);
}

const HostEntry* Listing::find(std::string_view short_name) const {
  if (const HostEntry* d = find_dir(short_name)) return d;
  return find_in(entries.data() + dirs, entries.data() + entries.size(), short_name);
}

std::optional<EntryInfo> Listing::info(size_t index, LocalStamps& stamps) const {
  const HostEntry& e = entries[index];
  if (e.flags & HostEntry::kLink) {
    if (!root) return std::nullopt;
    auto t = shown_link(*root, *dir, host_name(e));
    if (!t || t->is_dir() != e.dir()) return std::nullopt;
    return entry_info(t->st, host_name(e), stamps);
  }
  struct stat st {};
  if (::fstatat(dir->fd.get(), names.data() + e.host_off, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  // Gone and replaced by something else (a link, a folder for a file): not this entry.
  if (e.dir() ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return std::nullopt;
  return entry_info(st, host_name(e), stamps);
}

namespace {

bool same_status(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

bool Listing::same_folder(const struct stat& now, const HostRoot& drive) const {
  if (!same_status(now, st)) return false;
  // Links inside are walked in the drive, so the listing holds only on the same one.
  return !root || (drive.st.st_dev == root->st.st_dev && drive.st.st_ino == root->st.st_ino);
}

size_t Listing::bytes() const {
  size_t b = sizeof *this + names.capacity() + entries.capacity() * sizeof(HostEntry);
  if (root) {
    for (const auto& h : dir->host) b += sizeof h + h.capacity();
  }
  return b;
}

namespace {

enum class Kind : uint8_t { kFile, kDir, kLink };

// The names read so far, end to end in one string, so a huge folder costs a few bytes
// beyond its names while it is read.
struct RawNames {
  struct Raw {
    uint32_t off;
    uint16_t len;
    Kind kind;
  };
  std::string text;
  std::vector<Raw> raw;

  std::string_view name(const Raw& r) const { return {text.data() + r.off, r.len}; }
  size_t bytes() const { return text.capacity() + raw.capacity() * sizeof(Raw); }
  // Each name is kept with its NUL, so a status call can take it where it lies.
  void add(std::string_view name, Kind kind) {
    raw.push_back({static_cast<uint32_t>(text.size()), static_cast<uint16_t>(name.size()), kind});
    text += name;
    text += '\0';
  }
  // Keeps the first max names in byte order; run whenever a quarter more have come, it
  // takes linear time overall.
  bool dropped = false;
  void trim(size_t max) {
    if (raw.size() <= max) return;
    dropped = true;
    auto mid = raw.begin() + static_cast<ptrdiff_t>(max);
    std::nth_element(raw.begin(), mid, raw.end(),
                     [&](const Raw& a, const Raw& b) { return name(a) < name(b); });
    raw.erase(mid, raw.end());
    std::string kept;
    kept.reserve(text.size() / 2);
    for (auto& r : raw) {
      uint32_t off = static_cast<uint32_t>(kept.size());
      kept += name(r);
      kept += '\0';
      r.off = off;
    }
    text = std::move(kept);
  }
};

}  // namespace

std::shared_ptr<const Listing> read_listing(const HostRoot& root, DirPtr dir,
                                            const struct stat& st,
                                            const std::function<void(size_t)>& make_room) {
  auto out = std::make_shared<Listing>();
  struct timespec started {};
  clock_gettime(CLOCK_REALTIME, &started);
  out->st = st;
  const int fd = dir->fd.get();
  // Read straight through the held descriptor: no second descriptor, no stream.
  if (dir->listed && ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  dir->listed = true;
  static constexpr size_t kBuffer = size_t{1} << 15;
  thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
  RawNames names;
  size_t told = 0;
  const size_t max = std::max<size_t>(1, listing_seams().max_entries.load(std::memory_order_relaxed));
  const bool untyped = listing_seams().untyped.load(std::memory_order_relaxed);
  for (;;) {
    long got = ::syscall(SYS_getdents64, fd, buffer.get(), kBuffer);
    if (got < 0) return nullptr;
    if (got == 0) break;
    constexpr size_t kNameAt = offsetof(struct dirent64, d_name);
    for (size_t at = 0; at + kNameAt < static_cast<size_t>(got);) {
      const char* rec = buffer.get() + at;
      unsigned short reclen = 0;
      unsigned char type = DT_UNKNOWN;
      std::memcpy(&reclen, rec + offsetof(struct dirent64, d_reclen), sizeof reclen);
      if (!untyped) std::memcpy(&type, rec + offsetof(struct dirent64, d_type), sizeof type);
      if (reclen <= kNameAt || at + reclen > static_cast<size_t>(got)) return nullptr;
      at += reclen;
      const char* raw = rec + kNameAt;
      std::string_view name(raw, strnlen(raw, reclen - kNameAt));
      if (name.empty() || name.size() == reclen - kNameAt || is_dot_name(name)) continue;
      // The kind comes from the entry itself where the file system gives it.
      if (type == DT_UNKNOWN) {
        struct stat est {};
        if (::fstatat(fd, raw, &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(est.st_mode)   ? DT_DIR
               : S_ISREG(est.st_mode) ? DT_REG
               : S_ISLNK(est.st_mode) ? DT_LNK
                                      : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        names.add(name, Kind::kDir);
      } else if (type == DT_REG) {
        names.add(name, Kind::kFile);
      } else if (type == DT_LNK) {
        names.add(name, Kind::kLink);
      }  // devices, pipes and sockets have no DOS form
      if (names.raw.size() >= max + max / 4 + 1) names.trim(max);
    }
    if (make_room && names.text.size() > told + (size_t{1} << 20)) {
      told = names.text.size();
      make_room(names.bytes());
    }
  }
  names.trim(max);
  out->truncated = names.dropped;
  out->full = names.dropped || names.raw.size() >= max;

  // Links are listed as what they lead to, when that is inside the drive and is not a
  // folder holding the link (which would make the tree endless).
  bool has_links = false;
  std::vector<std::string_view> hosts;
  std::vector<uint8_t> flags;
  hosts.reserve(names.raw.size());
  flags.reserve(names.raw.size());
  for (const auto& r : names.raw) {
    std::string_view name = names.name(r);
    uint8_t f = name[0] == '.' ? HostEntry::kHidden : 0;
    if (r.kind == Kind::kDir) f |= HostEntry::kDir;
    if (r.kind == Kind::kLink) {
      has_links = true;
      auto t = shown_link(root, *dir, name);
      if (!t) continue;
      if (t->is_dir()) f |= HostEntry::kDir;
      f |= HostEntry::kLink;
    }
    hosts.push_back(name);
    flags.push_back(f);
  }
  // Directories first, then files, each in order of their short names.
  std::vector<uint8_t> groups(flags.size());
  for (size_t k = 0; k < flags.size(); ++k) groups[k] = flags[k] & HostEntry::kDir ? 0 : 1;
  const ShortNameTable table = short_name_table(hosts, groups);
  // Made in the order the names came, then put in order in one pass.
  std::vector<HostEntry> made(hosts.size());
  for (size_t k = 0; k < hosts.size(); ++k) {
    HostEntry& e = made[k];
    e.name = table.names[k];
    e.flags = flags[k];
    e.host_off = static_cast<uint32_t>(hosts[k].data() - names.text.data());
    e.host_len = static_cast<uint16_t>(hosts[k].size());
  }
  out->entries.reserve(table.order.size());
  for (uint32_t k : table.order) {
    out->entries.push_back(made[k]);
    if (made[k].dir()) ++out->dirs;
  }
  out->names = std::move(names.text);  // the entries point into it
  out->names.shrink_to_fit();
  out->dir = std::move(dir);
  if (has_links) out->root = HostRoot{root.fd.dup(), root.paths, root.st};
  out->reusable = out->st.st_mtim.tv_sec + 1 < started.tv_sec;
  return out;
}

}  // namespace pcbas
