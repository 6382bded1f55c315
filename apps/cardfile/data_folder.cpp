#include "data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "families.h"

namespace cards {

namespace {

// An owned descriptor.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
};

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t at = path.find('\\', start);
    if (at == std::string_view::npos) at = path.size();
    if (at > start) out.push_back(path.substr(start, at - start));
    start = at + 1;
  }
  return out;
}

// The host name in dir that DOS shows as dos_name, as the PC model names host files.
// Every entry is read, however many there are, so a file that is there is never taken
// for a new one; a folder that cannot be read all through is an error, not "no file".
enum class Found { kYes, kNo, kUnknown };
Found host_name(int dir, const std::string& dos_name, std::string& host) {
  // A descriptor of its own, so the listing starts at the folder's first entry.
  int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return Found::kUnknown;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return Found::kUnknown;
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
    errno = 0;
  }
  const bool whole = errno == 0;
  ::closedir(d);
  if (!whole) return Found::kUnknown;
  std::vector<std::string> shown = pcbas::short_names(names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (shown[i] == dos_name) {
      host = names[i];
      return Found::kYes;
    }
  }
  return Found::kNo;
}

bool read_all(int fd, std::string& out) {
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    // One byte past the largest card file is enough to refuse it.
    if (out.size() > kMaxFileBytes) return true;
  }
}

mode_t current_umask() {
  // Read once, before any thread could race on it.
  static const mode_t mask = [] {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

FileStamp stamp_of(const struct stat& st) {
  auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {true,
          static_cast<uint64_t>(st.st_dev),
          static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          ns(st.st_mtim),
          ns(st.st_ctim),
          static_cast<uint32_t>(st.st_mode & 07777)};
}

std::string reason(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EFBIG:
      return "the file is larger than this program may write (ulimit -f)";
    case EROFS:
      return "the disk is read-only";
    default:
      return std::strerror(err);
  }
}

// A name for a new file beside the card file that no other program picks: the process,
// the time and a counter, tried with O_EXCL until one is free.
Fd create_unique(int dir, const std::string& base, std::string& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%lx.%u.tmp", static_cast<long>(::getpid()),
                  static_cast<unsigned long>(now.tv_nsec), counter++);
    name = "." + base + tail;
    Fd f(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (f.fd >= 0 || errno != EEXIST) return f;
  }
  errno = EEXIST;
  return Fd();
}

// Writes the bytes into a new file of a unique name in dir, with the mode, owner and
// group given, and commits it; the descriptor stays open for the rename and its check.
struct Written {
  Fd fd;
  std::string name;
  int err = 0;
  std::string kept;  // what of the old file's owner could not be kept
};
Written write_new(int dir, const std::string& base, std::string_view bytes, const struct stat* like) {
  Written w;
  w.fd = create_unique(dir, base, w.name);
  if (w.fd.fd < 0) {
    w.err = errno;
    return w;
  }
  bool ok = true;
  if (like) {
    if ((like->st_uid != ::geteuid() || like->st_gid != ::getegid()) &&
        ::fchown(w.fd.fd, like->st_uid, like->st_gid) != 0) {
      // Only root gives a file away; the group may still be one of ours.
      if (::fchown(w.fd.fd, static_cast<uid_t>(-1), like->st_gid) != 0 || like->st_uid != ::geteuid()) {
        w.kept = "its owner could not be kept";
      }
    }
    ok = ::fchmod(w.fd.fd, like->st_mode & 07777) == 0;
  } else {
    ok = ::fchmod(w.fd.fd, 0644 & ~current_umask()) == 0;
  }
  ok = ok && write_all(w.fd.fd, bytes) && ::fsync(w.fd.fd) == 0;
  if (!ok) {
    w.err = errno;
    ::unlinkat(dir, w.name.c_str(), 0);
    w.fd = Fd();
  }
  return w;
}

}  // namespace

struct DataFolder::Place {
  Fd dir;
  std::string name;
  std::string dos_name;  // at most 12 characters, whatever the host name's length
  bool exists = false;
};

DataFolder::DataFolder(const std::filesystem::path& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) error_ = folder.string() + ": " + std::strerror(errno);
}

DataFolder::~DataFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool DataFolder::resolve(std::string_view dos_path, Place& place, std::string& why) const {
  std::vector<std::string_view> parts = components(dos_path);
  if (parts.empty() || parts.size() > kMaxDepth) {
    why = "not a file name";
    return false;
  }
  place.dir = Fd(::dup(fd_));
  if (place.dir.fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<std::string> dos = pcbas::dos_name(std::string(parts[i]));
    if (!dos || *dos == "." || *dos == "..") {
      why = "not a DOS path (" + std::string(parts[i]) + ")";
      return false;
    }
    std::string host;
    const Found found = host_name(place.dir.fd, *dos, host);
    if (found == Found::kUnknown) {
      why = "unreadable: the folder holding " + *dos + " cannot be listed";
      return false;
    }
    if (i + 1 == parts.size()) {
      place.exists = found == Found::kYes;
      place.name = place.exists ? host : *dos;
      place.dos_name = *dos;
      return true;
    }
    if (found == Found::kNo) {
      why = "not there: there is no folder " + *dos;
      return false;
    }
    Fd next(::openat(place.dir.fd, host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) {
      why = errno == ELOOP ? "out of reach: the folder " + *dos + " is a link, never followed"
                           : "out of reach: the folder " + *dos + " cannot be opened (" +
                                 std::strerror(errno) + ")";
      return false;
    }
    place.dir = std::move(next);
  }
  return false;
}

FileStamp DataFolder::stamp(std::string_view dos_path) const {
  Place place;
  std::string why;
  struct stat st {};
  if (!resolve(dos_path, place, why) || !place.exists ||
      ::fstatat(place.dir.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return {};
  }
  return stamp_of(st);
}

namespace {

LoadResult loaded(LoadResult::Kind kind, std::string message) {
  LoadResult r;
  r.kind = kind;
  r.message = std::move(message);
  return r;
}

}  // namespace

LoadResult DataFolder::load(std::string_view dos_path) const {
  Place place;
  std::string why;
  if (!resolve(dos_path, place, why)) return loaded(LoadResult::Kind::kError, why);
  if (!place.exists) return loaded(LoadResult::Kind::kMissing, "a new file");
  Fd f(::openat(place.dir.fd, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (f.fd < 0 && errno == ELOOP) {
    return loaded(LoadResult::Kind::kForeign, "a link, and links are never followed");
  }
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
    return loaded(LoadResult::Kind::kError, std::string("unreadable (") + std::strerror(errno) + ")");
  }
  if (!S_ISREG(st.st_mode)) return loaded(LoadResult::Kind::kForeign, "not a card file");
  std::string bytes;
  if (!read_all(f.fd, bytes)) {
    return loaded(LoadResult::Kind::kError, std::string("unreadable (") + std::strerror(errno) + ")");
  }
  ParseResult p = parse(bytes);
  switch (p.kind) {
    case ParseResult::Kind::kOk:
      {
      LoadResult r = loaded(LoadResult::Kind::kOk, "");
      r.records = std::move(p.records);
      return r;
    }
    case ParseResult::Kind::kForeign:
      return loaded(LoadResult::Kind::kForeign, p.message);
    case ParseResult::Kind::kDamaged:
      break;
  }
  LoadResult r = loaded(LoadResult::Kind::kDamaged, p.message);
  r.whole = std::move(p.whole);
  r.bad_lines = std::move(p.bad_lines);
  return r;
}

namespace {

bool same_file(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && (!a.exists || a == b);
}

// Exchanges the two names in one step, or says the file system cannot.
int exchange(int dir, const char* a, const char* b) {
  return static_cast<int>(::syscall(SYS_renameat2, dir, a, dir, b, RENAME_EXCHANGE));
}

int rename_no_replace(int dir, const char* from, const char* to) {
  int r = static_cast<int>(::syscall(SYS_renameat2, dir, from, dir, to, RENAME_NOREPLACE));
  if (r != 0 && errno == EINVAL) {
    // No renameat2 here: a hard link never replaces either.
    if (::linkat(dir, from, dir, to, 0) != 0) return -1;
    ::unlinkat(dir, from, 0);
    return 0;
  }
  return r;
}

}  // namespace

SaveResult DataFolder::save(std::string_view dos_path, const std::vector<Record>& records,
                            const SaveOptions& options) const {
  SaveResult result;
  auto fail = [&](SaveResult::Kind kind, std::string message) {
    result.kind = kind;
    result.ok = false;
    result.message = std::move(message);
    return result;
  };
  Place place;
  std::string why;
  if (!resolve(dos_path, place, why)) return fail(SaveResult::Kind::kFailed, "not saved: " + why);
  Fd old;
  struct stat old_st {};
  std::string old_bytes;
  if (place.exists) {
    old = Fd(::openat(place.dir.fd, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (old.fd < 0 || ::fstat(old.fd, &old_st) != 0 || !S_ISREG(old_st.st_mode)) {
      return fail(SaveResult::Kind::kFailed, "not saved: the file there is not a card file");
    }
    // One save at a time: another of ours holds it until its rename is done.
    for (int tries = 0; ::flock(old.fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
      if (errno != EWOULDBLOCK || tries >= 500) {
        return fail(SaveResult::Kind::kFailed, "not saved: another program is saving it");
      }
      ::usleep(10'000);
    }
    if (!read_all(old.fd, old_bytes)) {
      return fail(SaveResult::Kind::kFailed, "not saved: the file there cannot be read");
    }
  }
  auto now_there = [&]() -> FileStamp {
    struct stat st {};
    if (::fstatat(place.dir.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return stamp_of(st);
  };
  const FileStamp held = place.exists ? stamp_of(old_st) : FileStamp{};
  if (options.expected &&
      (!same_file(*options.expected, held) || !same_file(now_there(), held))) {
    return fail(SaveResult::Kind::kChanged, "not saved: it changed since it was read");
  }
  if (place.exists) {
    // Only a card file is ever replaced: whatever else is there stays as it was.
    if (parse(old_bytes).kind != ParseResult::Kind::kOk) {
      return fail(SaveResult::Kind::kFailed, "not saved: the file there is not a whole card file");
    }
    if (held.read_only() && !options.over_read_only) {
      return fail(SaveResult::Kind::kReadOnly, "not saved: the file is read-only");
    }
  }
  Written w = write_new(place.dir.fd, place.dos_name, serialize(records), place.exists ? &old_st : nullptr);
  if (w.fd.fd < 0) return fail(SaveResult::Kind::kFailed, "not saved: " + reason(w.err));
  auto give_up = [&](SaveResult::Kind kind, std::string message) {
    ::unlinkat(place.dir.fd, w.name.c_str(), 0);
    return fail(kind, std::move(message));
  };
  std::string notes = w.kept;
  if (place.exists && options.backup) {
    std::string bak_why;
    if (!keep_backup(place, old_bytes, old_st, bak_why)) {
      notes += (notes.empty() ? "" : "; ") + std::string("no backup: ") + bak_why;
    }
  }
  if (!place.exists) {
    if (rename_no_replace(place.dir.fd, w.name.c_str(), place.name.c_str()) != 0) {
      const int err = errno;
      return give_up(err == EEXIST ? SaveResult::Kind::kChanged : SaveResult::Kind::kFailed,
                     err == EEXIST ? "not saved: a file of that name came since it was read"
                                   : "not saved: " + reason(err));
    }
  } else {
    // The last look before the rename; then the exchange, and a look at what came out.
    if (!same_file(now_there(), held)) {
      return give_up(SaveResult::Kind::kChanged, "not saved: it changed since it was read");
    }
    if (exchange(place.dir.fd, w.name.c_str(), place.name.c_str()) == 0) {
      struct stat out {};
      // By inode alone: the rename itself changes the old file's ctime.
      if (::fstatat(place.dir.fd, w.name.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 ||
          out.st_ino != old_st.st_ino || out.st_dev != old_st.st_dev) {
        // Another program's file came out: it goes back where it was.
        exchange(place.dir.fd, w.name.c_str(), place.name.c_str());
        return give_up(SaveResult::Kind::kChanged, "not saved: it changed since it was read");
      }
      ::unlinkat(place.dir.fd, w.name.c_str(), 0);
    } else if (errno == EINVAL || errno == ENOSYS) {
      if (::renameat(place.dir.fd, w.name.c_str(), place.dir.fd, place.name.c_str()) != 0) {
        return give_up(SaveResult::Kind::kFailed, "not saved: " + reason(errno));
      }
    } else {
      return give_up(SaveResult::Kind::kFailed, "not saved: " + reason(errno));
    }
  }
  ::fsync(place.dir.fd);
  struct stat now {};
  if (::fstat(w.fd.fd, &now) == 0) result.written = stamp_of(now);
  result.kind = SaveResult::Kind::kSaved;
  result.ok = true;
  result.message = notes;
  return result;
}

bool DataFolder::keep_backup(const Place& place, std::string_view bytes, const struct stat& like,
                             std::string& why) const {
  const size_t dot = place.dos_name.find('.');
  const std::string bak = place.dos_name.substr(0, dot) + ".BAK";
  if (bak == place.dos_name) {
    why = "the card file is itself a .BAK";
    return false;
  }
  std::string host;
  const Found found = host_name(place.dir.fd, bak, host);
  if (found == Found::kUnknown) {
    why = "the folder cannot be listed";
    return false;
  }
  if (found == Found::kNo) host = bak;
  struct stat st {};
  if (found == Found::kYes &&
      (::fstatat(place.dir.fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))) {
    why = bak + " is not a file";
    return false;
  }
  Written w = write_new(place.dir.fd, bak, bytes, &like);
  if (w.fd.fd < 0) {
    why = reason(w.err);
    return false;
  }
  if (::renameat(place.dir.fd, w.name.c_str(), place.dir.fd, host.c_str()) != 0) {
    why = reason(errno);
    ::unlinkat(place.dir.fd, w.name.c_str(), 0);
    return false;
  }
  return true;
}

bool DataFolder::write_whole(std::string_view dos_path, std::string_view bytes, std::string& why) const {
  Place place;
  if (!resolve(dos_path, place, why)) return false;
  struct stat st {};
  if (place.exists &&
      (::fstatat(place.dir.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))) {
    why = place.dos_name + " is there and is not a file";
    return false;
  }
  Written w = write_new(place.dir.fd, place.dos_name, bytes, nullptr);
  if (w.fd.fd < 0) {
    why = reason(w.err);
    return false;
  }
  if (::renameat(place.dir.fd, w.name.c_str(), place.dir.fd, place.name.c_str()) != 0) {
    why = reason(errno);
    ::unlinkat(place.dir.fd, w.name.c_str(), 0);
    return false;
  }
  ::fsync(place.dir.fd);
  return true;
}

void DataFolder::remove(std::string_view dos_path) const {
  Place place;
  std::string why;
  struct stat st {};
  if (resolve(dos_path, place, why) && place.exists &&
      ::fstatat(place.dir.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    ::unlinkat(place.dir.fd, place.name.c_str(), 0);
  }
}

}  // namespace cards
