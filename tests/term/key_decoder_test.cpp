#include "term/key_decoder.h"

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
        KeyCase{"AltMinus", "\x1b-", 0, 0x82, kA}, KeyCase{"AltSemicolon", "\x1b;", 0, 0x27, kA},
        KeyCase{"AltShiftO (timeout)", "\x1bO", 0, 0x18, kA | kS},
        KeyCase{"Alt[ (timeout)", "\x1b[", 0, 0x1A, kA}, KeyCase{"F1 ss3", "\x1bOP", 0, 0x3B, 0},
        KeyCase{"F4 ss3", "\x1bOS", 0, 0x3E, 0}, KeyCase{"F1 linux", "\x1b[[A", 0, 0x3B, 0},
        KeyCase{"F5 linux", "\x1b[[E", 0, 0x3F, 0}, KeyCase{"F5", "\x1b[15~", 0, 0x3F, 0},
        KeyCase{"F6", "\x1b[17~", 0, 0x40, 0}, KeyCase{"F10", "\x1b[21~", 0, 0x44, 0},
        KeyCase{"F11", "\x1b[23~", 0, 0x85, 0}, KeyCase{"F12", "\x1b[24~", 0, 0x86, 0},
        KeyCase{"ShiftF1", "\x1b[1;2P", 0, 0x54, kS}, KeyCase{"CtrlF5", "\x1b[15;5~", 0, 0x62, kC},
        KeyCase{"AltF12", "\x1b[24;3~", 0, 0x8C, kA}, KeyCase{"Up", "\x1b[A", 0, 0x48, 0},
        KeyCase{"Down ss3", "\x1bOB", 0, 0x50, 0}, KeyCase{"Right", "\x1b[C", 0, 0x4D, 0},
        KeyCase{"Left", "\x1b[D", 0, 0x4B, 0}, KeyCase{"Home", "\x1b[H", 0, 0x47, 0},
        KeyCase{"End", "\x1b[F", 0, 0x4F, 0}, KeyCase{"Home vt", "\x1b[1~", 0, 0x47, 0},
        KeyCase{"End vt", "\x1b[4~", 0, 0x4F, 0}, KeyCase{"PgUp", "\x1b[5~", 0, 0x49, 0},
        KeyCase{"PgDn", "\x1b[6~", 0, 0x51, 0}, KeyCase{"Ins", "\x1b[2~", 0, 0x52, 0},
        KeyCase{"Del", "\x1b[3~", 0, 0x53, 0}, KeyCase{"CtrlLeft", "\x1b[1;5D", 0, 0x73, kC},
        KeyCase{"CtrlRight", "\x1b[1;5C", 0, 0x74, kC},
        KeyCase{"CtrlHome", "\x1b[1;5H", 0, 0x77, kC}, KeyCase{"CtrlEnd", "\x1b[1;5F", 0, 0x75, kC},
        KeyCase{"ShiftUp", "\x1b[1;2A", 0, 0x48, kS}, KeyCase{"AltDown", "\x1b[1;3B", 0, 0xA0, kA},
        KeyCase{"CtrlPgDn", "\x1b[6;5~", 0, 0x76, kC},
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
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{0, 0x48, 0}}));
  EXPECT_FALSE(d.pending());
  out.clear();
  d.feed("\x1b\x1b", out);  // Esc pressed twice
  d.timeout(out);
  EXPECT_EQ(keys_of(out), (std::vector<KeyEvent>{{0x1B, 0x01, 0}, {0x1B, 0x01, 0}}));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  const std::string all = "ab\x1b[1;5D\x1b[15~\xc3\xa9\x1b[<0;3;4M";
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed(all.substr(0, cut), out);
    d.feed(all.substr(cut), out);
    ASSERT_EQ(out.size(), 6u) << cut;
    EXPECT_EQ(out[2].key, (KeyEvent{0, 0x73, kC}));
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
                                {'!', 0x02, kS}, {0, 0x73, kC},   {'0', 0x52, 0}};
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
  EXPECT_EQ(decode("\x1b[4294967296999;5D"), (std::vector<KeyEvent>{{0, 0x73, kC}}));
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

}  // namespace
}  // namespace pcbas::term
