// The directory walk over real host folders.
#include "files/alldirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/support/overlay_pc.h"
#include "files/support/temp_tree.h"
#include "pcbas/basic_string.hpp"
#include "pc/dos.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;
using test::OverlayPc;
using test::TempTree;

constexpr int16_t kHiddenAndSystem = 95 + 256 * 6;

std::string until_nul(const std::string& s) {
  return s.substr(0, s.find('\0'));
}

// An element of the given length holding text, a zero byte and then its old filler.
std::string path_element(const std::string& text, size_t length) {
  return text + '\0' + std::string(length - text.size() - 1, '#');
}

std::string root_element(const std::string& root, size_t length) {
  return root + std::string(length - root.size(), '\0');
}

class AllDirsTest : public testing::Test {
 protected:
  AllDirsTest() {
    pc_.dos().map_drive('C', tree_.path());
    pc_.dos_select_drive(2);
  }

  struct Result {
    BasicStringArray elems;
    int16_t count;
    int16_t status;
  };

  Result walk(int16_t capacity, const std::string& drive = "C", int16_t option = 0,
              size_t elements = 12, int length = 20) {
    Result r{BasicStringArray(elements, length, '#'), capacity, option};
    BasicString d(drive);
    ALLDIRS(lib_, r.elems[0], r.count, d, r.status);
    return r;
  }

  // The paths filled after the root element, each up to its zero byte.
  static std::vector<std::string> paths(const Result& r) {
    std::vector<std::string> out;
    for (int i = 1; i < r.count && i < static_cast<int>(r.elems.size()); ++i) {
      out.push_back(until_nul(r.elems.str(i)));
    }
    return out;
  }

  std::string cwd(uint8_t drive) {
    char path[64];
    return pc_.dos_get_current_directory(drive, path) == kDosOk ? path : "error";
  }

  TempTree tree_;
  VirtualPc pc_;
  OverlayPc overlay_{pc_};
  Library lib_{overlay_};
};

class WorkedExample : public AllDirsTest {
 protected:
  WorkedExample() {
    tree_.dir("DOS/SUB");
    tree_.dir("UTIL");
    tree_.file("README.TXT");
    tree_.file("DOS/COMMAND.COM");
  }
};

TEST_F(WorkedExample, ListsTheTreeBreadthFirst) {
  auto r = walk(10);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.elems.str(0), root_element("C:\\", 20));
  EXPECT_EQ(r.elems.str(1), path_element("\\DOS", 20));
  EXPECT_EQ(r.elems.str(2), path_element("\\UTIL", 20));
  EXPECT_EQ(r.elems.str(3), path_element("\\DOS\\SUB", 20));
  for (size_t i = 4; i < r.elems.size(); ++i) EXPECT_EQ(r.elems.str(i), std::string(20, '#'));
}

TEST_F(WorkedExample, KeepsTheCaseOfTheDriveLetter) {
  auto r = walk(10, "c");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.elems.str(0), root_element("c:\\", 20));
  EXPECT_EQ(paths(r), (std::vector<std::string>{"\\DOS", "\\UTIL", "\\DOS\\SUB"}));
}

TEST_F(WorkedExample, OnlyTheFirstCharacterNamesTheDrive) {
  auto r = walk(10, "C:\\UTIL");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.elems.str(0), root_element("C:\\", 20));
  EXPECT_EQ(r.count, 4);
}

TEST_F(WorkedExample, PutsBackDriveDirectoriesAndTransferArea) {
  TempTree other;
  other.dir("WORK");
  pc_.dos().map_drive('D', other.path());
  ASSERT_EQ(pc_.dos_change_directory("C:\\DOS\\SUB"), kDosOk);
  ASSERT_EQ(pc_.dos_change_directory("D:\\WORK"), kDosOk);
  pc_.dos_select_drive(3);
  FindRecord callers{};
  callers.bytes[0] = 0xA5;
  pc_.dos_set_dta(&callers);

  // Complete, incomplete, and refused for a missing drive.
  for (auto [capacity, drive, status] :
       {std::tuple<int16_t, const char*, int16_t>{10, "C", 0}, {2, "C", -2}, {10, "Q", -1}}) {
    auto r = walk(capacity, drive);
    EXPECT_EQ(r.status, status) << drive << capacity;
    EXPECT_EQ(pc_.dos_current_drive(), 3);
    EXPECT_EQ(cwd(3), "DOS\\SUB");
    EXPECT_EQ(cwd(4), "WORK");
    EXPECT_EQ(pc_.dos_get_dta(), &callers);
    EXPECT_EQ(callers.bytes[0], 0xA5);
  }
}

TEST_F(WorkedExample, AServiceThatFailsInsideLeavesNothingChanged) {
  ASSERT_EQ(pc_.dos_change_directory("C:\\UTIL"), kDosOk);
  FindRecord callers{};
  pc_.dos_set_dta(&callers);
  for (int after : {0, 1, 3, 5}) {
    overlay_.throw_after_searches(after);
    BasicStringArray elems(10, 20, '#');
    BasicString d("C");
    int16_t count = 10, status = 0;
    EXPECT_THROW(ALLDIRS(lib_, elems[0], count, d, status), std::bad_alloc) << after;
    EXPECT_EQ(pc_.dos_get_dta(), &callers) << after;
    EXPECT_EQ(pc_.dos_current_drive(), 2) << after;
    EXPECT_EQ(cwd(0), "UTIL") << after;
  }
}

TEST_F(WorkedExample, CapacityReachedCountsTheEntryThatDidNotFit) {
  ASSERT_EQ(pc_.dos_change_directory("\\UTIL"), kDosOk);
  auto r = walk(3);
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.elems.str(1), path_element("\\DOS", 20));
  EXPECT_EQ(r.elems.str(2), path_element("\\UTIL", 20));
  EXPECT_EQ(r.elems.str(3), std::string(20, '#'));
  EXPECT_EQ(cwd(0), "UTIL");
}

TEST_F(WorkedExample, CapacityBelowOneStopsAtTheFirstDirectory) {
  for (int16_t capacity : {1, 0, -1, -32768}) {
    auto r = walk(capacity);
    EXPECT_EQ(r.status, -2) << capacity;
    EXPECT_EQ(r.count, 2) << capacity;
    EXPECT_EQ(r.elems.str(0), root_element("C:\\", 20));
    EXPECT_EQ(r.elems.str(1), std::string(20, '#'));
  }
}

TEST_F(AllDirsTest, DriveWithoutSubdirectories) {
  tree_.file("ONLY.TXT");
  for (int16_t capacity : {0, 1, 5}) {
    auto r = walk(capacity);
    EXPECT_EQ(r.status, 0) << capacity;
    EXPECT_EQ(r.count, 1) << capacity;
    EXPECT_EQ(r.elems.str(1), std::string(20, '#'));
  }
}

TEST_F(WorkedExample, ElementTooShortMidWalk) {
  // "\UTIL" and its zero byte need 6 bytes; the third element has 5.
  BasicStringArray elems{std::string(20, '#'), std::string(20, '#'), std::string(5, '#'),
                         std::string(20, '#')};
  int16_t count = 4, status = 0;
  BasicString d("C");
  ALLDIRS(lib_, elems[0], count, d, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(elems.str(1), path_element("\\DOS", 20));
  EXPECT_EQ(elems.str(2), "#####");
  EXPECT_EQ(elems.str(3), std::string(20, '#'));
  EXPECT_EQ(cwd(0), "");

  // With one byte more it fits exactly.
  BasicStringArray exact{std::string(20, '#'), std::string(5, '#'), std::string(6, '#'),
                         std::string(9, '#')};
  count = 4;
  status = 0;
  ALLDIRS(lib_, exact[0], count, d, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(exact.str(1), std::string("\\DOS\0", 5));
  EXPECT_EQ(exact.str(2), std::string("\\UTIL\0", 6));
  EXPECT_EQ(exact.str(3), std::string("\\DOS\\SUB\0", 9));
}

// Elements of no length, of a negative one or with no bytes hold no path; an element
// past the ones a walk fills is never touched, so one element with the largest capacity
// is enough for a drive without subdirectories.
TEST_F(WorkedExample, ElementsWithoutRoom) {
  std::string bytes(40, '#');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  BasicString d("C");
  for (StringDescriptor e : {StringDescriptor{0, p + 20}, StringDescriptor{-1, p + 20},
                             StringDescriptor{-32768, p + 20}, StringDescriptor{20, nullptr}}) {
    StringDescriptor elems[3] = {{20, p}, e, {20, p + 20}};
    int16_t count = 3, status = 0;
    ALLDIRS(lib_, elems[0], count, d, status);
    EXPECT_EQ(status, -2) << e.length;
    EXPECT_EQ(count, 2) << e.length;
    EXPECT_EQ(bytes, root_element("C:\\", 20) + std::string(20, '#')) << e.length;
    EXPECT_EQ(elems[1].length, e.length);

    // As the first element: not even the root text.
    bytes.assign(40, '#');
    auto one = std::make_unique<StringDescriptor[]>(1);
    one[0] = e;
    count = 32767;
    ALLDIRS(lib_, one[0], count, d, status);
    EXPECT_EQ(status, -2) << e.length;
    EXPECT_EQ(count, 1) << e.length;
    EXPECT_EQ(bytes, std::string(40, '#')) << e.length;
  }
  TempTree flat;
  flat.file("ONLY.TXT");
  pc_.dos().map_drive('E', flat.path());
  auto one = std::make_unique<StringDescriptor[]>(1);
  one[0] = {20, p};
  BasicString e("E");
  int16_t count = 32767, status = 7;
  ALLDIRS(lib_, one[0], count, e, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(bytes.substr(0, 20), root_element("E:\\", 20));
}

TEST_F(WorkedExample, FirstElementMustHoldTheCurrentDirectory) {
  ASSERT_EQ(pc_.dos_change_directory("\\DOS\\SUB"), kDosOk);  // "C:\DOS\SUB": 10 + zero
  for (auto [length, status, root] : {std::tuple<int, int16_t, std::string>{10, -2, "C:\\"},
                                      {11, 0, "C:\\"},
                                      {2, -2, "C:"},
                                      {0, -2, ""}}) {
    BasicStringArray elems{std::string(length, '#'), std::string(20, '#'), std::string(20, '#'),
                           std::string(20, '#')};
    int16_t count = 4, st = 0;
    BasicString d("C");
    overlay_.forget_changes();
    ALLDIRS(lib_, elems[0], count, d, st);
    EXPECT_EQ(st, status) << length;
    EXPECT_EQ(elems.str(0), root_element(root, length)) << length;
    if (status == -2) {
      EXPECT_EQ(count, 1) << length;
      EXPECT_EQ(elems.str(1), std::string(20, '#')) << length;
      EXPECT_TRUE(overlay_.directory_changes().empty()) << length;
    }
    EXPECT_EQ(cwd(0), "DOS\\SUB");
  }
}

// The first element keeps the directory that was current, but elements that share bytes
// overwrite it; the directory is set back from the walk's own copy.
TEST_F(WorkedExample, OverlappingElementsCannotSendTheDriveElsewhere) {
  ASSERT_EQ(pc_.dos_change_directory("\\DOS\\SUB"), kDosOk);
  std::string bytes(20, '#');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  StringDescriptor elems[4] = {{20, p}, {20, p}, {19, p + 1}, {20, p}};
  int16_t count = 4, status = 0;
  BasicString d("C");
  ALLDIRS(lib_, elems[0], count, d, status);
  // The shared bytes no longer hold the directory that was current.
  EXPECT_EQ(cwd(0), "DOS\\SUB");
  EXPECT_EQ(pc_.dos_current_drive(), 2);
  EXPECT_EQ(bytes.substr(0, 3), "C:\\");
  for (const auto& e : elems) EXPECT_EQ(e.address, e.length == 19 ? p + 1 : p);
}

TEST_F(WorkedExample, DriveThatCannotBeSelected) {
  for (std::string drive : {"Q", "q", "1", "@", "[", "`", "{", "\xFF", "\x80", ""}) {
    overlay_.forget_changes();
    auto r = walk(10, drive);
    EXPECT_EQ(r.status, -1) << drive;
    EXPECT_EQ(r.count, 1) << drive;
    std::string root = std::string(1, drive.empty() ? '\0' : drive[0]) + ":\\";
    EXPECT_EQ(r.elems.str(0), root_element(root, 20)) << drive;
    EXPECT_EQ(r.elems.str(1), std::string(20, '#')) << drive;
    EXPECT_TRUE(overlay_.directory_changes().empty()) << drive;
    EXPECT_EQ(pc_.dos_current_drive(), 2);
  }
}

TEST_F(WorkedExample, OlderThanDos2ReturnsAtOnce) {
  pc_.dos().set_version(1, 10);
  auto r = walk(10);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.elems.str(0), std::string(20, '#'));
  EXPECT_TRUE(overlay_.directory_changes().empty());
}

// DOS, a hidden .cache (shown as a numbered short name), a system SYSTEM, and inside
// each of them a subdirectory.
class AttributeWalk : public AllDirsTest {
 protected:
  AttributeWalk() {
    tree_.dir("DOS/A");
    tree_.dir(".cache/B");
    tree_.dir("SYSTEM/C");
    overlay_.add_attributes("SYSTEM", kAttrSystem);
    hidden_ = hidden_name();
  }
  std::string hidden_name() {
    FindRecord rec{};
    pc_.dos_set_dta(&rec);
    std::string name;
    for (uint16_t e = pc_.dos_find_first("*.*", kAttrDirectory | kAttrHidden); e == kDosOk;
         e = pc_.dos_find_next()) {
      if (rec.bytes[FindRecord::kAttrOffset] & kAttrHidden) {
        name = reinterpret_cast<const char*>(rec.bytes + FindRecord::kNameOffset);
      }
    }
    pc_.dos_set_dta(nullptr);
    return name;
  }
  std::string hidden_;
};

TEST_F(AttributeWalk, OptionAddsAttributeBits) {
  ASSERT_FALSE(hidden_.empty());
  // The top directories in name order, then each one's child in the same order.
  auto tree = [&](bool with_hidden, bool with_system) {
    std::vector<std::pair<std::string, std::string>> tops{{"DOS", "A"}};
    if (with_hidden) tops.push_back({hidden_, "B"});
    if (with_system) tops.push_back({"SYSTEM", "C"});
    std::sort(tops.begin(), tops.end());
    std::vector<std::string> out;
    for (const auto& t : tops) out.push_back("\\" + t.first);
    for (const auto& t : tops) out.push_back("\\" + t.first + "\\" + t.second);
    return out;
  };
  const auto plain = tree(false, false), hidden = tree(true, false), system = tree(false, true),
             both = tree(true, true);
  struct Case {
    int16_t option;
    const std::vector<std::string>& want;
  } cases[] = {
      {kHiddenAndSystem, both},
      {95 + 256 * 2, hidden},
      {95 + 256 * 4, system},
      {95 + 256 * 7, both},
      {95 + 256 * 1, plain},
      {95, plain},
      {95 + 256 * 8, plain},  // n above 7 keeps 10h
      {95 - 256, plain},      // high byte FFh
      {96 + 256 * 6, plain},  // not "_"
      {6 + 256 * 95, plain},  // bytes swapped
      {0, plain},
      {-1, plain},
      {-2, plain},
  };
  for (const auto& c : cases) {
    auto r = walk(20, "C", c.option);
    EXPECT_EQ(r.status, 0) << c.option;
    EXPECT_EQ(paths(r), c.want) << c.option;
  }
}

TEST_F(AttributeWalk, SecondCallWithTheStatusAsOptionSearchesPlainDirectories) {
  BasicString d("C");
  for (int16_t capacity : {20, 1}) {  // left 0, then -2
    BasicStringArray elems(20, 20, '#');
    int16_t count = capacity, option = kHiddenAndSystem;
    ALLDIRS(lib_, elems[0], count, d, option);
    ASSERT_EQ(option, capacity == 20 ? 0 : -2);
    BasicStringArray again(20, 20, '#');
    count = 20;
    ALLDIRS(lib_, again[0], count, d, option);
    EXPECT_EQ(option, 0);
    EXPECT_EQ(count, 3) << capacity;
  }
  // Left -1 by a missing drive.
  BasicString q("Q");
  BasicStringArray elems(20, 20, '#');
  int16_t count = 20, option = kHiddenAndSystem;
  ALLDIRS(lib_, elems[0], count, q, option);
  ASSERT_EQ(option, -1);
  count = 20;
  ALLDIRS(lib_, elems[0], count, d, option);
  EXPECT_EQ(count, 3);
}

// The walk checked against a breadth-first listing of the host folder itself.
std::vector<std::string> host_breadth_first(const fs::path& root) {
  std::vector<std::string> out;
  std::deque<std::pair<fs::path, std::string>> queue{{root, ""}};
  while (!queue.empty()) {
    auto [dir, dos] = queue.front();
    queue.pop_front();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_directory()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      std::string upper = n;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.push_back(dos + "\\" + upper);
      queue.emplace_back(dir / n, out.back());
    }
  }
  return out;
}

TEST_F(AllDirsTest, WalkMatchesTheHostTree) {
  for (const char* p : {"b/x/1", "b/x/2", "a/q", "c", "a/p/deep/er", "b/y", "e/f/g/h/i/j"}) {
    tree_.dir(p);
  }
  tree_.file("a/p/FILE.TXT");
  auto want = host_breadth_first(tree_.path());
  auto r = walk(100, "C", 0, 100, 40);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, static_cast<int16_t>(want.size() + 1));
  EXPECT_EQ(paths(r), want);
}

// A chain of 8-character names, each level also holding AAA: the cwd of level k has
// 9k - 1 characters, so levels 1 to 7 can be entered (62 characters), level 8 (71) and
// level 7's AAA (66) cannot.
class DeepTree : public AllDirsTest {
 protected:
  DeepTree() {
    std::string rel;
    for (int level = 1; level <= 10; ++level) {
      rel += std::string(level == 1 ? "" : "/") + "LEVEL00" + std::to_string(level % 10);
      tree_.dir(rel + "/AAA");
    }
  }
};

// DOS cannot hold a directory whose path it could not enter, so the walk lists exactly
// those it can, each once: nothing is rescanned in place of one it could not enter.
TEST_F(DeepTree, DirectoriesTooDeepToEnterAreLeftOut) {
  std::vector<std::string> want;
  std::string chain = "\\LEVEL001";
  want.push_back(chain);
  for (int level = 1; level <= 6; ++level) {
    want.push_back(chain + "\\AAA");  // level 7's would have 66 characters
    chain += "\\LEVEL00" + std::to_string(level + 1);
    want.push_back(chain);  // level 8's would have 71
  }
  auto r = walk(100, "C", 0, 100, 90);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(paths(r), want);
  for (const auto& p : want) {
    std::string host = p;
    std::replace(host.begin(), host.end(), '\\', '/');
    EXPECT_TRUE(fs::is_directory(tree_.path() / host.substr(1))) << p;
  }
  EXPECT_EQ(cwd(0), "");
}

TEST_F(WorkedExample, DirectoryThatRefusesToBeEnteredIsPassedOver) {
  tree_.dir("UTIL/BIN");
  overlay_.refuse_directory("\\DOS");
  auto r = walk(20);
  EXPECT_EQ(r.status, 0);
  // Scanning the root again in its place would list \DOS and \UTIL a second time.
  EXPECT_EQ(paths(r), (std::vector<std::string>{"\\DOS", "\\UTIL", "\\UTIL\\BIN"}));
}

// A drive that cannot be listed says so, rather than look empty.
TEST_F(WorkedExample, RootThatRefusesToBeEnteredIsNoDrive) {
  ASSERT_EQ(pc_.dos_change_directory("\\DOS"), kDosOk);
  overlay_.refuse_directory("C:\\");
  auto r = walk(20);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.elems.str(1), std::string(20, '#'));
  EXPECT_EQ(cwd(0), "DOS");
}

// Host folders removed while the walk runs: DOS never lets the current directory go, but
// a host does. What is gone is not listed below its entry, and the drive comes back to
// the directory that was current, or the nearest one above it that is still there,
// never to wherever the walk ended.
TEST_F(AllDirsTest, FoldersRemovedMidWalk) {
  struct Case {
    std::string removed;  // host folders, removed on the walk's first step below the root
    std::vector<std::string> want;
    std::string cwd;
  } cases[] = {
      {"UTIL",
       {"\\DOS", "\\UTIL", "\\ZED", "\\DOS\\SUB", "\\DOS\\SUB\\X", "\\DOS\\SUB\\X\\Y"},
       "DOS\\SUB\\X"},
      {"DOS/SUB/X", {"\\DOS", "\\UTIL", "\\ZED", "\\DOS\\SUB", "\\UTIL\\BIN"}, "DOS\\SUB"},
      {"DOS", {"\\DOS", "\\UTIL", "\\ZED", "\\UTIL\\BIN"}, ""},
      {"DOS UTIL ZED", {"\\DOS", "\\UTIL", "\\ZED"}, ""},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.dir("DOS/SUB/X/Y");
    tree.dir("UTIL/BIN");
    tree.dir("ZED");
    pc_.dos().map_drive('C', tree.path());
    ASSERT_EQ(pc_.dos_change_directory("\\DOS\\SUB\\X"), kDosOk);
    bool removed = false;
    overlay_.before_change_directory([&](const std::string& path) {
      if (removed || path == "C:\\") return;
      removed = true;
      std::istringstream names(c.removed);
      for (std::string n; names >> n;) tree.remove(n);
    });
    auto r = walk(20, "C", 0, 20, 20);
    overlay_.before_change_directory(nullptr);
    EXPECT_EQ(r.status, 0) << c.removed;
    EXPECT_EQ(paths(r), c.want) << c.removed;
    EXPECT_EQ(cwd(3), c.cwd) << c.removed;
    EXPECT_EQ(pc_.dos_current_drive(), 2);
  }
}

TEST_F(AllDirsTest, HostNamesWithOddBytesStayInsideTheDrive) {
  TempTree outside;
  outside.dir("SECRET/INNER");
  for (const char* n : {"has space", "back\\slash", "colon:name", "caf\xC3\xA9", "\xFF\xFE",
                        "a.b.c", "LongDirectoryName", "ok"}) {
    tree_.dir(std::string(n) + "/KID");
  }
  fs::create_directory_symlink(outside.path(), tree_.path() / "LINK");
  fs::create_directory_symlink(tree_.path(), tree_.path() / "ok" / "LOOP");
  auto r = walk(200, "C", kHiddenAndSystem, 200, 80);
  EXPECT_EQ(r.status, 0);
  auto listed = paths(r);
  EXPECT_GE(listed.size(), 16u);
  std::set<std::string> unique(listed.begin(), listed.end());
  EXPECT_EQ(unique.size(), listed.size());
  for (const auto& p : listed) {
    EXPECT_EQ(p.find("SECRET"), std::string::npos) << p;
    EXPECT_EQ(p.find("LINK"), std::string::npos) << p;
    EXPECT_EQ(p.find("LOOP"), std::string::npos) << p;
    for (unsigned char c : p) EXPECT_TRUE(c > 0x20 && c < 0x7F && c != ':') << p;
    // Each listed directory can be entered again by its listed path.
    EXPECT_EQ(pc_.dos_change_directory(p), kDosOk) << p;
  }
}

}  // namespace
}  // namespace pcbas
