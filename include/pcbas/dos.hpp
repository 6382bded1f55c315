// DOS for C++ programs, over the C entries of pcbas.h: what a component of a DOS path
// names, the short names a folder's host names are shown under, and files by handle on
// a session's PC (pcbas::File), with folders, attributes, listings and saving a file
// whole. DOS errors come back as values (pcbas::dos::kOk, 0, when it went); a failure of
// the call itself (a busy session) throws pcbas::Error as every call of the face does.
#ifndef PCBAS_DOS_HPP
#define PCBAS_DOS_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pcbas/pcbas.h"
#include "pcbas/session.hpp"

namespace pcbas {
inline namespace v0 {

// The name a component of a DOS path refers to ("cards.dat" gives "CARDS.DAT", a long
// name is cut to 8.3 as DOS cuts it), or nothing for what DOS refuses as a name.
inline std::optional<std::string> dos_name(const std::string& component) {
  char name[PCBAS_DOS_NAME_SIZE];
  const int n = pcbas_dos_name(component.c_str(), name);
  detail::check();
  if (n < 0) return std::nullopt;
  return std::string(name, static_cast<size_t>(n));
}

// The 8.3 names the host names of one folder are shown under, index for index; an
// empty one is left out of listings.
inline std::vector<std::string> short_names(const std::vector<std::string>& host_names) {
  std::vector<const char*> in;
  in.reserve(host_names.size());
  for (const std::string& n : host_names) in.push_back(n.c_str());
  std::vector<char> out(host_names.size() * PCBAS_DOS_NAME_SIZE);
  pcbas_dos_short_names(in.data(), static_cast<int>(in.size()),
                        reinterpret_cast<char(*)[PCBAS_DOS_NAME_SIZE]>(out.data()));
  detail::check();
  std::vector<std::string> names;
  names.reserve(host_names.size());
  for (size_t i = 0; i < host_names.size(); ++i) names.emplace_back(&out[i * PCBAS_DOS_NAME_SIZE]);
  return names;
}


namespace dos {

// DOS error codes, as the calls return them.
inline constexpr int kOk = PCBAS_DOS_OK;
inline constexpr int kInvalidFunction = PCBAS_DOS_INVALID_FUNCTION;
inline constexpr int kFileNotFound = PCBAS_DOS_FILE_NOT_FOUND;
inline constexpr int kPathNotFound = PCBAS_DOS_PATH_NOT_FOUND;
inline constexpr int kTooManyOpenFiles = PCBAS_DOS_TOO_MANY_OPEN_FILES;
inline constexpr int kAccessDenied = PCBAS_DOS_ACCESS_DENIED;
inline constexpr int kInvalidHandle = PCBAS_DOS_INVALID_HANDLE;
inline constexpr int kInsufficientMemory = PCBAS_DOS_INSUFFICIENT_MEMORY;
inline constexpr int kInvalidAccessCode = PCBAS_DOS_INVALID_ACCESS_CODE;
inline constexpr int kNotSameDevice = PCBAS_DOS_NOT_SAME_DEVICE;
inline constexpr int kNoMoreFiles = PCBAS_DOS_NO_MORE_FILES;
inline constexpr int kSeekError = PCBAS_DOS_SEEK_ERROR;
inline constexpr int kWriteFault = PCBAS_DOS_WRITE_FAULT;
inline constexpr int kReadFault = PCBAS_DOS_READ_FAULT;
inline constexpr int kSharingViolation = PCBAS_DOS_SHARING_VIOLATION;  // changed since read
inline constexpr int kDiskFull = PCBAS_DOS_DISK_FULL;
inline constexpr int kFileExists = PCBAS_DOS_FILE_EXISTS;

// Open modes, seek origins and attribute bits.
inline constexpr int kRead = PCBAS_DOS_READ;
inline constexpr int kWrite = PCBAS_DOS_WRITE;
inline constexpr int kReadWrite = PCBAS_DOS_READ_WRITE;
inline constexpr int kFromStart = PCBAS_DOS_SEEK_START;
inline constexpr int kFromHere = PCBAS_DOS_SEEK_CURRENT;
inline constexpr int kFromEnd = PCBAS_DOS_SEEK_END;
inline constexpr int kReadOnly = PCBAS_DOS_ATTR_READ_ONLY;
inline constexpr int kHidden = PCBAS_DOS_ATTR_HIDDEN;
inline constexpr int kSystem = PCBAS_DOS_ATTR_SYSTEM;
inline constexpr int kVolume = PCBAS_DOS_ATTR_VOLUME;
inline constexpr int kDirectory = PCBAS_DOS_ATTR_DIRECTORY;
inline constexpr int kArchive = PCBAS_DOS_ATTR_ARCHIVE;

namespace detail {
// The DOS code of an entry's return, after throwing for a failure of the call.
inline int answer(int rc) {
  if (rc < 0) pcbas::detail::check();
  return rc;
}
}  // namespace detail

// Which file a name or handle holds. A program keeps the identity of the file it read
// and hands it to File::finish_replace, which refuses (kSharingViolation) when the file
// there is another one by then: saved by someone else, written in place, replaced.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;

  PcbasFileIdentity to_c() const {
    return PcbasFileIdentity{exists ? 1 : 0, device, inode, size, mtime_ns, ctime_ns};
  }
  static FileIdentity from_c(const PcbasFileIdentity& c) {
    return FileIdentity{c.exists != 0, c.device, c.inode, c.size, c.mtime_ns, c.ctime_ns};
  }
};

// One entry a search found.
struct Entry {
  std::string name;  // 8.3, as DOS shows it
  int attributes = 0;
  uint16_t date = 0, time = 0;  // DOS words
  uint32_t size = 0;
  bool is_directory() const { return (attributes & kDirectory) != 0; }

  static Entry from_record(const PcbasFindRecord& r) {
    Entry e;
    const uint8_t* b = r.bytes;
    e.attributes = b[PCBAS_FIND_ATTRIBUTE];
    e.time = static_cast<uint16_t>(b[PCBAS_FIND_TIME] | b[PCBAS_FIND_TIME + 1] << 8);
    e.date = static_cast<uint16_t>(b[PCBAS_FIND_DATE] | b[PCBAS_FIND_DATE + 1] << 8);
    e.size = static_cast<uint32_t>(b[PCBAS_FIND_SIZE]) |
             static_cast<uint32_t>(b[PCBAS_FIND_SIZE + 1]) << 8 |
             static_cast<uint32_t>(b[PCBAS_FIND_SIZE + 2]) << 16 |
             static_cast<uint32_t>(b[PCBAS_FIND_SIZE + 3]) << 24;
    const char* name = reinterpret_cast<const char*>(b + PCBAS_FIND_NAME);
    e.name.assign(name, strnlen(name, sizeof r.bytes - PCBAS_FIND_NAME));
    return e;
  }
};

// The entries pattern ("C:\CARDS\*.DAT") finds with the search mask attributes, in
// the folder's order, into entries. kOk when the search went to the folder's end (also
// when nothing matched); kInsufficientMemory when the folder has more names than a
// listing holds (entries holds those shown); else the error of the search.
inline int list(Session& session, const std::string& pattern, int attributes,
                std::vector<Entry>& entries) {
  entries.clear();
  return session.run([&] {
    PcbasFindRecord record{};
    int rc = pcbas_dos_find_first(pattern.c_str(), attributes, &record);
    while (rc == kOk) {
      entries.push_back(Entry::from_record(record));
      rc = pcbas_dos_find_next(&record);
    }
    return detail::answer(rc) == kNoMoreFiles ? kOk : rc;
  });
}

// The identity of the file path names now (exists false when there is none).
inline int identify(Session& session, const std::string& path, FileIdentity& identity) {
  return session.run([&] {
    PcbasFileIdentity c{};
    const int rc = detail::answer(pcbas_dos_identify(path.c_str(), &c));
    if (rc == kOk) identity = FileIdentity::from_c(c);
    return rc;
  });
}

inline int remove(Session& session, const std::string& path) {
  return session.run([&] { return detail::answer(pcbas_dos_delete(path.c_str())); });
}
// Renames or moves a file or folder within its drive (kAccessDenied: the name is taken).
inline int rename(Session& session, const std::string& from, const std::string& to) {
  return session.run([&] { return detail::answer(pcbas_dos_rename(from.c_str(), to.c_str())); });
}
inline int make_directory(Session& session, const std::string& path) {
  return session.run([&] { return detail::answer(pcbas_dos_make_directory(path.c_str())); });
}
inline int remove_directory(Session& session, const std::string& path) {
  return session.run([&] { return detail::answer(pcbas_dos_remove_directory(path.c_str())); });
}
inline int get_attributes(Session& session, const std::string& path, int& attributes) {
  return session.run([&] {
    int a = 0;
    const int rc = detail::answer(pcbas_dos_get_attributes(path.c_str(), &a));
    if (rc == kOk) attributes = a;
    return rc;
  });
}
// Read-only is kept; hidden, system and archive are taken and not kept.
inline int set_attributes(Session& session, const std::string& path, int attributes) {
  return session.run(
      [&] { return detail::answer(pcbas_dos_set_attributes(path.c_str(), attributes)); });
}

}  // namespace dos

// An open DOS file of a session: closed when it goes. One made by begin_replace is a
// replacement of another file, which goes in only through finish_replace; closed
// otherwise, it is given up and the file it would have replaced stays as it was.
class File {
 public:
  explicit File(Session& session = Session::shared()) : session_(&session) {}
  ~File() {
    try {
      close();
    } catch (...) {
    }
  }
  File(File&& other) noexcept : session_(other.session_), handle_(other.handle_) {
    other.handle_ = -1;
  }
  File& operator=(File&& other) {
    if (this != &other) {
      close();
      session_ = other.session_;
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }
  Session& session() const { return *session_; }

  // Each of these closes the file this object held first. open: mode dos::kRead,
  // dos::kWrite or dos::kReadWrite. create makes the file or empties it, create_new
  // only makes it (dos::kFileExists otherwise), create_temp makes one of a unique name
  // in folder ("C:\CARDS\", or "" for the current directory) and gives that name.
  int open(const std::string& path, int mode) {
    return opening([&](int* h) { return pcbas_dos_open(path.c_str(), mode, h); });
  }
  int create(const std::string& path, int attributes = 0) {
    return opening([&](int* h) { return pcbas_dos_create(path.c_str(), attributes, h); });
  }
  int create_new(const std::string& path, int attributes = 0) {
    return opening([&](int* h) { return pcbas_dos_create_new(path.c_str(), attributes, h); });
  }
  int create_temp(const std::string& folder, std::string& name, int attributes = 0) {
    char made[PCBAS_DOS_NAME_SIZE] = {};
    const int rc = opening(
        [&](int* h) { return pcbas_dos_create_temp(folder.c_str(), attributes, h, made); });
    if (rc == dos::kOk) name = made;
    return rc;
  }
  // Opens a new file beside the one path names (none there is fine), for writing what
  // replaces it; see finish_replace.
  int begin_replace(const std::string& path) {
    return opening([&](int* h) { return pcbas_dos_begin_replace(path.c_str(), h); });
  }
  // Puts what was written in place of the file begin_replace named, if that is still
  // the file expected (the identity taken when it was read; exists false for none),
  // and closes this file either way. dos::kOk: on the disk, and written (when given)
  // has the new file's identity for the next save. dos::kSharingViolation: the file
  // there is not the one expected (changed since it was read); dos::kFileExists: one
  // was made where there was none; dos::kDiskFull, dos::kAccessDenied (read-only),
  // dos::kWriteFault. On every failure the file there stays as it was.
  int finish_replace(const dos::FileIdentity& expected, dos::FileIdentity* written = nullptr) {
    const int h = std::exchange(handle_, -1);
    return session_->run([&] {
      const PcbasFileIdentity want = expected.to_c();
      PcbasFileIdentity now{};
      const int rc = dos::detail::answer(pcbas_dos_finish_replace(h, &want, &now));
      if (rc == dos::kOk && written != nullptr) *written = dos::FileIdentity::from_c(now);
      // A file opened otherwise is no replacement, and is closed all the same.
      if (rc == dos::kInvalidHandle && h >= 0) pcbas_dos_close(h);
      return rc;
    });
  }

  int close() {
    if (handle_ < 0) return dos::kOk;
    const int h = std::exchange(handle_, -1);
    return session_->run([&] { return dos::detail::answer(pcbas_dos_close(h)); });
  }
  // Reads up to buffer's size; count: how many came (0 at the end).
  int read(std::span<uint8_t> buffer, size_t& count) {
    return session_->run([&] {
      return dos::detail::answer(pcbas_dos_read(handle_, buffer.data(), buffer.size(), &count));
    });
  }
  // Reads from the position to the end into bytes.
  int read_all(std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t block[65536];
    for (;;) {
      size_t count = 0;
      const int rc = read(block, count);
      if (rc != dos::kOk) return rc;
      if (count == 0) return dos::kOk;
      bytes.insert(bytes.end(), block, block + count);
    }
  }
  // Writes the bytes; count: how many went (a full disk gives dos::kDiskFull with those
  // that fitted counted). An empty write cuts or extends the file to the position.
  int write(std::span<const uint8_t> bytes, size_t& count) {
    return session_->run([&] {
      return dos::detail::answer(pcbas_dos_write(handle_, bytes.data(), bytes.size(), &count));
    });
  }
  // Every byte, or dos::kDiskFull (or another error) when they did not all go.
  int write_all(std::span<const uint8_t> bytes) {
    size_t count = 0;
    const int rc = write(bytes, count);
    if (rc == dos::kOk && count != bytes.size()) return dos::kDiskFull;
    return rc;
  }
  int seek(int origin, int32_t offset, uint32_t& position) {
    return session_->run(
        [&] { return dos::detail::answer(pcbas_dos_seek(handle_, origin, offset, &position)); });
  }
  // On the disk when it returns.
  int commit() {
    return session_->run([&] { return dos::detail::answer(pcbas_dos_commit(handle_)); });
  }
  int identify(dos::FileIdentity& identity) {
    return session_->run([&] {
      PcbasFileIdentity c{};
      const int rc = dos::detail::answer(pcbas_dos_identify_handle(handle_, &c));
      if (rc == dos::kOk) identity = dos::FileIdentity::from_c(c);
      return rc;
    });
  }
  int get_time(uint16_t& date, uint16_t& time) {
    return session_->run(
        [&] { return dos::detail::answer(pcbas_dos_get_file_time(handle_, &date, &time)); });
  }
  int set_time(uint16_t date, uint16_t time) {
    return session_->run(
        [&] { return dos::detail::answer(pcbas_dos_set_file_time(handle_, date, time)); });
  }

 private:
  template <class Open>
  int opening(Open&& open) {
    close();
    return session_->run([&] {
      int h = -1;
      const int rc = dos::detail::answer(open(&h));
      if (rc == dos::kOk) handle_ = h;
      return rc;
    });
  }

  Session* session_;
  int handle_ = -1;
};

namespace dos {

// Saves bytes as the whole of the file path names, by replace: a new file written and
// committed beside it, put in its place only if the file there is still expected.
// What File::finish_replace gives.
inline int replace_file(Session& session, const std::string& path, std::span<const uint8_t> bytes,
                        const FileIdentity& expected, FileIdentity* written = nullptr) {
  File f(session);
  if (const int rc = f.begin_replace(path)) return rc;
  if (const int rc = f.write_all(bytes)) return rc;  // closing gives the replacement up
  return f.finish_replace(expected, written);
}

}  // namespace dos

}  // namespace v0
}  // namespace pcbas

#endif
