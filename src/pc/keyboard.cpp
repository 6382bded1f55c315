// Keyboard BIOS: the key queue, the shift flag byte in the BIOS data area, key names.
#include "pc/keyboard.h"

#include "frame/bios_keys.h"
#include "pc/pc_state.h"

namespace pcbas {

namespace {

constexpr uint8_t kScanIns = scan_of(bios_key("Ins"));

}  // namespace

uint16_t VirtualPc::kbd_read() {
  s_->count(Service::kKbdRead);
  // The end of input gives Esc or throws, so this wait always ends headless.
  while (s_->keyboard.keys.empty()) idle_for_key(Idle::kKeyRead);
  uint16_t k = s_->keyboard.keys.front();
  s_->keyboard.keys.pop_front();
  return k;
}

bool VirtualPc::kbd_peek(uint16_t& key) {
  s_->count(Service::kKbdPeek);
  if (s_->keyboard.keys.empty()) idle_for_key(Idle::kKeyPeek);
  if (s_->keyboard.keys.empty()) return false;
  key = s_->keyboard.keys.front();
  return true;
}

uint8_t VirtualPc::kbd_flags() {
  s_->count(Service::kKbdFlags);
  return s_->bda8(kBdaKbdFlags);
}

void VirtualPc::kbd_click(uint8_t on) {
  s_->count(Service::kKbdClick);
  // Only 0 and 1 are defined; the BIOS ignores anything else.
  if (on <= 1) s_->keyboard.click = on == 1;
}

void VirtualPc::push_key(uint8_t ch, uint8_t scan) {
  // The keyboard interrupt toggles Insert when Ins arrives, before anyone reads it.
  if (scan == kScanIns && (ch == 0 || ch == 0xE0)) s_->bda8(kBdaKbdFlags) ^= kFlagInsert;
  s_->keyboard.keys.push_back(static_cast<uint16_t>(scan << 8 | ch));
  // The keyboard interrupt clicks the speaker and waits for the click to end.
  if (s_->keyboard.click.value_or(false)) s_->pass_time(s_->speaker.click(s_->time_ns));
}

bool VirtualPc::push_key(std::string_view name) {
  auto code = bios_code(name);
  if (!code) return false;
  push_key(static_cast<uint8_t>(*code), static_cast<uint8_t>(*code >> 8));
  return true;
}

void VirtualPc::push_text(std::string_view text) {
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    BiosCode code = bios_code_of_char(ch == '\n' ? uint8_t{'\r'} : ch);
    push_key(char_of(code), scan_of(code));
  }
}

size_t VirtualPc::pending_keys() const {
  return s_->keyboard.keys.size();
}
void VirtualPc::clear_keys() {
  s_->keyboard.keys.clear();
}

void VirtualPc::set_shift_flags(uint8_t flags) {
  s_->bda8(kBdaKbdFlags) = flags;
}

void VirtualPc::set_shift_flag(uint8_t mask, bool on) {
  uint8_t& f = s_->bda8(kBdaKbdFlags);
  f = static_cast<uint8_t>(on ? (f | mask) : (f & ~mask));
}

uint8_t VirtualPc::shift_flags() const {
  return s_->mem[0x400u + kBdaKbdFlags];
}

std::optional<bool> VirtualPc::keyboard_click() const {
  return s_->keyboard.click;
}

}  // namespace pcbas
