// Card files on drive C: of the program's PC, through its DOS file services alone: one
// name lookup (the PC's), one link policy, and paths that never leave the drive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards.h"
#include "families.h"

namespace cards {

// Which file a path named when it was read: another program's save changes the inode,
// a write in place the size or the times; one that puts size and mtime back still
// changes ctime.
using FileStamp = pcbas::dos::FileIdentity;

struct LoadResult {
  enum class Kind { kOk, kMissing, kForeign, kDamaged, kError } kind = Kind::kOk;
  std::vector<Record> records;
  std::string message;
  // kDamaged: the cards that are whole, and the lines that are not.
  std::vector<Record> whole;
  std::vector<size_t> bad_lines;
  // The file these bytes came from, taken from the open handle (exists false when
  // there was none), for the save to check against.
  FileStamp stamp;
};

struct SaveResult {
  enum class Kind { kSaved, kChanged, kReadOnly, kFailed } kind = Kind::kFailed;
  bool ok = false;
  std::string message;  // why not, or, when saved, what could not be done besides
  FileStamp written;    // the file now there, when saved
};

struct SaveOptions {
  // The file as it was read: the save goes in only while the name still holds it (or,
  // for one that did not exist, still holds nothing). Without it, whatever is there.
  std::optional<FileStamp> expected;
  bool over_read_only = false;  // the user agreed to replace a read-only file
  bool backup = true;           // the previous file kept as NAME.BAK
};

class CardStore {
 public:
  static constexpr size_t kMaxDepth = 32;  // folders in a card file's path
  // The session's drive C: holds the card files.
  explicit CardStore(pcbas::Session& session) : session_(session) {}

  LoadResult load(std::string_view dos_path) const;
  // The file the path names now; nothing there (or a path that names none) reads as
  // exists false.
  FileStamp stamp(std::string_view dos_path) const;
  bool read_only(std::string_view dos_path) const;
  // Writes the new file beside the old one and puts it in its place in one rename, so
  // a reader sees the old file or the new one whole, and only while the old one is
  // still the file expected. A file there that is not a card file is left alone; the
  // old card file is kept as NAME.BAK; its permissions and read-only attribute stay.
  SaveResult save(std::string_view dos_path, const std::vector<Record>& records,
                  const SaveOptions& options = {}) const;
  // Writes bytes whole in place of the file there, in the same way (the backup and the
  // recovery file), where there is none or a whole card file; false with why.
  bool write_whole(std::string_view dos_path, std::string_view bytes, std::string& why) const;
  // Removes the file, if one is there.
  void remove(std::string_view dos_path) const;

 private:
  // The file's bytes, up to one past the largest card file, and the identity of the
  // file they are (the same before and after the read); a DOS code.
  int read(const std::string& path, std::string& bytes, FileStamp* stamp = nullptr) const;
  // The bytes in place of the file there, if it is still the one expected; a DOS code.
  int replace(const std::string& path, std::string_view bytes, const FileStamp& expected,
              FileStamp* written) const;

  pcbas::Session& session_;
};

}  // namespace cards
