// The host folder behind drive C:, where card files are read and written. Every path
// is a DOS path inside it ("\SUB\CARDS.DAT"), walked one component at a time from the
// folder's own descriptor without following links, so nothing outside can be reached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "cards.h"

namespace cards {

// Which file a path named when it was looked at, and as what: another program's save
// changes the inode (a rename) or the size and modification time (a write in place);
// a write in place that puts the old size and time back still changes ctime.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;
  uint32_t mode = 0;
  bool operator==(const FileStamp&) const = default;
  bool read_only() const { return exists && (mode & 0222) == 0; }
};

struct LoadResult {
  enum class Kind { kOk, kMissing, kForeign, kDamaged, kError } kind = Kind::kOk;
  std::vector<Record> records;
  std::string message;
  // kDamaged: the cards that are whole, and the lines that are not.
  std::vector<Record> whole;
  std::vector<size_t> bad_lines;
};

struct SaveResult {
  enum class Kind { kSaved, kChanged, kReadOnly, kFailed } kind = Kind::kFailed;
  bool ok = false;
  std::string message;  // why not, or, when saved, what could not be kept as it was
  FileStamp written;    // the file now there, when saved
};

struct SaveOptions {
  // The file as it was read: the save is made only while the name still holds it (or,
  // for one that did not exist, still holds nothing). Without it, whatever is there.
  std::optional<FileStamp> expected;
  bool over_read_only = false;  // the user agreed to replace a read-only file
  bool backup = true;           // the previous file kept as NAME.BAK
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
  // Writes a new file of a unique name beside the old one and renames it over it, so a
  // reader sees the old file or the new one whole. While it does, the old file is held
  // under an exclusive flock(2), so two programs of ours saving it go one after the
  // other and the second finds the file changed. A file there that is not a card file is
  // left alone; the old card file is kept as NAME.BAK; owner, group and mode are kept.
  SaveResult save(std::string_view dos_path, const std::vector<Record>& records,
                  const SaveOptions& options = {}) const;
  // Writes bytes whole under a new name, atomically, where nothing but a regular file
  // stands (for the recovery file); false with why.
  bool write_whole(std::string_view dos_path, std::string_view bytes, std::string& why) const;
  // Removes a regular file, if one is there.
  void remove(std::string_view dos_path) const;

  static constexpr size_t kMaxDepth = 32;

 private:
  struct Place;
  // The folder holding the path's last component and that component's host name
  // (the DOS name itself when no host name has it yet); false when the path is bad.
  bool resolve(std::string_view dos_path, Place& place, std::string& why) const;
  // The old file's bytes as NAME.BAK beside it.
  bool keep_backup(const Place& place, std::string_view bytes, const struct stat& like,
                   std::string& why) const;

  int fd_ = -1;
  std::string error_;
};

}  // namespace cards
