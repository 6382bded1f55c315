// DOS services over host folders.
#include "pc/pc_state.h"

namespace pcbas {

DosVersion VirtualPc::dos_version() {
  s_->count(Service::kDos);
  return s_->version;
}

FindRecord* VirtualPc::dos_get_dta() {
  s_->count(Service::kDos);
  return s_->dta;
}

void VirtualPc::dos_set_dta(FindRecord* area) {
  s_->count(Service::kDos);
  s_->dta = area;
}

uint8_t VirtualPc::dos_current_drive() {
  s_->count(Service::kDos);
  return s_->current_drive;
}

uint8_t VirtualPc::dos_select_drive(uint8_t drive) {
  s_->count(Service::kDos);
  if (drive < 26 && s_->drives[drive]) s_->current_drive = drive;
  return 5;
}

uint16_t VirtualPc::dos_get_current_directory(uint8_t drive, char (&path)[64]) {
  s_->count(Service::kDos);
  uint8_t d = drive == 0 ? s_->current_drive : static_cast<uint8_t>(drive - 1);
  if (d >= 26 || !s_->drives[d]) return kDosInvalidDrive;
  path[0] = 0;
  return kDosOk;
}

uint16_t VirtualPc::dos_change_directory(std::string_view) {
  s_->count(Service::kDos);
  return kDosPathNotFound;
}

uint16_t VirtualPc::dos_find_first(std::string_view, uint16_t) {
  s_->count(Service::kDos);
  return kDosNoMoreFiles;
}

uint16_t VirtualPc::dos_find_next() {
  s_->count(Service::kDos);
  return kDosNoMoreFiles;
}

void VirtualPc::map_drive(char letter, const std::filesystem::path& folder) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26) return;
  std::error_code ec;
  auto root = std::filesystem::canonical(folder, ec);
  if (ec || !std::filesystem::is_directory(root, ec)) return;
  s_->drives[d] = Drive{root, "", ""};
}

void VirtualPc::unmap_drive(char letter) {
  int d = (letter | 0x20) - 'a';
  if (d < 0 || d >= 26) return;
  s_->drives[d].reset();
}

}  // namespace pcbas
