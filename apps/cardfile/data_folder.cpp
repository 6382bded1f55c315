/*
 * Reads and replaces card files inside one host folder, addressed by DOS paths. resolve walks a
 * path from the folder's own descriptor, matching DOS names to host names at each level, and
 * leaves an open folder and a name in Place; the other methods then work relative to that
 * descriptor. load passes the bytes to parse and turns its verdict into a LoadResult. save first
 * loads what is there, then writes a temporary file beside it and renames that into place.
 */
#include "data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  // The source gives up its descriptor, so it is closed once.
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  // Swapping hands the old descriptor to the source, whose destructor closes it.
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
};

// Empty pieces are dropped, so leading, doubled and trailing backslashes do not count:
// "\SUB\\CARDS.DAT" gives SUB and CARDS.DAT, and "\" gives nothing.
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
std::optional<std::string> host_name(int dir, const std::string& dos_name) {
  // A descriptor of its own, so the listing starts at the folder's first entry.
  int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::nullopt;
  // Once this succeeds the stream owns copy, and closedir closes it; only on failure is it closed
  // by hand.
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
    if (names.size() > 65536) break;  // a folder DOS could not list anyway
  }
  ::closedir(d);
  // The names are converted as one list and matched by position, so shown[i] belongs to names[i].
  std::vector<std::string> shown = pcbas::short_names(names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (shown[i] == dos_name) return names[i];
  }
  return std::nullopt;
}

// Reads to the end of the file, going on after short reads and interrupted calls. An oversized
// file also returns true, and parse then refuses it by its size.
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

// write may take only part of the bytes, so the loop goes on with what is left. A write that takes
// nothing counts as a failure, or the loop might never end.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// What resolve finds: the open folder that holds the last component, and the name to use in it.
// name is the host's spelling when the file exists, otherwise the DOS name a new file will get.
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
  // The walk works on a duplicate, since Place closes its descriptor and fd_ must stay open for
  // later calls. If the folder never opened, dup fails and the path is refused here.
  place.dir = Fd(::dup(fd_));
  if (place.dir.fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<std::string> dos = pcbas::dos_name(std::string(parts[i]));
    // Without "." and ".." the walk can only go down, never back above the folder.
    if (!dos || *dos == "." || *dos == "..") {
      why = "not a DOS path (" + std::string(parts[i]) + ")";
      return false;
    }
    std::optional<std::string> host = host_name(place.dir.fd, *dos);
    // A last component that is not there is no error, as save may be about to create it; a missing
    // folder on the way is one.
    if (i + 1 == parts.size()) {
      place.exists = host.has_value();
      place.name = host.value_or(*dos);
      place.dos_name = *dos;
      return true;
    }
    if (!host) {
      why = "not there: there is no folder " + *dos;
      return false;
    }
    // Opened by name within the parent's descriptor and without following a link, so even a folder
    // swapped for a link after the listing is not entered.
    Fd next(::openat(place.dir.fd, host->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) {
      why = errno == ELOOP ? "out of reach: the folder " + *dos + " is a link, never followed"
                           : "out of reach: the folder " + *dos + " cannot be opened (" +
                                 std::strerror(errno) + ")";
      return false;
    }
    // next now holds the parent's descriptor and closes it as this turn of the loop ends.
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
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

LoadResult DataFolder::load(std::string_view dos_path) const {
  LoadResult r;
  Place place;
  std::string why;
  if (!resolve(dos_path, place, why)) return {LoadResult::Kind::kError, {}, why};
  if (!place.exists) return {LoadResult::Kind::kMissing, {}, "a new file"};
  // O_NONBLOCK keeps the open from waiting when the name is a pipe with no writer.
  Fd f(::openat(place.dir.fd, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (f.fd < 0 && errno == ELOOP) {
    return {LoadResult::Kind::kForeign, {}, "a link, and links are never followed"};
  }
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
    return {LoadResult::Kind::kError, {}, std::string("unreadable (") + std::strerror(errno) + ")"};
  }
  // The type is taken from the open handle, not the name, so it describes the very file that is
  // read.
  if (!S_ISREG(st.st_mode)) return {LoadResult::Kind::kForeign, {}, "not a card file"};
  std::string bytes;
  if (!read_all(f.fd, bytes)) {
    return {LoadResult::Kind::kError, {}, std::string("unreadable (") + std::strerror(errno) + ")"};
  }
  ParseResult p = parse(bytes);
  switch (p.kind) {
    case ParseResult::Kind::kOk:
      return {LoadResult::Kind::kOk, std::move(p.records), ""};
    case ParseResult::Kind::kForeign:
      return {LoadResult::Kind::kForeign, {}, p.message};
    case ParseResult::Kind::kDamaged:
      break;
  }
  return {LoadResult::Kind::kDamaged, {}, p.message};
}

// The order matters: check the old file, write and sync the new one under its temporary name, then
// rename. Until the rename the old file is untouched, so a failure before it leaves the old cards
// in place.
SaveResult DataFolder::save(std::string_view dos_path, const std::vector<Record>& records) const {
  Place place;
  std::string why;
  if (!resolve(dos_path, place, why)) return {false, why};
  // The new file keeps the old one's permissions.
  std::optional<mode_t> keep_mode;
  if (place.exists) {
    // Only a card file is ever replaced: whatever else is there stays as it was.
    LoadResult old = load(dos_path);
    if (old.kind != LoadResult::Kind::kOk) {
      return {false,
              "not saved: the file there is " + (old.message.empty() ? "not ours" : old.message)};
    }
    struct stat st {};
    if (::fstatat(place.dir.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // Only the permission bits are kept; the file type bits in st_mode are masked off.
      keep_mode = st.st_mode & 07777;
    }
  }
  // Named from the DOS name, so it stays short beside a host name of any length.
  std::string temp = "." + place.dos_name + ".new";
  std::string bytes = serialize(records);
  // O_EXCL makes the open fail if the temporary name is taken, so an existing file or link is
  // never written through.
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  Fd f(::openat(place.dir.fd, temp.c_str(), flags, 0644));
  if (f.fd < 0 && errno == EEXIST) {
    // Left behind by a save that was cut off.
    ::unlinkat(place.dir.fd, temp.c_str(), 0);
    f = Fd(::openat(place.dir.fd, temp.c_str(), flags, 0644));
  }
  if (f.fd < 0) return {false, std::string("not saved: ") + std::strerror(errno)};
  // fchmod sets the old mode exactly, which the mode given to openat would not, as the umask cuts
  // it. The sync comes before the rename so that the name does not pass to contents not yet on
  // disk.
  bool written = (!keep_mode || ::fchmod(f.fd, *keep_mode) == 0) && write_all(f.fd, bytes) &&
                 ::fsync(f.fd) == 0;
  // Saved at once, because close may overwrite errno.
  int err = errno;
  // close can report a late write error, so it counts as a failed write; an earlier error is the
  // one kept.
  if (::close(f.fd) != 0 && written) {
    written = false;
    err = errno;
  }
  // Stops the destructor from closing the number again, when it may already belong to another
  // file.
  f.fd = -1;
  if (!written || ::renameat(place.dir.fd, temp.c_str(), place.dir.fd, place.name.c_str()) != 0) {
    // The rename's error is taken before unlinkat can change errno.
    if (written) err = errno;
    ::unlinkat(place.dir.fd, temp.c_str(), 0);
    return {false, std::string("not saved: ") + std::strerror(err)};
  }
  ::fsync(place.dir.fd);
  return {true, "saved"};
}

}  // namespace cards
