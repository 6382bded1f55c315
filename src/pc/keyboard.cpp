// Keyboard BIOS: the key queue, the shift flag byte in the BIOS data area, key names,
// and the end of input.
#include "pc/keyboard.h"

#include "frame/bios_keys.h"
#include "frame/platform.h"

namespace pcbas {

namespace {

constexpr uint8_t kScanIns = scan_of(bios_key("Ins"));
constexpr BiosCode kEsc = bios_key("Esc");

}  // namespace

void Keyboard::wait_for_key(Idle why) {
  bool more = board_.ask(why);
  if (!more && keys_.empty()) end_of_input();
}

void Keyboard::end_of_input() {
  ++board_.ended_polls;
  if (board_.end == EndOfInput::kFail) throw InputEnded("input polled for after the last step");
  if (board_.ended_polls > kEndedPollLimit) {
    throw InputEnded("input still polled for long after its end was given as Esc");
  }
  if (keys_.empty()) push_key(char_of(kEsc), scan_of(kEsc));
}

void Keyboard::push_key(uint8_t ch, uint8_t scan) {
  uint16_t key = static_cast<uint16_t>(scan << 8 | ch);
  if (filter_) key = filter_(key);
  // The keyboard interrupt toggles Insert when Ins arrives, before anyone reads it.
  if (scan_of(key) == kScanIns && (char_of(key) == 0 || char_of(key) == 0xE0)) {
    board_.bda8(kBdaKbdFlags) ^= kFlagInsert;
  }
  keys_.push_back(key);
  // The keyboard interrupt clicks the speaker and waits for the click to end.
  if (click_.value_or(false)) speaker_.click();
}

bool Keyboard::push_key(std::string_view name) {
  auto code = bios_code(name);
  if (!code) return false;
  push_key(char_of(*code), scan_of(*code));
  return true;
}

void Keyboard::push_text(std::string_view text) {
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    BiosCode code = bios_code_of_char(ch == '\n' ? uint8_t{'\r'} : ch);
    push_key(char_of(code), scan_of(code));
  }
}

void Keyboard::set_shift_flags(uint8_t flags) {
  board_.bda8(kBdaKbdFlags) = flags;
}

void Keyboard::set_shift_flag(uint8_t mask, bool on) {
  uint8_t& f = board_.bda8(kBdaKbdFlags);
  f = static_cast<uint8_t>(on ? (f | mask) : (f & ~mask));
}

}  // namespace pcbas
