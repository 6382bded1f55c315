#include "files/alldirs.h"

#include <algorithm>
#include <cstring>

namespace pcbas {

namespace {

constexpr std::string_view kAllEntries{"*.*\0", 4};
constexpr uint8_t kOptionMark = '_';
constexpr uint8_t kMaxOptionAttr = 7;  // read-only, hidden and system
constexpr uint8_t kLastDriveLetters = 26;
constexpr size_t kNameField = 8;
constexpr size_t kExtensionField = 3;
constexpr size_t kMinFileElement = 12;
constexpr size_t kRecordNameBytes = 13;
constexpr uint8_t kDosMajorNeeded = 2;
constexpr size_t kRootText = 3;  // "C:\"

// The name a search left in the record: up to 13 bytes, ending at a zero byte.
std::string_view found_name(const FindRecord& rec) {
  const char* p = reinterpret_cast<const char*>(rec.bytes + FindRecord::kNameOffset);
  return {p, strnlen(p, kRecordNameBytes)};
}

// A search that ends short of its folder's end: a folder with more names than DOS can
// list, or one gone from where the search found it. A first search that finds no match
// or no such path has listed everything there is.
bool ended_early(uint16_t err, bool first) {
  if (first && (err == kDosFileNotFound || err == kDosPathNotFound)) return false;
  return err != kDosOk && err != kDosNoMoreFiles;
}

bool found_directory(const FindRecord& rec) {
  return (rec.bytes[FindRecord::kAttrOffset] & kAttrDirectory) != 0;
}

// A path built in place: room for a backslash, a current directory of 63 characters, a
// second backslash, a name of up to 13 bytes and a zero byte.
class PathBuffer {
 public:
  static constexpr size_t kSize = 80;
  void clear() { length_ = 0; }
  void truncate(size_t n) { length_ = std::min(n, length_); }
  void append(std::string_view s) {
    const size_t n = std::min(s.size(), kSize - 1 - length_);
    std::copy_n(s.data(), n, bytes_ + length_);
    length_ += n;
  }
  size_t size() const { return length_; }
  std::string_view view() const { return {bytes_, length_}; }

 private:
  char bytes_[kSize];
  size_t length_ = 0;
};

// Appends the current directory of the default drive, without drive or leading backslash.
void append_current_directory(Platform& pc, PathBuffer& out) {
  char path[64];
  path[0] = '\0';
  if (pc.dos_get_current_directory(0, path) != kDosOk) path[0] = '\0';
  out.append({path, strnlen(path, sizeof path - 1)});
}

// text and a zero byte at the element's start; the caller has checked the room.
void put_path(StringDescriptor& element, std::string_view text) {
  auto e = bytes_of(element);
  std::memcpy(e.data(), text.data(), text.size());
  e[text.size()] = 0;
}

// An element's text up to its zero byte.
std::string_view path_in(const StringDescriptor& element) {
  auto t = text_of(element);
  return t.substr(0, std::min(t.find('\0'), t.size()));
}

// Puts back what a list changed for its own work: the caller's transfer area, and for
// the walk the current drive and that drive's directory. It does so also when a service
// fails inside, so the caller's area never stays pointing at a record that is gone.
class DosRestorer {
 public:
  explicit DosRestorer(Platform& pc) : pc_(pc), dta_(pc.dos_get_dta()) {}
  DosRestorer(const DosRestorer&) = delete;
  DosRestorer& operator=(const DosRestorer&) = delete;
  ~DosRestorer() {
    try {
      finish();
    } catch (...) {
    }
  }
  void keep_drive(uint8_t drive) {
    drive_ = drive;
    has_drive_ = true;
  }
  // Taken from our own copy, not from the caller's element, so elements passed
  // overlapping cannot send the drive elsewhere.
  void keep_directory(std::string_view path) {
    directory_.clear();
    directory_.append(path);
    has_directory_ = true;
  }
  void finish() {
    if (done_) return;
    done_ = true;
    if (has_directory_) put_back_directory();
    if (has_drive_) pc_.dos_select_drive(drive_);
    pc_.dos_set_dta(dta_);
  }

 private:
  // A host folder can vanish while it is current, as no DOS folder can: then the
  // nearest directory above it that is still there, the root at last, rather than
  // leaving the drive wherever the walk ended.
  void put_back_directory() {
    const std::string_view path = directory_.view();
    size_t end = path.size();
    while (pc_.dos_change_directory(path.substr(0, end)) != kDosOk && end > kRootText) {
      const size_t cut = path.find_last_of('\\', end - 1);
      end = cut == std::string_view::npos || cut < kRootText ? kRootText : cut;
    }
  }

  Platform& pc_;
  FindRecord* const dta_;
  PathBuffer directory_;
  uint8_t drive_ = 0;
  bool has_drive_ = false;
  bool has_directory_ = false;
  bool done_ = false;
};

// One run of the breadth-first walk. The caller's elements are the queue: elems[0] is
// the root, elems[1..written] the directories found so far, read the one being scanned.
class DirWalk {
 public:
  DirWalk(Platform& pc, FindRecord& rec, StringDescriptor* elems, int16_t capacity, uint8_t attr)
      : pc_(pc), rec_(rec), elems_(elems), capacity_(capacity), attr_(attr) {}

  int count() const { return count_; }

  // Scans from the root on, which has been entered; returns the status.
  int16_t run() {
    bool entered = true;
    for (size_t read = 0;;) {
      // A directory that could not be entered is passed over: scanning whatever is
      // current instead would list its entries again under wrong paths.
      if (entered && !scan()) return kListIncomplete;
      if (++read > written_) return kListComplete;
      const std::string_view path = path_in(elems_[read]);
      // Only the absolute paths this walk wrote are entered, never another drive.
      entered = !path.empty() && path[0] == '\\' && pc_.dos_change_directory(path) == kDosOk;
    }
  }

 private:
  // Lists the subdirectories of the current directory; false when the list is full.
  bool scan() {
    PathBuffer& path = path_;
    path.clear();
    path.append("\\");
    append_current_directory(pc_, path);
    if (path.size() > 1) path.append("\\");
    const size_t prefix = path.size();
    uint16_t err = pc_.dos_find_first(kAllEntries, attr_);
    for (bool first = true;; err = pc_.dos_find_next(), first = false) {
      if (err != kDosOk) {
        if (!ended_early(err, first)) return true;
        ++count_;  // one more than written, as when the list is full
        return false;
      }
      if (!found_directory(rec_)) continue;
      const std::string_view name = found_name(rec_);
      if (name.empty() || name[0] == '.') continue;
      if (++count_ > capacity_) return false;
      path.truncate(prefix);
      path.append(name);
      StringDescriptor& element = elems_[++written_];
      if (path.size() >= length_of(element)) return false;
      put_path(element, path.view());
    }
  }

  Platform& pc_;
  FindRecord& rec_;
  StringDescriptor* elems_;
  const int capacity_;
  const uint8_t attr_;
  int count_ = 1;
  size_t written_ = 0;
  PathBuffer path_;
};

}  // namespace

void ALLDIRS(Library& lib, StringDescriptor& first, int16_t& capacity_count,
             StringDescriptor& drive, int16_t& option_status) {
  Platform& pc = lib.pc();
  const int16_t capacity = capacity_count;
  if (pc.dos_version().major < kDosMajorNeeded) {
    option_status = kListNoDrive;
    capacity_count = 1;
    return;
  }
  DosRestorer restore(pc);
  FindRecord rec{};
  pc.dos_set_dta(&rec);

  const uint16_t option = as_unsigned(option_status);
  uint8_t attr = kAttrDirectory;
  if ((option & 0xFF) == kOptionMark && (option >> 8) <= kMaxOptionAttr) {
    attr = static_cast<uint8_t>(kAttrDirectory + (option >> 8));
  }

  const auto given = bytes_of(drive);
  const uint8_t letter = given.empty() ? 0 : given[0];
  const char root[3] = {static_cast<char>(letter), ':', '\\'};
  const std::string_view root_text(root, sizeof root);
  // Byte arithmetic, as the drive register takes it: anything but a letter is no drive.
  const auto number = static_cast<uint8_t>(letter > 0x60 ? letter - 'a' : letter - 'A');

  restore.keep_drive(pc.dos_current_drive());
  int16_t status = kListComplete;
  int count = 1;
  pc.dos_select_drive(number);
  if (pc.dos_current_drive() != number) {
    status = kListNoDrive;
  } else {
    PathBuffer was_current;
    was_current.append(root_text);
    append_current_directory(pc, was_current);
    if (was_current.size() >= length_of(first)) {
      status = kListIncomplete;
    } else {
      // The first element keeps the directory that was current while the walk runs.
      put_path(first, was_current.view());
      restore.keep_directory(was_current.view());
      // A drive whose root cannot be entered cannot be listed: an empty list would say
      // it has no directories.
      if (pc.dos_change_directory(root_text) != kDosOk) {
        status = kListNoDrive;
      } else {
        DirWalk walk(pc, rec, &first, capacity, attr);
        status = walk.run();
        count = walk.count();
      }
    }
  }
  restore.finish();

  const auto e0 = bytes_of(first);
  std::fill(e0.begin(), e0.end(), uint8_t{0});
  std::copy_n(root, std::min(e0.size(), sizeof root), e0.begin());
  option_status = status;
  capacity_count = static_cast<int16_t>(count);
}

void FMTFILENAME(std::string_view name, std::span<uint8_t> element) {
  size_t pos = 0;
  size_t field_end = kNameField;
  for (char c : name) {
    if (pos >= element.size()) return;
    if (c == '.') {
      while (pos < field_end && pos < element.size()) element[pos++] = ' ';
      if (pos >= element.size()) return;
      // The period opens the next field and takes its first column.
      field_end = pos + kExtensionField;
    }
    element[pos++] = static_cast<uint8_t>(c);
  }
}

void ALLFILES(Library& lib, StringDescriptor& pattern, int16_t& attribute, StringDescriptor& first,
              int16_t& capacity_count, int16_t& status) {
  Platform& pc = lib.pc();
  const int capacity = capacity_count;
  int count = 0;
  int16_t result = kListComplete;
  if (pc.dos_version().major < kDosMajorNeeded) {
    status = kListNoDrive;
    capacity_count = 0;
    return;
  }
  DosRestorer restore(pc);
  FindRecord rec{};
  pc.dos_set_dta(&rec);
  StringDescriptor* elems = &first;
  // Nothing found, for whatever reason, is a complete empty list; a search that ends
  // short of the folder's end is not.
  uint16_t err = pc.dos_find_first(text_of(pattern), as_unsigned(attribute));
  for (bool first = true;; err = pc.dos_find_next(), first = false) {
    if (err != kDosOk) {
      if (ended_early(err, first)) {
        ++count;  // one more than written, as when the list is full
        result = kListIncomplete;
      }
      break;
    }
    if (++count > capacity) {
      result = kListIncomplete;
      break;
    }
    StringDescriptor& element = elems[count - 1];
    if (length_of(element) < kMinFileElement) {
      result = kListIncomplete;
      break;
    }
    FMTFILENAME(found_name(rec), bytes_of(element));
  }
  restore.finish();
  status = result;
  capacity_count = static_cast<int16_t>(count);
}

void ALLDRIVES(Library& lib, int16_t& count) {
  Platform& pc = lib.pc();
  const uint8_t entry_drive = pc.dos_current_drive();
  uint8_t drive = static_cast<uint8_t>(entry_drive + 1);
  // A selection that does not take effect ends the run; the count DOS reports is not
  // used. No DOS has drives past Z:.
  while (drive < kLastDriveLetters) {
    pc.dos_select_drive(drive);
    if (pc.dos_current_drive() != drive) break;
    ++drive;
  }
  pc.dos_select_drive(entry_drive);
  count = drive;
}

}  // namespace pcbas
