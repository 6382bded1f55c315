/*
 * Reads and writes whole card files on the session's drive C:. Loading runs from a look at the
 * path through read to parse, and the result carries the stamp that identifies the file the bytes
 * came from. Saving takes that stamp back, compares it with the file as it is now, checks that the
 * old contents are a whole card file, writes a backup if wanted and then replaces the file. No
 * stamp is kept here between calls, so the caller has to carry it from load to save. Failures
 * travel as DOS codes until reason puts them into words.
 */
#include "card_store.h"

#include <cstdint>

namespace cards {

namespace dos = pcbas::dos;

namespace {

std::string on_c(std::string_view dos_path) {
  return "C:" + std::string(dos_path);
}

// The stamp stays at its default, so every result made before the file has been read says that no
// file was seen.
LoadResult loaded(LoadResult::Kind kind, std::string message) {
  LoadResult r;
  r.kind = kind;
  r.message = std::move(message);
  return r;
}

// A sharing violation and an existing file are worded as changes since the file was read, in line
// with save, which reports both as kChanged.
std::string reason(int code) {
  switch (code) {
    case dos::kDiskFull:
      return "the disk is full or the file size limit is reached";
    case dos::kAccessDenied:
      return "access denied (a read-only file or folder, or not a file)";
    case dos::kPathNotFound:
      return "there is no such folder";
    case dos::kFileNotFound:
      return "there is no such file";
    case dos::kTooManyOpenFiles:
      return "too many open files";
    case dos::kWriteFault:
      return "the disk failed";
    case dos::kSharingViolation:
      return "it changed since it was read";
    case dos::kFileExists:
      return "a file of that name came since it was read";
    default:
      return "DOS error " + std::to_string(code);
  }
}

std::string bak_path(std::string_view dos_path) {
  const size_t slash = dos_path.rfind('\\');
  // Starting at the last backslash skips dots in folder names: \MY.DIR\CARDS.DAT gives
  // \MY.DIR\CARDS.BAK. A name without a dot just gets .BAK added.
  const size_t dot = dos_path.find('.', slash == std::string_view::npos ? 0 : slash);
  return std::string(dos_path.substr(0, dot)) + ".BAK";
}

}  // namespace

// Returns a DOS code; bytes can be relied on only with kOk, as a failure may leave part of the
// file in it. stamp may be null when the caller needs only the contents.
int CardStore::read(const std::string& path, std::string& bytes, FileStamp* stamp) const {
  pcbas::File f(session_);
  if (int rc = f.open(path, dos::kRead); rc != dos::kOk) return rc;
  // Read again while another program writes it in place meanwhile, so the bytes and the
  // identity belong together.
  for (int attempt = 0;; ++attempt) {
    FileStamp before, after;
    if (int rc = f.identify(before); rc != dos::kOk) return rc;
    uint32_t position = 0;
    // An earlier attempt leaves the position at the end of what it read, so each one goes back to
    // the start.
    if (int rc = f.seek(dos::kFromStart, 0, position); rc != dos::kOk) return rc;
    bytes.clear();
    uint8_t block[65536];
    // One byte past the largest card file is enough to refuse it.
    while (bytes.size() <= kMaxFileBytes) {
      size_t count = 0;
      if (int rc = f.read(block, count); rc != dos::kOk) return rc;
      if (count == 0) break;
      bytes.append(reinterpret_cast<const char*>(block), count);
    }
    if (int rc = f.identify(after); rc != dos::kOk) return rc;
    // attempt counts from 0, so the eleventh look is the last, whether or not the file has
    // settled.
    if (before == after || attempt == 10) {
      // Still changing after many tries: the identity of the first look makes the save
      // ask, which is the safe side.
      if (stamp) *stamp = before;
      return dos::kOk;
    }
  }
}

FileStamp CardStore::stamp(std::string_view dos_path) const {
  FileStamp s;
  // An error gives the same empty stamp as a missing file; callers that must tell them apart use
  // dos::identify themselves.
  if (dos::identify(session_, on_c(dos_path), s) != dos::kOk) return {};
  return s;
}

bool CardStore::read_only(std::string_view dos_path) const {
  int attributes = 0;
  // If the attributes cannot be read, the answer is false.
  return dos::get_attributes(session_, on_c(dos_path), attributes) == dos::kOk &&
         (attributes & dos::kReadOnly) != 0;
}

LoadResult CardStore::load(std::string_view dos_path) const {
  const std::string path = on_c(dos_path);
  int attributes = 0;
  if (dos::get_attributes(session_, path, attributes) == dos::kOk &&
      (attributes & dos::kDirectory) != 0) {
    return loaded(LoadResult::Kind::kForeign, "a folder, not a card file");
  }
  FileStamp there;
  // A missing file is not an error for identify: it returns kOk with exists false. A missing
  // folder has its own code and becomes an error, since a new file could not be saved there.
  const int looked = dos::identify(session_, path, there);
  if (looked == dos::kPathNotFound) {
    return loaded(LoadResult::Kind::kError, "not there: there is no such folder");
  }
  if (looked != dos::kOk) return loaded(LoadResult::Kind::kError, "unreadable (" + reason(looked) + ")");
  if (!there.exists) return loaded(LoadResult::Kind::kMissing, "a new file");
  std::string bytes;
  FileStamp read_from;
  if (int rc = read(path, bytes, &read_from); rc != dos::kOk) {
    return loaded(rc == dos::kAccessDenied ? LoadResult::Kind::kForeign : LoadResult::Kind::kError,
                  rc == dos::kAccessDenied ? "not a card file (it cannot be opened as a file)"
                                           : "unreadable (" + reason(rc) + ")");
  }
  ParseResult p = parse(bytes);
  LoadResult r = loaded(LoadResult::Kind::kOk, p.message);
  // The stamp comes from read rather than from the first look, because the file may have changed
  // between the two.
  r.stamp = read_from;
  switch (p.kind) {
    case ParseResult::Kind::kOk:
      r.records = std::move(p.records);
      break;
    case ParseResult::Kind::kForeign:
      r.kind = LoadResult::Kind::kForeign;
      break;
    case ParseResult::Kind::kDamaged:
      r.kind = LoadResult::Kind::kDamaged;
      // The cards go into whole, not records, so a caller that looks only at records does not take
      // a damaged file for a complete one.
      r.whole = std::move(p.whole);
      r.bad_lines = std::move(p.bad_lines);
      break;
  }
  return r;
}

// Each step runs only if the one before it succeeded, and the first failure is what is returned.
// expected goes to the last step, so a change made while the bytes were being written can still be
// reported.
int CardStore::replace(const std::string& path, std::string_view bytes, const FileStamp& expected,
                       FileStamp* written) const {
  pcbas::File f(session_);
  int rc = f.begin_replace(path);
  if (rc == dos::kOk) rc = f.write_all({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  if (rc == dos::kOk) rc = f.finish_replace(expected, written);
  return rc;
}

// Used for the backup and for the cards kept for recovery. The stamp from the first look goes on
// to replace, so the file that was checked is the one expected there. why is set only on failure.
bool CardStore::write_whole(std::string_view dos_path, std::string_view bytes,
                            std::string& why) const {
  const std::string path = on_c(dos_path);
  FileStamp there;
  int rc = dos::identify(session_, path, there);
  if (rc == dos::kOk && there.exists) {
    // A file of that name that is not a whole card file stays as it is, as the card
    // file itself would.
    std::string old;
    if (read(path, old) != dos::kOk || parse(old).kind != ParseResult::Kind::kOk) {
      why = "C:" + std::string(dos_path) + " is there and is not a card file";
      return false;
    }
  }
  if (rc == dos::kOk) rc = replace(path, bytes, there, nullptr);
  if (rc != dos::kOk) why = reason(rc);
  return rc == dos::kOk;
}

void CardStore::remove(std::string_view dos_path) const {
  if (stamp(dos_path).exists) dos::remove(session_, on_c(dos_path));
}

// The order of the checks matters: the stamp first, then the contents, then the read-only flag. A
// changed file is thus reported before anything is modified, and the flag is touched only on a
// file known to be a whole card file.
SaveResult CardStore::save(std::string_view dos_path, const std::vector<Record>& records,
                           const SaveOptions& options) const {
  SaveResult result;
  auto fail = [&](SaveResult::Kind kind, std::string message) {
    result.kind = kind;
    result.message = std::move(message);
    return result;
  };
  const std::string path = on_c(dos_path);
  FileStamp now;
  if (int rc = dos::identify(session_, path, now); rc != dos::kOk) {
    return fail(SaveResult::Kind::kFailed, "not saved: " + reason(rc));
  }
  // Without a stamp from the caller, the file as it is at this moment is the one expected.
  FileStamp expected = options.expected.value_or(now);
  if (expected != now) return fail(SaveResult::Kind::kChanged, "not saved: it changed since it was read");
  std::string old_bytes;
  int attributes = 0;
  if (now.exists) {
    // Only a card file is ever replaced: whatever else is there stays as it was.
    if (read(path, old_bytes) != dos::kOk || parse(old_bytes).kind != ParseResult::Kind::kOk) {
      return fail(SaveResult::Kind::kFailed, "not saved: the file there is not a whole card file");
    }
    if (dos::get_attributes(session_, path, attributes) != dos::kOk) attributes = 0;
    if ((attributes & dos::kReadOnly) != 0) {
      if (!options.over_read_only) {
        return fail(SaveResult::Kind::kReadOnly, "not saved: the file is read-only");
      }
      // Writable for the replacement, and read-only again after it, whatever happens.
      if (int rc = dos::set_attributes(session_, path, attributes & ~dos::kReadOnly); rc != dos::kOk) {
        return fail(SaveResult::Kind::kReadOnly, "not saved: the file is read-only (" + reason(rc) + ")");
      }
      // Changing the attributes may alter the file's identity, so the stamp is taken again; the
      // old one could make the replacement look like a conflict.
      dos::identify(session_, path, expected);
    }
  }
  std::string notes;
  if (now.exists && options.backup && bak_path(dos_path) != dos_path) {
    std::string why;
    // A backup that fails does not stop the save; it only leaves a note for the final message.
    if (!write_whole(bak_path(dos_path), old_bytes, why)) {
      notes = "no backup in C:" + bak_path(dos_path) + " (" + why + ")";
    }
  }
  const int rc = replace(path, serialize(records), expected, &result.written);
  // The flag comes back whether or not the replacement worked. The stamp is then read once more,
  // so that written describes the file as it is left and the next save does not find a change.
  if ((attributes & dos::kReadOnly) != 0) {
    dos::set_attributes(session_, path, attributes);
    if (rc == dos::kOk) dos::identify(session_, path, result.written);
  }
  if (rc == dos::kFileExists && !stamp(dos_path).exists) {
    // DOS shows no file there, yet the host has the name: a link leading out of the
    // drive, a pipe or a device, which is never replaced.
    return fail(SaveResult::Kind::kFailed,
                "not saved: the name is taken by a link out of C: or a pipe");
  }
  if (rc != dos::kOk) {
    // These two codes mean the file changed, or appeared, after the check at the top. kChanged
    // lets App::save ask the user and try again.
    const bool changed = rc == dos::kSharingViolation || rc == dos::kFileExists;
    return fail(changed ? SaveResult::Kind::kChanged : SaveResult::Kind::kFailed,
                "not saved: " + reason(rc));
  }
  result.kind = SaveResult::Kind::kSaved;
  result.ok = true;
  // A successful save can still carry a message: the note about a missing backup, which App::save
  // adds after "; ".
  result.message = notes;
  return result;
}

}  // namespace cards
