/*
 * Carries out the services in which the overlay differs from the PC beneath it. A change of
 * directory is logged, then may be refused; a search may throw, or pass over entries. Find first
 * stores the caller's mask, and find next filters by that stored mask. Both leave their result in
 * the PC's current transfer area, where settle() edits it.
 */
#include "files/support/overlay_pc.h"

#include <cstring>
#include <new>

namespace pcbas::test {

namespace {
constexpr uint8_t kSpecialBits = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
}  // namespace

uint16_t OverlayPc::dos_change_directory(std::string_view path) {
  // With no zero byte find() gives npos, and min() turns that into the whole length.
  std::string p(path.substr(0, std::min(path.find('\0'), path.size())));
  changes_.push_back(p);
  // The hook runs before the lookup, so a refusal it adds already holds for this change.
  if (before_change_) before_change_(p);
  if (refused_.count(p)) return kDosPathNotFound;
  return pc_.dos_change_directory(path);
}

void OverlayPc::maybe_throw() {
  if (throw_after_ < 0) return;
  if (throw_after_-- == 0) throw std::bad_alloc();
}

uint16_t OverlayPc::dos_find_first(std::string_view pattern, uint16_t attributes) {
  maybe_throw();
  mask_ = static_cast<uint8_t>(attributes);
  if (mask_ == kAttrVolume) return pc_.dos_find_first(pattern, attributes);
  // Search for everything the extra bits could hide, then leave out what the caller's
  // mask would have.
  return settle(pc_.dos_find_first(pattern, attributes | kAttrHidden | kAttrSystem));
}

uint16_t OverlayPc::dos_find_next() {
  maybe_throw();
  if (mask_ == kAttrVolume) return pc_.dos_find_next();
  return settle(pc_.dos_find_next());
}

uint16_t OverlayPc::settle(uint16_t err) {
  for (; err == kDosOk; err = pc_.dos_find_next()) {
    FindRecord* rec = pc_.dos_get_dta();
    if (rec == nullptr) return err;
    const char* name = reinterpret_cast<const char*>(rec->bytes + FindRecord::kNameOffset);
    uint8_t& attr = rec->bytes[FindRecord::kAttrOffset];
    // 13 bytes hold an 8.3 name and its zero, so the read stays inside the name field.
    auto it = extra_.find(std::string(name, strnlen(name, 13)));
    if (it != extra_.end()) attr |= it->second;
    // With mask 0, an entry given the system bit leaves a bit over here and the loop moves on.
    if ((attr & kSpecialBits & ~mask_) == 0) return kDosOk;
  }
  return err;
}

}  // namespace pcbas::test
