#include "frame/bios_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pcbas {
namespace {

// Constant tables elsewhere take their codes at compile time.
static_assert(bios_key("Ctrl+Left") == 0x73E0);
static_assert(bios_key("Alt+Del") == 0xA300);
static_assert(scan_of(bios_key("Ins")) == 0x52);

TEST(BiosKeys, NamesAreUniqueAndFoundAgain) {
  std::set<std::string_view> names;
  for (const BiosKey& k : kBiosKeys) {
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_EQ(find_bios_key(k.name), &k) << k.name;
    EXPECT_NE(k.with(KeyShift::kPlain), 0) << k.name;  // every key gives something alone
  }
  for (const auto& [alias, real] : kBiosKeyAliases) {
    EXPECT_EQ(find_bios_key(alias), find_bios_key(real)) << alias;
    EXPECT_NE(find_bios_key(real), nullptr) << real;
  }
}

// Function keys give character 0, the grey cursor keys E0h but with Alt; keys that type
// give their character.
TEST(BiosKeys, KindsAgreeWithTheirCharacters) {
  for (const BiosKey& k : kBiosKeys) {
    const uint8_t ch = char_of(k.with(KeyShift::kPlain));
    switch (k.kind) {
      case KeyKind::kFunction:
        for (BiosCode c : k.code) EXPECT_TRUE(char_of(c) == 0 || (char_of(c) == 0xE0 && c != k.with(KeyShift::kAlt))) << k.name;
        EXPECT_EQ(char_of(k.with(KeyShift::kAlt)), 0) << k.name;
        break;
      case KeyKind::kChar:
        EXPECT_GE(ch, 0x20) << k.name;
        break;
      case KeyKind::kPad:
        EXPECT_NE(ch, 0) << k.name;
        break;
      case KeyKind::kControl:
        EXPECT_LT(ch, 0x20) << k.name;
        break;
    }
  }
}

// Every byte comes back from the key that types it; the control characters from
// their Ctrl keys.
TEST(BiosKeys, EveryCharacterHasTheKeyThatTypesIt) {
  for (int ch = 0; ch < 256; ++ch) {
    BiosCode code = bios_code_of_char(static_cast<uint8_t>(ch));
    EXPECT_EQ(char_of(code), ch);
    if (ch < 0x80) {
      EXPECT_NE(scan_of(code), 0) << ch;
    } else {
      EXPECT_EQ(scan_of(code), 0) << ch;
    }
  }
  EXPECT_EQ(bios_code_of_char(0x00), 0x0300);
  EXPECT_EQ(bios_code_of_char(0x1B), 0x011B);  // Esc, not Ctrl+[
  EXPECT_EQ(bios_code_of_char(0x08), 0x0E08);  // Backspace, not Ctrl+H
  EXPECT_EQ(bios_code_of_char('7'), 0x0837);   // the main row, not the keypad
}

TEST(BiosKeys, ShiftedNamesTakeTheirVariant) {
  struct Case {
    const char* name;
    BiosCode code;
  };
  // The grey keys with E0h, the keys the old keyboard lacked with F0h.
  for (Case c : {Case{"Alt+Del", 0xA300},   Case{"Ctrl+Ins", 0x92E0},      Case{"Insert", 0x52E0},
                 Case{"PageUp", 0x49E0},    Case{"PageDown", 0x51E0},      Case{"Delete", 0x53E0},
                 Case{"Escape", 0x011B},    Case{"Ctrl+Tab", 0x9400},      Case{"Alt+Tab", 0xA5F0},
                 Case{"Alt+Enter", 0x1CF0}, Case{"Alt+Backspace", 0x0EF0}, Case{"Alt+Esc", 0x01F0},
                 Case{"Ctrl+Up", 0x8DE0},   Case{"Alt+PgDn", 0xA100},      Case{"Ctrl+2", 0x0300},
                 Case{"Ctrl+6", 0x071E},    Case{"Ctrl+-", 0x0C1F},        Case{"Ctrl+[", 0x1A1B},
                 Case{"Ctrl+]", 0x1B1D},    Case{"Ctrl+\\", 0x2B1C},       Case{"Alt+-", 0x8200},
                 Case{"Alt+=", 0x8300},     Case{"Alt+;", 0x27F0},         Case{"Shift+1", 0x0221},
                 Case{"Shift+a", 0x1E41},   Case{"Ctrl+a", 0x1E01},        Case{"Pad7", 0x4737},
                 Case{"Pad+", 0x4E2B},      Case{"PadEnter", 0xE00D},      Case{"Pad/", 0xE02F},
                 Case{"Space", 0x3920},     Case{"\xE9", 0x00E9}}) {
    EXPECT_EQ(bios_code(c.name), c.code) << c.name;
  }
  for (const char* bad : {"Shift+", "Ctrl+Ctrl+A", "Ctrl+3", "Alt+?", "pgup", "Pad", "Shift"}) {
    EXPECT_EQ(bios_code(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace pcbas
