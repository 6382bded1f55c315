// DOS files by handle over host folders, and the safe replace built on them. A name is
// found by the walk the searches use (dos.cpp); the file is then opened from the folder
// that walk holds, by the one name, never following a link, so a handle is a descriptor
// of a file inside the drive and keeps it whatever happens to the name afterwards.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "pc/dos.h"
#include "pc/dos_names.h"
#include "pc/size_limit.h"

namespace pcbas {

namespace {

// Host descriptors open as handles, in every PC of the process together: DOS's FILES=.
constexpr int kSystemFiles = 255;
std::atomic<int> g_system_files{0};

constexpr uint32_t kMaxPosition = 0xFFFFFFFFu;  // DOS positions are 32 bits
constexpr uint16_t kAllowedAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

uint16_t dos_error(int err, uint16_t otherwise) {
  switch (err) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case EINVAL:
      return kDosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EXDEV:
      return kDosNotSameDevice;
    case ENOMEM:
      return kDosInsufficientMemory;
    default:
      return otherwise;
  }
}

bool writable(const struct stat& st) {
  return (st.st_mode & S_IWUSR) != 0;
}

// A folder without its owner's write bit takes no new name and loses none, for root too.
bool writable_folder(const HostDir& dir) {
  struct stat st {};
  return ::fstat(dir.fd.get(), &st) == 0 && writable(st);
}

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  id.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return id;
}

// Changes the mode of the regular file of that name in dir, never through a link.
int change_mode(int dir, const std::string& name, mode_t mode) {
  UniqueFd fd(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;
    return -1;
  }
  // The descriptor's own file, whatever the name holds by now.
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  if (::fchmodat(AT_FDCWD, self.c_str(), mode, 0) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::fchmodat(dir, name.c_str(), mode, AT_SYMLINK_NOFOLLOW);  // no /proc here
}

// A unique name of eight letters and digits.
std::string random_name() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t bytes[8];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<uint64_t> counter{0};
    uint64_t v = static_cast<uint64_t>(::time(nullptr)) * 2654435761u ^
                 (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15u);
    std::memcpy(bytes, &v, sizeof bytes);
  }
  std::string name(8, 'A');
  for (size_t i = 0; i < 8; ++i) name[i] = kChars[bytes[i] % 36];
  return name;
}

}  // namespace

Dos::~Dos() {
  for (uint16_t h = 0; h < kHandles; ++h) drop(h);
}

int Dos::open_handles() const {
  int n = 0;
  for (const auto& h : handles_) n += h ? 1 : 0;
  return n;
}

OpenFile* Dos::file(uint16_t handle) {
  return handle < kHandles && handles_[handle] ? &*handles_[handle] : nullptr;
}

uint16_t Dos::take_handle(UniqueFd fd, uint8_t access, uint16_t& handle) {
  for (uint16_t h = 0; h < kHandles; ++h) {
    if (handles_[h]) continue;
    if (g_system_files.fetch_add(1) >= kSystemFiles) {
      g_system_files.fetch_sub(1);
      return kDosTooManyOpenFiles;
    }
    OpenFile f;
    f.fd = std::move(fd);
    f.access = access;
    handles_[h] = std::move(f);
    handle = h;
    return kDosOk;
  }
  return kDosTooManyOpenFiles;
}

void Dos::drop(uint16_t handle) {
  OpenFile* f = file(handle);
  if (!f) return;
  if (f->replacement) {
    const Replacement& r = *f->replacement;
    ::unlinkat(r.folder->fd.get(), r.temp.c_str(), 0);
  }
  if (!f->device) g_system_files.fetch_sub(1);
  handles_[handle].reset();
}

namespace {

bool free_handle(const std::array<std::optional<OpenFile>, Dos::kHandles>& handles) {
  for (const auto& h : handles) {
    if (!h) return g_system_files.load() < kSystemFiles;
  }
  return false;
}

}  // namespace

// --- Names ---

uint16_t Dos::make_directory(std::string_view path) {
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind != DosEntry::Kind::kNone || e.full) return kDosAccessDenied;
  // A directory whose DOS path passes 63 characters could never be entered.
  if (dos_path_length(e.folder.dos.size(), e.dos.size()) > kMaxDosDirectory) return kDosPathNotFound;
  if (!writable_folder(*e.folder.dir)) return kDosAccessDenied;
  if (::mkdirat(e.folder.dir->fd.get(), e.dos.c_str(), 0777) != 0)
    return dos_error(errno, kDosAccessDenied);
  return kDosOk;
}

uint16_t Dos::remove_directory(std::string_view path) {
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind != DosEntry::Kind::kDir) return kDosPathNotFound;
  if (e.link) return kDosAccessDenied;
  for (const auto& d : drives_) {
    if (!d) continue;
    for (const DirPtr& held : {d->root_dir, d->cwd_dir}) {
      if (held && held->dev == e.st.st_dev && held->ino == e.st.st_ino) return kDosCurrentDirectory;
    }
  }
  if (!writable_folder(*e.folder.dir)) return kDosAccessDenied;
  if (::unlinkat(e.folder.dir->fd.get(), e.host.c_str(), AT_REMOVEDIR) != 0)
    return dos_error(errno, kDosAccessDenied);
  return kDosOk;
}

uint16_t Dos::remove(std::string_view path) {
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind == DosEntry::Kind::kDir) return kDosAccessDenied;
  if (e.kind != DosEntry::Kind::kFile) return kDosFileNotFound;
  if (!writable(e.st) || !writable_folder(*e.folder.dir)) return kDosAccessDenied;
  // The name itself goes (a link's, not what it leads to); open handles keep the file.
  if (::unlinkat(e.folder.dir->fd.get(), e.host.c_str(), 0) != 0)
    return dos_error(errno, kDosAccessDenied);
  return kDosOk;
}

uint16_t Dos::get_attributes(std::string_view path, uint16_t& attributes) {
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind != DosEntry::Kind::kFile && e.kind != DosEntry::Kind::kDir) return kDosFileNotFound;
  attributes = entry_info(e.st, e.host, stamps_).attr;
  return kDosOk;
}

uint16_t Dos::set_attributes(std::string_view path, uint16_t attributes) {
  if (attributes & ~kAllowedAttributes) return kDosAccessDenied;
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind == DosEntry::Kind::kDir) return kDosAccessDenied;
  if (e.kind != DosEntry::Kind::kFile) return kDosFileNotFound;
  const mode_t mode = e.st.st_mode & 07777;
  const mode_t want = (attributes & kAttrReadOnly) ? mode & ~kWriteBits : mode | S_IWUSR;
  if (want != mode && change_mode(e.at->fd.get(), e.leaf, want) != 0)
    return dos_error(errno, kDosAccessDenied);
  return kDosOk;
}

uint16_t Dos::rename(std::string_view from, std::string_view to) {
  std::string_view f = until_nul(from), t = until_nul(to);
  const int df = take_drive(f, current_drive_), dt = take_drive(t, current_drive_);
  if (df >= 0 && dt >= 0 && df != dt) return kDosNotSameDevice;
  DosEntry src, dst;
  if (uint16_t err = locate(from, src)) return err;
  if (src.kind != DosEntry::Kind::kFile && src.kind != DosEntry::Kind::kDir)
    return kDosFileNotFound;
  if (uint16_t err = locate(to, dst)) return err;
  if (dst.kind != DosEntry::Kind::kNone || dst.full) return kDosAccessDenied;
  // A directory whose DOS path passes 63 characters could never be entered.
  if (src.kind == DosEntry::Kind::kDir &&
      dos_path_length(dst.folder.dos.size(), dst.dos.size()) > kMaxDosDirectory)
    return kDosPathNotFound;
  if (!writable_folder(*src.folder.dir) || !writable_folder(*dst.folder.dir))
    return kDosAccessDenied;
  const int sfd = src.folder.dir->fd.get(), dfd = dst.folder.dir->fd.get();
  if (::renameat2(sfd, src.host.c_str(), dfd, dst.dos.c_str(), RENAME_NOREPLACE) == 0)
    return kDosOk;
  if (errno != EINVAL && errno != ENOSYS) return dos_error(errno, kDosAccessDenied);
  // A file system that cannot refuse to replace: a file moves by a second name, which
  // cannot replace, and a folder by a rename once the name is seen to be free.
  if (src.kind == DosEntry::Kind::kFile && !src.link) {
    if (::linkat(sfd, src.host.c_str(), dfd, dst.dos.c_str(), 0) != 0)
      return dos_error(errno, kDosAccessDenied);
    ::unlinkat(sfd, src.host.c_str(), 0);
    return kDosOk;
  }
  struct stat st {};
  if (::fstatat(dfd, dst.dos.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kDosAccessDenied;
  if (::renameat(sfd, src.host.c_str(), dfd, dst.dos.c_str()) != 0)
    return dos_error(errno, kDosAccessDenied);
  return kDosOk;
}

// --- Handles ---

uint16_t Dos::make_file(std::string_view path, uint16_t attributes, bool only_new,
                        uint16_t& handle) {
  if (attributes & (kAttrVolume | kAttrDirectory)) return kDosAccessDenied;
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind != DosEntry::Kind::kNone && only_new) return kDosFileExists;
  if (e.kind == DosEntry::Kind::kDir || e.kind == DosEntry::Kind::kOther) return kDosAccessDenied;
  if (!free_handle(handles_)) return kDosTooManyOpenFiles;
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd fd;
  struct stat st {};
  if (e.kind == DosEntry::Kind::kFile) {
    // Emptied only once it is known to be a writable regular file.
    if (!writable(e.st)) return kDosAccessDenied;
    fd = UniqueFd(::openat(e.at->fd.get(), e.leaf.c_str(), kFlags));
    if (!fd) return dos_error(errno, kDosAccessDenied);
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !writable(st))
      return kDosAccessDenied;
    if (::ftruncate(fd.get(), 0) != 0) return dos_error(errno, kDosWriteFault);
  } else {
    if (e.full || !writable_folder(*e.folder.dir)) return kDosAccessDenied;
    fd = UniqueFd(::openat(e.folder.dir->fd.get(), e.dos.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
    // A host name DOS does not show (a link leading nowhere, a pipe) is never replaced.
    if (!fd) return errno == EEXIST && only_new ? kDosFileExists : dos_error(errno, kDosAccessDenied);
    if (::fstat(fd.get(), &st) != 0) return kDosAccessDenied;
  }
  // DOS makes a read-only file and still hands back a handle that writes.
  if ((attributes & kAttrReadOnly) && ::fchmod(fd.get(), st.st_mode & 07777 & ~kWriteBits) != 0)
    return dos_error(errno, kDosAccessDenied);
  return take_handle(std::move(fd), kOpenReadWrite, handle);
}

uint16_t Dos::create(std::string_view path, uint16_t attributes, uint16_t& handle) {
  return make_file(path, attributes, false, handle);
}

uint16_t Dos::create_new(std::string_view path, uint16_t attributes, uint16_t& handle) {
  return make_file(path, attributes, true, handle);
}

uint16_t Dos::new_temp(const Drive& drive, const DirPtr& folder, mode_t mode, std::string& host,
                       UniqueFd& fd) {
  auto listing = listing_of(drive, DosFolder{folder, ""});
  if (!listing || listing->full)
    return kDosAccessDenied;
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = random_name();
    if (listing->find(name)) continue;
    fd = UniqueFd(::openat(folder->fd.get(), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (fd) {
      host = std::move(name);
      return kDosOk;
    }
    if (errno != EEXIST) return dos_error(errno, kDosAccessDenied);
  }
  return kDosAccessDenied;
}

uint16_t Dos::create_temp(std::string_view folder, uint16_t attributes, uint16_t& handle,
                          char (&name)[13]) {
  if (attributes & (kAttrVolume | kAttrDirectory)) return kDosAccessDenied;
  std::string_view path = until_nul(folder);
  const int d = take_drive(path, current_drive_);
  if (d < 0 || !drives_[d]) return kDosPathNotFound;
  Drive& drive = *drives_[d];
  auto dir = resolve_dir(drive, path);
  if (!dir) return kDosPathNotFound;
  if (!free_handle(handles_)) return kDosTooManyOpenFiles;
  if (!writable_folder(*dir->dir)) return kDosAccessDenied;
  std::string host;
  UniqueFd fd;
  if (uint16_t err = new_temp(drive, dir->dir, 0666, host, fd)) return err;
  struct stat st {};
  if ((attributes & kAttrReadOnly) &&
      (::fstat(fd.get(), &st) != 0 || ::fchmod(fd.get(), st.st_mode & 07777 & ~kWriteBits) != 0)) {
    ::unlinkat(dir->dir->fd.get(), host.c_str(), 0);
    return kDosAccessDenied;
  }
  if (uint16_t err = take_handle(std::move(fd), kOpenReadWrite, handle)) {
    ::unlinkat(dir->dir->fd.get(), host.c_str(), 0);
    return err;
  }
  std::memset(name, 0, sizeof name);
  std::memcpy(name, host.data(), std::min(host.size(), sizeof name - 1));
  return kDosOk;
}

uint16_t Dos::open(std::string_view path, uint8_t mode, uint16_t& handle) {
  const uint8_t access = mode & 7;
  if (access > kOpenReadWrite || (mode & 8) || ((mode >> 4) & 7) > 4) return kDosInvalidAccessCode;
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind == DosEntry::Kind::kDir) return kDosAccessDenied;
  if (e.kind != DosEntry::Kind::kFile) return kDosFileNotFound;
  if (!free_handle(handles_)) return kDosTooManyOpenFiles;
  const bool writing = access != kOpenRead;
  if (writing && !writable(e.st)) return kDosAccessDenied;
  const int flags = (access == kOpenRead ? O_RDONLY : access == kOpenWrite ? O_WRONLY : O_RDWR) |
                    O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd fd(::openat(e.at->fd.get(), e.leaf.c_str(), flags));
  if (!fd) return dos_error(errno, kDosAccessDenied);
  // Swapped for something else since it was looked at.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (writing && !writable(st)))
    return kDosAccessDenied;
  return take_handle(std::move(fd), access, handle);
}

uint16_t Dos::close(uint16_t handle) {
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (f->device) {
    handles_[handle].reset();
    return kDosOk;
  }
  const int fd = f->fd.release();
  drop(handle);  // a replacement not finished is given up
  return ::close(fd) == 0 || errno == EINTR ? kDosOk : dos_error(errno, kDosWriteFault);
}

uint16_t Dos::read(uint16_t handle, std::span<uint8_t> buffer, size_t& count) {
  count = 0;
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (f->access == kOpenWrite) return kDosAccessDenied;
  if (f->device) return kDosOk;  // the devices are at their end
  while (count < buffer.size()) {
    const size_t want = std::min<size_t>(buffer.size() - count, SSIZE_MAX);
    ssize_t n = ::read(f->fd.get(), buffer.data() + count, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos_error(errno, kDosReadFault);
    if (n == 0) break;
    count += static_cast<size_t>(n);
  }
  return kDosOk;
}

uint16_t Dos::write(uint16_t handle, std::span<const uint8_t> bytes, size_t& count) {
  count = 0;
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (f->access == kOpenRead) return kDosAccessDenied;
  if (f->device) {
    count = bytes.size();
    return kDosOk;
  }
  const int fd = f->fd.get();
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return dos_error(errno, kDosWriteFault);
  if (bytes.empty()) {
    // DOS's way to cut a file, or make it longer, at the position.
    if (beyond_size_limit_guarded([&] { return ::ftruncate(fd, at); }) != 0)
      return dos_error(errno, kDosWriteFault);
    return kDosOk;
  }
  const uint64_t room = kMaxPosition - std::min<uint64_t>(static_cast<uint64_t>(at), kMaxPosition);
  const size_t todo = static_cast<size_t>(std::min<uint64_t>(bytes.size(), room));
  while (count < todo) {
    const size_t want = std::min<size_t>(todo - count, SSIZE_MAX);
    ssize_t n =
        beyond_size_limit_guarded([&] { return ::write(fd, bytes.data() + count, want); });
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos_error(errno, kDosWriteFault);
    if (n == 0) return kDosDiskFull;
    count += static_cast<size_t>(n);
  }
  return count < bytes.size() ? kDosDiskFull : kDosOk;
}

uint16_t Dos::seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (origin > kSeekEnd) return kDosInvalidFunction;
  if (f->device) {
    position = 0;
    return kDosOk;
  }
  const int fd = f->fd.get();
  int64_t base = 0;
  if (origin == kSeekCurrent) {
    base = ::lseek(fd, 0, SEEK_CUR);
  } else if (origin == kSeekEnd) {
    struct stat st {};
    base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return kDosSeekError;
  const int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(kMaxPosition)) return kDosSeekError;
  if (::lseek(fd, static_cast<off_t>(to), SEEK_SET) != to) return kDosSeekError;
  position = static_cast<uint32_t>(to);
  return kDosOk;
}

uint16_t Dos::get_file_time(uint16_t handle, uint16_t& date, uint16_t& time) {
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (f->device) return kDosInvalidFunction;
  struct stat st {};
  if (::fstat(f->fd.get(), &st) != 0) return dos_error(errno, kDosReadFault);
  stamps_.stamp(st.st_mtim.tv_sec, date, time);
  return kDosOk;
}

uint16_t Dos::set_file_time(uint16_t handle, uint16_t date, uint16_t time) {
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (f->device) return kDosInvalidFunction;
  std::tm tm{};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  tm.tm_isdst = -1;
  const time_t t = ::mktime(&tm);
  if (t == static_cast<time_t>(-1)) return kDosAccessDenied;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
  if (::futimens(f->fd.get(), times) != 0) return dos_error(errno, kDosAccessDenied);
  return kDosOk;
}

uint16_t Dos::commit(uint16_t handle) {
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  if (f->device) return kDosOk;
  if (::fsync(f->fd.get()) != 0) return dos_error(errno, kDosWriteFault);
  return kDosOk;
}

// --- Saving a file whole ---

uint16_t Dos::identify(std::string_view path, FileIdentity& identity) {
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind == DosEntry::Kind::kNone) {
    identity = FileIdentity{};
    return kDosOk;
  }
  if (e.kind != DosEntry::Kind::kFile) return kDosAccessDenied;
  identity = identity_of(e.st);
  return kDosOk;
}

uint16_t Dos::identify(uint16_t handle, FileIdentity& identity) {
  OpenFile* f = file(handle);
  if (!f) return kDosInvalidHandle;
  struct stat st {};
  if (f->device || ::fstat(f->fd.get(), &st) != 0) return kDosInvalidFunction;
  identity = identity_of(st);
  return kDosOk;
}

uint16_t Dos::begin_replace(std::string_view path, uint16_t& handle) {
  DosEntry e;
  if (uint16_t err = locate(path, e)) return err;
  if (e.kind == DosEntry::Kind::kDir || e.kind == DosEntry::Kind::kOther) return kDosAccessDenied;
  if (!free_handle(handles_)) return kDosTooManyOpenFiles;
  Replacement r;
  r.drive = static_cast<uint8_t>(e.drive);
  r.dos = e.dos;
  mode_t mode = 0;
  const bool exists = e.kind == DosEntry::Kind::kFile;
  if (exists) {
    if (!writable(e.st)) return kDosAccessDenied;
    r.folder = e.at;  // a link's target is replaced where it is, and the link kept
    r.target = e.leaf;
    mode = e.st.st_mode & 07777;
    // One replacement of a file at a time among the programs that lock it: another's
    // waits here up to kLockWaitMs, then fails; the first one's rename then makes the
    // file another one, which the second sees. Advisory only: a program that does not
    // take flock(2), or an NFS mount that does not pass it on, is not held off; the
    // identity check in finish_replace still stands against those.
    r.lock = UniqueFd(::openat(e.at->fd.get(), e.leaf.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    if (!r.lock || ::fstat(r.lock.get(), &held) != 0 || held.st_ino != e.st.st_ino ||
        held.st_dev != e.st.st_dev)
      return kDosSharingViolation;
    for (int waited = 0; ::flock(r.lock.get(), LOCK_EX | LOCK_NB) != 0; waited += 10) {
      if (errno != EWOULDBLOCK || waited >= kLockWaitMs) return kDosSharingViolation;
      ::usleep(10'000);
    }
  } else {
    if (e.full) return kDosAccessDenied;
    r.folder = e.folder.dir;
    r.target = e.dos;
  }
  if (!writable_folder(*r.folder)) return kDosAccessDenied;
  UniqueFd fd;
  // A new file gets what the process's umask leaves; one in place of another keeps its
  // permissions, and its owner where this user may give it.
  if (uint16_t err = new_temp(*drives_[e.drive], r.folder, exists ? 0600 : 0666, r.temp, fd))
    return err;
  if (exists) {
    if (::fchown(fd.get(), e.st.st_uid, e.st.st_gid) != 0) {
      // Not root: the file is this user's, as any file it writes.
    }
    if (::fchmod(fd.get(), mode) != 0) {
      ::unlinkat(r.folder->fd.get(), r.temp.c_str(), 0);
      return dos_error(errno, kDosAccessDenied);
    }
  }
  const int folder = r.folder->fd.get();
  const std::string temp = r.temp;
  if (uint16_t err = take_handle(std::move(fd), kOpenReadWrite, handle)) {
    ::unlinkat(folder, temp.c_str(), 0);
    return err;
  }
  handles_[handle]->replacement = std::move(r);
  return kDosOk;
}

uint16_t Dos::finish_replace(uint16_t handle, const FileIdentity& expected, FileIdentity* written) {
  OpenFile* f = file(handle);
  if (!f || !f->replacement) return kDosInvalidHandle;
  const Replacement& r = *f->replacement;
  const int fd = f->fd.get();
  const int folder = r.folder->fd.get();
  auto fail = [&](uint16_t err) {
    drop(handle);
    return err;
  };
  // The folder may have been moved out of the drive since: nothing is renamed there.
  if (!drives_[r.drive] || !inside_root(drives_[r.drive]->root, folder)) return fail(kDosPathNotFound);
  if (::fsync(fd) != 0) return fail(dos_error(errno, kDosWriteFault));
  // The new file is still the one under the temporary name.
  struct stat mine {}, named {};
  if (::fstat(fd, &mine) != 0 || ::fstatat(folder, r.temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      mine.st_dev != named.st_dev || mine.st_ino != named.st_ino)
    return fail(kDosAccessDenied);
  if (expected.exists) {
    UniqueFd target(::openat(folder, r.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!target) return fail(errno == ENOENT ? kDosSharingViolation : dos_error(errno, kDosAccessDenied));
    struct stat held {};
    if (::fstat(target.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        identity_of(held) != expected)
      return fail(kDosSharingViolation);
    if (!writable(held) || !writable_folder(*r.folder)) return fail(kDosAccessDenied);
    // Whatever was there is under the temporary name after the exchange: it must be
    // the file expected, unchanged, or it goes back. Another program saving the same
    // way at the same time then finds the file it expected gone, never lost.
    if (::renameat2(folder, r.temp.c_str(), folder, r.target.c_str(), RENAME_EXCHANGE) == 0) {
      // The exchange itself changed its ctime; its contents must not have changed.
      struct stat was {};
      FileIdentity after{};
      if (::fstatat(folder, r.temp.c_str(), &was, AT_SYMLINK_NOFOLLOW) == 0) after = identity_of(was);
      after.ctime_ns = expected.ctime_ns;
      const bool same = was.st_dev == held.st_dev && was.st_ino == held.st_ino && after == expected;
      if (same) {
        ::unlinkat(folder, r.temp.c_str(), 0);
      } else {
        if (::renameat2(folder, r.temp.c_str(), folder, r.target.c_str(), RENAME_EXCHANGE) != 0) {
          // What came is left under the temporary name rather than removed.
          f->replacement.reset();
        }
        return fail(kDosSharingViolation);
      }
    } else if (errno != EINVAL && errno != ENOSYS) {
      return fail(dos_error(errno, kDosWriteFault));
    } else {
      // No exchange here: a last look, and the rename.
      struct stat now {};
      if (::fstatat(folder, r.target.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
          now.st_dev != held.st_dev || now.st_ino != held.st_ino ||
          ::fstat(target.get(), &held) != 0 || identity_of(held) != expected)
        return fail(kDosSharingViolation);
      if (::renameat(folder, r.temp.c_str(), folder, r.target.c_str()) != 0)
        return fail(dos_error(errno, kDosWriteFault));
    }
  } else {
    // A file made under the name since, or one DOS would show under it, stays.
    DosEntry e;
    e.drive = r.drive;
    e.folder = {r.folder, ""};
    e.dos = r.dos;
    look_up(*drives_[r.drive], e);
    if (e.kind != DosEntry::Kind::kNone) return fail(kDosFileExists);
    if (!writable_folder(*r.folder)) return fail(kDosAccessDenied);
    if (::renameat2(folder, r.temp.c_str(), folder, r.target.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS)
        return fail(errno == EEXIST ? kDosFileExists : dos_error(errno, kDosWriteFault));
      // No such rename here: a second name, which never replaces, then the first goes.
      if (::linkat(folder, r.temp.c_str(), folder, r.target.c_str(), 0) != 0)
        return fail(errno == EEXIST ? kDosFileExists : dos_error(errno, kDosWriteFault));
      ::unlinkat(folder, r.temp.c_str(), 0);
    }
  }
  // The rename on the disk too.
  const bool synced = ::fsync(folder) == 0;
  struct stat now {};
  if (written && ::fstat(fd, &now) == 0) *written = identity_of(now);
  f->replacement.reset();  // the new file is the target now: closing keeps it
  const uint16_t closed = close(handle);
  return synced ? closed : kDosWriteFault;
}

}  // namespace pcbas
