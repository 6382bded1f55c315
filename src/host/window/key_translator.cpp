#include "host/window/key_translator.h"

#include <array>

#include "frame/bios_keys.h"
#include "frame/platform.h"
#include "host/cp437.h"

namespace pcbas::window {
namespace {

enum class Kind : uint8_t {
  kNone,    // not on a PC keyboard, or ignored (the Windows and menu keys)
  kChar,    // types a character: the layout's, through the text; its US one with Ctrl, Alt
  kLayout,  // a key of other layouts only (the 102nd key): its character through the text
  kNamed,   // a key of the BIOS table by name: Esc, Enter, the function and cursor keys
  kPad,     // a keypad digit or point: the digit with Num Lock, else its cursor key
  kPadOp,   // the keypad's / * - + and Enter
  kShift,   // Shift, Ctrl, Alt
  kLock,    // Caps Lock, Num Lock, Scroll Lock: their state comes with every event
  kPause,
  kPrint,
};

struct Entry {
  Kind kind = Kind::kNone;
  uint8_t scan = 0;                   // the key's PC scan code
  int16_t key = -1;                   // kChar, kNamed: the key in kBiosKeys
  std::array<BiosCode, 4> codes{};    // kPad: digit, cursor, Ctrl; kPadOp: by KeyShift
};

constexpr BiosCode code(uint8_t scan, uint8_t ch) {
  return static_cast<BiosCode>(scan << 8 | ch);
}

constexpr auto kTable = [] {
  std::array<Entry, SDL_NUM_SCANCODES> t{};
  auto bios = [&](SDL_Scancode s, std::string_view name, Kind kind) {
    const int i = find_bios_key_index(name);
    t[s] = {kind, scan_of(kBiosKeys[static_cast<size_t>(i)].with(KeyShift::kPlain)),
            static_cast<int16_t>(i), {}};
  };
  for (int i = 0; i < 26; ++i) {
    const char letter[2] = {static_cast<char>('A' + i), 0};
    bios(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), std::string_view(letter, 1), Kind::kChar);
  }
  constexpr std::string_view kDigits = "1234567890";
  for (int i = 0; i < 10; ++i)
    bios(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), kDigits.substr(static_cast<size_t>(i), 1),
         Kind::kChar);
  bios(SDL_SCANCODE_MINUS, "-", Kind::kChar);
  bios(SDL_SCANCODE_EQUALS, "=", Kind::kChar);
  bios(SDL_SCANCODE_LEFTBRACKET, "[", Kind::kChar);
  bios(SDL_SCANCODE_RIGHTBRACKET, "]", Kind::kChar);
  bios(SDL_SCANCODE_BACKSLASH, "\\", Kind::kChar);
  // The ISO keyboard's key left of Enter sits where the US backslash does.
  bios(SDL_SCANCODE_NONUSHASH, "\\", Kind::kChar);
  bios(SDL_SCANCODE_SEMICOLON, ";", Kind::kChar);
  bios(SDL_SCANCODE_APOSTROPHE, "'", Kind::kChar);
  bios(SDL_SCANCODE_GRAVE, "`", Kind::kChar);
  bios(SDL_SCANCODE_COMMA, ",", Kind::kChar);
  bios(SDL_SCANCODE_PERIOD, ".", Kind::kChar);
  bios(SDL_SCANCODE_SLASH, "/", Kind::kChar);
  bios(SDL_SCANCODE_SPACE, "Space", Kind::kChar);
  t[SDL_SCANCODE_NONUSBACKSLASH] = {Kind::kLayout, 0x56, -1, {}};
  t[SDL_SCANCODE_INTERNATIONAL1] = {Kind::kLayout, 0x73, -1, {}};
  t[SDL_SCANCODE_INTERNATIONAL3] = {Kind::kLayout, 0x7D, -1, {}};

  bios(SDL_SCANCODE_ESCAPE, "Esc", Kind::kNamed);
  bios(SDL_SCANCODE_BACKSPACE, "Backspace", Kind::kNamed);
  bios(SDL_SCANCODE_TAB, "Tab", Kind::kNamed);
  bios(SDL_SCANCODE_RETURN, "Enter", Kind::kNamed);
  bios(SDL_SCANCODE_RETURN2, "Enter", Kind::kNamed);
  constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                "F7", "F8", "F9", "F10", "F11", "F12"};
  for (int i = 0; i < 12; ++i)
    bios(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), kFunctionKeys[i], Kind::kNamed);
  bios(SDL_SCANCODE_INSERT, "Ins", Kind::kNamed);
  bios(SDL_SCANCODE_DELETE, "Del", Kind::kNamed);
  bios(SDL_SCANCODE_HOME, "Home", Kind::kNamed);
  bios(SDL_SCANCODE_END, "End", Kind::kNamed);
  bios(SDL_SCANCODE_PAGEUP, "PgUp", Kind::kNamed);
  bios(SDL_SCANCODE_PAGEDOWN, "PgDn", Kind::kNamed);
  bios(SDL_SCANCODE_UP, "Up", Kind::kNamed);
  bios(SDL_SCANCODE_DOWN, "Down", Kind::kNamed);
  bios(SDL_SCANCODE_LEFT, "Left", Kind::kNamed);
  bios(SDL_SCANCODE_RIGHT, "Right", Kind::kNamed);
  bios(SDL_SCANCODE_KP_EQUALS, "Pad=", Kind::kNamed);
  bios(SDL_SCANCODE_KP_COMMA, "Pad,", Kind::kNamed);

  // Keypad digits: with Num Lock (or Shift without it) the digit, else the cursor key
  // printed under it, which Ctrl takes whatever Num Lock says. The 5 has no cursor key:
  // the enhanced BIOS gives it codes of its own.
  auto pad = [&](SDL_Scancode s, std::string_view digit, std::string_view cursor) {
    // By index: GCC's sanitizer builds cannot compare a table address with null here.
    const BiosCode d = kBiosKeys[static_cast<size_t>(find_bios_key_index(digit))].with(KeyShift::kPlain);
    const int c = find_bios_key_index(cursor);
    const BiosKey* k = c < 0 ? nullptr : &kBiosKeys[static_cast<size_t>(c)];
    t[s] = {Kind::kPad, scan_of(d), -1,
            {d, c < 0 ? code(0x4C, 0) : k->with(KeyShift::kPlain),
             c < 0 ? code(0x8F, 0) : k->with(KeyShift::kCtrl), 0}};
  };
  pad(SDL_SCANCODE_KP_7, "Pad7", "PadHome");
  pad(SDL_SCANCODE_KP_8, "Pad8", "PadUp");
  pad(SDL_SCANCODE_KP_9, "Pad9", "PadPgUp");
  pad(SDL_SCANCODE_KP_4, "Pad4", "PadLeft");
  pad(SDL_SCANCODE_KP_5, "Pad5", "");
  pad(SDL_SCANCODE_KP_6, "Pad6", "PadRight");
  pad(SDL_SCANCODE_KP_1, "Pad1", "PadEnd");
  pad(SDL_SCANCODE_KP_2, "Pad2", "PadDown");
  pad(SDL_SCANCODE_KP_3, "Pad3", "PadPgDn");
  pad(SDL_SCANCODE_KP_0, "Pad0", "PadIns");
  pad(SDL_SCANCODE_KP_PERIOD, "Pad.", "PadDel");
  // The keypad's other keys, plain, Shift, Ctrl and Alt as the enhanced keyboard's
  // interrupt stores them: / and Enter with scan code E0h, Alt with * - + as fill-ins.
  auto op = [&](SDL_Scancode s, uint8_t scan, std::array<BiosCode, 4> codes) {
    t[s] = {Kind::kPadOp, scan, -1, codes};
  };
  auto op_of = [&](SDL_Scancode s, uint8_t scan, std::string_view name) {
    const BiosKey& k = kBiosKeys[static_cast<size_t>(find_bios_key_index(name))];
    op(s, scan, {k.with(KeyShift::kPlain), k.with(KeyShift::kShift), k.with(KeyShift::kCtrl),
                 k.with(KeyShift::kAlt)});
  };
  op_of(SDL_SCANCODE_KP_DIVIDE, 0x35, "Pad/");
  op_of(SDL_SCANCODE_KP_ENTER, 0x1C, "PadEnter");
  op(SDL_SCANCODE_KP_MULTIPLY, 0x37,
     {code(0x37, '*'), code(0x37, '*'), code(0x96, 0), code(0x37, kCharFillIn)});
  op(SDL_SCANCODE_KP_MINUS, 0x4A,
     {code(0x4A, '-'), code(0x4A, '-'), code(0x8E, 0), code(0x4A, kCharFillIn)});
  op(SDL_SCANCODE_KP_PLUS, 0x4E,
     {code(0x4E, '+'), code(0x4E, '+'), code(0x90, 0), code(0x4E, kCharFillIn)});

  t[SDL_SCANCODE_LSHIFT] = {Kind::kShift, 0x2A, -1, {}};
  t[SDL_SCANCODE_RSHIFT] = {Kind::kShift, 0x36, -1, {}};
  t[SDL_SCANCODE_LCTRL] = {Kind::kShift, 0x1D, -1, {}};
  t[SDL_SCANCODE_RCTRL] = {Kind::kShift, 0x1D, -1, {}};
  t[SDL_SCANCODE_LALT] = {Kind::kShift, 0x38, -1, {}};
  t[SDL_SCANCODE_RALT] = {Kind::kShift, 0x38, -1, {}};
  t[SDL_SCANCODE_CAPSLOCK] = {Kind::kLock, 0x3A, -1, {}};
  t[SDL_SCANCODE_NUMLOCKCLEAR] = {Kind::kLock, 0x45, -1, {}};
  t[SDL_SCANCODE_SCROLLLOCK] = {Kind::kLock, 0x46, -1, {}};
  t[SDL_SCANCODE_PAUSE] = {Kind::kPause, 0x45, -1, {}};
  t[SDL_SCANCODE_PRINTSCREEN] = {Kind::kPrint, 0x37, -1, {}};
  return t;
}();

const Entry& entry_of(SDL_Scancode s) {
  static constexpr Entry kNothing{};
  return s >= 0 && s < SDL_NUM_SCANCODES ? kTable[static_cast<size_t>(s)] : kNothing;
}

uint8_t flags_of(uint16_t mod) {
  uint8_t f = 0;
  if (mod & KMOD_RSHIFT) f |= kFlagRightShift;
  if (mod & KMOD_LSHIFT) f |= kFlagLeftShift;
  if (mod & KMOD_CTRL) f |= kFlagCtrl;
  if (mod & KMOD_ALT) f |= kFlagAlt;
  if (mod & KMOD_SCROLL) f |= kFlagScroll;
  if (mod & KMOD_NUM) f |= kFlagNum;
  if (mod & KMOD_CAPS) f |= kFlagCaps;
  return f;
}

char32_t lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

}  // namespace

uint8_t pc_scan_code(SDL_Scancode key) {
  return entry_of(key).scan;
}

void KeyTranslator::set_modifiers(uint16_t sdl_mod) {
  flags_ = flags_of(sdl_mod);
}

void KeyTranslator::lost_focus() {
  settle();
  flags_ &= static_cast<uint8_t>(~(kFlagAlt | kFlagCtrl | kFlagLeftShift | kFlagRightShift));
  alt_digits_ = false;
}

void KeyTranslator::event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      key_down(e.key);
      break;
    case SDL_KEYUP:
      key_up(e.key);
      break;
    case SDL_TEXTINPUT:
      text(e.text.text);
      break;
    default:
      break;
  }
}

void KeyTranslator::end_of_events() {
  settle();
}

void KeyTranslator::push(uint16_t c) {
  if (c != 0) actions_.push_back({KeyAction::Kind::kKey, char_of(c), scan_of(c)});
}

void KeyTranslator::settle() {
  if (alt_code_) push(*alt_code_);
  alt_code_.reset();
  text_scan_.reset();
  drop_text_ = false;
}

void KeyTranslator::key_down(const SDL_KeyboardEvent& k) {
  settle();
  const uint16_t mod = k.keysym.mod;
  const bool alt_before = (flags_ & kFlagAlt) != 0;
  flags_ = flags_of(mod);
  const bool alt = (mod & KMOD_ALT) != 0, ctrl = (mod & KMOD_CTRL) != 0,
             shift = (mod & KMOD_SHIFT) != 0;
  const Entry& e = entry_of(k.keysym.scancode);
  const KeyShift with = alt ? KeyShift::kAlt : ctrl ? KeyShift::kCtrl : shift ? KeyShift::kShift
                                                                             : KeyShift::kPlain;
  switch (e.kind) {
    case Kind::kNone:
    case Kind::kLock:
      return;
    case Kind::kShift:
      // Each press of Alt starts a new code on the keypad.
      if (alt && !alt_before) {
        alt_number_ = 0;
        alt_digits_ = false;
      }
      return;
    case Kind::kPause:
      if (!k.repeat) {
        actions_.push_back({ctrl ? KeyAction::Kind::kBreak : KeyAction::Kind::kPause, 0, 0});
      }
      return;
    case Kind::kPrint:
      // Alone the BIOS prints the screen and with Alt it is SysRq: neither is a key.
      if (ctrl && !alt) push(code(0x72, 0));
      return;
    case Kind::kChar:
    case Kind::kLayout: {
      if (!ctrl && !alt) {
        text_scan_ = e.scan;
        return;
      }
      const BiosCode c = e.key >= 0 ? kBiosKeys[static_cast<size_t>(e.key)].with(with) : 0;
      if (alt && !ctrl && (mod & KMOD_ALT) == KMOD_RALT) {
        alt_code_ = c;
        alt_key_ = k.keysym.sym;
        text_scan_ = e.scan;
        return;
      }
      push(c);
      drop_text_ = true;
      return;
    }
    case Kind::kNamed:
      drop_text_ = true;
      if (k.keysym.scancode == SDL_SCANCODE_RETURN && alt && !ctrl) {
        if (!k.repeat) actions_.push_back({KeyAction::Kind::kFullScreen, 0, 0});
        return;
      }
      push(kBiosKeys[static_cast<size_t>(e.key)].with(with));
      return;
    case Kind::kPad:
      drop_text_ = true;
      if (alt) {
        // The BIOS keeps the code in a byte.
        if (char_of(e.codes[0]) >= '0' && char_of(e.codes[0]) <= '9' && !k.repeat) {
          alt_number_ = static_cast<uint8_t>(alt_number_ * 10 + (char_of(e.codes[0]) - '0'));
          alt_digits_ = true;
        }
        return;
      }
      if (ctrl) {
        push(e.codes[2]);
      } else {
        push(((mod & KMOD_NUM) != 0) != shift ? e.codes[0] : e.codes[1]);
      }
      return;
    case Kind::kPadOp:
      drop_text_ = true;
      push(e.codes[static_cast<size_t>(with)]);
      return;
  }
}

void KeyTranslator::key_up(const SDL_KeyboardEvent& k) {
  settle();
  flags_ = flags_of(k.keysym.mod);
  // Alt let go after keypad digits: the code typed, if it is not 0, as the BIOS does.
  if (entry_of(k.keysym.scancode).kind == Kind::kShift && !(k.keysym.mod & KMOD_ALT) &&
      alt_digits_) {
    if (alt_number_ != 0) push(alt_number_);
    alt_number_ = 0;
    alt_digits_ = false;
  }
}

void KeyTranslator::text(std::string_view s) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  // UTF-8, a character at a time; bytes that are no character are skipped.
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<uint8_t>(s[i]);
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) {
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = true;
    for (size_t j = 1; j < n; ++j) {
      const auto b = static_cast<uint8_t>(s[i + j]);
      valid = valid && (b & 0xC0) == 0x80;
      cp = cp << 6 | (b & 0x3F);
    }
    i += valid ? n : 1;
    if (!valid) continue;
    if (alt_code_) {
      // Right Alt with the key's own character is Alt; with another it is AltGr.
      const bool own = lower(cp) == lower(static_cast<char32_t>(alt_key_));
      const uint16_t alt_code = *alt_code_;
      alt_code_.reset();
      if (own) {
        push(alt_code);
        text_scan_.reset();
        continue;
      }
    }
    const std::optional<uint8_t> ch = cp437_from_unicode(cp);
    if (!ch) {
      text_scan_.reset();
      continue;
    }
    const uint8_t scan = text_scan_ ? *text_scan_ : scan_of(bios_code_of_char(*ch));
    text_scan_.reset();
    push(code(scan, *ch));
  }
}

}  // namespace pcbas::window
