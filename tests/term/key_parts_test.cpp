// Each protocol part of the key decoder on its own, without the byte stream splitter.
#include <gtest/gtest.h>

#include "frame/platform.h"
#include "host/term/bracketed_paste.h"
#include "host/term/kitty_keys.h"
#include "host/term/legacy_keys.h"
#include "host/term/sgr_mouse.h"

namespace pcbas::term {
namespace {

// Checks how single bytes, parsed escape-sequence parameters and mouse reports turn into KeyEvent
// and MouseEvent values. A KeyEvent is written here as character, scan code and shift flags, and
// input that stands for no event gives an empty result. The legacy, kitty and mouse decoders are
// plain calls without setup, while PasteReader keeps state: start() comes first, then the bytes
// one at a time.
constexpr uint8_t kA = kFlagAlt, kC = kFlagCtrl, kS = kFlagLeftShift;

TEST(LegacyKeys, BytesAndTheAltPrefix) {
  EXPECT_EQ(legacy_byte('q', false, 0x7F), (KeyEvent{'q', 0x10, 0}));
  EXPECT_EQ(legacy_byte('q', true, 0x7F), (KeyEvent{0, 0x10, kA}));
  EXPECT_EQ(legacy_byte('Q', true, 0x7F), (KeyEvent{0, 0x10, kA | kS}));
  // With 0x08 as the third argument, 0x7F comes out as the Backspace scan code 0x0E with Ctrl
  // held.
  EXPECT_EQ(legacy_byte(0x7F, false, 0x08), (KeyEvent{0x7F, 0x0E, kC}));
  EXPECT_EQ(legacy_byte(0x03, true, 0x7F), (KeyEvent{0, 0x2E, kA | kC}));
  EXPECT_FALSE(legacy_byte(0x80, false, 0x7F));
}

TEST(LegacyKeys, CsiAndSs3Finals) {
  // The modifier parameter is 1 plus a bit set with Alt as 2 and Ctrl as 4, so 5 is Ctrl and the 3
  // below is Alt.
  EXPECT_EQ(legacy_csi('~', parse_params("15;5")), (KeyEvent{0, 0x62, kC}));
  EXPECT_EQ(legacy_csi('D', parse_params("1;3")), (KeyEvent{0, 0x9B, kA}));
  EXPECT_EQ(legacy_csi('~', parse_params("27;5;109")), (KeyEvent{0x0D, 0x32, kC}));  // Ctrl+M
  EXPECT_FALSE(legacy_csi('~', parse_params("99")));
  EXPECT_EQ(legacy_ss3('q', parse_params("")), (KeyEvent{'1', 0x4F, 0}));
  EXPECT_EQ(legacy_ss3('P', parse_params("")), (KeyEvent{0, 0x3B, 0}));
}

TEST(KittyKeys, NumberedKeysAndCodePoints) {
  EXPECT_EQ(kitty_key({kitty::kKpEnter, 0, 0, 0}), (KeyEvent{0x0D, 0xE0, 0}));  // as the enhanced keyboard's
  EXPECT_EQ(kitty_key({kitty::kKp0 + 7, 0, 0, 0}), (KeyEvent{'7', 0x47, 0}));
  EXPECT_EQ(kitty_key({kitty::kKpDelete, 0, 0, kModCtrl}), (KeyEvent{0, 0x93, kC}));
  EXPECT_EQ(kitty_key({'a', 0, 0, kModCaps}), (KeyEvent{'A', 0x1E, 0}));
  // Shift undoes Caps Lock for a letter, so the character is small again while the Shift flag
  // stays set.
  EXPECT_EQ(kitty_key({'a', 0, 0, kModCaps | kModShift}), (KeyEvent{'a', 0x1E, kS}));
  EXPECT_EQ(kitty_key({'1', '!', 0, kModShift}), (KeyEvent{'!', 0x02, kS}));
  EXPECT_FALSE(kitty_key({57441, 0, 0, 0}));  // left Shift alone
}

// A base-layout key that types nothing (a control character, DEL) is no key at all: the
// code's own key counts, as when no base key is reported.
TEST(KittyKeys, BaseLayoutKeysThatTypeNothingAreIgnored) {
  struct Case {
    KittyKey key;
    KeyEvent want;
  };
  for (const Case& c : {
           // Ctrl keeps the low five bits of the letter: 'S' is 0x53, which gives 0x13.
           Case{{'S', 0, 3, kModCtrl | kModShift}, {0x13, 0x1F, kC | kS}},
           Case{{'s', 0, 0x1B, kModCtrl}, {0x13, 0x1F, kC}},
           Case{{'s', 0, 0x7F, kModAlt}, {0, 0x1F, kA}},
           Case{{'q', 0, 0x01, kModAlt | kModCtrl}, {0, 0x10, kA | kC}},
       }) {
    EXPECT_EQ(kitty_key(c.key), c.want) << c.key.code << " base " << c.key.base;
  }
}

TEST(SgrMouse, ButtonsMotionAndWheel) {
  // Reports count positions from 1 and events from 0, so 5, 6 becomes 4, 5.
  EXPECT_EQ(mouse_report(2, 5, 6, false), (MouseEvent{MouseEvent::Kind::kPress, 4, 5, 1}));
  EXPECT_EQ(mouse_report(0, 1, 1, true), (MouseEvent{MouseEvent::Kind::kRelease, 0, 0, 0}));
  EXPECT_EQ(mouse_report(3, 1, 1, false), (MouseEvent{MouseEvent::Kind::kRelease, 0, 0, -1}));
  // 35 is the motion bit 32 plus 3 for no button; positions of 0 stay 0 instead of going negative.
  EXPECT_EQ(mouse_report(35, 0, 0, false), (MouseEvent{MouseEvent::Kind::kMove, 0, 0, 0}));
  EXPECT_FALSE(mouse_report(65, 1, 1, false));
}

TEST(BracketedPaste, TextUntilTheEndMarker) {
  PasteReader p;
  p.start();
  std::vector<KeyEvent> out;
  // ESC [ 2 may begin the end marker, so it is held until b breaks the match; then [ and 2 come
  // out as text without the ESC. CR LF makes one Enter, and the c after the marker adds no key.
  for (char c : std::string("a\x1b[2b\r\n\x1b[201~c")) p.byte(static_cast<uint8_t>(c), out);
  std::vector<KeyEvent> want = {
      {'a', 0x1E, 0}, {'[', 0x1A, 0}, {'2', 0x03, 0}, {'b', 0x30, 0}, {0x0D, 0x1C, 0}};
  EXPECT_EQ(out, want);
  EXPECT_FALSE(p.active());
}

TEST(BracketedPaste, EndingWithoutTheMarkerGivesBackWhatWasHeld) {
  PasteReader p;
  p.start();
  std::vector<KeyEvent> out;
  for (char c : std::string("x\x1b[20")) p.byte(static_cast<uint8_t>(c), out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{{'x', 0x2D, 0}}));
  EXPECT_EQ(p.end(), "\x1b[20");
  EXPECT_FALSE(p.active());
  EXPECT_EQ(p.end(), "");
}

}  // namespace
}  // namespace pcbas::term
