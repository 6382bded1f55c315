/*
 * Exercises the compiling of picture sources and the procedures that apply the result to data
 * strings. MAKEPICTURE turns a source in place into a function byte followed by a run-coded
 * template. PICTURELEN counts its positions, and MERGEPICTURE, STRIPPICTURE and MESHPICTURE
 * insert, delete or overwrite characters at literal positions without changing the data's length.
 * Given both data and a picture, these three set ACTIVET to 0, so the general letters decide what
 * is a literal. Fixed examples come first, then random inputs checked against simple reference
 * versions, and last the C entry points on the default library.
 */
#include "field/picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "capi/sessions.h"
#include "field/mask_chars.h"
#include "pcbas/basic_string.hpp"
#include "pc/virtual_pc.h"
#include "pcbas/pcbas.h"

namespace pcbas {
namespace {

using Bytes = std::vector<uint8_t>;

// Built from iterators, so zero bytes inside a picture are kept: the function byte is 0 when no
// function is set.
std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Compiled {
  Bytes bytes;  // the first length bytes of the string
  int16_t length;
  int16_t code;
  std::string whole;  // the whole string afterwards
};

class PictureTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};

  Compiled make(const std::string& source) {
    BasicString s(source);
    // The compiled picture replaces the start of the source. The string must keep its length and
    // address, so the returned length alone says where the picture ends.
    const StringDescriptor before = s.desc();
    // 99 is neither a code (0 to 3) nor a length the 79-byte limit allows, so an output left
    // unwritten shows.
    int16_t length = 99, code = 99;
    MAKEPICTURE(lib, s, length, code);
    EXPECT_EQ(s.desc().length, before.length);
    EXPECT_EQ(s.desc().address, before.address);
    Compiled c{{}, length, code, s.str()};
    if (length > 0) c.bytes.assign(s.data(), s.data() + length);
    return c;
  }

  // A compiled picture as a string of its exact size.
  std::string compile(const std::string& source) {
    const Compiled c = make(source);
    EXPECT_EQ(c.code, 0) << source;
    return as_string(c.bytes);
  }

  int16_t picturelen(const std::string& compiled) {
    BasicString p(compiled);
    int16_t n = -5;
    PICTURELEN(lib, p, n);
    return n;
  }

  std::string merge(const std::string& data, const std::string& compiled) {
    BasicString d(data), p(compiled);
    MERGEPICTURE(lib, d, p);
    EXPECT_EQ(p.str(), compiled);
    return d.str();
  }

  std::pair<std::string, int16_t> strip(const std::string& data, const std::string& compiled) {
    BasicString d(data), p(compiled);
    int16_t count = -5;
    STRIPPICTURE(lib, d, p, count);
    return {d.str(), count};
  }

  std::string mesh(const std::string& data, const std::string& compiled) {
    BasicString d(data), p(compiled);
    MESHPICTURE(lib, d, p);
    return d.str();
  }
};

const std::string kTelephoneSource = " (999) 999-9999";
const std::string kNumericSource = "@N $$$,$$9.99";

TEST_F(PictureTest, CompilesTheSourcesOfTheFormat) {
  struct Case {
    std::string source;
    Bytes compiled;
    int16_t code;
  };
  // The function byte adds 1 for K, 2 for N and 4 for #, and repeats add nothing: NKKN gives 3.
  // Code 1 means an empty source, 2 a character that is no function, 3 a source that ends before
  // its functions are finished. Three or more equal characters become a record and two are written
  // out, so 9aaBBcccc compiles to 9 a a B B and a record of four c.
  const Case cases[] = {
      {"", {}, 1},
      {"@K", {}, 3},
      {"@K 999", {0x01, 0x1B, 0x03, 0x39}, 0},
      {kTelephoneSource,
       {0x00, 0x28, 0x1B, 0x03, 0x39, 0x29, 0x20, 0x1B, 0x03, 0x39, 0x2D, 0x1B, 0x04, 0x39},
       0},
      {"@N 999.99", {0x02, 0x1B, 0x03, 0x39, 0x2E, 0x39, 0x39}, 0},
      {"N 9,999.99", {0x02, 0x39, 0x2C, 0x1B, 0x03, 0x39, 0x2E, 0x39, 0x39}, 0},
      {"@#,", {0x04, 0x2C}, 0},
      {"@KN ", {0x03}, 0},
      {"999", {}, 2},
      {"K999", {}, 2},
      {"@X 9", {}, 2},
      {"@ 9aaBBcccc", {0x00, 0x39, 0x61, 0x61, 0x42, 0x42, 0x1B, 0x04, 0x63}, 0},
      // Repeats, any order, and # taking only the one character after it.
      {"NKKN 9", {0x03, 0x39}, 0},
      {"K#xyz", {0x05, 'x'}, 0},
      {"#  ", {0x04, ' '}, 0},
      {"@@ 9", {}, 2},
      {"k 9", {}, 2},
      {"@", {}, 3},
      {"KNKN", {}, 3},
      // Nothing after #: unfinished.
      {"@#", {}, 3},
      {"N#", {}, 3},
      // 1Bh is always a run record; 0 is a plain template character.
      {" \x1B\x1B\x1B", {0x00, 0x1B, 0x03, 0x1B}, 0},
      {"N  \x1B\x1B" "9", {0x02, 0x20, 0x1B, 0x02, 0x1B, 0x39}, 0},
      {std::string(" 9\0009", 4), {0x00, 0x39, 0x00, 0x39}, 0},
      // A record of 1Bh that does not fit within the source's own length is left out.
      {" \x1B", {0x00}, 0},
      {" ab\x1B" "cd", {0x00, 'a', 'b', 0x1B, 0x01, 0x1B}, 0},
  };
  for (const auto& c : cases) {
    const Compiled r = make(c.source);
    EXPECT_EQ(r.code, c.code) << c.source;
    EXPECT_EQ(r.length, static_cast<int16_t>(c.compiled.size())) << c.source;
    EXPECT_EQ(r.bytes, c.compiled) << c.source;
    // The bytes after the compiled picture keep the rest of the source; a refused
    // source is left as it was.
    EXPECT_EQ(r.whole.substr(c.compiled.size()), c.source.substr(c.compiled.size())) << c.source;
  }
}

TEST_F(PictureTest, CompilesInStrWithAnEndMark) {
  // EEh marks bytes not yet written, so the check of STR[5] shows that the compiler stops right
  // after its end mark.
  lib.STR.fill(0xEE);
  const Compiled c = make("@K 999");
  EXPECT_EQ(Bytes(lib.STR.begin(), lib.STR.begin() + 5), (Bytes{0x01, 0x1B, 0x03, 0x39, 0x00}));
  EXPECT_EQ(lib.STR[5], 0xEE);
}

TEST_F(PictureTest, RunsStopAt255Positions) {
  EXPECT_EQ(make(" " + std::string(300, 'X')).bytes, (Bytes{0x00, 0x1B, 0xFF, 'X'}));
  EXPECT_EQ(make(" " + std::string(256, 'A') + "B").bytes, (Bytes{0x00, 0x1B, 0xFF, 'A'}));
  // 254 + 1 reaches 255, so one b of three is kept. In the next case two fit, too few for a
  // record.
  EXPECT_EQ(make(" " + std::string(254, 'a') + "bbb").bytes,
            (Bytes{0x00, 0x1B, 0xFE, 'a', 'b'}));
  EXPECT_EQ(make(" " + std::string(253, 'a') + "bbb").bytes,
            (Bytes{0x00, 0x1B, 0xFD, 'a', 'b', 'b'}));
  EXPECT_EQ(picturelen(compile(" " + std::string(1000, '-'))), 255);
}

TEST_F(PictureTest, LongTemplatesAreCutToFitStr) {
  std::string tmpl;
  // Alternating letters form no run, so each position costs one byte and 100 of them cannot fit.
  // The 79 bytes hold the function byte and 78 positions, and the end mark goes to STR[79].
  for (int i = 0; i < 100; ++i) tmpl += "ab"[i % 2];
  lib.STR.fill(0xEE);
  const Compiled c = make(" " + tmpl);
  ASSERT_EQ(c.length, 79);
  EXPECT_EQ(as_string(c.bytes), std::string(1, '\0') + tmpl.substr(0, 78));
  EXPECT_EQ(lib.STR[79], 0);
  EXPECT_EQ(picturelen(as_string(c.bytes)), 78);

  // A run that would pass 79 bytes as a record gives what fits of it, written out.
  const Compiled r = make(" " + tmpl.substr(0, 76) + "999");
  // The function byte and 76 letters take 77 bytes. Two are left, too few for a three-byte record,
  // so two of the nines are written singly.
  EXPECT_EQ(r.length, 79);
  EXPECT_EQ(as_string(r.bytes), std::string(1, '\0') + tmpl.substr(0, 76) + "99");
  // 1Bh comes only as a record, so it is left out whole.
  const Compiled e = make(" " + tmpl.substr(0, 77) + "\x1B");
  EXPECT_EQ(e.length, 78);
  EXPECT_EQ(as_string(e.bytes), std::string(1, '\0') + tmpl.substr(0, 77));
  // One that ends exactly at 79 fits.
  const Compiled f = make(" " + tmpl.substr(0, 75) + "999");
  EXPECT_EQ(f.length, 79);
  EXPECT_EQ(Bytes(f.bytes.end() - 3, f.bytes.end()), (Bytes{0x1B, 3, '9'}));
}

TEST_F(PictureTest, PicturelenCountsPositions) {
  EXPECT_EQ(picturelen(compile(kTelephoneSource)), 14);
  EXPECT_EQ(picturelen(compile(kNumericSource)), 10);
  EXPECT_EQ(picturelen(""), 0);
  EXPECT_EQ(picturelen(std::string(1, '\x02')), 0);
  // Empty runs, and a record cut short, cover nothing.
  EXPECT_EQ(picturelen(std::string("\x00\x1B\x00" "ABC", 6)), 2);
  EXPECT_EQ(picturelen(std::string("\x00" "A\x1B\x09", 4)), 1);
  EXPECT_EQ(picturelen(std::string("\x00" "A\x1B", 3)), 1);
  // Counted modulo 256 for hand-made pictures of more positions.
  EXPECT_EQ(picturelen(std::string("\x00\x1B\xFF-\x1B\x02-", 7)), 1);
  int16_t n = 7;
  StringDescriptor negative{-4, nullptr};
  PICTURELEN(lib, negative, n);
  EXPECT_EQ(n, 0);
}

TEST_F(PictureTest, MergeWithTheTelephonePicture) {
  const std::string tel = compile(kTelephoneSource);
  // FFh makes it visible that MERGEPICTURE itself switches to the general set.
  lib.ACTIVET = 0xFF;
  // Four literals go in, each moving the rest right, and what passes the end is lost; here that is
  // the four spaces. In the two-character string below, '(' leaves room for one letter and 'b'
  // drops out.
  EXPECT_EQ(merge("5551234567    ", tel), "(555) 123-4567");
  EXPECT_EQ(lib.ACTIVET, 0);
  EXPECT_EQ(merge("ab", tel), "(a");
  EXPECT_EQ(merge("5", tel), "(");
  // Past the template, data moves right with the literals before it.
  EXPECT_EQ(merge("5551234567ABCDEFGH", tel), "(555) 123-4567ABCD");
}

TEST_F(PictureTest, MergeTreatsNumericLettersAsLiterals) {
  // '$', ',' and '.' are literals in the general set, so seven of the ten positions are taken, and
  // 1, 2 and 3 are all that remains of the data.
  EXPECT_EQ(merge("1234567890", compile(kNumericSource)), "$$$,$$1.23");
}

TEST_F(PictureTest, StripWithTheTelephonePicture) {
  const auto [text, count] = strip("(555) 123-4567", compile(kTelephoneSource));
  // Deleting four literals leaves ten digits. The string keeps its 14 characters by repeating the
  // last one, 7, so a caller needs count to know where the text ends.
  EXPECT_EQ(text, "55512345677777");
  EXPECT_EQ(count, 10);
  EXPECT_EQ(strip("12345", compile(" 99-99")), std::make_pair(std::string("12455"), int16_t{4}));
  // The character at a literal position goes whatever it is.
  EXPECT_EQ(strip("ab", compile(kTelephoneSource)), std::make_pair(std::string("bb"), int16_t{1}));
}

TEST_F(PictureTest, MeshWithTheTelephonePicture) {
  // Overwrites where merge inserts: x, 1, 2 and 6 lie under '(', ')', the space and '-' and are
  // lost, while the other characters stay in place.
  EXPECT_EQ(mesh("x5551234567xxx", compile(kTelephoneSource)), "(555) 345-7xxx");
  EXPECT_EQ(mesh("12", compile(kTelephoneSource)), "(2");
  EXPECT_EQ(mesh("1234567", compile(kNumericSource)), "$$$,$$7");
}

TEST_F(PictureTest, EmptyDataOrPictureChangesNothing) {
  const std::string tel = compile(kTelephoneSource);
  lib.ACTIVET = 0xFF;
  EXPECT_EQ(merge("", tel), "");
  EXPECT_EQ(merge("abc", ""), "abc");
  EXPECT_EQ(mesh("", tel), "");
  EXPECT_EQ(mesh("abc", ""), "abc");
  EXPECT_EQ(strip("", tel), std::make_pair(std::string(), int16_t{0}));
  EXPECT_EQ(strip("a-c", ""), std::make_pair(std::string("a-c"), int16_t{3}));
  // Calls with nothing to do return before the set is switched. The two below have a picture and
  // do switch it.
  EXPECT_EQ(lib.ACTIVET, 0xFF);
  // A picture of its function byte alone: every position is X, nothing is a literal.
  EXPECT_EQ(merge("a-c", "\x02"), "a-c");
  EXPECT_EQ(strip("a-c", "\x02"), std::make_pair(std::string("a-c"), int16_t{3}));
  EXPECT_EQ(lib.ACTIVET, 0);
}

TEST_F(PictureTest, DataPastPosition254LiesUnderX) {
  // A hand-made picture of 510 positions, all literal: only 0 to 254 count.
  const std::string wide("\x00\x1B\xFF-\x1B\xFF-", 7);
  const std::string data(300, 'd');
  // The second run does not count from position 255 on, so the remaining 45 characters lie under X
  // and stay.
  EXPECT_EQ(mesh(data, wide), std::string(255, '-') + std::string(45, 'd'));
  EXPECT_EQ(merge(data, wide), std::string(255, '-') + std::string(45, 'd'));
  const auto [text, count] = strip(data, wide);
  EXPECT_EQ(count, 45);
  EXPECT_EQ(text, std::string(300, 'd'));
}

// The three data procedures as the format states them: one GETMASKC per position,
// literal by literal insertion and deletion.
std::string reference_merge(Library& lib, std::string data, const std::string& pic) {
  if (data.empty() || pic.empty()) return data;
  // Set first, because both CHKTEMP and the default letter that GETMASKC gives past the template
  // depend on it.
  lib.ACTIVET = 0;
  const auto* body = reinterpret_cast<const uint8_t*>(pic.data()) + 1;
  const auto len = static_cast<uint16_t>(pic.size() - 1);
  for (size_t p = 0; p < data.size(); ++p) {
    const uint8_t t = GETMASKC(lib, body, len, static_cast<uint16_t>(p));
    if (!CHKTEMP(lib, t)) {
      // Inserting and then dropping the last character keeps the length, and the displaced
      // character is judged against the next position. With data 12 and template -9, position 0
      // gives -1 and position 1 keeps the 1.
      data.insert(data.begin() + static_cast<ptrdiff_t>(p), static_cast<char>(t));
      data.pop_back();
    }
  }
  return data;
}

std::pair<std::string, int16_t> reference_strip(Library& lib, std::string data, const std::string& pic) {
  if (data.empty()) return {data, 0};
  if (pic.empty()) return {data, static_cast<int16_t>(data.size())};
  lib.ACTIVET = 0;
  const auto* body = reinterpret_cast<const uint8_t*>(pic.data()) + 1;
  const auto len = static_cast<uint16_t>(pic.size() - 1);
  int count = static_cast<int>(data.size());
  size_t i = 0;
  const size_t n = data.size();
  // p walks the template, i the place of the next character to keep. After a deletion the rest
  // moves down, so i stays where it is.
  for (size_t p = 0; p < n; ++p) {
    if (!CHKTEMP(lib, GETMASKC(lib, body, len, static_cast<uint16_t>(p)))) {
      // Saved before the erase, which may remove that very character.
      const char last = data.back();
      data.erase(data.begin() + static_cast<ptrdiff_t>(i));
      data.push_back(last);
      --count;
    } else {
      ++i;
    }
  }
  return {data, static_cast<int16_t>(count)};
}

std::string reference_mesh(Library& lib, std::string data, const std::string& pic) {
  if (data.empty() || pic.empty()) return data;
  lib.ACTIVET = 0;
  const auto* body = reinterpret_cast<const uint8_t*>(pic.data()) + 1;
  const auto len = static_cast<uint16_t>(pic.size() - 1);
  for (size_t p = 0; p < data.size(); ++p) {
    const uint8_t t = GETMASKC(lib, body, len, static_cast<uint16_t>(p));
    if (!CHKTEMP(lib, t)) data[p] = static_cast<char>(t);
  }
  return data;
}

std::string random_bytes(std::mt19937& rng, size_t n, const std::string& alphabet) {
  std::string s(n, ' ');
  for (auto& c : s) c = alphabet.empty() ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
  return s;
}

TEST_F(PictureTest, DataProceduresAgreeWithInsertionAndDeletion) {
  std::mt19937 rng(7);
  const std::string letters = "9#EABNXUL$*.,-() /";
  for (int round = 0; round < 400; ++round) {
    std::string pic;
    if (round % 3 == 0) {
      pic = random_bytes(rng, rng() % 40, "");  // any bytes, run records cut short too
    } else {
      std::string src = " ";
      while (src.size() < 1 + rng() % 60) src += std::string(1 + rng() % 5, letters[rng() % letters.size()]);
      pic = compile(src);
    }
    // Every tenth round the data is 250 to 349 long, so it can cross position 255, where the
    // template stops counting.
    const size_t n = round % 10 == 0 ? 250 + rng() % 100 : rng() % 30;
    const std::string data = random_bytes(rng, n, "abc0123456789");
    // The reference works with its own Library, so the ACTIVET it sets cannot cover for a
    // procedure that failed to set its own.
    Library ref_lib{pc};
    ASSERT_EQ(merge(data, pic), reference_merge(ref_lib, data, pic)) << round;
    ASSERT_EQ(strip(data, pic), reference_strip(ref_lib, data, pic)) << round;
    ASSERT_EQ(mesh(data, pic), reference_mesh(ref_lib, data, pic)) << round;
  }
}

TEST_F(PictureTest, DataAndPictureMayBeOneString) {
  BasicString s(compile(kTelephoneSource));
  const std::string before = s.str();
  // Writing the data changes the picture's bytes while the call is using them. The result must
  // still equal what the reference gets from two separate copies, so no written character may be
  // read back as template.
  MESHPICTURE(lib, s, s);
  EXPECT_EQ(s.str(), reference_mesh(lib, before, before));
  BasicString t(before);
  MERGEPICTURE(lib, t, t);
  EXPECT_EQ(t.str(), reference_merge(lib, before, before));
  BasicString u(before);
  int16_t count = 0;
  STRIPPICTURE(lib, u, u, count);
  EXPECT_EQ(std::make_pair(u.str(), count), reference_strip(lib, before, before));
}

// Length of the longest stretch of equal neighbours: aabbb gives 3, an empty string 0.
size_t longest_run(const std::string& s) {
  size_t best = 0, run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    run = i > 0 && s[i] == s[i - 1] ? run + 1 : 1;
    best = std::max(best, run);
  }
  return best;
}

// Any template of up to 79 characters reads back position by position. 78 always fit
// beside the function byte; 79 fit when some run of 4 or more shrinks, else the
// 79-byte limit keeps the first 78 (a run record of 3 saves nothing).
TEST_F(PictureTest, CompiledTemplatesReadBack) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    const size_t whole = round % 4 == 0 ? 79 : rng() % 80;
    std::string tmpl;
    while (tmpl.size() < whole) {
      char c = static_cast<char>(rng());
      // 1Bh takes a three-byte record even when single, which would upset the sizes worked out
      // below.
      if (c == 0x1B) c = 'q';
      tmpl.append(std::min<size_t>(1 + rng() % (round % 8 == 0 ? 2 : 6), whole - tmpl.size()), c);
    }
    // 79 characters and the function byte are one byte too many; a run of 4 stored in 3 bytes
    // saves the one needed.
    const size_t n = whole == 79 && longest_run(tmpl) < 4 ? 78 : whole;
    const std::string functions = random_bytes(rng, rng() % 4, "KN");
    const std::string source = (rng() % 2 ? "@" : "") + functions + " " + tmpl;
    const Compiled c = make(source);
    ASSERT_EQ(c.code, 0) << source;
    ASSERT_LE(c.length, 79);
    EXPECT_EQ(c.bytes[0], (functions.find('K') != std::string::npos ? 1 : 0) |
                              (functions.find('N') != std::string::npos ? 2 : 0));
    ASSERT_EQ(picturelen(as_string(c.bytes)), static_cast<int16_t>(n)) << source;
    for (uint8_t activet : {0, 0xFF}) {
      lib.ACTIVET = activet;
      for (size_t p = 0; p < n; ++p) {
        ASSERT_EQ(GETMASKC(lib, c.bytes.data() + 1, static_cast<uint16_t>(c.length - 1),
                           static_cast<uint16_t>(p)),
                  static_cast<uint8_t>(tmpl[p]))
            << source << " " << p;
      }
      EXPECT_EQ(GETMASKC(lib, c.bytes.data() + 1, static_cast<uint16_t>(c.length - 1),
                         static_cast<uint16_t>(n)),
                default_letter(lib));
    }
  }
}

// Any template, 1Bh included and of any length: the compiled picture reads back a
// prefix of it, no longer than 79 bytes or the source, and is cut only when full.
TEST_F(PictureTest, AnyTemplateCompilesToAPrefix) {
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    const size_t n = round % 50 == 0 ? rng() % 2000 : rng() % 120;
    std::string tmpl;
    while (tmpl.size() < n) {
      const char c = rng() % 5 == 0 ? '\x1B' : static_cast<char>(rng());
      tmpl.append(std::min<size_t>(1 + rng() % 300, n - tmpl.size()), c);
    }
    const std::string source = " " + tmpl;
    const Compiled c = make(source);
    ASSERT_EQ(c.code, 0);
    // Besides the 79-byte limit the source's own length binds, since the picture is written back
    // into the same string.
    const size_t limit = std::min<size_t>(79, source.size());
    ASSERT_LE(static_cast<size_t>(c.length), limit);
    const int16_t positions = picturelen(as_string(c.bytes));
    const size_t whole = std::min<size_t>(n, 255);
    ASSERT_LE(static_cast<size_t>(positions), whole);
    if (static_cast<size_t>(positions) < whole) {
      // A template may be cut when fewer than three bytes, the size of a record, are free. At the
      // limit of 79 a length of 77 passes, as 80 > 79, while 76 would mean a cut made too early.
      ASSERT_GT(static_cast<size_t>(c.length) + 3, limit);
    }
    for (int p = 0; p < positions; ++p) {
      ASSERT_EQ(GETMASKC(lib, c.bytes.data() + 1, static_cast<uint16_t>(c.length - 1),
                         static_cast<uint16_t>(p)),
                static_cast<uint8_t>(tmpl[static_cast<size_t>(p)]));
    }
  }
}

// Any bytes, any lengths, any ACTIVET: each string owns exactly its bytes, so the
// sanitizers catch any access outside them.
TEST_F(PictureTest, AnyInputStaysInsideItsStrings) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const size_t n1 = round % 25 == 0 ? rng() % 32768 : rng() % 300;
    const size_t n2 = round % 30 == 1 ? rng() % 32768 : rng() % 100;
    std::string a = random_bytes(rng, n1, round % 2 ? "" : "@KN# 9X$.\x1B");
    const std::string b = random_bytes(rng, n2, round % 2 ? "" : "\x1B\x00\xFF-9X");
    lib.ACTIVET = static_cast<uint8_t>(rng());
    {
      BasicString s(a);
      int16_t length = 0, code = 0;
      MAKEPICTURE(lib, s, length, code);
      ASSERT_GE(code, 0);
      ASSERT_LE(code, 3);
      ASSERT_LE(length, std::min<int16_t>(79, static_cast<int16_t>(n1)));
      if (code != 0) {
        ASSERT_EQ(s.str(), a);
      }
    }
    BasicString data(a), pic(b);
    int16_t value = 0;
    PICTURELEN(lib, pic, value);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 255);
    MERGEPICTURE(lib, data, pic);
    STRIPPICTURE(lib, data, pic, value);
    ASSERT_GE(value, 0);
    ASSERT_LE(static_cast<size_t>(value), n1);
    MESHPICTURE(lib, data, pic);
    ASSERT_EQ(pic.str(), b);
  }
  // Negative lengths and null addresses count as empty.
  StringDescriptor neg{-7, nullptr}, null_text{5, nullptr};
  int16_t length = 5, code = 5;
  MAKEPICTURE(lib, neg, length, code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(length, 0);
  BasicString d("abc");
  STRIPPICTURE(lib, d, null_text, length);
  EXPECT_EQ(length, 3);
  // The string to be changed has a null address here and in the next call, so both must return
  // without writing.
  MERGEPICTURE(lib, null_text, d);
  MESHPICTURE(lib, neg, d);
}

TEST(PictureCapi, ProceduresRunOnTheDefaultLibrary) {
  pcbas_reload();
  BasicString src(kNumericSource);
  int16_t length = 0, code = -1;
  ::MAKEPICTURE(&src.desc(), &length, &code);
  ASSERT_EQ(code, 0);
  // The function byte takes 1, the record for $$$ 3, the comma 1, $$ 2, the 9 and the point 1 each
  // and 99 2: 11 bytes out of a 13-byte source.
  ASSERT_EQ(length, 11);
  BasicString pic(src.str().substr(0, 11));
  int16_t positions = 0;
  ::PICTURELEN(&pic.desc(), &positions);
  EXPECT_EQ(positions, 10);
  default_library().ACTIVET = 0xFF;
  BasicString data("1234567890");
  ::MERGEPICTURE(&data.desc(), &pic.desc());
  EXPECT_EQ(data.str(), "$$$,$$1.23");
  EXPECT_EQ(default_library().ACTIVET, 0);
  int16_t count = 0;
  ::STRIPPICTURE(&data.desc(), &pic.desc(), &count);
  // Strip leaves 123 followed by repeats of 3. Mesh then lays the literals over that, so the three
  // positions under 9 hold 3, 3 and 3.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(data.str().substr(0, 3), "123");
  ::MESHPICTURE(&data.desc(), &pic.desc());
  EXPECT_EQ(data.str(), "$$$,$$3.33");
  // Null arguments make the calls do nothing.
  ::MAKEPICTURE(nullptr, &length, &code);
  ::PICTURELEN(&pic.desc(), nullptr);
  ::MERGEPICTURE(nullptr, &pic.desc());
  ::STRIPPICTURE(&data.desc(), nullptr, &count);
  ::MESHPICTURE(&data.desc(), nullptr);
  EXPECT_EQ(data.str(), "$$$,$$3.33");
  EXPECT_EQ(count, 3);
}

TEST(PictureData, FunctionTables) {
  // The tables run in parallel: the code at an index is the bit for the character at that index,
  // so an entry added to one needs its partner in the other and a matching EFLEN.
  EXPECT_EQ(EFLEN, CFUNCTIONS.size());
  EXPECT_EQ(CFUNCTIONS, (std::array<uint8_t, 3>{'K', 'N', '#'}));
  EXPECT_EQ(CFCODES, (std::array<uint8_t, 3>{kFunctionK, kFunctionN, kFunctionHash}));
}

}  // namespace
}  // namespace pcbas
