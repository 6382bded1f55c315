// Keyboard BIOS: the key queue, the shift flag byte in the BIOS data area, key names.
#include <cctype>

#include "pc/pc_state.h"

namespace pcbas {

namespace {

constexpr uint8_t kScanIns = 0x52;

// Scan codes of the US layout's printable keys, by character (shifted or not).
uint8_t scan_of_char(uint8_t ch) {
  static constexpr char kRows[][14] = {
      "1234567890-=",  // 02h..0Dh
      "qwertyuiop[]",  // 10h..1Bh
      "asdfghjkl;'`",  // 1Eh..29h
      "zxcvbnm,./",    // 2Ch..35h
  };
  static constexpr char kShifted[][14] = {
      "!@#$%^&*()_+",
      "QWERTYUIOP{}",
      "ASDFGHJKL:\"~",
      "ZXCVBNM<>?",
  };
  static constexpr uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; kRows[r][i]; ++i) {
      if (ch == static_cast<uint8_t>(kRows[r][i]) || ch == static_cast<uint8_t>(kShifted[r][i])) {
        return static_cast<uint8_t>(kFirst[r] + i);
      }
    }
  }
  switch (ch) {
    case '\\':
    case '|':
      return 0x2B;
    case ' ':
      return 0x39;
    case '\r':
    case '\n':
      return 0x1C;
    case '\t':
      return 0x0F;
    case 0x08:
    case 0x7F:
      return 0x0E;
    case 0x1B:
      return 0x01;
    // The control characters Ctrl gives on keys other than the letters.
    case 0x00:
      return 0x03;  // Ctrl+2
    case 0x1C:
      return 0x2B;  // Ctrl+backslash
    case 0x1D:
      return 0x1B;  // Ctrl+]
    case 0x1E:
      return 0x07;  // Ctrl+6
    case 0x1F:
      return 0x0C;  // Ctrl+-
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return scan_of_char(static_cast<uint8_t>('a' + ch - 1));
  return 0;
}

struct NamedKey {
  std::string_view name;
  uint16_t code;  // scan << 8 | char
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x1C0D},      {"Esc", 0x011B},       {"Tab", 0x0F09},
    {"Shift+Tab", 0x0F00},  {"Backspace", 0x0E08}, {"Ctrl+Backspace", 0x0E7F},
    {"Space", 0x3920},      {"Up", 0x4800},        {"Down", 0x5000},
    {"Left", 0x4B00},       {"Right", 0x4D00},     {"Home", 0x4700},
    {"End", 0x4F00},        {"PgUp", 0x4900},      {"PgDn", 0x5100},
    {"Ins", 0x5200},        {"Del", 0x5300},       {"Ctrl+Left", 0x7300},
    {"Ctrl+Right", 0x7400}, {"Ctrl+Home", 0x7700}, {"Ctrl+End", 0x7500},
    {"Ctrl+PgUp", 0x8400},  {"Ctrl+PgDn", 0x7600}, {"Ctrl+Enter", 0x1C0A},
};

std::optional<uint16_t> code_of_name(std::string_view name) {
  for (const auto& k : kNamedKeys) {
    if (k.name == name) return k.code;
  }
  auto number_after = [&](std::string_view prefix) -> int {
    if (name.substr(0, prefix.size()) != prefix) return 0;
    auto rest = name.substr(prefix.size());
    if (rest.empty() || rest.size() > 2) return 0;
    int n = 0;
    for (char c : rest) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 && rest[0] != '0' ? n : 0;
  };
  // Function keys and their shifted forms; F11 and F12 came later and sit apart.
  struct FnBase {
    std::string_view prefix;
    uint8_t first, f11;
  };
  static constexpr FnBase kFn[] = {
      {"F", 0x3B, 0x85}, {"Shift+F", 0x54, 0x87}, {"Ctrl+F", 0x5E, 0x89}, {"Alt+F", 0x68, 0x8B}};
  for (const auto& f : kFn) {
    if (int n = number_after(f.prefix)) {
      return static_cast<uint16_t>((n <= 10 ? f.first + n - 1 : f.f11 + n - 11) << 8);
    }
  }
  // Alt with the top row's digits has codes of its own: Alt+1 78h .. Alt+9 80h, Alt+0 81h.
  if (name.size() == 5 && name.substr(0, 4) == "Alt+" && name[4] >= '0' && name[4] <= '9') {
    return static_cast<uint16_t>((name[4] == '0' ? 0x81 : 0x78 + name[4] - '1') << 8);
  }
  auto letter_after = [&](std::string_view prefix) -> int {
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return 0;
    int c = std::toupper(static_cast<unsigned char>(name.back()));
    return c >= 'A' && c <= 'Z' ? c : 0;
  };
  if (int c = letter_after("Ctrl+")) {
    uint8_t ch = static_cast<uint8_t>(c - 'A' + 1);
    return static_cast<uint16_t>(scan_of_char(static_cast<uint8_t>(c)) << 8 | ch);
  }
  if (int c = letter_after("Alt+")) {
    return static_cast<uint16_t>(scan_of_char(static_cast<uint8_t>(c)) << 8);
  }
  if (name.size() == 1) {
    auto ch = static_cast<uint8_t>(name[0]);
    return static_cast<uint16_t>(scan_of_char(ch) << 8 | ch);
  }
  return std::nullopt;
}

}  // namespace

uint16_t VirtualPc::kbd_read() {
  s_->count(Service::kKbdRead);
  while (s_->keys.empty()) {
    if (!s_->idle || !s_->idle(*this)) break;
  }
  if (s_->keys.empty()) return 0;
  uint16_t k = s_->keys.front();
  s_->keys.pop_front();
  return k;
}

bool VirtualPc::kbd_peek(uint16_t& key) {
  s_->count(Service::kKbdPeek);
  if (s_->keys.empty() && s_->idle) s_->idle(*this);
  if (s_->keys.empty()) return false;
  key = s_->keys.front();
  return true;
}

uint8_t VirtualPc::kbd_flags() {
  s_->count(Service::kKbdFlags);
  return s_->bda8(kBdaKbdFlags);
}

void VirtualPc::kbd_click(uint8_t on) {
  s_->count(Service::kKbdClick);
  // Only 0 and 1 are defined; the BIOS ignores anything else.
  if (on <= 1) s_->click = on == 1;
}

void VirtualPc::push_key(uint8_t ch, uint8_t scan) {
  // The keyboard interrupt toggles Insert when Ins arrives, before anyone reads it.
  if (scan == kScanIns && (ch == 0 || ch == 0xE0)) s_->bda8(kBdaKbdFlags) ^= kFlagInsert;
  s_->keys.push_back(static_cast<uint16_t>(scan << 8 | ch));
  // The keyboard interrupt clicks the speaker and waits for the click to end.
  if (s_->click.value_or(false)) s_->pass_time(s_->speaker.click(s_->time_ns));
}

bool VirtualPc::push_key(std::string_view name) {
  auto code = code_of_name(name);
  if (!code) return false;
  push_key(static_cast<uint8_t>(*code), static_cast<uint8_t>(*code >> 8));
  return true;
}

void VirtualPc::push_text(std::string_view text) {
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    push_key(ch == '\n' ? uint8_t{'\r'} : ch, scan_of_char(ch));
  }
}

size_t VirtualPc::pending_keys() const {
  return s_->keys.size();
}
void VirtualPc::clear_keys() {
  s_->keys.clear();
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
  return s_->click;
}

void VirtualPc::set_idle_hook(std::function<bool(VirtualPc&)> hook) {
  s_->idle = std::move(hook);
}

}  // namespace pcbas
