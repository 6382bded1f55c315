// The card file's records and their file form, and the host folder they are kept in.
#include "cards.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "card_store.h"
#include "support/scratch.h"

namespace cards {
namespace {

namespace fs = std::filesystem;

std::vector<Record> sample() {
  Record a{"Ada Lovelace", "Analytical Engines", "5551234567", "12/10/1815", 123450, 'Y', "first"};
  Record b{"Grace Hopper", "", "", "", -5, 'N', "a note | with bars"};
  Record c;
  return {a, b, c};
}

TEST(CardFileForm, RoundTripsAndIsExactBytes) {
  std::string bytes = serialize(sample());
  ParseResult p = parse(bytes);
  ASSERT_EQ(p.kind, ParseResult::Kind::kOk) << p.message;
  EXPECT_EQ(p.records, sample());
  std::string body =
      "PCBAS CARD FILE 1\n3\n"
      "Ada Lovelace\tAnalytical Engines\t5551234567\t12/10/1815\t1234.50\tY\tfirst\n"
      "Grace Hopper\t\t\t\t-0.05\tN\ta note | with bars\n"
      "\t\t\t\t0.00\t\t\n";
  char end[20];
  std::snprintf(end, sizeof end, "END %08X\n", crc32(body));
  EXPECT_EQ(bytes, body + end);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the standard check value
}

TEST(CardFileForm, RefusesForeignAndDamagedFiles) {
  std::string good = serialize(sample());
  struct Case {
    std::string bytes;
    ParseResult::Kind kind;
  };
  std::string flipped = good;
  flipped[good.find("Ada")] = 'B';
  std::string recount = good;
  recount[good.find("\n3\n") + 1] = '2';
  const Case cases[] = {
      {"", ParseResult::Kind::kForeign},
      {"hello world\n", ParseResult::Kind::kForeign},
      {"PCBAS CARD FILE 2\n0\nEND 00000000\n", ParseResult::Kind::kForeign},
      {good.substr(0, good.size() - 1), ParseResult::Kind::kDamaged},  // cut short
      {good.substr(0, good.size() / 2), ParseResult::Kind::kDamaged},
      {flipped, ParseResult::Kind::kDamaged},  // check sum
      {recount, ParseResult::Kind::kDamaged},
      {good + "more\n", ParseResult::Kind::kDamaged},
  };
  for (const Case& c : cases) {
    ParseResult p = parse(c.bytes);
    EXPECT_EQ(p.kind, c.kind) << c.bytes;
    EXPECT_TRUE(p.records.empty());
    EXPECT_FALSE(p.message.empty());
  }
}

// Another editor's CR LF line ends read as the same file; a damaged file still gives
// its whole cards and the numbers of the lines that are not.
TEST(CardFileForm, ReadsCrLfAndTellsWhichLinesOfADamagedFileAreWhole) {
  std::string good = serialize(sample()), crlf;
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ParseResult p = parse(crlf);
  ASSERT_EQ(p.kind, ParseResult::Kind::kOk) << p.message;
  EXPECT_EQ(p.records, sample());

  std::string bad = good;
  bad.replace(bad.find("Grace Hopper\t\t\t\t-0.05"), 28, "Grace Hopper\t\t\t\tlots");
  struct Case {
    std::string bytes;
    std::vector<Record> whole;
    std::vector<size_t> bad_lines;
  };
  const std::vector<Record> s = sample();
  const Case cases[] = {
      {bad, {s[0], s[2]}, {4}},                               // one bad line
      {good.substr(0, good.find("Grace")), {s[0]}, {}},       // cut after a whole line
      {good.substr(0, good.find("Hopper")), {s[0]}, {4}},     // cut inside one
      {[&] {                                                  // a wrong check sum
         std::string b = good;
         b[b.size() - 2] = b[b.size() - 2] == '0' ? '1' : '0';
         return b;
       }(),
       s, {}},
  };
  for (const Case& c : cases) {
    ParseResult d = parse(c.bytes);
    EXPECT_EQ(d.kind, ParseResult::Kind::kDamaged) << c.bytes;
    EXPECT_TRUE(d.records.empty());
    EXPECT_EQ(d.whole, c.whole) << c.bytes;
    EXPECT_EQ(d.bad_lines, c.bad_lines) << c.bytes;
  }
}

// A well-formed file whose fields break the card's rules is damaged too.
TEST(CardFileForm, RefusesFieldsNoFormCouldHold) {
  auto file_with = [](const std::string& line) {
    std::string body = std::string(kHeader) + "1\n" + line + "\n";
    char end[20];
    std::snprintf(end, sizeof end, "END %08X\n", crc32(body));
    return body + end;
  };
  const char* lines[] = {
      "a\tb\tc",                                          // too few fields
      "a\tb\t123\t\t0.00\t\t",                            // telephone not ten digits
      "a\tb\t\t02/30/2024\t0.00\t\t",                     // no such day
      "a\tb\t\t\t12\t\t",                                 // amount without cents
      "a\tb\t\t\t0.00\tX\t",                              // paid neither Y nor N
      "a\x01\tb\t\t\t0.00\t\t",                           // control character
      "0123456789012345678901234567890\t\t\t\t0.00\t\t",  // name too long
  };
  for (const char* l : lines) EXPECT_EQ(parse(file_with(l)).kind, ParseResult::Kind::kDamaged) << l;
  EXPECT_EQ(parse(file_with("a\tb\t\t02/29/2024\t0.00\t\t")).kind, ParseResult::Kind::kOk);
}

TEST(CardDates, RealDatesOnly) {
  EXPECT_TRUE(valid_date("02/29/2000"));
  EXPECT_FALSE(valid_date("02/29/1900"));
  EXPECT_FALSE(valid_date("13/01/2020"));
  EXPECT_FALSE(valid_date("00/10/2020"));
  EXPECT_FALSE(valid_date("04/31/2020"));
  EXPECT_FALSE(valid_date("1/1/2020"));
  EXPECT_EQ(date_key("12/25/2026"), "20261225");
  EXPECT_EQ(format_amount(123456789), "1,234,567.89");
  EXPECT_EQ(format_amount(-5), "-0.05");
}

class CardStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(c());
    session_.map_drive('C', c().string());
  }
  fs::path c() const { return dir_ / "c"; }
  static std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  pcbas::test::ScratchDir scratch_{"cards-data"};
  const fs::path dir_ = scratch_.path();
  pcbas::Session session_;
  CardStore folder{session_};
};

TEST_F(CardStoreTest, SavesWholeAndReadsBack) {
  EXPECT_EQ(folder.load("\\CARDS.DAT").kind, LoadResult::Kind::kMissing);
  ASSERT_TRUE(folder.save("\\CARDS.DAT", sample()).ok);
  EXPECT_EQ(read(c() / "CARDS.DAT"), serialize(sample()));
  LoadResult back = folder.load("\\cards.dat");
  ASSERT_EQ(back.kind, LoadResult::Kind::kOk);
  EXPECT_EQ(back.records, sample());
  // Saving again replaces it, keeps the old file as CARDS.BAK, and leaves no new file.
  ASSERT_TRUE(folder.save("\\CARDS.DAT", {}).ok);
  EXPECT_EQ(read(c() / "CARDS.DAT"), serialize({}));
  EXPECT_EQ(read(c() / "CARDS.BAK"), serialize(sample()));
  EXPECT_EQ(std::distance(fs::directory_iterator(c()), fs::directory_iterator()), 2);
}

TEST_F(CardStoreTest, AHostFileInLowerCaseIsTheSameCardFile) {
  { std::ofstream(c() / "cards.dat", std::ios::binary) << serialize(sample()); }
  ASSERT_TRUE(folder.save("\\CARDS.DAT", {sample()[0]}).ok);
  EXPECT_EQ(read(c() / "cards.dat"), serialize({sample()[0]}));
  EXPECT_FALSE(fs::exists(c() / "CARDS.DAT"));
}

TEST_F(CardStoreTest, NeverWritesOverAFileThatIsNotACardFile) {
  const std::string foreign = "my letters\n";
  std::string damaged = serialize(sample());
  damaged.resize(damaged.size() - 5);
  { std::ofstream(c() / "LETTERS.TXT", std::ios::binary) << foreign; }
  { std::ofstream(c() / "CARDS.DAT", std::ios::binary) << damaged; }
  EXPECT_EQ(folder.load("\\LETTERS.TXT").kind, LoadResult::Kind::kForeign);
  LoadResult d = folder.load("\\CARDS.DAT");
  EXPECT_EQ(d.kind, LoadResult::Kind::kDamaged);
  EXPECT_NE(d.message.find("damaged"), std::string::npos);
  EXPECT_FALSE(folder.save("\\LETTERS.TXT", sample()).ok);
  EXPECT_FALSE(folder.save("\\CARDS.DAT", sample()).ok);
  EXPECT_EQ(read(c() / "LETTERS.TXT"), foreign);
  EXPECT_EQ(read(c() / "CARDS.DAT"), damaged);
}

// A CARDS.BAK that is not a whole card file is someone else's: the save goes in, says
// it kept no backup, and leaves that file alone.
TEST_F(CardStoreTest, ABackupNeverReplacesAFileThatIsNotACardFile) {
  for (const std::string& theirs : {std::string("my notes\n"), serialize(sample()).substr(0, 40)}) {
    { std::ofstream(c() / "CARDS.DAT", std::ios::binary) << serialize({}); }
    { std::ofstream(c() / "CARDS.BAK", std::ios::binary) << theirs; }
    SaveResult r = folder.save("\\CARDS.DAT", sample());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.message.find("no backup in C:\\CARDS.BAK"), std::string::npos) << r.message;
    EXPECT_EQ(read(c() / "CARDS.BAK"), theirs);
    EXPECT_EQ(read(c() / "CARDS.DAT"), serialize(sample()));
  }
}

TEST_F(CardStoreTest, PathsStayInsideTheFolder) {
  { std::ofstream(dir_ / "OUTSIDE.DAT", std::ios::binary) << serialize(sample()); }
  fs::create_directory_symlink(dir_, c() / "LINK");
  fs::create_symlink(dir_ / "OUTSIDE.DAT", c() / "ALIAS.DAT");
  // Above the root is the root, as in DOS: these name C:\OUTSIDE.DAT, never the file
  // outside.
  for (const char* p : {"\\..\\OUTSIDE.DAT", "..\\OUTSIDE.DAT", "\\SUB\\..\\..\\OUTSIDE.DAT"}) {
    EXPECT_NE(folder.load(p).kind, LoadResult::Kind::kOk) << p;
  }
  for (const char* p : {"\\LINK\\OUTSIDE.DAT", "\\", "", "\\A*.DAT"}) {
    EXPECT_NE(folder.load(p).kind, LoadResult::Kind::kOk) << p;
    EXPECT_FALSE(folder.save(p, {}).ok) << p;
  }
  // A link is not followed, neither to read nor to write through.
  EXPECT_NE(folder.load("\\ALIAS.DAT").kind, LoadResult::Kind::kOk);
  EXPECT_FALSE(folder.save("\\ALIAS.DAT", {}).ok);
  EXPECT_EQ(read(dir_ / "OUTSIDE.DAT"), serialize(sample()));
  // Folders inside are reached.
  fs::create_directory(c() / "sub");
  ASSERT_TRUE(folder.save("\\SUB\\A.DAT", sample()).ok);
  EXPECT_EQ(folder.load("\\SUB\\A.DAT").records, sample());
}

}  // namespace
}  // namespace cards
