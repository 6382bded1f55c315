// SDL's keyboard events as the PC's keys and shift flags, without a display: the events
// are made here as SDL's X11 driver sends them (a key down, the text it types, the key
// up, each with the modifiers in force after it).
#if PCBAS_HAVE_SDL
#include "host/window/key_translator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace pcbas::window {
namespace {

class Keys {
 public:
  // Presses a modifier or lock key: mod is what SDL reports once it is down.
  Keys& down(SDL_Scancode s, uint16_t mod_after = 0, SDL_Keycode sym = 0, bool repeat = false) {
    mod_ = mod_after;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = s;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod_;
    e.key.repeat = repeat ? 1 : 0;
    t_.event(e);
    return *this;
  }
  Keys& up(SDL_Scancode s, uint16_t mod_after = 0) {
    mod_ = mod_after;
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = s;
    e.key.keysym.mod = mod_;
    t_.event(e);
    return *this;
  }
  Keys& text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    t_.event(e);
    return *this;
  }
  // A key pressed and let go with the modifiers held now, typing text if given.
  Keys& key(SDL_Scancode s, const char* typed = nullptr, SDL_Keycode sym = 0) {
    down(s, mod_, sym);
    if (typed) text(typed);
    return up(s, mod_);
  }
  Keys& batch() {
    t_.end_of_events();
    return *this;
  }
  // What came out, as "SSCC" (scan code, character) or a name.
  std::vector<std::string> out() {
    t_.end_of_events();
    std::vector<std::string> v;
    for (const KeyAction& a : t_.actions()) {
      char b[8];
      std::snprintf(b, sizeof b, "%02X%02X", a.scan, a.ch);
      switch (a.kind) {
        case KeyAction::Kind::kKey:
          v.emplace_back(b);
          break;
        case KeyAction::Kind::kBreak:
          v.emplace_back("break");
          break;
        case KeyAction::Kind::kPause:
          v.emplace_back("pause");
          break;
        case KeyAction::Kind::kFullScreen:
          v.emplace_back("full screen");
          break;
      }
    }
    t_.actions().clear();
    return v;
  }
  uint8_t flags() const { return t_.flags(); }

 private:
  KeyTranslator t_;
  uint16_t mod_ = 0;
};

using V = std::vector<std::string>;

struct Case {
  const char* what;
  SDL_Scancode key;
  uint16_t mod;         // held (and locks on) while the key goes down
  const char* typed;    // the text SDL sends with it, if any
  SDL_Keycode sym;      // the layout's character of the key
  V want;
};

TEST(KeyTranslator, KeysGiveWhatAPcGives) {
  const Case cases[] = {
      {"a", SDL_SCANCODE_A, 0, "a", 'a', {"1E61"}},
      {"Shift+A", SDL_SCANCODE_A, KMOD_LSHIFT, "A", 'a', {"1E41"}},
      {"Caps Lock, a", SDL_SCANCODE_A, KMOD_CAPS, "A", 'a', {"1E41"}},
      {"Ctrl+I is not Tab", SDL_SCANCODE_I, KMOD_LCTRL, nullptr, 'i', {"1709"}},
      {"Tab", SDL_SCANCODE_TAB, 0, nullptr, '\t', {"0F09"}},
      {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_RSHIFT, nullptr, '\t', {"0F00"}},
      {"Ctrl+Tab", SDL_SCANCODE_TAB, KMOD_RCTRL, nullptr, '\t', {"9400"}},
      {"Ctrl+M is not Enter", SDL_SCANCODE_M, KMOD_LCTRL, nullptr, 'm', {"320D"}},
      {"Enter", SDL_SCANCODE_RETURN, 0, nullptr, '\r', {"1C0D"}},
      {"Ctrl+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, nullptr, '\r', {"1C0A"}},
      {"Alt+X: the text SDL sends is dropped", SDL_SCANCODE_X, KMOD_LALT, "x", 'x', {"2D00"}},
      {"Ctrl+1 gives nothing, nor its text", SDL_SCANCODE_1, KMOD_LCTRL, "1", '1', {}},
      {"Ctrl+2 gives NUL", SDL_SCANCODE_2, KMOD_LCTRL, nullptr, '2', {"0300"}},
      {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, "1", '1', {"7800"}},
      {"Esc", SDL_SCANCODE_ESCAPE, 0, nullptr, 0x1B, {"011B"}},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, nullptr, 8, {"0E7F"}},
      {"F1", SDL_SCANCODE_F1, 0, nullptr, 0, {"3B00"}},
      {"Shift+F10", SDL_SCANCODE_F10, KMOD_LSHIFT, nullptr, 0, {"5D00"}},
      {"Alt+F12", SDL_SCANCODE_F12, KMOD_LALT, nullptr, 0, {"8C00"}},
      {"Ctrl+grey Home", SDL_SCANCODE_HOME, KMOD_LCTRL, nullptr, 0, {"77E0"}},
      {"grey Up with Num Lock", SDL_SCANCODE_UP, KMOD_NUM, nullptr, 0, {"48E0"}},
      {"Alt+Del", SDL_SCANCODE_DELETE, KMOD_LALT, nullptr, 0, {"A300"}},
      {"pad 7, Num Lock off", SDL_SCANCODE_KP_7, 0, nullptr, 0, {"4700"}},
      {"pad 7, Num Lock on", SDL_SCANCODE_KP_7, KMOD_NUM, "7", 0, {"4737"}},
      {"Shift+pad 7, Num Lock on", SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT, nullptr, 0, {"4700"}},
      {"Shift+pad 7, Num Lock off", SDL_SCANCODE_KP_7, KMOD_LSHIFT, "7", 0, {"4737"}},
      {"Ctrl+pad 7, Num Lock on", SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LCTRL, nullptr, 0, {"7700"}},
      {"pad 5, Num Lock off", SDL_SCANCODE_KP_5, 0, nullptr, 0, {"4C00"}},
      {"Ctrl+pad 5", SDL_SCANCODE_KP_5, KMOD_LCTRL, nullptr, 0, {"8F00"}},
      {"pad point, Num Lock on", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, ".", 0, {"532E"}},
      {"pad 0, Num Lock off: Ins", SDL_SCANCODE_KP_0, 0, nullptr, 0, {"5200"}},
      {"pad /", SDL_SCANCODE_KP_DIVIDE, 0, "/", 0, {"E02F"}},
      {"Ctrl+pad *", SDL_SCANCODE_KP_MULTIPLY, KMOD_LCTRL, nullptr, 0, {"9600"}},
      {"Alt+pad -: a fill-in", SDL_SCANCODE_KP_MINUS, KMOD_LALT, nullptr, 0, {"4AF0"}},
      {"pad Enter", SDL_SCANCODE_KP_ENTER, 0, nullptr, 0, {"E00D"}},
      {"Ctrl+pad Enter", SDL_SCANCODE_KP_ENTER, KMOD_LCTRL, nullptr, 0, {"E00A"}},
      {"Alt+pad Enter", SDL_SCANCODE_KP_ENTER, KMOD_LALT, nullptr, 0, {"A600"}},
      {"Ctrl+Print Screen", SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL, nullptr, 0, {"7200"}},
      {"Print Screen prints, no key", SDL_SCANCODE_PRINTSCREEN, 0, nullptr, 0, {}},
      {"a Windows key is ignored", SDL_SCANCODE_LGUI, KMOD_LGUI, nullptr, 0, {}},
      {"Pause", SDL_SCANCODE_PAUSE, 0, nullptr, 0, {"pause"}},
      {"Ctrl+Pause is Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, nullptr, 0, {"break"}},
      {"Alt+Enter: the window's full screen", SDL_SCANCODE_RETURN, KMOD_LALT, nullptr, '\r',
       {"full screen"}},
      {"a layout's letter with its key's scan code", SDL_SCANCODE_SEMICOLON, 0, "\xC3\xB6", 0xF6,
       {"2794"}},
      {"a character code page 437 lacks", SDL_SCANCODE_E, 0, "\xE2\x82\xAC", 0x20AC, {}},
      {"a dead key types nothing alone", SDL_SCANCODE_EQUALS, 0, nullptr, 0, {}},
      {"the 102nd key through its text", SDL_SCANCODE_NONUSBACKSLASH, 0, "<", '<', {"563C"}},
      {"right Alt and the key's own letter: Alt", SDL_SCANCODE_Q, KMOD_RALT, "q", 'q', {"1000"}},
      {"right Alt typing another character: AltGr", SDL_SCANCODE_Q, KMOD_RALT, "@", 'q', {"1040"}},
      {"right Alt with no text: Alt", SDL_SCANCODE_Q, KMOD_RALT, nullptr, 'q', {"1000"}},
  };
  for (const Case& c : cases) {
    Keys k;
    k.down(SDL_SCANCODE_UNKNOWN, c.mod).out();
    k.down(c.key, c.mod, c.sym);
    if (c.typed) k.text(c.typed);
    k.up(c.key, c.mod);
    EXPECT_EQ(k.out(), c.want) << c.what;
  }
}

TEST(KeyTranslator, TextWithoutAKeyTakesTheUsKeysScanCode) {
  // An input method, or a tool typing a character no key has, sends text alone.
  Keys k;
  k.text("A\xC3\xA9 ");
  EXPECT_EQ(k.out(), (V{"1E41", "0082", "3920"}));
}

TEST(KeyTranslator, AltAndKeypadDigitsTypeACharacterCode) {
  Keys k;
  k.down(SDL_SCANCODE_LALT, KMOD_LALT).key(SDL_SCANCODE_KP_6).key(SDL_SCANCODE_KP_5, "5");
  EXPECT_EQ(k.out(), V{}) << "nothing until Alt is let go";
  EXPECT_EQ(k.flags(), kFlagAlt);
  k.up(SDL_SCANCODE_LALT, 0);
  EXPECT_EQ(k.out(), V{"0041"});
  // The code is kept in a byte; 0 types nothing; each press of Alt starts again.
  k.down(SDL_SCANCODE_RALT, KMOD_RALT).key(SDL_SCANCODE_KP_3).key(SDL_SCANCODE_KP_2);
  k.key(SDL_SCANCODE_KP_1).up(SDL_SCANCODE_RALT, 0);
  EXPECT_EQ(k.out(), V{"0041"}) << "321 & 255 = 65";
  k.down(SDL_SCANCODE_LALT, KMOD_LALT).key(SDL_SCANCODE_KP_0).up(SDL_SCANCODE_LALT, 0);
  EXPECT_EQ(k.out(), V{});
  k.down(SDL_SCANCODE_LALT, KMOD_LALT).up(SDL_SCANCODE_LALT, 0);
  EXPECT_EQ(k.out(), V{}) << "Alt alone";
  // Both Alt keys held: the code comes when the last one is let go.
  k.down(SDL_SCANCODE_LALT, KMOD_LALT).down(SDL_SCANCODE_RALT, KMOD_ALT);
  k.key(SDL_SCANCODE_KP_1).key(SDL_SCANCODE_KP_3).key(SDL_SCANCODE_KP_0);
  k.up(SDL_SCANCODE_RALT, KMOD_LALT);
  EXPECT_EQ(k.out(), V{});
  k.up(SDL_SCANCODE_LALT, 0);
  EXPECT_EQ(k.out(), V{"0082"});
}

TEST(KeyTranslator, ShiftFlagsFollowPressesAndReleases) {
  Keys k;
  k.down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  EXPECT_EQ(k.flags(), kFlagLeftShift);
  k.down(SDL_SCANCODE_RSHIFT, KMOD_SHIFT);
  EXPECT_EQ(k.flags(), kFlagLeftShift | kFlagRightShift);
  k.up(SDL_SCANCODE_LSHIFT, KMOD_RSHIFT).down(SDL_SCANCODE_RCTRL, KMOD_RSHIFT | KMOD_RCTRL);
  EXPECT_EQ(k.flags(), kFlagRightShift | kFlagCtrl);
  // One Ctrl let go while the other is held: still Ctrl.
  k.down(SDL_SCANCODE_LCTRL, KMOD_RSHIFT | KMOD_CTRL).up(SDL_SCANCODE_RCTRL, KMOD_RSHIFT | KMOD_LCTRL);
  EXPECT_EQ(k.flags(), kFlagRightShift | kFlagCtrl);
  k.up(SDL_SCANCODE_LCTRL, KMOD_RSHIFT).up(SDL_SCANCODE_RSHIFT, 0);
  EXPECT_EQ(k.flags(), 0);
  // The locks as SDL reports them, AltGr (the layout's Mode key) not as Alt.
  k.down(SDL_SCANCODE_CAPSLOCK, KMOD_CAPS | KMOD_NUM | KMOD_SCROLL | KMOD_MODE);
  EXPECT_EQ(k.flags(), kFlagCaps | kFlagNum | kFlagScroll);
  // Focus lost: the keys held are let go, the locks stay.
  KeyTranslator t;
  t.set_modifiers(KMOD_LALT | KMOD_LSHIFT | KMOD_NUM);
  t.lost_focus();
  EXPECT_EQ(t.flags(), kFlagNum);
}

TEST(KeyTranslator, RepeatsTypeAgainButStartNothing) {
  Keys k;
  k.down(SDL_SCANCODE_B, 0, 'b').text("b").down(SDL_SCANCODE_B, 0, 'b', true).text("b");
  k.up(SDL_SCANCODE_B);
  EXPECT_EQ(k.out(), (V{"3062", "3062"}));
  k.down(SDL_SCANCODE_PAUSE).down(SDL_SCANCODE_PAUSE, 0, 0, true).up(SDL_SCANCODE_PAUSE);
  EXPECT_EQ(k.out(), V{"pause"});
  k.down(SDL_SCANCODE_LEFT).down(SDL_SCANCODE_LEFT, 0, 0, true).up(SDL_SCANCODE_LEFT);
  EXPECT_EQ(k.out(), (V{"4BE0", "4BE0"}));
}

TEST(KeyTranslator, EveryPcKeyHasItsScanCode) {
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_A), 0x1E);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_KP_7), 0x47);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_F12), 0x86);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_LSHIFT), 0x2A);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_LGUI), 0);
  EXPECT_EQ(pc_scan_code(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
  // Every key of the main block and the keypad has one.
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_KP_PERIOD; ++s) {
    if (s == SDL_SCANCODE_NONUSHASH || s == SDL_SCANCODE_PRINTSCREEN) continue;
    EXPECT_NE(pc_scan_code(static_cast<SDL_Scancode>(s)), 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
  }
}

}  // namespace
}  // namespace pcbas::window

#else
#include <gtest/gtest.h>

TEST(KeyTranslator, NeedsSdl) {
  GTEST_SKIP() << "built without SDL2 (libsdl2-dev): no window front-end";
}
#endif
