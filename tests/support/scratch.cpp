#include "support/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pcbas::test {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "pcbas-";
constexpr size_t kRandom = 6;           // mkdtemp's XXXXXX
constexpr size_t kTagDigits = 16;       // 64 bits in hex
constexpr size_t kMaxDepth = 4096;      // folders held open at once while removing
constexpr int kPasses = 16;             // readings of one folder that keeps filling up

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool valid_purpose(std::string_view p) {
  if (p.empty() || p.size() > 32) return false;
  for (char c : p) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The folder's identity, FNV-1a over its device, inode and owner.
std::string tag_of(const struct stat& st) {
  uint64_t h = 0xcbf29ce484222325u;
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) {
      h ^= v & 0xFF;
      h *= 0x100000001b3u;
    }
  };
  mix(static_cast<uint64_t>(st.st_dev));
  mix(static_cast<uint64_t>(st.st_ino));
  mix(static_cast<uint64_t>(st.st_uid));
  char out[kTagDigits + 1];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The tag a scratch folder's name carries, or "" when the name is not one of ours.
std::string_view tag_in_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 != kTagDigits) return {};
  const std::string_view tag = name.substr(dot + 1), stem = name.substr(0, dot);
  for (char c : tag) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  if (stem.substr(0, kPrefix.size()) != kPrefix || stem.size() < kPrefix.size() + 2 + kRandom)
    return {};
  if (stem[stem.size() - kRandom - 1] != '-') return {};
  if (!valid_purpose(stem.substr(kPrefix.size(), stem.size() - kPrefix.size() - kRandom - 1)))
    return {};
  for (char c : stem.substr(stem.size() - kRandom)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return {};
  }
  return tag;
}

// The mount a folder is on: its mount id where the kernel says it (so a bind mount of a
// folder from the same file system counts as another), else its device.
uint64_t mount_of(int fd, const struct stat& st) {
#if __has_include(<linux/stat.h>)
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
    return sx.stx_mnt_id;
#endif
  return static_cast<uint64_t>(st.st_dev);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Every name in the folder but "." and "..", read through a second descriptor.
bool read_names(int fd, std::vector<std::string>& out) {
  out.clear();
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  DIR* d = ::fdopendir(copy);
  if (d == nullptr) {
    ::close(copy);
    return false;
  }
  ::rewinddir(d);  // the copy shares the offset of a folder read before
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      out.emplace_back(e->d_name);
  }
  const bool ok = errno == 0;
  ::closedir(d);
  return ok;
}

// Gives the owner every right on a folder found without them, so it can be emptied.
void open_up(int fd, const struct stat& st) {
  if (st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
    ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
}

// Opens folder name in parent without following a link; one without read permission
// is first opened up through a descriptor that cannot be a link either.
Fd open_folder(int parent, const std::string& name) {
  Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd || errno != EACCES) return fd;
  Fd path(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!path || ::fstat(path.get(), &st) != 0 || st.st_uid != ::geteuid()) {
    errno = EACCES;
    return Fd();
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(path.get());
  ::chmod(proc.c_str(), (st.st_mode & 07777) | S_IRWXU);
  return Fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct Level {
  Level(Fd f, std::string n) : fd(std::move(f)), name(std::move(n)) {}
  Fd fd;
  std::string name;  // in the folder above
  std::vector<std::string> names;
  size_t next = 0;
  int passes = 1;
  std::set<std::string> kept;  // names it said it cannot remove: not tried again
};

class Remover {
 public:
  Remover(std::string shown, uint64_t mount) : shown_(std::move(shown)), mount_(mount) {}

  // Empties the folder fd (which stays). Never follows a link, never enters another
  // mount.
  bool empty(int fd) {
    Level root(Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), "");
    if (!root.fd || !read_names(root.fd.get(), root.names)) return problem("", "cannot be read");
    stack_.push_back(std::move(root));
    while (!stack_.empty()) {
      Level& top = stack_.back();
      if (top.next < top.names.size()) {
        const std::string name = top.names[top.next++];
        remove_entry(name);  // may push a level: top is not used after it
        continue;
      }
      if (stack_.size() == 1) {
        if (!again(stack_.back())) stack_.pop_back();
        continue;
      }
      Level done = std::move(stack_.back());
      stack_.pop_back();
      const int parent = stack_.back().fd.get();
      if (::unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
      const int err = errno;
      const bool filled = err == ENOTEMPTY || err == EEXIST;
      if (filled && again(done)) {
        stack_.push_back(std::move(done));
      } else if (filled) {
        stack_.back().kept.insert(done.name);  // what stays in it has been said
      } else if (err != ENOTDIR) {  // (ENOTDIR: swapped since; the folder above is read again)
        keep(done.name, std::strerror(err));
      }
    }
    return ok_;
  }

 private:
  // Reads a folder once more when something came in while it was emptied.
  bool again(Level& l) {
    if (l.passes >= kPasses) return false;
    std::vector<std::string> names;
    if (!read_names(l.fd.get(), names)) return false;
    std::erase_if(names, [&](const std::string& n) { return l.kept.count(n) != 0; });
    if (names.empty()) return false;
    ++l.passes;
    l.names = std::move(names);
    l.next = 0;
    return true;
  }

  // Unlinks the name, or enters it when it is a folder.
  void remove_entry(const std::string& name) {
    const int parent = stack_.back().fd.get();
    bool opened_up = false;
    for (int attempt = 0; attempt < kPasses; ++attempt) {
      if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return;
      const int err = errno;
      if (err == EACCES && !opened_up) {  // the folder it is in was made read-only
        opened_up = true;
        struct stat st {};
        if (::fstat(parent, &st) == 0) open_up(parent, st);
        continue;
      }
      if (err != EISDIR && err != EPERM) return keep(name, std::strerror(err));
      Fd child = open_folder(parent, name);
      if (!child) {
        if (errno == ENOENT) return;
        // Swapped for a link or a file since: unlink that.
        if ((errno == ENOTDIR || errno == ELOOP) && err == EISDIR) continue;
        return keep(name, std::strerror(err == EPERM ? err : errno));
      }
      struct stat st {};
      if (::fstat(child.get(), &st) != 0) return keep(name, std::strerror(errno));
      if (mount_of(child.get(), st) != mount_)
        return keep(name, "something is mounted there; left as it is");
      if (stack_.size() >= kMaxDepth) return keep(name, "more folders deep than this removes");
      open_up(child.get(), st);
      Level next(std::move(child), name);
      if (!read_names(next.fd.get(), next.names)) return keep(name, std::strerror(errno));
      stack_.push_back(std::move(next));
      return;
    }
    // It kept changing kind: the folder above is read again once it is emptied.
  }

  // Says why name (in the folder on top) stays, once.
  void keep(const std::string& name, const std::string& why) {
    problem(at(name), why);
    stack_.back().kept.insert(name);
  }

  std::string at(const std::string& name) const {
    std::string p;
    for (size_t i = 1; i < stack_.size(); ++i) p += "/" + stack_[i].name;
    return p + "/" + name;
  }

  bool problem(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "pcbas scratch: cannot remove all of '%s': %s%s%s\n", shown_.c_str(),
                 where.empty() ? "" : where.c_str() + 1, where.empty() ? "" : ": ", what.c_str());
    ok_ = false;
    return false;
  }

  std::string shown_;
  uint64_t mount_;
  std::vector<Level> stack_;
  bool ok_ = true;
};

bool refuse(const std::string& shown, const std::string& why) {
  std::fprintf(stderr, "pcbas scratch: REFUSED to remove '%s': %s\n", shown.c_str(), why.c_str());
  return false;
}

}  // namespace

fs::path temporary_folder() {
  const char* env = std::getenv("TMPDIR");
  fs::path p = env != nullptr && env[0] == '/' ? fs::path(env) : fs::path("/tmp");
  std::error_code ec;
  if (!fs::is_directory(p, ec)) p = "/tmp";
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

fs::path make_scratch(std::string_view purpose) {
  if (!valid_purpose(purpose))
    throw std::runtime_error("pcbas scratch: not a purpose: " + std::string(purpose));
  std::string made = (temporary_folder() / (std::string(kPrefix) + std::string(purpose) + "-XXXXXX"))
                         .string();
  if (::mkdtemp(made.data()) == nullptr)
    throw std::runtime_error("pcbas scratch: mkdtemp " + made + ": " + std::strerror(errno));
  struct stat st {};
  if (::lstat(made.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    ::rmdir(made.c_str());
    throw std::runtime_error("pcbas scratch: " + made + " vanished");
  }
  const std::string tagged = made + "." + tag_of(st);
  int rc = ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, tagged.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) rc = ::rename(made.c_str(), tagged.c_str());
  if (rc != 0) {
    const int err = errno;
    ::rmdir(made.c_str());
    throw std::runtime_error("pcbas scratch: rename " + made + ": " + std::strerror(err));
  }
  return tagged;
}

namespace {

// A scratch folder's descriptor and that of the temporary folder, or nothing when the
// folder is refused (said on standard error).
struct Held {
  Fd parent, dir;
  std::string name;
  struct stat st {};
};

std::optional<Held> open_scratch(const fs::path& folder, const std::string& shown) {
  std::string normal = folder.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  const fs::path f(normal);
  if (!f.is_absolute()) return refuse(shown, "not an absolute path"), std::nullopt;
  const fs::path tmp = temporary_folder();
  if (f.parent_path() != tmp)
    return refuse(shown, "not a folder directly in the temporary folder " + tmp.string()),
           std::nullopt;
  Held h;
  h.name = f.filename().string();
  const std::string_view tag = tag_in_name(h.name);
  if (tag.empty()) return refuse(shown, "not named as a scratch folder"), std::nullopt;
  h.parent = Fd(::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!h.parent) return refuse(shown, "the temporary folder cannot be opened"), std::nullopt;
  h.dir = Fd(::openat(h.parent.get(), h.name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!h.dir) {
    if (errno == ELOOP || errno == ENOTDIR)
      return refuse(shown, "a link or a file, not a folder"), std::nullopt;
    return refuse(shown, std::strerror(errno)), std::nullopt;
  }
  if (::fstat(h.dir.get(), &h.st) != 0) return refuse(shown, std::strerror(errno)), std::nullopt;
  if (h.st.st_uid != ::geteuid()) return refuse(shown, "owned by another user"), std::nullopt;
  if (tag != tag_of(h.st))
    return refuse(shown, "its tag is not its own: made elsewhere, or copied"), std::nullopt;
  return h;
}

// Empties folder dir, name in parent, and removes it if the name still leads to it.
bool remove_held(int parent, const std::string& name, int dir, const struct stat& st,
                 const std::string& shown) {
  open_up(dir, st);
  const bool ok = Remover(shown, mount_of(dir, st)).empty(dir);
  struct stat now {};
  if (::fstatat(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, st)) {
    std::fprintf(stderr, "pcbas scratch: '%s' was moved away while it was removed\n", shown.c_str());
    return false;
  }
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
    std::fprintf(stderr, "pcbas scratch: cannot remove '%s': %s\n", shown.c_str(),
                 std::strerror(errno));
    return false;
  }
  return ok;
}

}  // namespace

bool remove_scratch(const fs::path& folder) {
  const std::string shown = folder.string();
  std::optional<Held> h = open_scratch(folder, shown);
  return h && remove_held(h->parent.get(), h->name, h->dir.get(), h->st, shown);
}

bool remove_inside(const fs::path& scratch, const fs::path& relative) {
  const std::string shown = (scratch / relative).string();
  std::vector<std::string> names;
  for (const auto& c : relative) {
    if (c.empty() || c == ".") continue;
    if (c == ".." || c.has_root_directory()) return refuse(shown, "not a path inside the folder");
    names.push_back(c.string());
  }
  if (names.empty()) return refuse(shown, "not a path inside the folder");
  std::optional<Held> h = open_scratch(scratch, shown);
  if (!h) return false;
  const uint64_t mount = mount_of(h->dir.get(), h->st);
  Fd at = std::move(h->dir);
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    Fd next(::openat(at.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      if (errno == ELOOP || errno == ENOTDIR) return refuse(shown, "its path passes a link or a file");
      std::fprintf(stderr, "pcbas scratch: cannot remove '%s': %s\n", shown.c_str(),
                   std::strerror(errno));
      return false;
    }
    at = std::move(next);
  }
  const std::string& last = names.back();
  if (::unlinkat(at.get(), last.c_str(), 0) == 0) return true;
  if (errno == EISDIR || errno == EPERM) {
    Fd dir = open_folder(at.get(), last);
    struct stat st {};
    if (dir && ::fstat(dir.get(), &st) == 0) {
      if (mount_of(dir.get(), st) != mount) return refuse(shown, "something is mounted there");
      return remove_held(at.get(), last, dir.get(), st, shown);
    }
  }
  std::fprintf(stderr, "pcbas scratch: cannot remove '%s': %s\n", shown.c_str(),
               std::strerror(errno));
  return false;
}

}  // namespace pcbas::test
