#include "host/term/key_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "frame/platform.h"

namespace pcbas::term {
namespace {

constexpr uint8_t kA = kFlagAlt, kC = kFlagCtrl, kS = kFlagLeftShift;

std::vector<KeyEvent> keys_of(const std::vector<InputEvent>& events) {
  std::vector<KeyEvent> keys;
  for (const auto& e : events) {
    if (e.kind == InputEvent::Kind::kKey) keys.push_back(e.key);
  }
  return keys;
}

// Feeds the bytes, then lets the Esc wait run out, as the front-end would.
std::vector<KeyEvent> decode(const std::string& bytes, KeyDecoder d = KeyDecoder()) {
  std::vector<InputEvent> out;
  d.feed(bytes, out);
  d.timeout(out);
  return keys_of(out);
}

struct KeyCase {
  const char* name;
  std::string bytes;
  uint8_t ch, scan, mods;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, DecodeToBiosKey) {
  const KeyCase& c = GetParam();
  auto keys = decode(c.bytes);
  ASSERT_EQ(keys.size(), 1u) << c.name;
  EXPECT_EQ(keys[0], (KeyEvent{c.ch, c.scan, c.mods})) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Xterm, Keys,
    ::testing::Values(
        KeyCase{"a", "a", 'a', 0x1E, 0}, KeyCase{"A", "A", 'A', 0x1E, 0},
        KeyCase{"space", " ", ' ', 0x39, 0}, KeyCase{"bang", "!", '!', 0x02, 0},
        KeyCase{"e acute", "\xc3\xa9", 0x82, 0, 0}, KeyCase{"box", "\xe2\x95\x94", 0xC9, 0, 0},
        KeyCase{"Enter", "\r", 0x0D, 0x1C, 0}, KeyCase{"Tab", "\t", 0x09, 0x0F, 0},
        KeyCase{"ShiftTab", "\x1b[Z", 0, 0x0F, kS}, KeyCase{"Esc", "\x1b", 0x1B, 0x01, 0},
        KeyCase{"Backspace", "\x7f", 0x08, 0x0E, 0},
        KeyCase{"CtrlBackspace", "\x08", 0x7F, 0x0E, kC}, KeyCase{"CtrlA", "\x01", 0x01, 0x1E, kC},
        KeyCase{"CtrlZ", "\x1a", 0x1A, 0x2C, kC}, KeyCase{"AltX", "\x1bx", 0, 0x2D, kA},
        KeyCase{"Alt1",
                "\x1b"
                "1",
                0, 0x78, kA},
        // Alt gives the top row its own codes, whichever symbol Shift puts on the key.
        KeyCase{"AltBang", "\x1b!", 0, 0x78, kA}, KeyCase{"AltRParen", "\x1b)", 0, 0x81, kA},
        KeyCase{"AltUnderscore", "\x1b_", 0, 0x82, kA}, KeyCase{"AltPlus", "\x1b+", 0, 0x83, kA},
        KeyCase{"AltMinus", "\x1b-", 0, 0x82, kA}, KeyCase{"AltSemicolon", "\x1b;", 0xF0, 0x27, kA},
        KeyCase{"AltShiftO (timeout)", "\x1bO", 0, 0x18, kA | kS},
        KeyCase{"Alt[ (timeout)", "\x1b[", 0xF0, 0x1A, kA}, KeyCase{"F1 ss3", "\x1bOP", 0, 0x3B, 0},
        KeyCase{"F4 ss3", "\x1bOS", 0, 0x3E, 0}, KeyCase{"F1 linux", "\x1b[[A", 0, 0x3B, 0},
        KeyCase{"F5 linux", "\x1b[[E", 0, 0x3F, 0}, KeyCase{"F5", "\x1b[15~", 0, 0x3F, 0},
        KeyCase{"F6", "\x1b[17~", 0, 0x40, 0}, KeyCase{"F10", "\x1b[21~", 0, 0x44, 0},
        KeyCase{"F11", "\x1b[23~", 0, 0x85, 0}, KeyCase{"F12", "\x1b[24~", 0, 0x86, 0},
        KeyCase{"ShiftF1", "\x1b[1;2P", 0, 0x54, kS}, KeyCase{"CtrlF5", "\x1b[15;5~", 0, 0x62, kC},
        KeyCase{"AltF12", "\x1b[24;3~", 0, 0x8C, kA}, KeyCase{"Up", "\x1b[A", 0xE0, 0x48, 0},
        KeyCase{"Down ss3", "\x1bOB", 0xE0, 0x50, 0}, KeyCase{"Right", "\x1b[C", 0xE0, 0x4D, 0},
        KeyCase{"Left", "\x1b[D", 0xE0, 0x4B, 0}, KeyCase{"Home", "\x1b[H", 0xE0, 0x47, 0},
        KeyCase{"End", "\x1b[F", 0xE0, 0x4F, 0}, KeyCase{"Home vt", "\x1b[1~", 0xE0, 0x47, 0},
        KeyCase{"End vt", "\x1b[4~", 0xE0, 0x4F, 0}, KeyCase{"PgUp", "\x1b[5~", 0xE0, 0x49, 0},
        KeyCase{"PgDn", "\x1b[6~", 0xE0, 0x51, 0}, KeyCase{"Ins", "\x1b[2~", 0xE0, 0x52, 0},
        KeyCase{"Del", "\x1b[3~", 0xE0, 0x53, 0}, KeyCase{"CtrlLeft", "\x1b[1;5D", 0xE0, 0x73, kC},
        KeyCase{"CtrlRight", "\x1b[1;5C", 0xE0, 0x74, kC},
        KeyCase{"CtrlHome", "\x1b[1;5H", 0xE0, 0x77, kC}, KeyCase{"CtrlEnd", "\x1b[1;5F", 0xE0, 0x75, kC},
        KeyCase{"ShiftUp", "\x1b[1;2A", 0xE0, 0x48, kS}, KeyCase{"AltDown", "\x1b[1;3B", 0, 0xA0, kA},
        KeyCase{"CtrlPgDn", "\x1b[6;5~", 0xE0, 0x76, kC},
        KeyCase{"modifyOtherKeys CtrlShiftA", "\x1b[27;6;65~", 0x01, 0x1E, kC | kS}),
    [](const auto& info) {
      std::string n;
      for (char c : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

TEST(KeyDecoder, EscWaitsForTheRestOfASequence) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  d.feed("[A", out);  // the rest came in time
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{0xE0, 0x48, 0}}));
  EXPECT_FALSE(d.pending());
  out.clear();
  d.feed("\x1b", out);  // Esc pressed twice: each read ends with its wait run out
  d.timeout(out);
  d.feed("\x1b", out);
  d.timeout(out);
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{0x1B, 0x01, 0}, {0x1B, 0x01, 0}}));
  out.clear();
  d.feed("\x1b\x1b", out);  // together, as terminals send Alt+Esc
  d.timeout(out);
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{0xF0, 0x01, kA}}));
  out.clear();
  d.feed("\x1b\x1bx", out);  // Esc, then Alt+x
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{0x1B, 0x01, 0}, {0, 0x2D, kA}}));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  const std::string all = "ab\x1b[1;5D\x1b[15~\xc3\xa9\x1b[<0;3;4M";
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed(all.substr(0, cut), out);
    d.feed(all.substr(cut), out);
    ASSERT_EQ(out.size(), 6u) << cut;
    EXPECT_EQ(out[2].key, (KeyEvent{0xE0, 0x73, kC}));
    EXPECT_EQ(out[4].key.ch, 0x82);
    EXPECT_EQ(out[5].kind, InputEvent::Kind::kMouse);
  }
}

TEST(KeyDecoder, BackspaceFollowsTheTerminalsEraseByte) {
  EXPECT_EQ(decode("\x08", KeyDecoder(0x08)), (std::vector<KeyEvent>{{0x08, 0x0E, 0}}));
  EXPECT_EQ(decode("\x7f", KeyDecoder(0x08)), (std::vector<KeyEvent>{{0x7F, 0x0E, kC}}));
}

TEST(KeyDecoder, SgrMouseReports) {
  struct Case {
    std::string bytes;
    MouseEvent want;
  };
  const Case cases[] = {
      {"\x1b[<0;10;5M", {MouseEvent::Kind::kPress, 9, 4, 0}},
      {"\x1b[<0;10;5m", {MouseEvent::Kind::kRelease, 9, 4, 0}},
      {"\x1b[<2;1;1M", {MouseEvent::Kind::kPress, 0, 0, 1}},      // right
      {"\x1b[<1;80;25M", {MouseEvent::Kind::kPress, 79, 24, 2}},  // middle
      {"\x1b[<35;7;8M", {MouseEvent::Kind::kMove, 6, 7, 0}},      // motion, no button
      {"\x1b[<32;7;8M", {MouseEvent::Kind::kMove, 6, 7, 0}},      // drag with left held
      {"\x1b[M !!", {MouseEvent::Kind::kPress, 0, 0, 0}},         // the old encoding
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed(c.bytes, out);
    ASSERT_EQ(out.size(), 1u) << c.bytes.substr(1);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::kMouse);
    EXPECT_EQ(out[0].mouse, c.want) << c.bytes.substr(1);
  }
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b[<64;1;1M", out);  // wheel: nothing on a PC mouse
  EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, BracketedPasteTypesTheText) {
  auto keys = decode("\x1b[200~Hi\r\n\x1b[A\xc3\xa9\x1b[201~x");
  std::vector<KeyEvent> want = {{'H', 0x23, 0}, {'i', 0x17, 0}, {0x0D, 0x1C, 0}, {'[', 0x1A, 0},
                                {'A', 0x1E, 0}, {0x82, 0, 0},   {'x', 0x2D, 0}};
  EXPECT_EQ(keys, want);
}

TEST(KeyDecoder, KittyKeysCarryLockStates) {
  KeyDecoder d;
  d.set_kitty(true);
  std::vector<InputEvent> out;
  // 'a' with Caps Lock (64) and Num Lock (128) on: mods parameter 1 + 192.
  d.feed("\x1b[97;193u", out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::kLocks);
  EXPECT_EQ(out[0].locks, (LockEvent{true, true}));
  EXPECT_EQ(out[1].key, (KeyEvent{'A', 0x1E, 0}));
  out.clear();
  d.feed("\x1b[97u\x1b[27u\x1b[97;5u\x1b[97;3u\x1b[49:33;2u\x1b[1;5D\x1b[57399;129u", out);
  std::vector<KeyEvent> want = {{'a', 0x1E, 0},  {0x1B, 0x01, 0}, {0x01, 0x1E, kC}, {0, 0x1E, kA},
                                {'!', 0x02, kS}, {0xE0, 0x73, kC}, {'0', 0x52, 0}};
  EXPECT_EQ(keys_of(out), want);
  EXPECT_EQ(out.front().locks, (LockEvent{false, false}));
  EXPECT_EQ(out.back().kind, InputEvent::Kind::kKey);
  EXPECT_EQ(out[out.size() - 2].locks, (LockEvent{false, true}));
}

TEST(KeyDecoder, TerminalRepliesAreNoKeys) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b[?1u\x1b[?62;22c", out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::kKittySupported);
  EXPECT_EQ(out[1].kind, InputEvent::Kind::kDeviceAttributes);
}

TEST(KeyDecoder, OverlongAndUnknownSequencesAreDropped) {
  EXPECT_EQ(decode("\x1b[" + std::string(500, '1') + "~z"),
            (std::vector<KeyEvent>{{'z', 0x2C, 0}}));
  EXPECT_EQ(decode("\x1b[99;99;99Xq"), (std::vector<KeyEvent>{{'q', 0x10, 0}}));
  EXPECT_EQ(decode("\xc0\xaf\xed\xa0\x80\xff"
                   "b"),
            (std::vector<KeyEvent>{{'b', 0x30, 0}}));
  EXPECT_EQ(decode("\x1b[4294967296999;5D"), (std::vector<KeyEvent>{{0xE0, 0x73, kC}}));
}

// Random bytes, random splits: the decoder must survive them all (run under ASan).
TEST(KeyDecoder, AnyByteSequenceIsSafe) {
  std::mt19937 rng(7);
  const std::string alphabet = std::string("\x1b[O<;:?~uMm0123456789\xc3\xa9\x80\xff\r\n\x7f", 27) +
                               std::string("\x00\x1a", 2);
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder d(rng() % 2 ? 0x7F : 0x08);
    d.set_kitty(rng() % 2);
    std::vector<InputEvent> out;
    std::string bytes;
    size_t n = rng() % 64;
    for (size_t i = 0; i < n; ++i) {
      bytes += rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng());
    }
    size_t at = 0;
    while (at < bytes.size()) {
      size_t len = 1 + rng() % 8;
      d.feed(bytes.substr(at, len), out);
      if (rng() % 5 == 0) d.timeout(out);
      at += len;
    }
    d.timeout(out);
    for (const auto& e : out) {
      if (e.kind == InputEvent::Kind::kMouse) {
        ASSERT_GE(e.mouse.column, 0);
        ASSERT_GE(e.mouse.row, 0);
      }
    }
  }
}

TEST(KeyDecoder, EveryShortSequenceEndsInGround) {
  // Every sequence of up to three bytes from a hostile alphabet, then a plain letter:
  // once the wait runs out the letter always comes through.
  const std::string alphabet = std::string("\x1b[O<;~M\xe2\x95\x00u", 11);
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        KeyDecoder d;
        std::vector<InputEvent> out;
        d.feed(std::string{a, b, c}, out);
        d.timeout(out);
        if (d.in_paste()) continue;
        d.feed("\x1b[X", out);  // an unknown sequence clears any old-mouse bytes
        d.timeout(out);
        out.clear();
        d.feed("k", out);
        ASSERT_FALSE(keys_of(out).empty()) << int(a) << " " << int(b) << " " << int(c);
        EXPECT_EQ(keys_of(out).back(), (KeyEvent{'k', 0x25, 0}));
      }
    }
  }
}

// Byte sequences as xterm, kitty and others send them.
struct Recorded {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
  MetaMode meta = MetaMode::kNone;
  bool kitty = false;
  KeyQuirks quirks = {};
};

class RecordedSequences : public ::testing::TestWithParam<Recorded> {};

TEST_P(RecordedSequences, GiveThePcKeys) {
  const Recorded& c = GetParam();
  KeyDecoder d;
  d.set_meta(c.meta);
  d.set_kitty(c.kitty);
  d.set_quirks(c.quirks);
  std::vector<InputEvent> out;
  d.feed(c.bytes, out);
  d.timeout(out);
  EXPECT_EQ(keys_of(out), c.keys) << c.name;
}

constexpr KeyQuirks kSt{true, false}, kAlacritty{false, true};

INSTANTIATE_TEST_SUITE_P(
    Terminals, RecordedSequences,
    ::testing::Values(
        // xterm refusing Esc for Meta: Alt+q sets bit 7 of 'q' and sends U+00F1 as UTF-8.
        Recorded{"UTF-8 meta Alt+q", "\xc3\xb1", {{0, 0x10, kA}}, MetaMode::kUtf8},
        Recorded{"UTF-8 meta Alt+Shift+Q", "\xc3\x91", {{0, 0x10, kA | kS}}, MetaMode::kUtf8},
        Recorded{"UTF-8 meta Alt+1", "\xc2\xb1", {{0, 0x78, kA}}, MetaMode::kUtf8},
        Recorded{"no meta: n tilde is text", "\xc3\xb1", {{0xA4, 0, 0}}},
        Recorded{"8-bit meta Alt+q", "\xf1", {{0, 0x10, kA}}, MetaMode::kEightBit},
        Recorded{"8-bit meta Alt+a then b",
                 "\xe1"
                 "b",
                 {{0, 0x1E, kA}, {'b', 0x30, 0}},
                 MetaMode::kEightBit},
        Recorded{"8-bit meta Alt+a alone", "\xe1", {{0, 0x1E, kA}}, MetaMode::kEightBit},
        Recorded{"8-bit meta keeps UTF-8", "\xc3\xa9", {{0x82, 0, 0}}, MetaMode::kEightBit},
        // modifyOtherKeys level 2: Ctrl+H, Ctrl+I, Ctrl+M are not Backspace, Tab, Enter.
        Recorded{"Ctrl+H", "\x1b[27;5;104~", {{0x08, 0x23, kC}}},
        Recorded{"Ctrl+I", "\x1b[27;5;105~", {{0x09, 0x17, kC}}},
        Recorded{"Ctrl+M", "\x1b[27;5;109~", {{0x0D, 0x32, kC}}},
        Recorded{
            "Backspace Tab Enter", "\x7f\t\r", {{0x08, 0x0E, 0}, {0x09, 0x0F, 0}, {0x0D, 0x1C, 0}}},
        // Replies and strings are consumed whole.
        Recorded{"OSC colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\k", {{'k', 0x25, 0}}},
        Recorded{"OSC ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\ak", {{'k', 0x25, 0}}},
        Recorded{"DCS reply", "\x1bP1$r0;48;2;1;2;3m\x1b\\k", {{'k', 0x25, 0}}},
        Recorded{"DCS version reply", "\x1bP>|XTerm(379)\x1b\\k", {{'k', 0x25, 0}}},
        Recorded{"APC", "\x1b_Gi=31;OK\x1b\\k", {{'k', 0x25, 0}}},
        Recorded{"string cancelled by CAN", "\x1b]0;x\x18k", {{'k', 0x25, 0}}},
        Recorded{"long string", "\x1b]2;" + std::string(5000, 'x') + "\ak", {{'k', 0x25, 0}}},
        Recorded{"Alt+Shift+P alone", "\x1bP", {{0, 0x19, kA | kS}}},
        Recorded{"Alt+] alone", "\x1b]", {{0xF0, 0x1B, kA}}},
        // A cursor position report is not Shift+F3; Shift+F3 still is, and so is F3 with
        // kitty's lock states among its modifiers (Caps Lock 64, Num Lock 128).
        Recorded{"cursor position report", "\x1b[12;40R", {}},
        Recorded{"Shift+F3", "\x1b[1;2R", {{0, 0x56, kS}}},
        Recorded{"kitty F3 Caps Lock", "\x1b[1;65R", {{0, 0x3D, 0}}, MetaMode::kNone, true},
        Recorded{"kitty F3 Num Lock", "\x1b[1;129R", {{0, 0x3D, 0}}, MetaMode::kNone, true},
        Recorded{"kitty F3 plain", "\x1b[R", {{0, 0x3D, 0}}, MetaMode::kNone, true},
        Recorded{"kitty Ctrl+F3 Num Lock", "\x1b[1;133R", {{0, 0x60, kC}}, MetaMode::kNone, true},
        // rxvt: Esc before a whole sequence is Alt with that key; its own suffixes are
        // Shift ($), Ctrl (^) and both (@), CSI a-d Shift and SS3 a-d Ctrl with a cursor
        // key, and Shift adds ten to a function key (so Shift+F1 is F11's 23~).
        Recorded{"rxvt Alt+Down", "\x1b\x1b[B", {{0, 0xA0, kA}}},
        Recorded{"rxvt Alt+F1", "\x1b\x1b[11~", {{0, 0x68, kA}}},
        Recorded{"rxvt Alt+Esc", "\x1b\x1b", {{0xF0, 0x01, kA}}},
        Recorded{"rxvt Shift+F3", "\x1b[25~", {{0, 0x56, kS}}},
        Recorded{"rxvt Shift+F10", "\x1b[34~", {{0, 0x5D, kS}}},
        Recorded{"rxvt Shift+F11", "\x1b[23$", {{0, 0x87, kS}}},
        Recorded{"rxvt Shift+F12 then z", "\x1b[24$z", {{0, 0x88, kS}, {'z', 0x2C, 0}}},
        Recorded{"rxvt Ctrl+F1", "\x1b[11^", {{0, 0x5E, kC}}},
        Recorded{"rxvt Ctrl+F11", "\x1b[23^", {{0, 0x89, kC}}},
        Recorded{"rxvt Ctrl+Shift+F12", "\x1b[24@", {{0, 0x8A, kC | kS}}},
        Recorded{"rxvt Shift+Up", "\x1b[a", {{0xE0, 0x48, kS}}},
        Recorded{"rxvt Ctrl+Up", "\x1bOa", {{0xE0, 0x8D, kC}}},
        Recorded{"rxvt Ctrl+Left", "\x1bOd", {{0xE0, 0x73, kC}}},
        Recorded{"rxvt Shift+Home", "\x1b[7$", {{0xE0, 0x47, kS}}},
        Recorded{"rxvt Ctrl+Home", "\x1b[7^", {{0xE0, 0x77, kC}}},
        Recorded{"rxvt Ctrl+Shift+Home", "\x1b[7@", {{0xE0, 0x77, kC | kS}}},
        Recorded{"rxvt Shift+End", "\x1b[8$", {{0xE0, 0x4F, kS}}},
        Recorded{"rxvt Ctrl+Del", "\x1b[3^", {{0xE0, 0x93, kC}}},
        Recorded{"rxvt Ctrl+Ins", "\x1b[2^", {{0xE0, 0x92, kC}}},
        Recorded{"rxvt Ctrl+PgUp", "\x1b[5^", {{0xE0, 0x84, kC}}},
        Recorded{"rxvt Alt+a",
                 "\x1b"
                 "a",
                 {{0, 0x1E, kA}}},
        // tmux after Esc and F3 within its escape-time: Meta+F3.
        Recorded{"tmux Alt+F3", "\x1b\x1bOR", {{0, 0x6A, kA}}},
        Recorded{"Linux console Alt+F1", "\x1b\x1b[[A", {{0, 0x68, kA}}},
        Recorded{"ANSI mode report is no key", "\x1b[12;2$yk", {{'k', 0x25, 0}}},
        // xterm's modifyOtherKeys reports the character X made with Caps Lock and Shift:
        // Shift with Caps Lock on gives the small letter, as on a PC.
        Recorded{"modifyOtherKeys Caps+Shift+a", "\x1b[27;2;97~", {{'a', 0x1E, kS}}},
        Recorded{"modifyOtherKeys Shift+a", "\x1b[27;2;65~", {{'A', 0x1E, kS}}},
        Recorded{"modifyOtherKeys Caps+Ctrl+a", "\x1b[27;5;65~", {{0x01, 0x1E, kC}}},
        // The keypad with Ctrl gives its cursor key's Ctrl code at any Num Lock.
        Recorded{"xterm Ctrl+keypad 7 Num Lock", "\x1bO5w", {{0, 0x77, kC}}},
        Recorded{"xterm Ctrl+keypad point", "\x1bO5n", {{0, 0x93, kC}}},
        Recorded{"kitty Ctrl+keypad 7 Num Lock",
                 "\x1b[57406;133u",
                 {{0, 0x77, kC}},
                 MetaMode::kNone,
                 true},
        // st in application keypad mode: its keypad arrows take the digits' codes.
        Recorded{"st keypad Down", "\x1bOr", {{0, 0x50, 0}}, MetaMode::kNone, false, kSt},
        Recorded{"st keypad Up", "\x1bOx", {{0, 0x48, 0}}, MetaMode::kNone, false, kSt},
        Recorded{"st keypad Left", "\x1bOt", {{0, 0x4B, 0}}, MetaMode::kNone, false, kSt},
        Recorded{"xterm keypad 2", "\x1bOr", {{'2', 0x50, 0}}},
        // Alacritty's keypad Enter is LF; elsewhere LF is Ctrl+J.
        Recorded{
            "alacritty keypad Enter", "\n", {{0x0D, 0xE0, 0}}, MetaMode::kNone, false, kAlacritty},
        Recorded{"Ctrl+J", "\n", {{0x0A, 0x24, kC}}},
        // The keypad in application mode and under kitty.
        Recorded{"keypad 1 application", "\x1bOq", {{'1', 0x4F, 0}}},
        Recorded{"keypad minus application", "\x1bOm", {{'-', 0x4A, 0}}},
        Recorded{"keypad 5 without Num Lock", "\x1b[E", {{0, 0x4C, 0}}},
        Recorded{"kitty keypad 1", "\x1b[57400u", {{'1', 0x4F, 0}}, MetaMode::kNone, true},
        Recorded{"kitty keypad End", "\x1b[57424u", {{0, 0x4F, 0}}, MetaMode::kNone, true},
        Recorded{
            "kitty keypad 5 no Num Lock", "\x1b[57427u", {{0, 0x4C, 0}}, MetaMode::kNone, true},
        // Other layouts under kitty: code, shifted key, base-layout key.
        Recorded{"Russian Ctrl+Q", "\x1b[1081::113;5u", {{0x11, 0x10, kC}}, MetaMode::kNone, true},
        Recorded{"Russian Alt+Q", "\x1b[1081::113;3u", {{0, 0x10, kA}}, MetaMode::kNone, true},
        Recorded{"Russian letter", "\x1b[1081::113u", {}, MetaMode::kNone, true},
        Recorded{"base key a control character",
                 "\x1b[83::3;6u",
                 {{0x13, 0x1F, kC | kS}},
                 MetaMode::kNone,
                 true},
        Recorded{"Greek alpha", "\x1b[945::97u", {{0xE0, 0x1E, 0}}, MetaMode::kNone, true},
        Recorded{"Greek sigma Caps", "\x1b[963::115;65u", {{0xE4, 0x1F, 0}}, MetaMode::kNone, true},
        Recorded{
            "Greek sigma Shift", "\x1b[963:931:115;2u", {{0xE4, 0x1F, kS}}, MetaMode::kNone, true},
        Recorded{"Hebrew Ctrl+A", "\x1b[1513::97;5u", {{0x01, 0x1E, kC}}, MetaMode::kNone, true},
        Recorded{"French Alt+A", "\x1b[97::113;3u", {{0, 0x10, kA}}, MetaMode::kNone, true},
        Recorded{"Spanish n Caps", "\x1b[241::59;65u", {{0xA5, 0x27, 0}}, MetaMode::kNone, true},
        Recorded{"e acute Caps", "\x1b[233::50;65u", {{0x90, 0x03, 0}}, MetaMode::kNone, true},
        Recorded{"a umlaut Caps", "\x1b[228::39;65u", {{0x8E, 0x28, 0}}, MetaMode::kNone, true},
        Recorded{
            "a acute Caps keeps", "\x1b[225::39;65u", {{0xA0, 0x28, 0}}, MetaMode::kNone, true},
        Recorded{"a umlaut Caps+Shift",
                 "\x1b[228:196:39;66u",
                 {{0x84, 0x28, kS}},
                 MetaMode::kNone,
                 true},
        // Alt with a symbol key keeps Shift and Ctrl.
        Recorded{"kitty Alt+Shift+1", "\x1b[49:33;4u", {{0, 0x78, kA | kS}}, MetaMode::kNone, true},
        Recorded{"kitty Ctrl+Alt+;", "\x1b[59;7u", {{0xF0, 0x27, kA | kC}}, MetaMode::kNone, true}),
    [](const auto& info) {
      std::string n;
      for (char c : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// win32-input-mode records as the published format lays them out: CSI Vk ; Sc ; Uc ; Kd ;
// Cs ; Rc _ with the console's control key state (Shift 10h, left Ctrl 08h, left Alt 02h,
// right Alt 01h, Num Lock 20h, Scroll Lock 40h, Caps Lock 80h, enhanced key 100h).
TEST(KeyDecoder, Win32InputRecords) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  const Case cases[] = {
      {"a down and up", "\x1b[65;30;97;1;32;1_\x1b[65;30;97;0;32;1_", {{'a', 0x1E, 0}}},
      {"Shift down, A, Shift up",
       "\x1b[16;42;0;1;48;1_\x1b[65;30;65;1;48;1_\x1b[16;42;0;0;32;1_",
       {{'A', 0x1E, kS}}},
      {"Caps Lock and Shift give the small letter", "\x1b[65;30;97;1;144;1_", {{'a', 0x1E, kS}}},
      {"Ctrl+A", "\x1b[65;30;1;1;8;1_", {{0x01, 0x1E, kC}}},
      {"Alt+A", "\x1b[65;30;97;1;2;1_", {{0, 0x1E, kA}}},
      {"Ctrl+1 gives nothing", "\x1b[49;2;0;1;8;1_", {}},
      {"AltGr+Q on a German layout", "\x1b[81;16;64;1;9;1_", {{'@', 0x10, 0}}},
      {"French A at Q's place", "\x1b[65;16;97;1;0;1_", {{'a', 0x10, 0}}},
      {"F1", "\x1b[112;59;0;1;0;1_", {{0, 0x3B, 0}}},
      {"Shift+F1", "\x1b[112;59;0;1;16;1_", {{0, 0x54, kS}}},
      {"F11", "\x1b[122;87;0;1;0;1_", {{0, 0x85, 0}}},
      {"Alt+F12", "\x1b[123;88;0;1;2;1_", {{0, 0x8C, kA}}},
      {"grey Up", "\x1b[38;72;0;1;256;1_", {{0xE0, 0x48, 0}}},
      {"Ctrl+grey Up", "\x1b[38;72;0;1;264;1_", {{0xE0, 0x8D, kC}}},
      {"keypad 8 with Num Lock", "\x1b[104;72;56;1;32;1_", {{'8', 0x48, 0}}},
      {"keypad 8 without Num Lock", "\x1b[38;72;0;1;0;1_", {{0, 0x48, 0}}},
      {"Shift+keypad 7 with Num Lock", "\x1b[36;71;0;1;48;1_", {{0, 0x47, kS}}},
      {"Ctrl+keypad 7 with Num Lock", "\x1b[103;71;0;1;40;1_", {{0, 0x77, kC}}},
      {"keypad minus", "\x1b[109;74;45;1;32;1_", {{'-', 0x4A, 0}}},
      {"keypad Enter", "\x1b[13;28;13;1;256;1_", {{0x0D, 0xE0, 0}}},
      {"keypad slash", "\x1b[111;53;47;1;288;1_", {{'/', 0xE0, 0}}},
      {"Esc", "\x1b[27;1;27;1;0;1_", {{0x1B, 0x01, 0}}},
      {"Backspace", "\x1b[8;14;8;1;0;1_", {{0x08, 0x0E, 0}}},
      {"Shift+Tab", "\x1b[9;15;9;1;16;1_", {{0, 0x0F, kS}}},
      {"Ctrl+Enter", "\x1b[13;28;10;1;8;1_", {{0x0A, 0x1C, kC}}},
      {"held key repeats",
       "\x1b[65;30;97;1;0;3_",
       {{'a', 0x1E, 0}, {'a', 0x1E, 0}, {'a', 0x1E, 0}}},
      {"Alt+keypad code, given as Alt goes up",
       "\x1b[18;56;0;1;34;1_\x1b[98;80;0;1;34;1_\x1b[18;56;233;0;32;1_",
       {{0x82, 0, 0}}},
      {"Alt+keypad code without Num Lock",
       "\x1b[18;56;0;1;2;1_\x1b[35;79;0;1;2;1_\x1b[18;56;65;0;0;1_",
       {{'A', 0x1E, 0}}},
      {"input method character", "\x1b[0;0;252;1;0;1_", {{0x81, 0, 0}}},
      {"virtual key alone", "\x1b[37;0;0;1;0;1_", {{0xE0, 0x4B, 0}}},
      {"Caps Lock key alone", "\x1b[20;58;0;1;128;1_", {}},
      {"surrogate half", "\x1b[0;0;55357;1;0;1_", {}},
      {"fields left out", "\x1b[_", {}},
      {"huge repeat is bounded", "\x1b[65;30;97;1;0;99999_",
       std::vector<KeyEvent>(32, {'a', 0x1E, 0})},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed(c.bytes, out);
    EXPECT_EQ(keys_of(out), c.keys) << c.name;
  }
  // Every record carries the three lock states.
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b[20;58;0;0;224;1_", out);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].kind, InputEvent::Kind::kLocks);
  EXPECT_TRUE(out[0].locks.caps && out[0].locks.num && out[0].locks.scroll);
  EXPECT_TRUE(out[0].locks.scroll_known);
}

TEST(KeyDecoder, ALoneHighByteInAReadIsAKeyWithTheMetaBit) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  auto read = [&](std::initializer_list<uint8_t> bytes) {
    const std::vector<uint8_t> b(bytes);
    d.feed_read(b.data(), b.size(), out);
  };
  read({0xB1});  // Alt+1 with bit 7: no character begins so
  EXPECT_EQ(d.meta_bit_keys(), 1u);
  read({0xE1});  // Alt+a: it might begin a character, so it waits as Esc does
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  EXPECT_EQ(d.meta_bit_keys(), 2u);
  read({0xC3, 0xA1});  // a whole character is text
  read({0xC3});        // and so is one split over two reads
  read({0xA1});
  read({0xE1});  // a lone lead byte broken off by the next key
  read({'b'});
  read({0xE1});  // or by another lone one
  read({0xE2});
  d.timeout(out);
  EXPECT_EQ(d.meta_bit_keys(), 5u);
  std::vector<KeyEvent> want = {{0, 0x78, kA}, {0, 0x1E, kA},  {0xA0, 0, 0},  {0xA0, 0, 0},
                                {0, 0x1E, kA}, {'b', 0x30, 0}, {0, 0x1E, kA}, {0, 0x30, kA}};
  EXPECT_EQ(keys_of(out), want);
}

TEST(KeyDecoder, StringsAndModeRepliesAreReported) {
  const std::string all = "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?1036;2$y\x1b]11;x\a";
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed(all.substr(0, cut), out);
    d.feed(all.substr(cut), out);
    ASSERT_EQ(out.size(), 3u) << cut;
    EXPECT_EQ(out[0].kind, InputEvent::Kind::kString);
    EXPECT_EQ(out[0].text, "P1$r0;48:2::1:2:3m");
    EXPECT_EQ(out[1].kind, InputEvent::Kind::kModeReport);
    EXPECT_EQ(out[1].mode, 1036u);
    EXPECT_EQ(out[1].value, 2u);
    EXPECT_EQ(out[2].text, "]11;x");
  }
}

TEST(KeyDecoder, AStringWaitsPastTheEscWaitUntilQuiet) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b]11;rgb:00", out);
  EXPECT_FALSE(d.pending());  // no Esc wait: a reply may come in pieces
  EXPECT_TRUE(d.in_string());
  d.timeout(out);
  d.feed("00/0000\x1b\\", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text.size(), std::string("]11;rgb:0000/0000").size());
  out.clear();
  d.feed("\x1bP" + std::string(100, 'z'), out);  // never ended
  d.quiet(out);
  d.feed("k", out);
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{'k', 0x25, 0}}));
}

TEST(KeyDecoder, KittyLockKeysChangeTheirLockAtOnce) {
  KeyDecoder d;
  d.set_kitty(true);
  struct Case {
    std::string bytes;
    std::vector<LockEvent> locks;
  };
  // The modifiers of a lock key's own event are the states before it.
  const Case cases[] = {
      {"\x1b[57358u", {{true, false, false}}},      // Caps Lock pressed: on
      {"\x1b[57358;65u", {{false, false, false}}},  // pressed with it on: off
      {"\x1b[57360;65u", {{true, true, false}}},    // Num Lock, Caps Lock on
      {"\x1b[57359;129u", {{false, true, true}}},   // Scroll Lock: flips
      {"\x1b[57358;1:3u", {}},                      // a release changes nothing
      {"\x1b[57358;1:2u", {}},                      // nor does a repeat
  };
  for (const Case& c : cases) {
    std::vector<InputEvent> out;
    d.feed(c.bytes, out);
    std::vector<LockEvent> got;
    for (const auto& e : out) {
      EXPECT_NE(e.kind, InputEvent::Kind::kKey) << c.bytes.substr(1);
      if (e.kind == InputEvent::Kind::kLocks) got.push_back(e.locks);
    }
    EXPECT_EQ(got, c.locks) << c.bytes.substr(1);
  }
}

TEST(KeyDecoder, APasteWithNoEndMarkerEndsWhenQuiet) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b[200~ab\x1b", out);
  EXPECT_TRUE(d.in_paste());
  d.quiet(out);  // the Esc held as a possible end marker is a key after all
  EXPECT_FALSE(d.in_paste());
  d.timeout(out);
  d.feed("\x1b[200~c\x1b[2", out);
  d.quiet(out);  // a broken-off sequence is no key
  d.timeout(out);
  d.feed("d", out);
  std::vector<KeyEvent> want = {
      {'a', 0x1E, 0}, {'b', 0x30, 0}, {0x1B, 0x01, 0}, {'c', 0x2E, 0}, {'d', 0x20, 0}};
  EXPECT_EQ(keys_of(out), want);
}

}  // namespace
}  // namespace pcbas::term
