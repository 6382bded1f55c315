// DOS (interrupt 21h) over host folders: drives mapped to folders, current directories,
// the transfer area and its searches, the version and the clock. Every DOS path is
// walked from the drive's root descriptor, or from its held current directory, one
// listed entry at a time (see dos_host.h), so nothing outside the drive's folder can be
// named or entered.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "frame/platform.h"
#include "pc/dos_state.h"

namespace pcbas {

class Dos {
 public:
  // DOS 5.0, no drives, the host clock.
  Dos() = default;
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
  uint16_t find_first(std::string_view pattern, uint16_t attributes);     // 4Eh
  uint16_t find_next();                                                   // 4Fh
  DosDate get_date() const;                                               // 2Ah
  DosTime get_time() const;                                               // 2Ch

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

 private:
  FindRecord& record() { return dta_ ? *dta_ : default_dta_; }

  DosVersion version_{5, 0};
  std::optional<DosDate> fixed_date_;
  std::optional<DosTime> fixed_time_;
  std::array<std::optional<Drive>, 26> drives_;
  uint8_t current_drive_ = 2;
  FindRecord default_dta_{};
  FindRecord* dta_ = &default_dta_;
  std::map<uint32_t, Search> searches_;  // by the id kept in the record's reserved bytes
  uint32_t next_search_id_ = 1;
  RecentListings listings_;
};

}  // namespace pcbas
