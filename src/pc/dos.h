// DOS (interrupt 21h) over host folders: drives mapped to folders, current directories,
// the transfer area and its searches, files by handle, the version and the clock. Every
// DOS path is walked from the drive's root descriptor, or from its held current
// directory, one listed entry at a time (see dos_host.h), so nothing outside the drive's
// folder can be named, entered, opened or changed. Searches, names and handles share one
// walk, one short-name table and one link policy.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "pc/dos_state.h"
#include "pc/flat_table.h"

namespace pcbas {

// Which file a name or handle holds, as the host tells it: another program's save
// changes the inode (a rename over it) and a write in place the size or the times; a
// change of mode changes ctime.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

class Dos {
 public:
  // DOS 5.0, no drives, the host clock, the standard devices open.
  Dos();
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // --- The functions, as frame/platform.h describes them ---
  DosVersion version() const { return version_; }                         // 30h
  FindRecord* get_dta() const { return dta_; }                            // 2Fh
  void set_dta(FindRecord* area) { dta_ = area; }                         // 1Ah
  uint8_t current_drive() const { return current_drive_; }                // 19h
  uint8_t select_drive(uint8_t drive);                                    // 0Eh
  uint16_t get_current_directory(uint8_t drive, char (&path)[64]) const;  // 47h
  uint16_t change_directory(std::string_view path);                       // 3Bh
  // 4Eh and 4Fh. The search's place is kept in the record's reserved bytes, so any
  // number of searches stay open and a copy of a record goes on from where it was. A
  // folder with more host names than a listing holds ends its searches with 8
  // (insufficient memory) rather than 18.
  uint16_t find_first(std::string_view pattern, uint16_t attributes);
  uint16_t find_next();
  DosDate get_date() const;  // 2Ah
  DosTime get_time() const;  // 2Ch

  uint16_t make_directory(std::string_view path);    // 39h
  uint16_t remove_directory(std::string_view path);  // 3Ah
  uint16_t create(std::string_view path, uint16_t attributes, uint16_t& handle);  // 3Ch
  uint16_t open(std::string_view path, uint8_t mode, uint16_t& handle);           // 3Dh
  uint16_t close(uint16_t handle);                                                // 3Eh
  uint16_t read(uint16_t handle, std::span<uint8_t> buffer, size_t& count);       // 3Fh
  uint16_t write(uint16_t handle, std::span<const uint8_t> bytes, size_t& count);  // 40h
  uint16_t remove(std::string_view path);                                         // 41h
  uint16_t seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);  // 42h
  uint16_t get_attributes(std::string_view path, uint16_t& attributes);           // 4300h
  uint16_t set_attributes(std::string_view path, uint16_t attributes);            // 4301h
  uint16_t rename(std::string_view from, std::string_view to);                    // 56h
  uint16_t get_file_time(uint16_t handle, uint16_t& date, uint16_t& time);        // 5700h
  uint16_t set_file_time(uint16_t handle, uint16_t date, uint16_t time);          // 5701h
  uint16_t create_temp(std::string_view folder, uint16_t attributes, uint16_t& handle,
                       char (&name)[13]);                                           // 5Ah
  uint16_t create_new(std::string_view path, uint16_t attributes, uint16_t& handle);  // 5Bh
  uint16_t commit(uint16_t handle);                                               // 68h

  // --- Saving a file whole ---
  // The file a DOS path names now (exists false, and 0 returned, when there is none),
  // and the file an open handle holds. A program keeps the identity of the file it read
  // and hands it to finish_replace.
  uint16_t identify(std::string_view path, FileIdentity& identity);
  uint16_t identify(uint16_t handle, FileIdentity& identity);
  // Opens, for writing, a new file of a unique name in the folder of the file the path
  // names (the file a link there leads to), with that file's permissions; a program
  // writes the new contents through the handle and then finishes or closes it. Fails
  // with access denied for a folder, a read-only file or folder, or a full folder.
  uint16_t begin_replace(std::string_view path, uint16_t& handle);
  // Commits the new file (an fsync), checks that the target is still the file expected
  // (or, with expected.exists false, that there is still none), renames the new file
  // over it within its folder and commits the folder; then closes the handle. On
  // success written, if given, receives the identity of the file now there. On any
  // failure the target is as it was, the new file is gone and the handle closed: 32
  // (sharing violation) when the target is not the file expected, 80 (file exists) when
  // one was made where none was expected, 39 for a full disk or the file size limit, 5
  // when the target or its folder became read-only, 29 when the disk failed. Closing
  // the handle instead gives the replacement up and removes the new file.
  //
  // The check is made as late as it can be. A new target is made by a rename that
  // never replaces. An old one's descriptor is held and its status compared with what
  // was expected; then the new file and the target are exchanged in one rename, and
  // the file that comes out is checked once more: not the one expected, unchanged, and
  // the two are exchanged back. So two programs saving the same file this way never
  // lose either's change. What remains: a program that writes the old file in place
  // (through a descriptor it holds) between that last check and the removal of the
  // old file, a system call later, has that write lost with the old file, as it would
  // under DOS; on a file system that cannot exchange, the window lies between the last
  // look at the name and a plain rename, and a save by another program in it is
  // replaced.
  uint16_t finish_replace(uint16_t handle, const FileIdentity& expected,
                          FileIdentity* written = nullptr);

  // --- Controls ---
  void set_version(uint8_t major, uint8_t minor) { version_ = {major, minor}; }
  void set_clock(DosDate date, DosTime time);  // fixed; the weekday follows the date
  void use_host_clock();
  // A drive is absent or mapped to a host folder; paths never leave it. A folder that
  // does not exist leaves the drive as it was. Host names that are not 8.3 names are
  // shown as BASIS~N.EXT; links leading outside the folder are not listed.
  void map_drive(char letter, const std::filesystem::path& folder);
  void unmap_drive(char letter);
  // The label a search with the volume attribute finds at the drive's root; "" for none.
  void set_volume_label(char letter, std::string_view label);
  // The host folder a drive is mapped to, if it is.
  std::optional<std::filesystem::path> drive_folder(char letter) const;
  // The bytes the listings of folders take together, beyond which the least recently
  // used are let go of (a search of one reads its folder again when it goes on); 28 MB
  // unless a test sets less.
  void set_listing_budget(size_t bytes) { listing_budget_ = bytes; }
  size_t listing_bytes() const;
  // Handles open now, the standard devices included.
  int open_handles() const;

  static constexpr int kHandles = 20;

 private:
  struct Cursor;
  FindRecord& record() { return dta_ ? *dta_ : default_dta_; }

  // Paths.
  std::optional<DosFolder> current_dir(Drive& drive);
  // probe: the folder at the end need only be looked at, not read.
  std::optional<DosFolder> resolve_dir(Drive& drive, std::string_view path, bool probe = false);
  uint16_t locate(std::string_view path, DosEntry& out);
  void look_up(const Drive& drive, DosEntry& out);
  // The folder's listing: a kept one while the folder is unchanged, else read anew and
  // kept when it may be taken again or a search goes through it.
  std::shared_ptr<const Listing> listing_of(const Drive& drive, const DosFolder& folder,
                                            bool for_search = false);
  void keep_listing(const std::shared_ptr<const Listing>& listing);
  void trim_listings(size_t reading);

  // Searches.
  uint32_t folder_id(uint8_t drive, const std::string& dos, const HostDir& dir);
  std::shared_ptr<const Listing> search_listing(SearchFolder& folder);
  uint16_t advance(Cursor& c, FindRecord& rec);

  // Handles.
  uint16_t take_handle(UniqueFd fd, uint8_t access, uint16_t& handle);
  OpenFile* file(uint16_t handle);
  uint16_t make_file(std::string_view path, uint16_t attributes, bool only_new, uint16_t& handle);
  uint16_t new_temp(const Drive& drive, const DirPtr& folder, mode_t mode, std::string& host,
                    UniqueFd& fd);
  void drop(uint16_t handle);

  DosVersion version_{5, 0};
  std::optional<DosDate> fixed_date_;
  std::optional<DosTime> fixed_time_;
  std::array<std::optional<Drive>, 26> drives_;
  uint8_t current_drive_ = 2;
  FindRecord default_dta_{};
  FindRecord* dta_ = &default_dta_;
  // Folders searches ran in, the newest kMaxSearchFolders: number n lies at
  // (n - 1) % kMaxSearchFolders while it is remembered.
  std::vector<SearchFolder> folders_;
  // By the folder's identity, the number given to it last; one no longer remembered is
  // stale. Made again from folders_ when it holds far more.
  struct FolderKey {
    uint64_t ino = 0, dev = 0;
    bool operator==(const FolderKey&) const = default;
  };
  FlatTable<FolderKey, uint32_t> folder_ids_;
  uint32_t next_folder_id_ = 1;
  SearchFolder* folder(uint32_t id);
  RecentListings listings_;
  size_t listing_bytes_ = 0;
  size_t listing_budget_;
  LocalStamps stamps_;
  std::array<std::optional<OpenFile>, kHandles> handles_;
};

}  // namespace pcbas
