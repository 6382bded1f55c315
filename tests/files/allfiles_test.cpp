// The file list and its 12-column names, and the drive count.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/alldirs.h"
#include "files/support/overlay_pc.h"
#include "files/support/temp_tree.h"
#include "pcbas/basic_string.hpp"
#include "pc/dos.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

TEST(FmtFileName, LaysNamesOutInTwelveColumns) {
  struct Case {
    std::string name;
    std::string want;  // in an element of 12 '#'
  } cases[] = {
      {"README.TXT", "README  .TXT"},
      {"IO.SYS", "IO      .SYS"},
      {"AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"NOEXT", "NOEXT#######"},
      {"A.B", "A       .B##"},
      {"X.", "X       .###"},
      {".", "        .###"},
      {"..", "        .  ."},
      {"", "############"},
      // Longer than DOS makes them: nothing goes past the element.
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
      {"ABCDEFGHIJ.XYZ", "ABCDEFGHIJ.X"},
      {"...", "        .  ."},
  };
  for (const auto& c : cases) {
    std::string e(12, '#');
    FMTFILENAME(c.name, {reinterpret_cast<uint8_t*>(e.data()), e.size()});
    EXPECT_EQ(e, c.want) << c.name;
  }
  std::string small(3, '#');
  FMTFILENAME("..", {reinterpret_cast<uint8_t*>(small.data()), small.size()});
  EXPECT_EQ(small, "   ");
  FMTFILENAME("AB", {});
}

// Drive C: over README.TXT, io.sys, AUTOEXEC.BAT, NOEXT, a hidden .profile, and a
// folder DOS holding SUB and COMMAND.COM. An outside folder holds SECRET.TXT.
class AllFilesTest : public testing::Test {
 protected:
  AllFilesTest() {
    for (const char* f : {"README.TXT", "io.sys", "AUTOEXEC.BAT", "NOEXT", ".profile",
                          "DOS/COMMAND.COM", "DOS/SUB/DEEP.TXT"}) {
      tree_.file(f);
    }
    outside_.file("SECRET.TXT");
    pc_.dos().map_drive('C', tree_.path());
    pc_.dos_select_drive(2);
  }

  struct Result {
    BasicStringArray elems;
    int16_t count;
    int16_t status;
    std::vector<std::string> strs() const { return elems.strs(); }
  };

  Result list(const std::string& pattern, int16_t attribute = 0, int16_t capacity = 20,
              size_t elements = 20, int length = 12) {
    Result r{BasicStringArray(elements, length, '#'), capacity, 77};
    BasicString p(pattern);
    ALLFILES(lib_, p, attribute, r.elems[0], r.count, r.status);
    return r;
  }

  static std::vector<std::string> filled(const Result& r) {
    auto all = r.strs();
    all.resize(std::min<size_t>(all.size(), std::max<int16_t>(r.count, 0)));
    return all;
  }

  TempTree tree_, outside_;
  VirtualPc pc_;
  Library lib_{pc_};
};

TEST_F(AllFilesTest, ListsEveryMatchInTwelveColumns) {
  auto r = list(std::string("*.*\0", 4));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(filled(r), (std::vector<std::string>{"AUTOEXEC.BAT", "IO      .SYS", "NOEXT#######",
                                                 "README  .TXT"}));
  EXPECT_EQ(r.elems.str(4), std::string(12, '#'));
}

TEST_F(AllFilesTest, LongerElementsKeepTheirTail) {
  auto r = list(std::string("N*\0", 3), 0, 20, 20, 15);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.elems.str(0), "NOEXT##########");
}

TEST_F(AllFilesTest, DirectoryAttributeListsDotEntriesAndDirectories) {
  auto r = list(std::string("DOS\\*.*\0", 8), kAttrDirectory);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(filled(r), (std::vector<std::string>{"        .###", "        .  .", "SUB#########",
                                                 "COMMAND .COM"}));
}

TEST_F(AllFilesTest, HiddenAndVolumeAttributes) {
  pc_.dos().set_volume_label('C', "WORKDISK1");
  auto hidden = list(std::string("*.*\0", 4), kAttrHidden);
  EXPECT_EQ(hidden.count, 5);
  auto label = list(std::string("*.*\0", 4), kAttrVolume);
  EXPECT_EQ(filled(label), (std::vector<std::string>{"WORKDISK.1##"}));
}

TEST_F(AllFilesTest, NothingFoundIsAnEmptyCompleteList) {
  for (std::string pattern :
       {std::string("*.XYZ\0", 6), std::string("NOPE\\*.*\0", 9), std::string("Q:\\*.*\0", 7),
        std::string("\0", 1), std::string(), std::string("A.B.C\0", 6)}) {
    auto r = list(pattern);
    EXPECT_EQ(r.status, 0) << pattern;
    EXPECT_EQ(r.count, 0) << pattern;
    EXPECT_EQ(r.elems.str(0), std::string(12, '#')) << pattern;
  }
}

TEST_F(AllFilesTest, ElementShorterThanTwelve) {
  auto r = list(std::string("*.*\0", 4), 0, 20, 20, 11);
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.elems.str(0), std::string(11, '#'));

  // Mid-list: the third element is too short.
  BasicStringArray elems{std::string(12, '#'), std::string(12, '#'), std::string(4, '#'),
                         std::string(12, '#')};
  BasicString p(std::string("*.*\0", 4));
  int16_t attribute = 0, count = 4, status = 0;
  ALLFILES(lib_, p, attribute, elems[0], count, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(elems.strs(), (std::vector<std::string>{"AUTOEXEC.BAT", "IO      .SYS", "####",
                                                    std::string(12, '#')}));
}

TEST_F(AllFilesTest, CapacityReached) {
  for (int16_t capacity : {2, 0, -5}) {
    auto r = list(std::string("*.*\0", 4), 0, capacity);
    EXPECT_EQ(r.status, -2) << capacity;
    EXPECT_EQ(r.count, std::max<int16_t>(capacity, 0) + 1) << capacity;
    for (int i = std::max<int16_t>(capacity, 0); i < 20; ++i) {
      EXPECT_EQ(r.elems.str(i), std::string(12, '#')) << capacity;
    }
  }
}

TEST_F(AllFilesTest, OlderThanDos2DoesNothing) {
  pc_.dos().set_version(1, 25);
  pc_.clear_calls();
  auto r = list(std::string("*.*\0", 4));
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.elems.str(0), std::string(12, '#'));
  EXPECT_EQ(pc_.calls(Service::kDos), 1u);
}

TEST_F(AllFilesTest, PutsBackTheCallersTransferArea) {
  FindRecord callers{};
  pc_.dos_set_dta(&callers);
  ASSERT_EQ(pc_.dos_find_first("*.TXT", 0), kDosOk);
  list(std::string("*.*\0", 4));
  EXPECT_EQ(pc_.dos_get_dta(), &callers);
  // The caller's own search goes on where it was.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(callers.bytes + FindRecord::kNameOffset)),
            "README.TXT");
}

TEST_F(AllFilesTest, AServiceThatFailsInsidePutsBackTheTransferArea) {
  test::OverlayPc overlay(pc_);
  Library lib(overlay);
  FindRecord callers{};
  pc_.dos_set_dta(&callers);
  for (int after : {0, 2}) {
    overlay.throw_after_searches(after);
    BasicStringArray elems(10, 12, '#');
    BasicString p(std::string("*.*\0", 4));
    int16_t attribute = 0, count = 10, status = 0;
    EXPECT_THROW(ALLFILES(lib, p, attribute, elems[0], count, status), std::bad_alloc);
    EXPECT_EQ(pc_.dos_get_dta(), &callers);
  }
}

TEST_F(AllFilesTest, PatternsStayOnTheirDrive) {
  TempTree d;
  d.file("ONDRIVE.D");
  pc_.dos().map_drive('D', d.path());
  const std::string up = "..\\";
  std::string many_ups;
  for (int i = 0; i < 40; ++i) many_ups += up;
  struct Case {
    std::string pattern;
    int16_t count;
  } cases[] = {
      {"..\\*.*", 4},  // ".." stops at the root
      {many_ups + "*.*", 4},
      {"\\..\\..\\*.TXT", 1},
      {"C:..\\*.*", 4},
      {"DOS\\..\\*.*", 4},
      {"D:*.*", 1},  // another drive, as DOS lists it
      {"d:\\*.D", 1},
      {"..\\" + outside_.path().filename().string() + "\\*.*", 0},
      {outside_.path().string() + "/*.*", 0},
      {"\\" + std::string(200, 'A') + "\\*.*", 0},
      {std::string(300, '*'), 1},  // "*" alone: names without extension
      {"\x80\xFF*.*", 0},
      {"*.*", 4},  // no zero byte: the string's end ends it
  };
  for (const auto& c : cases) {
    auto r = list(c.pattern);
    EXPECT_EQ(r.status, 0) << c.pattern;
    EXPECT_EQ(r.count, c.count) << c.pattern;
    for (const auto& e : filled(r)) EXPECT_EQ(e.find("SECRET"), std::string::npos) << c.pattern;
  }
  EXPECT_EQ(pc_.dos_current_drive(), 2);
}

// Patterns as long as a string can be: each ends on the drive, in the DOS way, at once.
TEST_F(AllFilesTest, PatternsOfTheLongestString) {
  constexpr size_t kLongest = 32767;
  auto repeat = [&](const std::string& unit, const std::string& tail) {
    std::string s;
    while (s.size() + unit.size() + tail.size() <= kLongest) s += unit;
    return s + tail;
  };
  struct Case {
    std::string pattern;
    int16_t count;
  } cases[] = {
      {std::string(kLongest, '*'), 1},  // NOEXT
      {std::string(kLongest, '?'), 1},
      {std::string(kLongest, '\\'), 0},
      {std::string(kLongest, '.'), 0},
      {std::string(kLongest, 'A'), 0},
      {std::string(kLongest, '\x80'), 0},
      {std::string(kLongest, '\xFF'), 0},
      {std::string(kLongest, '\0'), 0},
      {repeat("..\\", "*.*"), 4},
      {repeat(".\\", "*.*"), 4},
      {repeat("DOS\\SUB\\..\\..\\", "*.*"), 4},
      {repeat("A\\", "*"), 0},  // deeper than DOS goes
      {"C:" + std::string(kLongest - 2, '?'), 1},
  };
  for (const auto& c : cases) {
    ASSERT_GT(c.pattern.size(), kLongest - 16);
    ASSERT_LE(c.pattern.size(), kLongest);
    auto r = list(c.pattern);
    EXPECT_EQ(r.status, 0) << c.pattern.substr(0, 12);
    EXPECT_EQ(r.count, c.count) << c.pattern.substr(0, 12);
  }
}

// Elements of no length, of a negative one or with no bytes are too short, whatever the
// capacity; an element past the ones a list fills is never touched, so one element with
// the largest capacity is enough for a list of one.
TEST_F(AllFilesTest, ElementsWithoutRoom) {
  std::string bytes(12, '#');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  for (StringDescriptor e : {StringDescriptor{0, p}, StringDescriptor{-1, p},
                             StringDescriptor{-32768, p}, StringDescriptor{12, nullptr}}) {
    auto one = std::make_unique<StringDescriptor[]>(1);
    one[0] = e;
    BasicString pattern(std::string("*.*\0", 4));
    int16_t attribute = 0, count = 32767, status = 0;
    ALLFILES(lib_, pattern, attribute, one[0], count, status);
    EXPECT_EQ(status, -2) << e.length;
    EXPECT_EQ(count, 1) << e.length;
    EXPECT_EQ(bytes, std::string(12, '#')) << e.length;
    EXPECT_EQ(one[0].length, e.length);
    EXPECT_EQ(one[0].address, e.address);
  }
  auto one = std::make_unique<StringDescriptor[]>(1);
  one[0] = {12, p};
  BasicString pattern(std::string("README.*\0", 9));
  int16_t attribute = 0, count = 32767, status = 7;
  ALLFILES(lib_, pattern, attribute, one[0], count, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(bytes, "README  .TXT");
}

TEST(AllDrives, CountsTheRunAfterTheCurrentDrive) {
  TempTree tree;
  struct Case {
    std::string present;
    std::string want;  // the count with each present drive current, in order
  } cases[] = {
      {"ABCD", "\4\4\4\4"},
      {"ABCE", "\3\3\3\5"},
      {"C", "\3"},
      {"ACEFH", "\1\3\6\6\x8"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", std::string(26, '\x1A')},
      {"XZ", "\x18\x1A"},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    Library lib(pc);
    for (char l = 'A'; l <= 'Z'; ++l) pc.dos().unmap_drive(l);
    for (char l : c.present) pc.dos().map_drive(l, tree.path());
    for (size_t i = 0; i < c.present.size(); ++i) {
      const auto drive = static_cast<uint8_t>(c.present[i] - 'A');
      pc.dos_select_drive(drive);
      ASSERT_EQ(pc.dos_current_drive(), drive);
      int16_t count = -7;
      ALLDRIVES(lib, count);
      EXPECT_EQ(count, c.want[i]) << c.present << " from " << c.present[i];
      EXPECT_EQ(pc.dos_current_drive(), drive);
    }
  }
}

// Fills a folder with empty files named by the format and a number from 0 on.
void fill(const fs::path& dir, const char* format, size_t n) {
  fs::create_directories(dir);
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  char name[32];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, format, i);
    UniqueFd f(::openat(fd.get(), name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    ASSERT_TRUE(f) << name;
  }
}

// Full at the largest capacity an INTEGER holds: the count, one more than written, is
// 32,768, read as unsigned.
TEST(ListsAtCapacity, CountIsReadAsUnsigned) {
  TempTree tree;
  fill(tree.path() / "FILES", "F%07zu", 32768);
  for (int i = 0; i < 32767; ++i) tree.dir("DIRS/D" + std::to_string(i));
  VirtualPc pc;
  pc.dos().map_drive('C', tree.path());
  pc.dos_select_drive(2);
  Library lib(pc);

  BasicStringArray files(32767, 12, '#');
  BasicString pattern(std::string("FILES\\*.*\0", 11));
  int16_t attribute = 0, count = 32767, status = 0;
  ALLFILES(lib, pattern, attribute, files[0], count, status);
  EXPECT_EQ(status, kListIncomplete);
  EXPECT_EQ(as_unsigned(count), 32768u);
  EXPECT_EQ(files.str(32766), "F0032766####");

  ASSERT_EQ(pc.dos_change_directory("\\DIRS"), kDosOk);
  pc.dos().map_drive('D', tree.path() / "DIRS");
  BasicStringArray dirs(32767, 10, '#');
  BasicString drive("D");
  count = 32767;
  status = 0;
  ALLDIRS(lib, dirs[0], count, drive, status);
  EXPECT_EQ(status, kListIncomplete);
  EXPECT_EQ(as_unsigned(count), 32768u);
  EXPECT_EQ(dirs.str(32766).substr(0, 1), "\\");
}

// A folder with more names than DOS can list is never listed as if complete: the
// lists end with -2 where the search stopped short of its end.
TEST(ListsOfAFolderTooBigToList, SaySoWithStatusMinusTwo) {
  struct Seams {
    ~Seams() { listing_seams().max_entries = kMaxFolderEntries; }
  } seams;
  listing_seams().max_entries = 64;
  TempTree tree;
  fill(tree.path() / "BIG", "F%07zu", 80);
  tree.dir("BIG/ASUB");
  VirtualPc pc;
  pc.dos().map_drive('C', tree.path());
  pc.dos_select_drive(2);
  Library lib(pc);

  // ASUB and F0000000 to F0000062 are the first 64 names in byte order.
  BasicStringArray elems(20, 12, '#');
  BasicString pattern6(std::string("BIG\\F000006?\0", 14));
  int16_t attribute = 0, count = 20, status = 0;
  ALLFILES(lib, pattern6, attribute, elems[0], count, status);
  EXPECT_EQ(status, kListIncomplete);
  EXPECT_EQ(count, 4);  // F0000060 to F0000062, and the end that was not reached
  EXPECT_EQ(elems.str(2), "F0000062####");
  EXPECT_EQ(elems.str(3), std::string(12, '#'));

  BasicStringArray dirs(20, 16, '#');
  BasicString drive("C");
  count = 20;
  status = 0;
  ALLDIRS(lib, dirs[0], count, drive, status);
  EXPECT_EQ(status, kListIncomplete);
  EXPECT_EQ(count, 4);  // \\BIG, \\BIG\\ASUB and the end that was not reached
}

}  // namespace
}  // namespace pcbas
