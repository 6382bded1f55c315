// The host folder behind drive C:, where card files are read and written. Every path
// is a DOS path inside it ("\SUB\CARDS.DAT"), walked one component at a time from the
// folder's own descriptor without following links, so nothing outside can be reached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards.h"

namespace cards {

// Which file a path named when it was looked at, and as what: another program's save
// changes the inode (a rename) or the size and modification time (a write in place).
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

struct LoadResult {
  enum class Kind { kOk, kMissing, kForeign, kDamaged, kError } kind = Kind::kOk;
  std::vector<Record> records;
  std::string message;
};

struct SaveResult {
  bool ok = false;
  std::string message;
};

class DataFolder {
 public:
  // Opens the folder; on failure ok() is false and error() says why.
  explicit DataFolder(const std::filesystem::path& folder);
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  LoadResult load(std::string_view dos_path) const;
  // The file the path names now; a path that cannot be walked reads as no file.
  FileStamp stamp(std::string_view dos_path) const;
  // Writes a new file beside the old one and renames it over it, so a reader sees the
  // old file or the new one whole. A file there that is not a card file is left alone.
  SaveResult save(std::string_view dos_path, const std::vector<Record>& records) const;

  static constexpr size_t kMaxDepth = 32;

 private:
  struct Place;
  // The folder holding the path's last component and that component's host name
  // (the DOS name itself when no host name has it yet); false when the path is bad.
  bool resolve(std::string_view dos_path, Place& place, std::string& why) const;

  int fd_ = -1;
  std::string error_;
};

}  // namespace cards
