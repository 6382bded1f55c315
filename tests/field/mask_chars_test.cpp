/*
 * Checks how template letters judge characters and how a run-coded template body is read position
 * by position. TESTCHAR decides whether a character fits a letter and which byte is stored,
 * CHKTEMP tells a letter from a literal, and GETMASKC finds the template character at a position.
 * They take the letter set from ACTIVET, where zero is the general set and nonzero the numeric
 * one, so a test picks the set before it calls them. GETMASKC is also compared on random bodies
 * with a plain byte walk and with expand_template.
 */
#include "field/mask_chars.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

// pc stands before lib because members are built in declaration order and the Library takes the
// VirtualPc in its constructor. GoogleTest makes a new fixture for each test, so a change to
// ACTIVET or cp437_letters in one test does not reach the next.
class MaskTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};

  void use_set(bool numeric) { lib.ACTIVET = numeric ? 0xFF : 0; }
};

struct TestCase {
  uint8_t ch;
  uint8_t letter;
  bool accepted;
  uint8_t store;  // checked only when accepted
};

void expect_cases(const Library& lib, const std::vector<TestCase>& cases) {
  for (const auto& c : cases) {
    const CharTest r = TESTCHAR(lib, c.ch, c.letter);
    EXPECT_EQ(r.accepted, c.accepted) << "char " << int(c.ch) << " letter " << c.letter;
    // Both flags must be true before store is compared, so a wrong verdict is reported once and
    // not followed by a second failure about a byte that has no meaning.
    if (c.accepted && r.accepted) {
      EXPECT_EQ(r.store, c.store) << "char " << int(c.ch) << " letter " << c.letter;
    }
  }
}

TEST_F(MaskTest, TestcharUnderTheGeneralSet) {
  use_set(false);
  // Several refused characters sit on the edges of ranges: '@' and '[' stand just before 'A' and
  // just after 'Z', '`' just before 'a', 31 just below the space and 127 just above '~'. An
  // off-by-one comparison would let one of them in. E, B, U and L may change the case of what they
  // store; A, N and X keep it as typed.
  expect_cases(lib, {
                        {'7', '9', true, '7'},  {'a', '9', false, 0},  {' ', '9', false, 0},
                        {'-', '#', true, '-'},  {'+', '#', true, '+'}, {'.', '#', false, 0},
                        {'3', '#', true, '3'},
                        {'e', 'E', true, 'E'},  {'d', 'E', true, 'D'}, {'E', 'E', true, 'E'},
                        {'5', 'E', true, '5'},  {'-', 'E', true, '-'}, {'+', 'E', true, '+'},
                        {'x', 'E', false, 0},
                        {'y', 'B', true, 'Y'},  {'N', 'B', true, 'N'}, {'n', 'B', true, 'N'},
                        {'x', 'B', false, 0},   {'1', 'B', false, 0},
                        {'q', 'U', true, 'Q'},  {'Q', 'U', true, 'Q'}, {'1', 'U', false, 0},
                        {'Q', 'L', true, 'q'},  {'q', 'L', true, 'q'}, {'1', 'L', false, 0},
                        {'z', 'N', true, 'z'},  {'5', 'N', true, '5'}, {'_', 'N', false, 0},
                        {'Z', 'A', true, 'Z'},  {'m', 'A', true, 'm'}, {'5', 'A', false, 0},
                        {'@', 'A', false, 0},   {'[', 'A', false, 0},  {'`', 'A', false, 0},
                        {' ', 'X', true, ' '},  {'~', 'X', true, '~'}, {127, 'X', false, 0},
                        {31, 'X', false, 0},    {0, 'X', false, 0},
                        // $ and * are literals here.
                        {'5', '$', false, 0},   {'5', '*', false, 0},  {'5', '.', false, 0},
                    });
}

TEST_F(MaskTest, TestcharUnderTheNumericSet) {
  use_set(true);
  std::vector<TestCase> cases;
  for (uint8_t letter : {'$', '*', '#'}) {
    cases.push_back({'5', letter, true, '5'});
    cases.push_back({'+', letter, true, '+'});
    cases.push_back({'-', letter, true, '-'});
    cases.push_back({'.', letter, false, 0});
    cases.push_back({'a', letter, false, 0});
  }
  cases.insert(cases.end(), {
                                {'5', '9', true, '5'}, {'-', '9', false, 0},
                                {'e', 'E', true, 'E'}, {'d', 'E', true, 'D'},
                                {'x', 'E', false, 0},
                            });
  expect_cases(lib, cases);
  // The general set's other letters are literals under the numeric one.
  for (uint8_t letter : {'A', 'B', 'N', 'X', 'U', 'L'}) {
    for (int ch = 0; ch < 256; ++ch) {
      EXPECT_FALSE(TESTCHAR(lib, static_cast<uint8_t>(ch), letter).accepted) << letter << ch;
    }
  }
}

TEST_F(MaskTest, NoLetterAcceptsBytesFrom127Up) {
  for (bool numeric : {false, true}) {
    use_set(numeric);
    for (int letter = 0; letter < 256; ++letter) {
      for (int ch = 127; ch < 256; ++ch) {
        EXPECT_FALSE(TESTCHAR(lib, static_cast<uint8_t>(ch), static_cast<uint8_t>(letter)).accepted)
            << letter << " " << ch;
      }
    }
  }
}

// The opt-in extension: code page 437's letters fit the letter masks, with their cases.
TEST_F(MaskTest, CodePageLettersWhenTheExtensionIsOn) {
  // The case change follows code page pairs, not a fixed distance: é to É goes from 82h to 90h and
  // ñ to Ñ from A4h to A5h, whereas ASCII letters differ by 20h.
  use_set(false);
  lib.cp437_letters = true;
  expect_cases(lib, {
                        {0x82, 'A', true, 0x82},   // é
                        {0x82, 'U', true, 0x90},   // é as É
                        {0x90, 'L', true, 0x82},   // É as é
                        {0xA4, 'U', true, 0xA5},   // ñ as Ñ
                        {0xA0, 'U', true, 0xA0},   // á has no capital: as typed
                        {0xA0, 'L', true, 0xA0},
                        {0x9A, 'N', true, 0x9A},   // Ü
                        {0xE1, 'X', true, 0xE1},   // ß
                        {0x81, 'X', true, 0x81},   // ü
                        {0x82, '9', false, 0},     // digits stay digits
                        {0x82, 'B', false, 0},
                        {0x82, 'E', false, 0},
                        {0x9B, 'X', false, 0},     // ¢ is no letter
                        {0xB3, 'A', false, 0},     // nor a line-drawing character
                        {0x7F, 'X', false, 0},
                        {'j', 'U', true, 'J'},     // ASCII as before
                        {'Q', 'L', true, 'q'},
                    });
  // The numeric set takes none of them.
  use_set(true);
  for (uint8_t letter : {'9', '$', '*', '#', 'E'}) {
    EXPECT_FALSE(TESTCHAR(lib, 0x82, letter).accepted) << letter;
  }
  // Off again, the library is exact: nothing past 126 fits.
  use_set(false);
  lib.cp437_letters = false;
  for (uint8_t letter : {'A', 'N', 'X', 'U', 'L'}) {
    EXPECT_FALSE(TESTCHAR(lib, 0x82, letter).accepted) << letter;
  }
}

TEST_F(MaskTest, XAcceptsExactlyThePrintables) {
  use_set(false);
  for (int ch = 0; ch < 256; ++ch) {
    const CharTest r = TESTCHAR(lib, static_cast<uint8_t>(ch), 'X');
    EXPECT_EQ(r.accepted, ch >= 32 && ch <= 126) << ch;
    if (r.accepted) {
      EXPECT_EQ(r.store, ch);
    }
  }
}

TEST_F(MaskTest, ChktempFollowsTheSetInForce) {
  struct Case {
    uint8_t c;
    bool general, numeric;
  };
  const Case cases[] = {
      {'9', true, true},   {'#', true, true},   {'E', true, true},   {'A', true, false},
      {'B', true, false},  {'N', true, false},  {'X', true, false},  {'U', true, false},
      {'L', true, false},  {'$', false, true},  {'*', false, true},  {'.', false, false},
      {'(', false, false}, {',', false, false}, {' ', false, false}, {'e', false, false},
      {'x', false, false}, {0, false, false},   {0x1B, false, false}, {0xFF, false, false},
  };
  for (const auto& c : cases) {
    use_set(false);
    EXPECT_EQ(CHKTEMP(lib, c.c), c.general) << int(c.c);
    use_set(true);
    EXPECT_EQ(CHKTEMP(lib, c.c), c.numeric) << int(c.c);
  }
  // Any nonzero ACTIVET picks the numeric set.
  lib.ACTIVET = 1;
  // '$' is a letter in the numeric set alone and 'X' in the general set alone, so the two calls
  // together tell which set was picked.
  EXPECT_TRUE(CHKTEMP(lib, '$'));
  EXPECT_FALSE(CHKTEMP(lib, 'X'));
}

TEST_F(MaskTest, TestcharAcceptsNothingForALiteral) {
  for (bool numeric : {false, true}) {
    use_set(numeric);
    for (int letter = 0; letter < 256; ++letter) {
      // Ties the two services together: what CHKTEMP calls a literal, TESTCHAR must refuse for all
      // 256 characters.
      if (CHKTEMP(lib, static_cast<uint8_t>(letter))) continue;
      for (int ch = 0; ch < 256; ++ch) {
        ASSERT_FALSE(TESTCHAR(lib, static_cast<uint8_t>(ch), static_cast<uint8_t>(letter)).accepted);
      }
    }
  }
}

// 1Bh opens a run record of three bytes: 1Bh, count, character. These 13 bytes cover 1 + 3 + 1 + 1
// + 3 + 1 + 4 = 14 positions. The function byte of a compiled picture is not part of the body.
const std::vector<uint8_t> kTelephoneBody = {'(', 0x1B, 3, '9', ')', ' ', 0x1B,
                                             3,   '9',  '-', 0x1B, 4, '9'};

TEST_F(MaskTest, GetmaskcReadsTheTelephoneBody) {
  const std::string expected = "(999) 999-9999";
  for (bool numeric : {false, true}) {
    use_set(numeric);
    for (uint16_t p = 0; p < expected.size(); ++p) {
      EXPECT_EQ(GETMASKC(lib, kTelephoneBody.data(), 13, p), expected[p]) << p;
    }
    const uint8_t dflt = numeric ? '9' : 'X';
    for (uint16_t p : {14, 15, 100, 254}) {
      EXPECT_EQ(GETMASKC(lib, kTelephoneBody.data(), 13, p), dflt) << p;
    }
  }
}

TEST_F(MaskTest, GetmaskcEmptyBodiesAndEmptyRuns) {
  for (bool numeric : {false, true}) {
    use_set(numeric);
    const uint8_t dflt = numeric ? '9' : 'X';
    for (uint16_t p : {0, 1, 80, 254, 255, 65535}) {
      EXPECT_EQ(GETMASKC(lib, nullptr, 0, p), dflt);
      EXPECT_EQ(GETMASKC(lib, kTelephoneBody.data(), 0, p), dflt);
    }
  }
  use_set(false);
  const uint8_t empty_run[] = {0x1B, 0, 'A', 'B'};
  // A count of 0 covers nothing, but its record still takes three bytes: 'A' is skipped and 'B' is
  // position 0.
  EXPECT_EQ(GETMASKC(lib, empty_run, 4, 0), 'B');
  EXPECT_EQ(GETMASKC(lib, empty_run, 4, 1), 'X');
  // A run record may give 1Bh itself.
  const uint8_t escape_run[] = {0x1B, 2, 0x1B, 'Z'};
  // The run covers positions 0 and 1. Its third byte is taken as it is, so a 1Bh there opens no
  // new record.
  EXPECT_EQ(GETMASKC(lib, escape_run, 4, 1), 0x1B);
  EXPECT_EQ(GETMASKC(lib, escape_run, 4, 2), 'Z');
}

TEST_F(MaskTest, GetmaskcPositionsFrom255GiveTheDefaultLetter) {
  // No template describes a position from 255 on, even a body that covers more.
  const uint8_t wide[] = {0x1B, 255, '-', 0x1B, 255, '/'};
  for (bool numeric : {false, true}) {
    use_set(numeric);
    const uint8_t dflt = numeric ? '9' : 'X';
    // The first run covers 0 to 254, so 254 is the last position to get a template character. The
    // second would cover 255 to 509, yet '/' must not come back below.
    EXPECT_EQ(GETMASKC(lib, wide, 6, 254), '-');
    for (uint16_t p : {255, 256, 300, 509, 32767, 65535}) {
      EXPECT_EQ(GETMASKC(lib, wide, 6, p), dflt) << p;
    }
  }
}

TEST_F(MaskTest, GetmaskcCountsPastByteWrap) {
  // Two runs of 200: the second covers positions 200 to 254 of the template.
  use_set(false);
  const uint8_t body[] = {0x1B, 200, '-', 0x1B, 200, '/', '.'};
  // With an 8-bit count the second run would bring the total to 400 - 256 = 144, short of the 201
  // needed for position 200, and the walk would miss it. These results need a wider count.
  EXPECT_EQ(GETMASKC(lib, body, 7, 199), '-');
  EXPECT_EQ(GETMASKC(lib, body, 7, 200), '/');
  EXPECT_EQ(GETMASKC(lib, body, 7, 254), '/');
}

TEST_F(MaskTest, GetmaskcIgnoresARunRecordCutShort) {
  use_set(false);
  // Exact-size heap copies, so a read past the end shows under the sanitizers.
  const std::vector<std::vector<uint8_t>> bodies = {{'-', 0x1B}, {'-', 0x1B, 5}, {0x1B}, {0x1B, 9}};
  for (const auto& b : bodies) {
    auto heap = std::make_unique<uint8_t[]>(b.size());
    std::copy(b.begin(), b.end(), heap.get());
    // In the bodies that begin with '-', position 0 is the one position described. The record
    // after it lacks its character, or its count as well, and must give the default letter.
    const bool lead = b[0] == '-';
    for (uint16_t p = 0; p < 12; ++p) {
      EXPECT_EQ(GETMASKC(lib, heap.get(), static_cast<uint16_t>(b.size()), p),
                lead && p == 0 ? '-' : 'X');
    }
  }
}

// The walk as the format describes it, with 8-bit counts; it agrees with GETMASKC for
// whole-record bodies of at most 255 positions and positions below 255.
uint8_t reference_walk(const std::vector<uint8_t>& body, int position, uint8_t dflt) {
  // Counts positions from 1, so position 254 gives 255, the largest target a byte can hold. In the
  // telephone body position 2 has target 3: '(' brings covered to 1, the run of 3 to 4, and 4 >= 3
  // returns '9'.
  const uint8_t target = static_cast<uint8_t>(position + 1);
  uint8_t covered = 0;
  for (size_t i = 0; i < body.size();) {
    if (body[i] == 0x1B) {
      // Reads two bytes past the 1Bh without a bounds check, so the caller must pass whole
      // records.
      covered = static_cast<uint8_t>(covered + body[i + 1]);
      if (covered >= target) return body[i + 2];
      i += 3;
    } else {
      covered = static_cast<uint8_t>(covered + 1);
      if (covered == target) return body[i];
      ++i;
    }
  }
  return dflt;
}

TEST_F(MaskTest, GetmaskcMatchesTheByteWalkOnWellFormedBodies) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 500; ++round) {
    std::vector<uint8_t> body;
    int positions = 0;
    while (true) {
      const bool run = rng() % 3 == 0;
      const int k = run ? static_cast<int>(rng() % 20) : 1;
      // Checked before anything is appended, so the body stays within 255 positions and ends on a
      // whole record, as reference_walk requires.
      if (positions + k > 255 || body.size() > 200) break;
      const uint8_t c = static_cast<uint8_t>("9#EXAB.-($*"[rng() % 11]);
      if (run) {
        body.insert(body.end(), {0x1B, static_cast<uint8_t>(k), c});
      } else {
        body.push_back(c);
      }
      positions += k;
    }
    use_set(round % 2 == 1);
    for (int p = 0; p < 255; ++p) {
      ASSERT_EQ(GETMASKC(lib, body.data(), static_cast<uint16_t>(body.size()), static_cast<uint16_t>(p)),
                reference_walk(body, p, default_letter(lib)))
          << round << " " << p;
    }
  }
}

TEST_F(MaskTest, ExpandTemplateAgreesWithGetmaskcOnAnyBytes) {
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    const size_t n = rng() % 60;
    auto body = std::make_unique<uint8_t[]>(n ? n : 1);
    // Making about a quarter of the bytes 1Bh yields many records with arbitrary counts, some cut
    // short by the end of the body.
    for (size_t i = 0; i < n; ++i) body[i] = rng() % 4 == 0 ? 0x1B : static_cast<uint8_t>(rng());
    lib.ACTIVET = static_cast<uint8_t>(rng() % 3);
    const int count = static_cast<int>(rng() % 256);
    uint8_t out[255];
    expand_template(lib, body.get(), static_cast<uint16_t>(n), out, count);
    // out is not initialised, so expand_template has to fill its first count entries, those past
    // the template included.
    for (int p = 0; p < std::min(count, 255); ++p) {
      ASSERT_EQ(out[p], GETMASKC(lib, body.get(), static_cast<uint16_t>(n), static_cast<uint16_t>(p)))
          << round << " " << p;
    }
  }
}

TEST_F(MaskTest, ServicesChangeNothingButTheirResults) {
  // 42h is neither of the values use_set writes, so a service that reset ACTIVET to 0 or FFh would
  // show.
  lib.ACTIVET = 0x42;
  const auto str_before = lib.STR;
  (void)TESTCHAR(lib, 'a', 'E');
  (void)CHKTEMP(lib, '$');
  (void)GETMASKC(lib, kTelephoneBody.data(), 13, 3);
  EXPECT_EQ(lib.ACTIVET, 0x42);
  EXPECT_EQ(lib.STR, str_before);
}

}  // namespace
}  // namespace pcbas
