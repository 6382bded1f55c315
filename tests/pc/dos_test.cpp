#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;

// A drive C: over a fresh folder: README.TXT, io.sys, AUTOEXEC.BAT, NOEXT, .hidden,
// LongFileName.text, and the folders DOS (SUB, a.b), UTIL and .git.
class DosTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "c";
    outside_ = base_ / "outside";
    fs::create_directories(root_ / "DOS" / "SUB");
    fs::create_directories(root_ / "UTIL");
    fs::create_directories(root_ / ".git");
    fs::create_directories(outside_);
    write(root_ / "README.TXT", "hello");
    write(root_ / "io.sys", "");
    write(root_ / "AUTOEXEC.BAT", "@echo off\r\n");
    write(root_ / "NOEXT", "");
    write(root_ / ".hidden", "");
    write(root_ / "LongFileName.text", "");
    write(root_ / "DOS" / "a.b", "");
    write(outside_ / "SECRET.TXT", "");
    pc_.dos().map_drive('C', root_);
    pc_.dos_select_drive(2);
    pc_.dos_set_dta(&rec_);
  }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  // Dates a folder an hour back, so its listing may be taken again while it is unchanged.
  static void age(const fs::path& p) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }

  std::string name() const {
    return reinterpret_cast<const char*>(rec_.bytes + FindRecord::kNameOffset);
  }
  uint8_t attr() const { return rec_.bytes[FindRecord::kAttrOffset]; }

  // Every name a search returns, space-separated; "error N" when find first fails.
  std::string list(std::string_view pattern, uint16_t attributes) {
    uint16_t err = pc_.dos_find_first(pattern, attributes);
    if (err) return "error " + std::to_string(err);
    std::string out = name();
    while (pc_.dos_find_next() == kDosOk) out += " " + name();
    return out;
  }
  // The names the search in the current record goes on to.
  std::string list_on() {
    std::string out;
    while (pc_.dos_find_next() == kDosOk) {
      const char* n = reinterpret_cast<const char*>(pc_.dos_get_dta()->bytes + 30);
      out += (out.empty() ? "" : " ") + std::string(n);
    }
    return out;
  }
  uint32_t size() const {
    return rec_.bytes[26] | rec_.bytes[27] << 8 | rec_.bytes[28] << 16 |
           static_cast<uint32_t>(rec_.bytes[29]) << 24;
  }
  std::string cwd(uint8_t drive = 0) {
    char path[64];
    std::memset(path, 'x', sizeof path);
    uint16_t err = pc_.dos_get_current_directory(drive, path);
    return err ? "error " + std::to_string(err) : std::string(path);
  }

  test::ScratchDir scratch_{"dos"};
  fs::path base_ = scratch_.path(), root_, outside_;
  VirtualPc pc_;
  FindRecord rec_{};
};

TEST_F(DosTest, OrdinaryFilesInShortNameOrder) {
  EXPECT_EQ(list("*.*", 0), "AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT");
  EXPECT_EQ(list("*", 0), "NOEXT");
  EXPECT_EQ(list("c:\\*.txt", 0), "README.TXT");
  EXPECT_EQ(list("LONGFI~1.*", 0), "LONGFI~1.TEX");
}

struct MaskCase {
  uint16_t mask;
  const char* expected;
};

class DosMask : public DosTest, public testing::WithParamInterface<MaskCase> {};

TEST_P(DosMask, AttributeRules) {
  pc_.dos().set_volume_label('C', "Work Disk 1");
  EXPECT_EQ(list("*.*", GetParam().mask), GetParam().expected) << GetParam().mask;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosMask,
    testing::Values(
        MaskCase{0x00, "AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT"},
        MaskCase{0x21, "AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT"},  // never exclude
        MaskCase{0x02, "AUTOEXEC.BAT HIDDEN~1 IO.SYS LONGFI~1.TEX NOEXT README.TXT"},
        MaskCase{0x10, "DOS UTIL AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT"},
        MaskCase{0x12, "DOS GIT~1 UTIL AUTOEXEC.BAT HIDDEN~1 IO.SYS LONGFI~1.TEX NOEXT README.TXT"},
        MaskCase{0x08, "WORK DIS.K 1"},  // exactly 08h: the label alone
        MaskCase{0x18, "WORK DIS.K 1 DOS UTIL AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT"},
        MaskCase{0x110, "DOS UTIL AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT"}));

TEST_F(DosTest, DotEntriesOnlyInSubdirectories) {
  EXPECT_EQ(list("DOS\\*.*", 0x10), ". .. SUB A.B");
  EXPECT_EQ(list("DOS\\*.*", 0), "A.B");
  EXPECT_EQ(list("DOS\\..", 0x10), "..");
  EXPECT_EQ(list(".", 0x10), "error 18");    // none at the root
  EXPECT_EQ(list("*.*", 0x08), "error 18");  // no label set
}

TEST_F(DosTest, RecordLayout) {
  fs::permissions(root_ / "README.TXT", fs::perms::owner_read);
  ASSERT_EQ(pc_.dos_find_first("README.TXT", 0), kDosOk);
  EXPECT_EQ(name(), "README.TXT");
  EXPECT_EQ(attr(), kAttrArchive | kAttrReadOnly);
  uint32_t size = rec_.bytes[26] | rec_.bytes[27] << 8 | rec_.bytes[28] << 16 |
                  static_cast<uint32_t>(rec_.bytes[29]) << 24;
  EXPECT_EQ(size, 5u);
  uint16_t date = static_cast<uint16_t>(rec_.bytes[24] | rec_.bytes[25] << 8);
  EXPECT_GE(date >> 9, 2024 - 1980);  // written just now
  EXPECT_GE((date >> 5) & 15, 1);
  for (int i = FindRecord::kNameOffset + 10; i < 43; ++i) EXPECT_EQ(rec_.bytes[i], 0) << i;
  ASSERT_EQ(pc_.dos_find_first("DOS", 0x10), kDosOk);
  EXPECT_EQ(attr(), kAttrDirectory);
}

TEST_F(DosTest, StampsOutsideTheDosRangeAreClamped) {
  using namespace std::chrono;
  auto at = [](int year) {
    return time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(
        sys_seconds{sys_days{std::chrono::year{year} / 6 / 15}} + seconds{43200}));
  };
  fs::last_write_time(root_ / "NOEXT", at(1975));
  fs::last_write_time(root_ / "io.sys", at(2150));
  auto stamp = [&](const char* name) {
    EXPECT_EQ(pc_.dos_find_first(name, 0), kDosOk);
    return std::make_pair(rec_.bytes[24] | rec_.bytes[25] << 8,
                          rec_.bytes[22] | rec_.bytes[23] << 8);
  };
  EXPECT_EQ(stamp("NOEXT"), std::make_pair(0x0021, 0));  // 1 January 1980, midnight
  EXPECT_EQ(stamp("IO.SYS"),
            std::make_pair((127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29));
}

// File dates are local times. The zones change their offset in the middle of an hour of
// UTC time, sit a quarter hour off, and put times near the ends of the DOS range on
// either side; the zone changes between two searches too.
TEST_F(DosTest, StampsAreLocalTimesInEveryZone) {
  const char* tz = std::getenv("TZ");
  const std::string saved = tz ? tz : "";
  const bool had = tz != nullptr;
  struct Restore {
    const std::string& saved;
    bool had;
    ~Restore() {
      if (had) {
        setenv("TZ", saved.c_str(), 1);
      } else {
        unsetenv("TZ");
      }
      tzset();
    }
  } restore{saved, had};

  // UTC seconds: 2021-03-27 20:00 and on around 20:30 (a change of +5:30 zones), the
  // ends of October's change, 29 February 2000, the last hour before 1980 and the last
  // seconds of 2107.
  const time_t times[] = {
      1616875200,       1616877000 - 2, 1616877000,     1616877000 + 1, 1616878799,
      1616878800,       1635625800 - 1, 1635625800,     1635629400,     951827696,
      315532800 - 3600, 315532800 - 1,  4354819199 - 1, 4354819199,     0};
  fs::create_directory(root_ / "STAMPS");
  for (size_t i = 0; i < std::size(times); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%02zu", i);
    write(root_ / "STAMPS" / name, "");
    struct timespec ts[2] = {{0, UTIME_OMIT}, {times[i], 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "STAMPS" / name).c_str(), ts, 0), 0);
  }
  auto expected = [](time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return std::make_pair(0x21, 0);
    if (tm.tm_year > 207)
      return std::make_pair((127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29);
    return std::make_pair(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday,
                          (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  };
  for (const char* zone : {"UTC0", "XST-5:30XDT,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3",
                           "<-0345>3:45", "<+14>-14"}) {
    setenv("TZ", zone, 1);
    tzset();
    ASSERT_EQ(pc_.dos_find_first("STAMPS\\T*", 0), kDosOk) << zone;
    size_t i = 0;
    do {
      ASSERT_LT(i, std::size(times));
      EXPECT_EQ(name(), "T" + std::string(i < 10 ? "0" : "") + std::to_string(i)) << zone;
      const auto got = std::make_pair(rec_.bytes[24] | rec_.bytes[25] << 8,
                                      rec_.bytes[22] | rec_.bytes[23] << 8);
      EXPECT_EQ(got, expected(times[i])) << zone << " at " << times[i];
      ++i;
    } while (pc_.dos_find_next() == kDosOk);
    EXPECT_EQ(i, std::size(times)) << zone;
  }
}

TEST_F(DosTest, Errors) {
  EXPECT_EQ(list("NOPE\\*.*", 0), "error 3");
  EXPECT_EQ(list("Q:*.*", 0), "error 3");
  EXPECT_EQ(list("*.ZZZ", 0), "error 18");
  EXPECT_EQ(list("", 0), "error 18");
  ASSERT_EQ(pc_.dos_find_first("README.TXT", 0), kDosOk);
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
  // A record whose reserved bytes are not one of ours ends the search.
  FindRecord junk{};
  std::memset(junk.bytes, 0xA5, sizeof junk.bytes);
  pc_.dos_set_dta(&junk);
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
}

TEST_F(DosTest, FindNextAfterAFindFirstThatMatchedNothingFindsNothing) {
  ASSERT_EQ(pc_.dos_find_first("*.*", 0), kDosOk);  // left half way
  ASSERT_EQ(pc_.dos_find_first("*.ZZZ", 0), kDosNoMoreFiles);
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
}

TEST_F(DosTest, SearchesInTwoRecordsInterleave) {
  FindRecord other{};
  ASSERT_EQ(pc_.dos_find_first("*.*", 0x10), kDosOk);  // DOS
  pc_.dos_set_dta(&other);
  ASSERT_EQ(pc_.dos_find_first("DOS\\*.*", 0x10), kDosOk);  // .
  pc_.dos_set_dta(&rec_);
  ASSERT_EQ(pc_.dos_find_next(), kDosOk);
  EXPECT_EQ(name(), "UTIL");
  pc_.dos_set_dta(&other);
  ASSERT_EQ(pc_.dos_find_next(), kDosOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.bytes + 30)), "..");
}

TEST_F(DosTest, TransferArea) {
  VirtualPc fresh;
  FindRecord* initial = fresh.dos_get_dta();
  ASSERT_NE(initial, nullptr);
  FindRecord mine{};
  fresh.dos_set_dta(&mine);
  EXPECT_EQ(fresh.dos_get_dta(), &mine);
  fresh.dos_set_dta(initial);
  EXPECT_EQ(fresh.dos_get_dta(), initial);
}

TEST_F(DosTest, ChangeDirectory) {
  EXPECT_EQ(cwd(), "");
  EXPECT_EQ(pc_.dos_change_directory("dos\\sub"), kDosOk);
  EXPECT_EQ(cwd(), "DOS\\SUB");
  EXPECT_EQ(cwd(3), "DOS\\SUB");
  EXPECT_EQ(list("*.*", 0x10), ". ..");
  EXPECT_EQ(pc_.dos_change_directory(".."), kDosOk);
  EXPECT_EQ(cwd(), "DOS");
  EXPECT_EQ(pc_.dos_change_directory("/util"), kDosOk);
  EXPECT_EQ(cwd(), "UTIL");
  EXPECT_EQ(pc_.dos_change_directory("C:\\"), kDosOk);
  EXPECT_EQ(cwd(), "");
  EXPECT_EQ(pc_.dos_change_directory(std::string_view("DOS\0UTIL", 8)), kDosOk);  // ends at NUL
  EXPECT_EQ(cwd(), "DOS");
  EXPECT_EQ(pc_.dos_change_directory("NOPE"), kDosPathNotFound);
  EXPECT_EQ(pc_.dos_change_directory("README.TXT"), kDosPathNotFound);
  EXPECT_EQ(pc_.dos_change_directory(""), kDosPathNotFound);
  EXPECT_EQ(pc_.dos_change_directory("*"), kDosPathNotFound);
  EXPECT_EQ(cwd(), "DOS");
}

TEST_F(DosTest, CurrentDirectoryOverSixtyThreeIsRefused) {
  // Seven levels of 8 characters make 62 with the backslashes; one more makes 71.
  fs::path deep = root_;
  std::string dos;
  for (int i = 0; i < 8; ++i) {
    deep /= "LEVEL00" + std::to_string(i);
    if (i < 7) dos += (dos.empty() ? "" : "\\") + std::string("LEVEL00") + std::to_string(i);
  }
  fs::create_directories(deep);
  ASSERT_EQ(pc_.dos_change_directory(dos), kDosOk);
  EXPECT_EQ(cwd().size(), 62u);
  EXPECT_EQ(pc_.dos_change_directory("LEVEL007"), kDosPathNotFound);
  EXPECT_EQ(cwd(), dos);
}

TEST_F(DosTest, DrivesAndChangesOnAnotherDrive) {
  pc_.dos().map_drive('D', root_ / "DOS");
  EXPECT_EQ(pc_.dos_change_directory("D:SUB"), kDosOk);
  EXPECT_EQ(cwd(4), "SUB");
  EXPECT_EQ(cwd(), "");  // C: untouched
  EXPECT_EQ(pc_.dos_current_drive(), 2);
  EXPECT_EQ(cwd(1), "error 15");
  EXPECT_EQ(cwd(200), "error 15");
  EXPECT_GE(pc_.dos_select_drive(0), 5);
  EXPECT_EQ(pc_.dos_current_drive(), 2);  // A: absent: no change
  pc_.dos_select_drive(3);
  EXPECT_EQ(pc_.dos_current_drive(), 3);
  EXPECT_EQ(cwd(), "SUB");
  pc_.dos_select_drive(255);
  EXPECT_EQ(pc_.dos_current_drive(), 3);
}

TEST_F(DosTest, EscapesFail) {
  // ".." at the root stays at the root; nothing above it can be named.
  const std::pair<const char*, uint16_t> kTries[] = {{"..", kDosOk},
                                                     {"\\..\\..", kDosOk},
                                                     {"..\\..\\..\\outside", kDosPathNotFound},
                                                     {"../outside", kDosPathNotFound},
                                                     {"\\..\\outside", kDosPathNotFound}};
  for (auto [path, expected] : kTries) {
    EXPECT_EQ(pc_.dos_change_directory(path), expected) << path;
    EXPECT_EQ(cwd(), "") << path;
  }
  EXPECT_EQ(list("..\\*.*", 0), list("*.*", 0));
  EXPECT_EQ(list("\\..\\..\\*.TXT", 0), "README.TXT");
  EXPECT_EQ(list("..\\outside\\*.*", 0), "error 3");
  std::string host = outside_.string();
  EXPECT_EQ(pc_.dos_change_directory(host), kDosPathNotFound);
  EXPECT_EQ(list(host + "/*.*", 0), "error 3");
  EXPECT_EQ(list("/etc/*.*", 0), "error 3");
}

TEST_F(DosTest, SymlinksLeadingOutsideAreNotFollowed) {
  fs::create_directory_symlink(outside_, root_ / "OUT");
  fs::create_symlink(outside_ / "SECRET.TXT", root_ / "SECRET.TXT");
  fs::create_directory_symlink(root_ / "DOS", root_ / "INSIDE");
  fs::create_directory_symlink(root_, root_ / "DOS" / "LOOP");  // would never end
  EXPECT_EQ(pc_.dos_change_directory("OUT"), kDosPathNotFound);
  EXPECT_EQ(list("OUT\\*.*", 0), "error 3");
  EXPECT_EQ(list("SECRET.*", 0), "error 18");
  EXPECT_EQ(list("*.*", 0x10), "DOS INSIDE UTIL AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT");
  EXPECT_EQ(list("INSIDE\\*.*", 0), "A.B");
  EXPECT_EQ(list("DOS\\*.*", 0x10), ". .. SUB A.B");
}

TEST_F(DosTest, PatternWithASecondPeriodIsAnInvalidName) {
  write(root_ / "A.B.C", "");
  for (const char* p : {"A.B.C", "*.*.*", "DOS\\A.B.*", "README.TXT.", "..."}) {
    EXPECT_EQ(list(p, 0x16), "error 2") << p;
  }
  EXPECT_EQ(list("DOS\\A.B", 0), "A.B");
  EXPECT_EQ(list("NOPE\\A.B.C", 0), "error 3");  // the path is looked at first
}

// The search's place is in the record, as DOS keeps it: a copy goes on from where it was
// copied, and a new search in the record starts afresh.
TEST_F(DosTest, ASearchGoesOnFromItsRecord) {
  ASSERT_EQ(pc_.dos_find_first("*.*", 0), kDosOk);  // AUTOEXEC.BAT
  FindRecord copy = rec_;
  ASSERT_EQ(pc_.dos_find_next(), kDosOk);  // IO.SYS
  ASSERT_EQ(pc_.dos_find_first("README.TXT", 0), kDosOk);
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
  pc_.dos_set_dta(&copy);
  EXPECT_EQ(list_on(), "IO.SYS LONGFI~1.TEX NOEXT README.TXT");
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);  // and stays at its end
}

// However many searches are left half way, over however many folders, each goes on in
// order to its end, with the listings within their budget: those let go of are read
// again, in the same order, when their search goes on.
TEST_F(DosTest, AnyNumberOfSearchesStayOpen) {
  constexpr int kFolders = 80, kPerFolder = 3, kFiles = 40;
  for (int f = 0; f < kFolders; ++f) {
    fs::path dir = root_ / ("F" + std::to_string(f));
    fs::create_directory(dir);
    for (int i = 0; i < kFiles; ++i) write(dir / ("N" + std::to_string(100 + i) + ".TXT"), "");
  }
  pc_.dos().set_listing_budget(16 << 10);  // a few folders' listings at a time
  std::vector<FindRecord> records(kFolders * kPerFolder);
  for (size_t r = 0; r < records.size(); ++r) {
    pc_.dos_set_dta(&records[r]);
    ASSERT_EQ(pc_.dos_find_first("F" + std::to_string(r % kFolders) + "\\*.*", 0), kDosOk);
  }
  EXPECT_LE(pc_.dos().listing_bytes(), size_t{16} << 10);
  // Round after round, every search takes one more step.
  for (int step = 1; step < kFiles; ++step) {
    for (size_t r = 0; r < records.size(); ++r) {
      pc_.dos_set_dta(&records[r]);
      ASSERT_EQ(pc_.dos_find_next(), kDosOk) << r << " at " << step;
      EXPECT_EQ(reinterpret_cast<const char*>(records[r].bytes + 30),
                "N" + std::to_string(100 + step) + ".TXT");
    }
  }
  for (auto& rec : records) {
    pc_.dos_set_dta(&rec);
    EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
  }
}

// Entries are looked at when a search returns them: ones gone since the folder was read
// are skipped, and one replaced by a link is not followed.
TEST_F(DosTest, EntriesThatChangeMidSearchAreSkipped) {
  fs::create_directory(root_ / "BIG");
  for (int i = 0; i < 50; ++i) write(root_ / "BIG" / ("F" + std::to_string(10 + i) + ".TXT"), "x");
  ASSERT_EQ(pc_.dos_find_first("BIG\\*.*", 0), kDosOk);
  EXPECT_EQ(name(), "F10.TXT");
  for (int i = 11; i < 60; ++i) {
    if (i != 25) fs::remove(root_ / "BIG" / ("F" + std::to_string(i) + ".TXT"));
  }
  fs::create_symlink(outside_ / "SECRET.TXT", root_ / "BIG" / "F30.TXT");
  write(root_ / "BIG" / "F70.TXT", "");  // new since the read: not in this search
  ASSERT_EQ(pc_.dos_find_next(), kDosOk);
  EXPECT_EQ(name(), "F25.TXT");
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);

  ASSERT_EQ(pc_.dos_find_first("BIG\\*.*", 0), kDosOk);
  EXPECT_EQ(name(), "F10.TXT");
  scratch_.remove_inside("c/BIG");  // the folder itself goes
  EXPECT_EQ(pc_.dos_find_next(), kDosNoMoreFiles);
  EXPECT_EQ(list("BIG\\*.*", 0), "error 3");
}

// A listing is taken again only while its folder is unchanged; sizes and dates are read
// when an entry is returned, so they are current even then.
TEST_F(DosTest, ListingsFollowChangesToTheFolder) {
  fs::path util = root_ / "UTIL";
  age(util);
  EXPECT_EQ(list("UTIL\\*.*", 0), "error 18");
  write(util / "NEW.TXT", "abc");
  EXPECT_EQ(list("UTIL\\*.*", 0), "NEW.TXT");
  auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(util, old);
  EXPECT_EQ(list("UTIL\\*.*", 0), "NEW.TXT");
  std::ofstream(util / "NEW.TXT", std::ios::app) << "defg";
  ASSERT_EQ(pc_.dos_find_first("UTIL\\NEW.TXT", 0), kDosOk);
  EXPECT_EQ(size(), 7u);
  fs::remove(util / "NEW.TXT");
  fs::last_write_time(util, old);  // the same time stamp again: the status still differs
  EXPECT_EQ(list("UTIL\\*.*", 0), "error 18");
  write(util / "A.TXT", "");
  write(util / "B.TXT", "");
  age(util);
  EXPECT_EQ(list("UTIL\\*.*", 0), "A.TXT B.TXT");
  fs::rename(util / "B.TXT", util / "C.TXT");
  EXPECT_EQ(list("UTIL\\*.*", 0), "A.TXT C.TXT");
}

// Folders a walk entered are taken again only while the folder above still shows the
// same status: renamed or replaced folders are found anew by their DOS paths. The
// current directory stays the folder that was entered, as DOS holds it.
TEST_F(DosTest, HeldFoldersFollowRenamesAndReplacements) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  write(root_ / "DOS" / "SUB" / "IN.TXT", "");
  for (const auto& p : {root_, root_ / "DOS", root_ / "DOS" / "SUB"}) fs::last_write_time(p, old);
  for (int pass = 0; pass < 2; ++pass) {  // the second pass takes what the first held
    EXPECT_EQ(list("\\DOS\\SUB\\*.*", 0), "IN.TXT");
    ASSERT_EQ(pc_.dos_change_directory("\\DOS\\SUB"), kDosOk);
    EXPECT_EQ(pc_.dos_change_directory("\\"), kDosOk);
  }
  ASSERT_EQ(pc_.dos_change_directory("DOS\\SUB"), kDosOk);

  // Replaced in place, and the folder above dated back to the very same time.
  fs::rename(root_ / "DOS" / "SUB", root_ / "DOS" / "GONE");
  fs::create_directory(root_ / "DOS" / "SUB");
  write(root_ / "DOS" / "SUB" / "NEW.TXT", "");
  fs::last_write_time(root_ / "DOS", old);
  EXPECT_EQ(list("\\DOS\\SUB\\*.*", 0), "NEW.TXT");
  EXPECT_EQ(list("*.*", 0), "IN.TXT");  // the entered folder, now DOS\GONE
  EXPECT_EQ(list("..\\*.*", 0x10), ". .. GONE SUB A.B");

  // A folder higher up renamed away and a new one put in its place.
  fs::rename(root_ / "DOS", root_ / "OLDDOS");
  fs::create_directories(root_ / "DOS" / "OTHER");
  fs::last_write_time(root_, old);
  EXPECT_EQ(list("\\DOS\\*.*", 0x10), ". .. OTHER");
  EXPECT_EQ(pc_.dos_change_directory("\\DOS\\SUB"), kDosPathNotFound);
  EXPECT_EQ(cwd(), "DOS\\SUB");
  EXPECT_EQ(pc_.dos_change_directory(".."), kDosOk);  // by its DOS path: the new DOS
  EXPECT_EQ(list("*.*", 0x10), ". .. OTHER");
  scratch_.remove_inside("c/DOS");
  EXPECT_EQ(list("*.*", 0x10), "error 18");  // the entered folder is gone
  EXPECT_EQ(pc_.dos_change_directory("\\DOS"), kDosPathNotFound);
}

// A folder held from one drive's walk is not taken by another drive's: the links inside
// it are walked from the drive's own root, by the names that lead there from it.
TEST_F(DosTest, HeldFoldersBelongToTheirDrive) {
  fs::create_symlink("../a.b", root_ / "DOS" / "SUB" / "AB.LNK");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& p : {root_, root_ / "DOS", root_ / "DOS" / "SUB"}) fs::last_write_time(p, old);
  pc_.dos().map_drive('D', root_ / "DOS");
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(list("C:\\DOS\\SUB\\*.*", 0), "AB.LNK");
    EXPECT_EQ(list("D:\\SUB\\*.*", 0), "AB.LNK");
  }
}

// Links are walked inside the drive by their text, never by the kernel: relative ones
// from the link's own folder, absolute ones only below the drive's folder, ".." never
// above the root, loops and long chains not at all.
TEST_F(DosTest, LinksInsideTheDriveAreWalkedInIt) {
  fs::path dos = root_ / "DOS";
  fs::create_directory_symlink("../UTIL", dos / "UP");
  fs::create_directory_symlink(dos / "SUB", dos / "ABS");
  fs::create_symlink("../README.TXT", dos / "READLINK.TXT");
  fs::create_directory_symlink("../../../outside", dos / "ESCAPE");
  fs::create_symlink("SELF", dos / "SELF");
  fs::create_symlink("NOWHERE", dos / "DANGLING");
  fs::create_directory(dos / "CHAIN");
  for (int i = 0; i < 45; ++i) {
    fs::create_symlink("L" + std::to_string(i + 1), dos / "CHAIN" / ("L" + std::to_string(i)));
  }
  fs::create_directory(dos / "CHAIN" / "L45");
  write(root_ / "UTIL" / "TOOL.EXE", "");
  EXPECT_EQ(list("DOS\\*.*", 0x10), ". .. ABS CHAIN SUB UP A.B READLINK.TXT");
  EXPECT_EQ(list("DOS\\UP\\*.*", 0), "TOOL.EXE");
  ASSERT_EQ(pc_.dos_find_first("DOS\\READLINK.TXT", 0), kDosOk);
  EXPECT_EQ(size(), 5u);
  EXPECT_EQ(pc_.dos_change_directory("DOS\\ABS"), kDosOk);
  EXPECT_EQ(cwd(), "DOS\\ABS");
  EXPECT_EQ(list("..\\*.*", 0), "A.B READLINK.TXT");  // ".." of the DOS path, not the host's
  // L0 to L4 are more than 40 links from a folder.
  std::vector<std::string> chain;
  for (int i = 5; i <= 45; ++i) chain.push_back("L" + std::to_string(i));
  std::sort(chain.begin(), chain.end());
  std::string expected = ". ..";
  for (const auto& c : chain) expected += " " + c;
  EXPECT_EQ(list("\\DOS\\CHAIN\\*.*", 0x10), expected);
}

// A folder holding links may be taken again while it is unchanged, but its links are
// walked anew whenever one is returned, and only on the drive it was read for.
TEST_F(DosTest, ListingsWithLinksStayTrue) {
  fs::path dos = root_ / "DOS";
  fs::create_directory_symlink("../UTIL", dos / "UP");
  fs::create_symlink("../README.TXT", dos / "READLINK.TXT");
  age(dos);
  pc_.dos().map_drive('D', dos);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(list("DOS\\*.*", 0x10), ". .. SUB UP A.B READLINK.TXT");
    EXPECT_EQ(list("D:\\*.*", 0x10), "SUB A.B");  // no UTIL above D:'s root
  }
  std::ofstream(root_ / "README.TXT", std::ios::app) << " world";
  ASSERT_EQ(pc_.dos_find_first("DOS\\READLINK.TXT", 0), kDosOk);
  EXPECT_EQ(size(), 11u);
  write(root_ / "UTIL" / "NEW.EXE", "");
  EXPECT_EQ(list("DOS\\UP\\*.*", 0), "NEW.EXE");
  fs::remove(root_ / "README.TXT");
  EXPECT_EQ(list("DOS\\*.*", 0), "A.B");  // the link now leads nowhere
}

// Without the descriptor walk, this lists the outside folder and enters it thousands of
// times: SWAP is checked as a folder and opened as a link, or the other way round.
TEST_F(DosTest, SwappingAFolderAndALinkNeverLeadsOutside) {
  fs::create_directory(root_ / "SWAP");
  write(root_ / "SWAP" / "INNER.TXT", "");
  fs::create_directory(outside_ / "OUTDIR");
  fs::create_directory_symlink(outside_, root_ / "LINK");
  int root = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  if (renameat2(root, "SWAP", root, "LINK", RENAME_EXCHANGE) != 0) {
    ::close(root);
    GTEST_SKIP() << "no RENAME_EXCHANGE here";
  }
  constexpr int kSwaps = 20000;
  constexpr int kMaxRounds = 200000;
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    for (int i = 0; i < kSwaps; ++i) {
      if (renameat2(root, "SWAP", root, "LINK", RENAME_EXCHANGE) != 0) break;
    }
    done = true;
  });
  int inside = 0, entered = 0, rounds = 0;
  std::set<std::string> seen;
  for (; rounds < kMaxRounds && (!done || rounds < 100); ++rounds) {
    for (const char* p : {"SWAP\\*.*", "LINK\\*.*", "*.*"}) {
      std::string found = list(p, 0x16);
      if (found.find("INNER.TXT") != std::string::npos) ++inside;
      if (found.find("SECRET") != std::string::npos || found.find("OUTDIR") != std::string::npos) {
        seen.insert(found);
      }
    }
    if (pc_.dos_change_directory("SWAP") == kDosOk) {
      ++entered;
      std::string found = list("*.*", 0x16);
      if (found.find("SECRET") != std::string::npos) seen.insert(found);
      EXPECT_EQ(pc_.dos_change_directory("OUTDIR"), kDosPathNotFound);
      EXPECT_EQ(pc_.dos_change_directory("\\"), kDosOk);
    }
  }
  done = true;
  swapper.join();
  ::close(root);
  EXPECT_TRUE(seen.empty()) << *seen.begin();
  EXPECT_GT(inside, 0);
  EXPECT_GT(entered, 0);
}

TEST_F(DosTest, DriveFolderReplacedByALinkAfterMapping) {
  fs::create_directory_symlink(root_ / "DOS", root_ / "ABS");  // absolute, through the old name
  fs::create_directories(outside_ / "DOS");
  write(outside_ / "DOS" / "SECRET2.TXT", "");
  fs::rename(root_, base_ / "moved");
  fs::create_directory_symlink(outside_, root_);
  EXPECT_EQ(list("*.*", 0), "AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT");
  EXPECT_EQ(list("SECRET.TXT", 0), "error 18");
  EXPECT_EQ(list("DOS\\*.*", 0x10), ". .. SUB A.B");
  EXPECT_EQ(list("ABS\\*.*", 0), "A.B");
  EXPECT_EQ(pc_.dos_change_directory("DOS\\SUB"), kDosOk);
  EXPECT_EQ(list("*.*", 0x10), ". ..");
  EXPECT_EQ(pc_.dos().drive_folder('C'), root_);
}

// A directory whose DOS path would pass 63 characters could not be entered, so it is not
// listed: a breadth-first walk of the tree, however deep the host's, enters every
// directory it finds.
TEST_F(DosTest, DirectoriesTooDeepForDosAreNotListed) {
  fs::path deep = root_;
  std::string dos;
  for (int i = 0; i < 8; ++i) {
    deep /= "LEVEL00" + std::to_string(i);
    if (i < 7) dos += (dos.empty() ? "" : "\\") + std::string("LEVEL00") + std::to_string(i);
  }
  fs::create_directories(deep);
  write(deep.parent_path() / "FILE.TXT", "");
  EXPECT_EQ(list(dos + "\\*.*", 0x10), ". .. FILE.TXT");
  fs::path chain = root_ / "DOS";
  for (int i = 0; i < 300; ++i) chain /= "D";
  fs::create_directories(chain);

  std::deque<std::string> queue{""};
  int walked = 0;
  size_t deepest = 0;
  while (!queue.empty()) {
    std::string dir = queue.front();
    queue.pop_front();
    ASSERT_EQ(pc_.dos_change_directory("\\" + dir), kDosOk) << dir;
    ++walked;
    deepest = std::max(deepest, dir.size());
    for (uint16_t err = pc_.dos_find_first("*.*", 0x16); !err; err = pc_.dos_find_next()) {
      if ((attr() & kAttrDirectory) && name()[0] != '.') {
        queue.push_back(dir.empty() ? name() : dir + "\\" + name());
      }
    }
  }
  EXPECT_EQ(deepest, 63u);            // DOS and 30 levels of D
  EXPECT_EQ(walked, 1 + 4 + 7 + 30);  // root, DOS, SUB, UTIL and .git, the levels, the Ds
}

TEST_F(DosTest, OddHostNamesAreAllShownAndFound) {
  fs::path odd = root_ / "ODD";
  fs::create_directory(odd);
  const std::vector<std::string> kNames = {"caf\xC3\xA9.txt",
                                           "ctl\x01\x02.txt",
                                           "\x7F\x1B[31m",
                                           "Readme.TXT",
                                           "README.txt",
                                           "readme.txt",
                                           std::string(255, 'x'),
                                           std::string(200, 'y') + ".longextension",
                                           "a b c",
                                           "tab\there",
                                           "new\nline",
                                           "...",
                                           "trailing.",
                                           "\xFF\xFE",
                                           "-",
                                           "~1"};
  for (const auto& n : kNames) write(odd / n, "");
  fs::create_directory(odd / std::string(250, 'z'));
  ASSERT_EQ(pc_.dos_change_directory("ODD"), kDosOk);
  std::vector<std::string> shown;
  for (uint16_t err = pc_.dos_find_first("*.*", 0x12); !err; err = pc_.dos_find_next()) {
    if (name() != "." && name() != "..") shown.push_back(name());
  }
  EXPECT_EQ(shown.size(), kNames.size() + 1);
  std::set<std::string> unique(shown.begin(), shown.end());
  EXPECT_EQ(unique.size(), shown.size());
  for (const auto& n : shown) {
    ASSERT_LE(n.size(), 12u);
    for (char c : n) EXPECT_TRUE(c > ' ' && c < 127) << n;
    EXPECT_EQ(list(n, 0x12), n);
  }
  EXPECT_EQ(pc_.dos_change_directory("ZZZZZZ~1"), kDosOk);
}

// Runs body in a child process after setup, and gives back what body returned; an
// empty optional, with the reason in why, when setup could not be done here.
std::optional<std::string> in_child(const std::function<std::string()>& setup,
                                    const std::function<std::string()>& body, std::string& why) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out = setup();
    out = out.empty() ? "ran\n" + body() : "skip\n" + out;
    [[maybe_unused]] ssize_t n = ::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed\n";
  if (got.rfind("skip\n", 0) == 0) {
    why = got.substr(5);
    return std::nullopt;
  }
  return got.substr(got.find('\n') + 1);
}

// A folder the user may not read is listed as empty and cannot be entered. Root reads
// every folder, so as root the check runs as nobody, in a child that gave up root.
TEST_F(DosTest, FoldersThatCannotBeReadAreEmpty) {
  fs::create_directory(root_ / "LOCKED");
  write(root_ / "LOCKED" / "IN.TXT", "");
  auto check = [&] {
    fs::permissions(root_ / "LOCKED", fs::perms::none);
    pc_.dos().map_drive('C', root_);
    pc_.dos_select_drive(2);
    return list("LOCKED\\*.*", 0) + "\n" + std::to_string(pc_.dos_change_directory("LOCKED")) +
           "\n" + list("*.*", 0x10);
  };
  std::string got;
  if (::geteuid() != 0) {
    got = check();
  } else {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // The tree becomes nobody's; the scratch folder itself stays root's, open to pass.
    ::chmod(base_.c_str(), 0711);
    for (const auto& e : fs::recursive_directory_iterator(base_))
      ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0) << e.path();
    std::string why;
    auto drop = [&]() -> std::string {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return std::string("cannot become nobody here: ") + std::strerror(errno);
      if (::geteuid() == 0 || ::setuid(0) == 0) return "root could not be given up";
      return "";
    };
    std::optional<std::string> r = in_child(drop, check, why);
    if (!r) GTEST_SKIP() << why;
    got = *r;
  }
  EXPECT_EQ(got, "error 3\n" + std::to_string(kDosPathNotFound) +
                     "\nDOS LOCKED UTIL AUTOEXEC.BAT IO.SYS LONGFI~1.TEX NOEXT README.TXT");
}

// Restores the listing seams when the test ends.
struct Seams {
  ~Seams() {
    listing_seams().max_entries = kMaxFolderEntries;
    listing_seams().untyped = false;
  }
};

// A folder past the bound shows the entries of its first host names in byte order, of
// every kind, however the names came from the host, and its searches end saying the
// rest were not looked at; a name past the bound is still found by itself.
TEST_F(DosTest, FoldersPastTheBoundShowTheirFirstHostNames) {
  Seams seams;
  constexpr size_t kBound = 40;
  listing_seams().max_entries = kBound;
  const fs::path many = root_ / "MANY";
  fs::create_directory(many);
  std::vector<std::string> dirs, files;
  std::mt19937 random(29);
  std::vector<int> order(5 * kBound);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  for (int i : order) {
    char name[16];
    std::snprintf(name, sizeof name, "N%04d%s", i, i % 3 == 0 ? "" : ".TXT");
    if (i % 3 == 0) {
      fs::create_directory(many / name);
    } else if (i % 7 == 1) {
      fs::create_symlink("../README.TXT", many / name);
    } else {
      write(many / name, "");
    }
    if (static_cast<size_t>(i) < kBound) (i % 3 == 0 ? dirs : files).push_back(name);
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  std::string want = ". ..";
  for (const auto& n : dirs) want += " " + n;
  for (const auto& n : files) want += " " + n;
  EXPECT_EQ(list("MANY\\*.*", 0x10), want);
  EXPECT_EQ(list("MANY\\N0199.TXT", 0), "error 8");
  EXPECT_EQ(pc_.dos_change_directory("\\MANY\\N0198"), kDosOk);
  EXPECT_EQ(pc_.dos_change_directory("\\MANY\\N0003"), kDosOk);
}

// A file system that gives no entry types (DT_UNKNOWN) is listed as one that does: each
// entry's kind is asked for, links included, and what has no DOS form is left out.
TEST_F(DosTest, EntriesWithoutTypesAreListedAlike) {
  Seams seams;
  fs::create_directory_symlink(outside_, root_ / "OUT");
  fs::create_directory_symlink("DOS", root_ / "INSIDE");
  fs::create_symlink("README.TXT", root_ / "ALSO.TXT");
  ASSERT_EQ(::mkfifo((root_ / "FIFO").c_str(), 0600), 0);
  const char* const patterns[] = {"*.*", "DOS\\*.*", "INSIDE\\*.*", "OUT\\*.*"};
  std::vector<std::string> typed;
  for (const char* p : patterns) typed.push_back(list(p, 0x16));
  listing_seams().untyped = true;
  for (size_t i = 0; i < std::size(patterns); ++i)
    EXPECT_EQ(list(patterns[i], 0x16), typed[i]) << patterns[i];
  EXPECT_EQ(typed[0], "DOS GIT~1 INSIDE UTIL ALSO.TXT AUTOEXEC.BAT HIDDEN~1 IO.SYS LONGFI~1.TEX "
                      "NOEXT README.TXT");
}

// Where openat2 is missing (old kernels) or refused (sandboxes), folders are opened with
// openat one name at a time: the same listings, and still no link followed.
TEST_F(DosTest, WithoutOpenat2TheWalkIsTheSame) {
#ifndef SYS_openat2
  GTEST_SKIP() << "no openat2 on this system";
#else
  fs::create_directory_symlink(outside_, root_ / "OUT");
  fs::create_directory_symlink("DOS", root_ / "INSIDE");
  auto walk = [&] {
    pc_.dos().map_drive('C', root_);
    std::string out;
    for (const char* p : {"*.*", "DOS\\SUB\\*.*", "INSIDE\\*.*", "OUT\\*.*"})
      out += list(p, 0x16) + "\n";
    for (const char* d : {"DOS\\SUB", "\\INSIDE", "\\OUT"}) {
      const uint16_t rc = pc_.dos_change_directory(d);
      out += std::to_string(rc) + " " + cwd() + "\n";
    }
    return out;
  };
  const std::string want = walk();
  for (int refusal : {ENOSYS, EPERM}) {
    pc_.dos_change_directory("\\");
    auto refuse_openat2 = [refusal]() -> std::string {
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(refusal) & SECCOMP_RET_DATA)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      sock_fprog prog{static_cast<unsigned short>(std::size(filter)), filter};
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
          ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        return std::string("no seccomp here: ") + std::strerror(errno);
      if (::syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) != -1 || errno != refusal)
        return "openat2 is not refused";
      return "";
    };
    std::string why;
    std::optional<std::string> got = in_child(refuse_openat2, walk, why);
    if (!got) GTEST_SKIP() << why;
    EXPECT_EQ(*got, want) << "openat2 failing with " << std::strerror(refusal);
  }
  EXPECT_EQ(want, "DOS GIT~1 INSIDE UTIL AUTOEXEC.BAT HIDDEN~1 IO.SYS LONGFI~1.TEX NOEXT README.TXT\n"
                  ". ..\n. .. SUB A.B\nerror 3\n0 DOS\\SUB\n0 INSIDE\n3 INSIDE\n");
#endif
}

}  // namespace
}  // namespace pcbas
