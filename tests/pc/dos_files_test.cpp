// Files by handle, names and the safe replace over a real host folder: the same names the
// searches show, links, read-only files and folders, swaps by a racing thread, two
// programs saving at once, a save killed half way, full disks and the file size limit.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/dos.h"
#include "pc/virtual_pc.h"
#include "pc/dos_host.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::span<uint8_t> room_in(std::string& s) {
  return {reinterpret_cast<uint8_t*>(s.data()), s.size()};
}

// The names in a host folder, for checking that nothing was left behind.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Drive C: over a fresh folder: README.TXT ("hello"), LongFileName.text ("long one"),
// DOS\A.B ("ab"); beside it, outside the drive, outside\SECRET.TXT ("secret").
class DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_ = tree_.path() / "c";
    outside_ = tree_.path() / "outside";
    fs::create_directories(root_ / "DOS");
    fs::create_directories(outside_);
    write(root_ / "README.TXT", "hello");
    write(root_ / "LongFileName.text", "long one");
    write(root_ / "DOS" / "A.B", "ab");
    write(outside_ / "SECRET.TXT", "secret");
    pc_.dos().map_drive('C', root_);
    pc_.dos_select_drive(2);
  }

  // Makes the file with these contents through DOS; the error, 0 when it went.
  uint16_t put(const std::string& path, const std::string& text) {
    uint16_t h = 0;
    size_t n = 0;
    if (uint16_t err = pc_.dos_create(path, 0, h)) return err;
    uint16_t err = pc_.dos_write(h, bytes(text), n);
    uint16_t closed = pc_.dos_close(h);
    return err ? err : closed;
  }
  // The file's contents read through DOS, or "error N".
  std::string get(const std::string& path) {
    uint16_t h = 0;
    if (uint16_t err = pc_.dos_open(path, kOpenRead, h)) return "error " + std::to_string(err);
    std::string out;
    uint8_t buf[4096];
    size_t n = 0;
    while (pc_.dos_read(h, buf, n) == kDosOk && n > 0) out.append(reinterpret_cast<char*>(buf), n);
    pc_.dos_close(h);
    return out;
  }
  // A whole save: the new contents replace the file if it is still the one expected.
  uint16_t save(Dos& dos, const std::string& path, const std::string& text,
                const FileIdentity& expected) {
    uint16_t h = 0;
    size_t n = 0;
    if (uint16_t err = dos.begin_replace(path, h)) return err;
    if (uint16_t err = dos.write(h, bytes(text), n)) {
      dos.close(h);
      return err;
    }
    return dos.finish_replace(h, expected);
  }
  FileIdentity identity(const std::string& path) {
    FileIdentity id;
    EXPECT_EQ(pc_.dos().identify(path, id), kDosOk) << path;
    return id;
  }

  test::ScratchDir tree_{"dosfiles"};
  fs::path root_, outside_;
  VirtualPc pc_;
};

TEST_F(DosFiles, ReadWriteSeekAndCommit) {
  uint16_t h = 0;
  ASSERT_EQ(pc_.dos_create("NEW.TXT", 0, h), kDosOk);
  EXPECT_EQ(h, 5);  // after the standard devices
  size_t n = 0;
  uint32_t pos = 0;
  ASSERT_EQ(pc_.dos_write(h, bytes("hello world"), n), kDosOk);
  EXPECT_EQ(n, 11u);
  ASSERT_EQ(pc_.dos_seek(h, kSeekStart, 6, pos), kDosOk);
  EXPECT_EQ(pos, 6u);
  uint8_t buf[8] = {};
  ASSERT_EQ(pc_.dos_read(h, {buf, 5}, n), kDosOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "world");
  ASSERT_EQ(pc_.dos_seek(h, kSeekEnd, -5, pos), kDosOk);
  ASSERT_EQ(pc_.dos_write(h, bytes("WORLD"), n), kDosOk);
  ASSERT_EQ(pc_.dos_seek(h, kSeekCurrent, 0, pos), kDosOk);
  EXPECT_EQ(pos, 11u);
  ASSERT_EQ(pc_.dos_read(h, buf, n), kDosOk);
  EXPECT_EQ(n, 0u);  // the end
  EXPECT_EQ(pc_.dos_commit(h), kDosOk);
  EXPECT_EQ(slurp(root_ / "NEW.TXT"), "hello WORLD");
  // An empty write cuts the file at the position, or makes it longer.
  ASSERT_EQ(pc_.dos_seek(h, kSeekStart, 5, pos), kDosOk);
  ASSERT_EQ(pc_.dos_write(h, {}, n), kDosOk);
  EXPECT_EQ(slurp(root_ / "NEW.TXT"), "hello");
  ASSERT_EQ(pc_.dos_seek(h, kSeekEnd, 2, pos), kDosOk);
  ASSERT_EQ(pc_.dos_write(h, bytes("!"), n), kDosOk);
  EXPECT_EQ(slurp(root_ / "NEW.TXT"), std::string("hello\0\0!", 8));
  // Handles are the lowest free numbers.
  uint16_t h2 = 0, h3 = 0;
  ASSERT_EQ(pc_.dos_open("README.TXT", kOpenRead, h2), kDosOk);
  EXPECT_EQ(h2, 6);
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  ASSERT_EQ(pc_.dos_open("readme.txt", kOpenReadWrite, h3), kDosOk);
  EXPECT_EQ(h3, 5);
  EXPECT_EQ(pc_.dos_close(h2), kDosOk);
  EXPECT_EQ(pc_.dos_close(h3), kDosOk);
  EXPECT_EQ(pc_.dos().open_handles(), 5);
}

TEST_F(DosFiles, HandleErrors) {
  uint16_t r = 0, w = 0, h = 0;
  size_t n = 0;
  uint32_t pos = 0;
  uint8_t buf[4];
  ASSERT_EQ(pc_.dos_open("README.TXT", kOpenRead, r), kDosOk);
  ASSERT_EQ(pc_.dos_open("README.TXT", kOpenWrite, w), kDosOk);
  EXPECT_EQ(pc_.dos_write(r, bytes("x"), n), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_read(w, buf, n), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_seek(r, 3, 0, pos), kDosInvalidFunction);
  EXPECT_EQ(pc_.dos_seek(r, kSeekStart, -1, pos), kDosSeekError);
  EXPECT_EQ(pc_.dos_seek(r, kSeekEnd, -6, pos), kDosSeekError);
  for (uint8_t mode : {3, 7, 0x08, 0x50, 0x70}) {
    EXPECT_EQ(pc_.dos_open("README.TXT", mode, h), kDosInvalidAccessCode) << int(mode);
  }
  EXPECT_EQ(pc_.dos_open("README.TXT", 0x40 | kOpenRead, h), kDosOk);  // deny none: taken
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  for (uint16_t bad : {uint16_t{19}, uint16_t{20}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(pc_.dos_close(bad), kDosInvalidHandle);
    EXPECT_EQ(pc_.dos_read(bad, buf, n), kDosInvalidHandle);
    EXPECT_EQ(pc_.dos_write(bad, bytes("x"), n), kDosInvalidHandle);
    EXPECT_EQ(pc_.dos_seek(bad, kSeekStart, 0, pos), kDosInvalidHandle);
    EXPECT_EQ(pc_.dos_commit(bad), kDosInvalidHandle);
  }
  EXPECT_EQ(pc_.dos_close(r), kDosOk);
  EXPECT_EQ(pc_.dos_close(r), kDosInvalidHandle);
  EXPECT_EQ(pc_.dos_close(w), kDosOk);
  // The standard devices: writes go nowhere, reads meet the end; closed, their number
  // is the next one handed out.
  EXPECT_EQ(pc_.dos_write(kStdOut, bytes("to the screen"), n), kDosOk);
  EXPECT_EQ(n, 13u);
  EXPECT_EQ(pc_.dos_read(kStdIn, buf, n), kDosOk);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(pc_.dos_close(kStdOut), kDosOk);
  ASSERT_EQ(pc_.dos_open("README.TXT", kOpenRead, h), kDosOk);
  EXPECT_EQ(h, kStdOut);
  EXPECT_EQ(pc_.dos_read(h, buf, n), kDosOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "hell");
}

TEST_F(DosFiles, TwentyHandlesAProgramAndALimitForAll) {
  std::vector<uint16_t> open;
  uint16_t h = 0;
  while (pc_.dos_open("README.TXT", kOpenRead, h) == kDosOk) open.push_back(h);
  EXPECT_EQ(open.size(), 15u);
  EXPECT_EQ(pc_.dos_create("MORE.TXT", 0, h), kDosTooManyOpenFiles);
  EXPECT_FALSE(fs::exists(root_ / "MORE.TXT"));  // refused before anything was made
  EXPECT_EQ(pc_.dos_close(open.back()), kDosOk);
  EXPECT_EQ(pc_.dos_open("README.TXT", kOpenRead, h), kDosOk);

  // Every PC of the process shares the system's files.
  std::vector<std::unique_ptr<VirtualPc>> pcs;
  int total = 15, refused_early = 0;
  for (int i = 0; i < 20 && !refused_early; ++i) {
    auto& pc = pcs.emplace_back(std::make_unique<VirtualPc>());
    pc->dos().map_drive('C', root_);
    int mine = 0;
    while (pc->dos_open("README.TXT", kOpenRead, h) == kDosOk) ++mine;
    total += mine;
    if (mine < 15) refused_early = 1;
  }
  EXPECT_TRUE(refused_early);
  EXPECT_EQ(total, 255);
  pcs.clear();  // their handles close with them
  VirtualPc fresh;
  fresh.dos().map_drive('C', root_);
  int again = 0;
  while (fresh.dos_open("README.TXT", kOpenRead, h) == kDosOk) ++again;
  EXPECT_EQ(again, 15);
}

TEST_F(DosFiles, PathErrors) {
  write(root_ / "RO.TXT", "ro");
  fs::permissions(root_ / "RO.TXT", fs::perms::owner_read);
  pc_.dos().map_drive('D', outside_);
  ASSERT_EQ(pc_.dos_change_directory("DOS"), kDosOk);
  uint16_t h = 0;
  const struct {
    const char* what;
    std::function<uint16_t()> call;
    uint16_t expected;
  } kCases[] = {
      {"open missing", [&] { return pc_.dos_open("\\NOPE.TXT", kOpenRead, h); }, kDosFileNotFound},
      {"open in a missing folder", [&] { return pc_.dos_open("\\NOPE\\A.B", 0, h); }, kDosPathNotFound},
      {"open a folder", [&] { return pc_.dos_open("\\DOS", kOpenRead, h); }, kDosAccessDenied},
      {"open a pattern", [&] { return pc_.dos_open("*.B", kOpenRead, h); }, kDosPathNotFound},
      {"open on no drive", [&] { return pc_.dos_open("Q:\\A.B", 0, h); }, kDosPathNotFound},
      {"open nothing", [&] { return pc_.dos_open("\\", kOpenRead, h); }, kDosPathNotFound},
      {"create a folder", [&] { return pc_.dos_create("\\DOS", 0, h); }, kDosAccessDenied},
      {"create a label", [&] { return pc_.dos_create("LABEL", kAttrVolume, h); }, kDosAccessDenied},
      {"create new over a file", [&] { return pc_.dos_create_new("A.B", 0, h); }, kDosFileExists},
      {"create over read-only", [&] { return pc_.dos_create("\\RO.TXT", 0, h); }, kDosAccessDenied},
      {"delete missing", [&] { return pc_.dos_delete("NOPE"); }, kDosFileNotFound},
      {"delete a folder", [&] { return pc_.dos_delete("\\DOS"); }, kDosAccessDenied},
      {"delete read-only", [&] { return pc_.dos_delete("\\RO.TXT"); }, kDosAccessDenied},
      {"rename onto a name", [&] { return pc_.dos_rename("A.B", "\\README.TXT"); }, kDosAccessDenied},
      {"rename to another drive", [&] { return pc_.dos_rename("A.B", "D:\\A.B"); }, kDosNotSameDevice},
      {"rename missing", [&] { return pc_.dos_rename("NOPE", "X"); }, kDosFileNotFound},
      {"rename to a bad name", [&] { return pc_.dos_rename("A.B", "A?B"); }, kDosPathNotFound},
      {"mkdir over a folder", [&] { return pc_.dos_make_directory("\\DOS"); }, kDosAccessDenied},
      {"mkdir over a file", [&] { return pc_.dos_make_directory("A.B"); }, kDosAccessDenied},
      {"rmdir the current one", [&] { return pc_.dos_remove_directory("\\DOS"); }, kDosCurrentDirectory},
      {"rmdir a file", [&] { return pc_.dos_remove_directory("A.B"); }, kDosPathNotFound},
      {"attributes of missing", [&] {
         uint16_t a = 0;
         return pc_.dos_get_attributes("NOPE", a);
       }, kDosFileNotFound},
      {"directory bit set", [&] { return pc_.dos_set_attributes("A.B", kAttrDirectory); }, kDosAccessDenied},
      {"attributes of a folder", [&] { return pc_.dos_set_attributes("\\DOS", 0); }, kDosAccessDenied},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.call(), c.expected) << c.what;
  EXPECT_EQ(slurp(root_ / "RO.TXT"), "ro");
  EXPECT_EQ(slurp(root_ / "DOS" / "A.B"), "ab");
  EXPECT_EQ(pc_.dos().open_handles(), 5);
  // Not empty, and not current any more.
  ASSERT_EQ(pc_.dos_change_directory("\\"), kDosOk);
  EXPECT_EQ(pc_.dos_remove_directory("DOS"), kDosAccessDenied);
  // Deeper than a DOS path can name.
  std::string deep;
  for (int i = 0; i < 7; ++i) {
    deep += (i ? "\\" : "") + std::string("LEVEL00") + std::to_string(i);
    ASSERT_EQ(pc_.dos_make_directory(deep), kDosOk) << deep;
  }
  EXPECT_EQ(pc_.dos_make_directory(deep + "\\X"), kDosPathNotFound);
  // A file in the deepest directory is as any other.
  EXPECT_EQ(put(deep + "\\FILE.TXT", "deep"), kDosOk);
  EXPECT_EQ(get(deep + "\\FILE.TXT"), "deep");
}

TEST_F(DosFiles, MakeMoveRenameAndRemove) {
  ASSERT_EQ(pc_.dos_make_directory("NEWDIR"), kDosOk);
  ASSERT_EQ(put("newdir\\a.txt", "A"), kDosOk);
  EXPECT_EQ(slurp(root_ / "NEWDIR" / "A.TXT"), "A");
  ASSERT_EQ(pc_.dos_rename("NEWDIR\\A.TXT", "\\DOS\\B.TXT"), kDosOk);
  EXPECT_EQ(get("DOS\\B.TXT"), "A");
  ASSERT_EQ(pc_.dos_rename("NEWDIR", "OTHER"), kDosOk);
  EXPECT_TRUE(fs::is_directory(root_ / "OTHER"));
  // A long host name keeps its file when renamed by its short name.
  ASSERT_EQ(pc_.dos_rename("LONGFI~1.TEX", "SHORT.TXT"), kDosOk);
  EXPECT_EQ(slurp(root_ / "SHORT.TXT"), "long one");
  ASSERT_EQ(pc_.dos_remove_directory("OTHER"), kDosOk);
  ASSERT_EQ(pc_.dos_delete("DOS\\B.TXT"), kDosOk);
  EXPECT_EQ(names_in(root_), (std::set<std::string>{"DOS", "README.TXT", "SHORT.TXT"}));
  EXPECT_EQ(names_in(root_ / "DOS"), (std::set<std::string>{"A.B"}));
}

// Whatever name a search shows opens that entry, with the size and attributes shown:
// long names, case variants, links inside the drive. Names the search leaves out (links
// leading outside or nowhere, pipes) cannot be opened, and are never written over.
TEST_F(DosFiles, NamesAreTheOnesTheSearchesShow) {
  write(root_ / "readme.txt", "second");  // a case variant: README.TXT stays the first
  write(root_ / "a long name 2.txt", "two");
  write(root_ / "a long name 1.txt", "one!");
  fs::create_symlink("DOS/A.B", root_ / "LINK.AB");
  fs::create_directory_symlink("DOS", root_ / "LINKDIR");
  fs::create_symlink(outside_ / "SECRET.TXT", root_ / "OUT.TXT");
  fs::create_symlink("NOWHERE", root_ / "DANGLING.TXT");
  ASSERT_EQ(::mkfifo((root_ / "FIFO").c_str(), 0644), 0);
  FindRecord rec{};
  pc_.dos_set_dta(&rec);
  std::set<std::string> shown;
  for (uint16_t err = pc_.dos_find_first("*.*", 0x16); !err; err = pc_.dos_find_next()) {
    const std::string name(reinterpret_cast<char*>(rec.bytes + FindRecord::kNameOffset));
    const uint8_t attr = rec.bytes[FindRecord::kAttrOffset];
    const uint32_t size = rec.bytes[26] | rec.bytes[27] << 8 | rec.bytes[28] << 16 |
                          static_cast<uint32_t>(rec.bytes[29]) << 24;
    shown.insert(name);
    uint16_t a = 0;
    ASSERT_EQ(pc_.dos_get_attributes(name, a), kDosOk) << name;
    EXPECT_EQ(a, attr) << name;
    if (attr & kAttrDirectory) continue;
    EXPECT_EQ(get(name).size(), size) << name;
  }
  EXPECT_EQ(shown, (std::set<std::string>{"DOS", "LINKDIR", "ALONGN~1.TXT", "ALONGN~2.TXT",
                                          "LINK.AB", "LONGFI~1.TEX", "README.TXT",
                                          "README~1.TXT"}));
  EXPECT_EQ(get("ALONGN~1.TXT"), "one!");  // numbered in byte order of the host names
  EXPECT_EQ(get("README.TXT"), "hello");
  EXPECT_EQ(get("README~1.TXT"), "second");
  EXPECT_EQ(get("LINK.AB"), "ab");
  EXPECT_EQ(get("LINKDIR\\A.B"), "ab");
  for (const char* hidden : {"OUT.TXT", "DANGLING.TXT", "FIFO"}) {
    EXPECT_EQ(get(hidden), "error 2") << hidden;
    uint16_t h = 0;
    EXPECT_EQ(pc_.dos_create(hidden, 0, h), kDosAccessDenied) << hidden;
    EXPECT_EQ(pc_.dos_create_new(hidden, 0, h), kDosFileExists) << hidden;
    EXPECT_EQ(pc_.dos_delete(hidden), kDosFileNotFound) << hidden;
  }
  EXPECT_TRUE(fs::is_symlink(root_ / "DANGLING.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "NOWHERE"));
  EXPECT_EQ(slurp(outside_ / "SECRET.TXT"), "secret");
  // Writing through a link inside writes the file it leads to; deleting it removes the link.
  ASSERT_EQ(put("LINK.AB", "AB!"), kDosOk);
  EXPECT_EQ(slurp(root_ / "DOS" / "A.B"), "AB!");
  EXPECT_TRUE(fs::is_symlink(root_ / "LINK.AB"));
  ASSERT_EQ(pc_.dos_delete("LINK.AB"), kDosOk);
  EXPECT_FALSE(fs::is_symlink(root_ / "LINK.AB"));
  EXPECT_EQ(slurp(root_ / "DOS" / "A.B"), "AB!");
}

// A link whose text climbs above the drive's root leads outside, even where it would
// climb back to a name inside: it is not listed, not opened, not entered.
TEST_F(DosFiles, LinksThatClimbAboveTheRootLeadNowhere) {
  write(tree_.path() / "README.TXT", "a decoy beside the drive");
  fs::create_symlink("../../README.TXT", root_ / "DOS" / "CLAMP.TXT");
  fs::create_directory_symlink("../../c/DOS", root_ / "DOS" / "CLAMPDIR");
  FindRecord rec{};
  pc_.dos_set_dta(&rec);
  std::set<std::string> shown;
  for (uint16_t err = pc_.dos_find_first("DOS\\*.*", 0x16); !err; err = pc_.dos_find_next())
    shown.insert(reinterpret_cast<char*>(rec.bytes + FindRecord::kNameOffset));
  EXPECT_EQ(shown, (std::set<std::string>{".", "..", "A.B"}));
  EXPECT_EQ(get("DOS\\CLAMP.TXT"), "error 2");
  EXPECT_EQ(pc_.dos_change_directory("DOS\\CLAMPDIR"), kDosPathNotFound);
}

TEST_F(DosFiles, AHandleKeepsItsFileWhateverHappensToTheName) {
  uint16_t h = 0;
  ASSERT_EQ(pc_.dos_open("README.TXT", kOpenReadWrite, h), kDosOk);
  fs::rename(root_ / "README.TXT", root_ / "MOVED.TXT");
  write(root_ / "README.TXT", "someone else's");
  size_t n = 0;
  uint8_t buf[32];
  ASSERT_EQ(pc_.dos_read(h, buf, n), kDosOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "hello");
  ASSERT_EQ(pc_.dos_write(h, bytes("!"), n), kDosOk);
  fs::remove(root_ / "MOVED.TXT");
  uint32_t pos = 0;
  ASSERT_EQ(pc_.dos_seek(h, kSeekStart, 0, pos), kDosOk);
  ASSERT_EQ(pc_.dos_read(h, buf, n), kDosOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "hello!");
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  EXPECT_EQ(slurp(root_ / "README.TXT"), "someone else's");
}

// Without the owner's write bit a file is read-only, as the attribute shows it, and
// nothing writes to it, also where the kernel would let root through.
TEST_F(DosFiles, ReadOnlyFilesAreNeverWritten) {
  for (auto perms : {fs::perms::owner_read | fs::perms::group_read,
                     fs::perms::owner_read | fs::perms::group_all | fs::perms::others_all}) {
    fs::permissions(root_ / "README.TXT", perms);
    uint16_t a = 0, h = 0;
    ASSERT_EQ(pc_.dos_get_attributes("README.TXT", a), kDosOk);
    EXPECT_EQ(a, kAttrArchive | kAttrReadOnly);
    EXPECT_EQ(pc_.dos_open("README.TXT", kOpenWrite, h), kDosAccessDenied);
    EXPECT_EQ(pc_.dos_open("README.TXT", kOpenReadWrite, h), kDosAccessDenied);
    EXPECT_EQ(pc_.dos_create("README.TXT", 0, h), kDosAccessDenied);
    EXPECT_EQ(pc_.dos_delete("README.TXT"), kDosAccessDenied);
    EXPECT_EQ(pc_.dos().begin_replace("README.TXT", h), kDosAccessDenied);
    EXPECT_EQ(get("README.TXT"), "hello");
    EXPECT_EQ(slurp(root_ / "README.TXT"), "hello");
  }
  // The attribute taken off, it writes again.
  ASSERT_EQ(pc_.dos_set_attributes("README.TXT", kAttrArchive), kDosOk);
  EXPECT_EQ(put("README.TXT", "hi"), kDosOk);
  ASSERT_EQ(pc_.dos_set_attributes("README.TXT", kAttrReadOnly), kDosOk);
  EXPECT_EQ(fs::status(root_ / "README.TXT").permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  // Made read-only, a new file still hands back a handle that writes.
  uint16_t h = 0;
  size_t n = 0;
  ASSERT_EQ(pc_.dos_create("RO.TXT", kAttrReadOnly, h), kDosOk);
  EXPECT_EQ(pc_.dos_write(h, bytes("kept"), n), kDosOk);
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  EXPECT_EQ(slurp(root_ / "RO.TXT"), "kept");
  EXPECT_EQ(pc_.dos_open("RO.TXT", kOpenWrite, h), kDosAccessDenied);
}

// A folder without its owner's write bit takes no new name and loses none.
TEST_F(DosFiles, ReadOnlyFoldersKeepTheirNames) {
  fs::permissions(root_ / "DOS", fs::perms::owner_read | fs::perms::owner_exec);
  uint16_t h = 0;
  char name[13];
  EXPECT_EQ(pc_.dos_create("DOS\\NEW.TXT", 0, h), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_create_temp("DOS\\", 0, h, name), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_make_directory("DOS\\SUB"), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_delete("DOS\\A.B"), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_rename("DOS\\A.B", "DOS\\C.D"), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_rename("DOS\\A.B", "C.D"), kDosAccessDenied);
  EXPECT_EQ(pc_.dos().begin_replace("DOS\\A.B", h), kDosAccessDenied);
  EXPECT_EQ(pc_.dos().begin_replace("DOS\\NEW.TXT", h), kDosAccessDenied);
  EXPECT_EQ(put("DOS\\A.B", "changed in place"), kDosOk);  // the file itself is writable
  fs::permissions(root_ / "DOS", fs::perms::owner_all);
  EXPECT_EQ(names_in(root_ / "DOS"), (std::set<std::string>{"A.B"}));
}

TEST_F(DosFiles, TemporaryFilesHaveNamesOfTheirOwn) {
  std::set<std::string> names;
  std::vector<uint16_t> handles;
  for (int i = 0; i < 10; ++i) {
    uint16_t h = 0;
    char name[13];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(pc_.dos_create_temp(i % 2 ? "DOS\\" : "", 0, h, name), kDosOk);
    ASSERT_TRUE(std::memchr(name, 0, sizeof name));
    EXPECT_EQ(std::strlen(name), 8u);
    names.insert(name);
    handles.push_back(h);
    size_t n = 0;
    EXPECT_EQ(pc_.dos_write(h, bytes(name), n), kDosOk);
    EXPECT_EQ(get((i % 2 ? "DOS\\" : "") + std::string(name)), name);
  }
  EXPECT_EQ(names.size(), 10u);
  for (uint16_t h : handles) EXPECT_EQ(pc_.dos_close(h), kDosOk);
}

TEST_F(DosFiles, FileTimes) {
  uint16_t h = 0;
  ASSERT_EQ(pc_.dos_open("README.TXT", kOpenRead, h), kDosOk);
  const uint16_t date = ((1999 - 1980) << 9) | (12 << 5) | 31;
  const uint16_t time = (23 << 11) | (59 << 5) | 29;
  ASSERT_EQ(pc_.dos_set_file_time(h, date, time), kDosOk);
  uint16_t d = 0, t = 0;
  ASSERT_EQ(pc_.dos_get_file_time(h, d, t), kDosOk);
  EXPECT_EQ(d, date);
  EXPECT_EQ(t, time);
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  FindRecord rec{};
  pc_.dos_set_dta(&rec);
  ASSERT_EQ(pc_.dos_find_first("README.TXT", 0), kDosOk);
  EXPECT_EQ(rec.bytes[24] | rec.bytes[25] << 8, date);
  EXPECT_EQ(rec.bytes[22] | rec.bytes[23] << 8, time);
  EXPECT_EQ(pc_.dos_get_file_time(kStdOut, d, t), kDosInvalidFunction);
}

// A current directory moved out of the drive after it was entered is neither listed nor
// opened from: the drive goes back to its root and the call fails.
TEST_F(DosFiles, CurrentDirectoryMovedOutOfTheDriveIsLeft) {
  ASSERT_EQ(pc_.dos_change_directory("DOS"), kDosOk);
  fs::rename(root_ / "DOS", outside_ / "MOVED");
  FindRecord rec{};
  pc_.dos_set_dta(&rec);
  EXPECT_EQ(pc_.dos_find_first("*.*", 0), kDosPathNotFound);
  char cwd[64];
  ASSERT_EQ(pc_.dos_get_current_directory(0, cwd), kDosOk);
  EXPECT_STREQ(cwd, "");
  ASSERT_EQ(pc_.dos_find_first("*.*", 0), kDosOk);  // the root's
  EXPECT_STREQ(reinterpret_cast<char*>(rec.bytes + 30), "LONGFI~1.TEX");

  fs::rename(outside_ / "MOVED", root_ / "DOS");
  ASSERT_EQ(pc_.dos_change_directory("DOS"), kDosOk);
  fs::rename(root_ / "DOS", outside_ / "MOVED");
  uint16_t h = 0;
  EXPECT_EQ(pc_.dos_open("A.B", kOpenRead, h), kDosPathNotFound);
  EXPECT_EQ(pc_.dos_create("NEW.TXT", 0, h), kDosOk);  // at the root now
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  EXPECT_EQ(names_in(outside_ / "MOVED"), (std::set<std::string>{"A.B"}));
  EXPECT_TRUE(fs::exists(root_ / "NEW.TXT"));
}

// Without the descriptor walk, this opens the outside file through NAME.TXT while a
// thread swaps it with a link there, thousands of times: checked as a file and opened
// as the link. Reads, writes and saves stay inside.
TEST_F(DosFiles, SwappingANameForALinkNeverReachesOutside) {
  write(root_ / "NAME.TXT", "inside");
  fs::create_symlink(outside_ / "SECRET.TXT", root_ / "SWAP.LNK");
  UniqueFd dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(dir);
  if (::renameat2(dir.get(), "NAME.TXT", dir.get(), "SWAP.LNK", RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "no RENAME_EXCHANGE here";
  ::renameat2(dir.get(), "NAME.TXT", dir.get(), "SWAP.LNK", RENAME_EXCHANGE);
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) ::renameat2(dir.get(), "NAME.TXT", dir.get(), "SWAP.LNK", RENAME_EXCHANGE);
  });
  int inside = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string got = get("NAME.TXT");
    EXPECT_NE(got, "secret");
    if (got == "inside") ++inside;
    uint16_t h = 0;
    size_t n = 0;
    if (pc_.dos_open("NAME.TXT", kOpenReadWrite, h) == kDosOk) {
      pc_.dos_write(h, bytes("in"), n);
      pc_.dos_close(h);
    }
    if (round % 100 == 0) {
      FileIdentity id;
      if (pc_.dos().identify("NAME.TXT", id) == kDosOk) save(pc_.dos(), "NAME.TXT", "inside", id);
    }
  }
  done = true;
  swapper.join();
  EXPECT_GT(inside, 0);
  EXPECT_EQ(slurp(outside_ / "SECRET.TXT"), "secret");
  EXPECT_EQ(names_in(outside_), (std::set<std::string>{"SECRET.TXT"}));
}

// --- The safe replace ---

TEST_F(DosFiles, ReplaceWritesTheWholeFileOrNothing) {
  // A new file.
  FileIdentity none = identity("CARDS.DAT");
  EXPECT_FALSE(none.exists);
  uint16_t h = 0;
  size_t n = 0;
  ASSERT_EQ(pc_.dos().begin_replace("CARDS.DAT", h), kDosOk);
  ASSERT_EQ(pc_.dos_write(h, bytes("first"), n), kDosOk);
  EXPECT_EQ(names_in(root_).size(), 4u);  // the temporary file beside the other three
  FileIdentity written;
  ASSERT_EQ(pc_.dos().finish_replace(h, none, &written), kDosOk);
  EXPECT_EQ(slurp(root_ / "CARDS.DAT"), "first");
  EXPECT_EQ(written, identity("CARDS.DAT"));
  EXPECT_EQ(pc_.dos().open_handles(), 5);

  // In place of the file it read, keeping its permissions.
  fs::permissions(root_ / "CARDS.DAT", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read);
  EXPECT_EQ(save(pc_.dos(), "CARDS.DAT", "second", written), kDosSharingViolation);  // the mode too
  ASSERT_EQ(save(pc_.dos(), "CARDS.DAT", "second", identity("CARDS.DAT")), kDosOk);
  EXPECT_EQ(slurp(root_ / "CARDS.DAT"), "second");
  EXPECT_EQ(fs::status(root_ / "CARDS.DAT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Not the file it read any more: changed in place, saved over, made anew, gone.
  const FileIdentity before = identity("CARDS.DAT");
  const auto expect_refused = [&](const char* what, uint16_t expected, const FileIdentity& id) {
    const std::string was = fs::exists(root_ / "CARDS.DAT") ? slurp(root_ / "CARDS.DAT") : "";
    EXPECT_EQ(save(pc_.dos(), "CARDS.DAT", "lost?", id), expected) << what;
    EXPECT_EQ(fs::exists(root_ / "CARDS.DAT") ? slurp(root_ / "CARDS.DAT") : "", was) << what;
    EXPECT_EQ(names_in(root_).size(), fs::exists(root_ / "CARDS.DAT") ? 4u : 3u) << what;
  };
  std::ofstream(root_ / "CARDS.DAT", std::ios::app) << "+";
  expect_refused("changed in place", kDosSharingViolation, before);
  const FileIdentity appended = identity("CARDS.DAT");
  write(root_ / "OTHER", "other");
  fs::rename(root_ / "OTHER", root_ / "CARDS.DAT");
  expect_refused("saved over", kDosSharingViolation, appended);
  expect_refused("made where none was", kDosFileExists, none);
  fs::remove(root_ / "CARDS.DAT");
  expect_refused("gone", kDosSharingViolation, appended);

  // Given up: closed, the new file goes.
  ASSERT_EQ(pc_.dos().begin_replace("README.TXT", h), kDosOk);
  ASSERT_EQ(pc_.dos_write(h, bytes("never"), n), kDosOk);
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
  EXPECT_EQ(slurp(root_ / "README.TXT"), "hello");
  EXPECT_EQ(names_in(root_), (std::set<std::string>{"DOS", "LongFileName.text", "README.TXT"}));
  EXPECT_EQ(pc_.dos().finish_replace(h, before), kDosInvalidHandle);
  EXPECT_EQ(pc_.dos().begin_replace("DOS", h), kDosAccessDenied);
}

// The target keeps its host name and its place: a long name, a link inside the drive to
// a file elsewhere in it (the link stays and leads to the new file).
TEST_F(DosFiles, ReplaceKeepsNamesAndLinks) {
  ASSERT_EQ(save(pc_.dos(), "LONGFI~1.TEX", "long two", identity("LONGFI~1.TEX")), kDosOk);
  EXPECT_EQ(slurp(root_ / "LongFileName.text"), "long two");
  fs::create_symlink("DOS/A.B", root_ / "LINK.AB");
  ASSERT_EQ(save(pc_.dos(), "LINK.AB", "new ab", identity("LINK.AB")), kDosOk);
  EXPECT_TRUE(fs::is_symlink(root_ / "LINK.AB"));
  EXPECT_EQ(slurp(root_ / "DOS" / "A.B"), "new ab");
  EXPECT_EQ(names_in(root_ / "DOS"), (std::set<std::string>{"A.B"}));
}

// Each of two programs reads the file, adds a line and saves it, over and over: no line
// is ever lost, however their saves fall.
TEST_F(DosFiles, TwoProgramsSavingTheSameFileLoseNothing) {
  write(root_ / "LOG.TXT", "");
  constexpr int kLines = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      VirtualPc pc;
      pc.dos().map_drive('C', root_);
      for (int line = 0, tries = 0; line < kLines; ++tries) {
        if (tries > 100 * kLines) _exit(5);
        uint16_t h = 0;
        if (pc.dos_open("LOG.TXT", kOpenRead, h) != kDosOk) _exit(2);
        FileIdentity read_from;
        std::string text(1 << 16, '\0');
        size_t n = 0;
        if (pc.dos().identify(h, read_from) || pc.dos_read(h, room_in(text), n)) _exit(3);
        pc.dos_close(h);
        text.resize(n);
        text += "program " + std::to_string(p) + " line " + std::to_string(line) + "\n";
        const uint16_t err = save(pc.dos(), "LOG.TXT", text, read_from);
        if (err == kDosOk) {
          ++line;
        } else if (err != kDosSharingViolation) {
          _exit(4);
        }
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::istringstream log(slurp(root_ / "LOG.TXT"));
  int next[2] = {0, 0};
  std::string line;
  while (std::getline(log, line)) {
    int p = -1, l = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "program %d line %d", &p, &l), 2) << line;
    ASSERT_TRUE(p == 0 || p == 1);
    EXPECT_EQ(l, next[p]++) << line;
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
  EXPECT_EQ(names_in(root_), (std::set<std::string>{"DOS", "LOG.TXT", "LongFileName.text",
                                                    "README.TXT"}));
}

// A program killed at any moment of its saves leaves the file whole: the old contents
// or the new, never a part.
TEST_F(DosFiles, ASaveKilledHalfWayLeavesTheFileWhole) {
  constexpr size_t kSize = 256 << 10;
  write(root_ / "DATA.BIN", std::string(kSize, 'a'));
  std::mt19937 random(23);
  for (int kill_at = 0; kill_at < 12; ++kill_at) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      VirtualPc pc;
      pc.dos().map_drive('C', root_);
      for (char c = 'b';; c = c == 'z' ? 'b' : static_cast<char>(c + 1)) {
        FileIdentity id;
        pc.dos().identify("DATA.BIN", id);
        save(pc.dos(), "DATA.BIN", std::string(kSize, c), id);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string now = slurp(root_ / "DATA.BIN");
    ASSERT_EQ(now.size(), kSize);
    EXPECT_EQ(now.find_first_not_of(now[0]), std::string::npos) << "mixed after kill " << kill_at;
  }
  // At most one temporary file for each kill; the target never missing.
  EXPECT_LE(names_in(root_).size(), 4u + 12u);
}

// --- Full disks and the file size limit ---

// Runs f in a child process and fails the test unless it exits with 0; f's own checks
// print what went wrong and return false.
void in_child(const std::function<int()>& f) {
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(f());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private tmpfs here";
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

#define CHILD_CHECK(cond)                                              \
  do {                                                                 \
    if (!(cond)) {                                                     \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                        \
    }                                                                  \
  } while (0)

// Writes blocks of 1 MB until DOS refuses one: that error, and the bytes that went.
std::pair<uint16_t, size_t> write_until_refused(VirtualPc& pc, uint16_t h) {
  const std::string block(1 << 20, 'x');
  size_t total = 0, n = 0;
  for (int i = 0; i < 64; ++i) {
    uint16_t err = pc.dos_write(h, bytes(block), n);
    total += n;
    if (err) return {err, total};
  }
  return {kDosOk, total};
}

// What a full drive does to writes and saves: the write stops with 39 and the bytes that
// fit counted; a save fails and leaves the old file and no new one.
int fill_and_check(VirtualPc& pc, const fs::path& folder) {
  write(folder / "OLD.DAT", "old contents");
  uint16_t h = 0;
  size_t n = 0;
  CHILD_CHECK(pc.dos_create("BIG.DAT", 0, h) == kDosOk);
  auto [err, total] = write_until_refused(pc, h);
  CHILD_CHECK(err == kDosDiskFull);
  CHILD_CHECK(total > 0 && total < (size_t{64} << 20));
  CHILD_CHECK(fs::file_size(folder / "BIG.DAT") == total);
  CHILD_CHECK(pc.dos_close(h) == kDosOk);
  FileIdentity id;
  CHILD_CHECK(pc.dos().identify("OLD.DAT", id) == kDosOk);
  CHILD_CHECK(pc.dos().begin_replace("OLD.DAT", h) == kDosOk);
  CHILD_CHECK(write_until_refused(pc, h).first == kDosDiskFull);
  CHILD_CHECK(pc.dos_close(h) == kDosOk);  // given up
  CHILD_CHECK(slurp(folder / "OLD.DAT") == "old contents");
  CHILD_CHECK(names_in(folder) == (std::set<std::string>{"BIG.DAT", "OLD.DAT"}));
  // Room again: the save goes through.
  fs::remove(folder / "BIG.DAT");
  CHILD_CHECK(pc.dos().begin_replace("OLD.DAT", h) == kDosOk);
  CHILD_CHECK(pc.dos_write(h, bytes("new contents"), n) == kDosOk);
  CHILD_CHECK(pc.dos().finish_replace(h, id) == kDosOk);
  CHILD_CHECK(slurp(folder / "OLD.DAT") == "new contents");
  return 0;
}

TEST_F(DosFiles, FullDiskIsAnErrorAndSavesLeaveTheOldFile) {
  const fs::path mount = tree_.path() / "small";
  fs::create_directory(mount);
  in_child([&] {
    // A mount of our own, gone with the process whatever happens to it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("pcbas-test", mount.c_str(), "tmpfs", 0, "size=2m") != 0)
      return 77;
    VirtualPc pc;
    pc.dos().map_drive('C', mount);
    return fill_and_check(pc, mount);
  });
}

// Past the process's file size limit the kernel sends SIGXFSZ, which ends a program by
// default: the write is a full disk instead, and the program goes on.
TEST_F(DosFiles, FileSizeLimitIsAFullDiskAndNeverEndsTheProgram) {
  const fs::path folder = root_ / "LIMIT";
  for (bool own_handler : {false, true}) {
    fs::create_directory(folder);
    for (const auto& e : names_in(folder)) fs::remove(folder / e);
    in_child([&] {
      static std::atomic<int> caught{0};
      if (own_handler) {
        struct sigaction sa {};
        sa.sa_handler = [](int) { ++caught; };
        sigaction(SIGXFSZ, &sa, nullptr);
      }
      const struct rlimit limit {4 << 20, RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      VirtualPc pc;
      pc.dos().map_drive('C', folder);
      const int result = fill_and_check(pc, folder);
      // The program's own handler still hears of it.
      CHILD_CHECK(!own_handler || caught > 0);
      return result;
    });
  }
}

// --- Folders with more names than a listing holds ---

// Restores the listing seams when the test ends.
struct Seams {
  ~Seams() { listing_seams().max_entries = kMaxFolderEntries; }
};

TEST_F(DosFiles, AFolderTooBigToListSaysSo) {
  Seams seams;
  constexpr size_t kBound = 64;
  listing_seams().max_entries = kBound;
  const fs::path big = root_ / "BIG";
  fs::create_directory(big);
  for (size_t i = 0; i < kBound + 16; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%07zu", i);
    write(big / name, "");
  }
  FindRecord rec{};
  pc_.dos_set_dta(&rec);
  size_t found = 0;
  uint16_t err = pc_.dos_find_first("BIG\\*.*", 0);
  for (; err == kDosOk; err = pc_.dos_find_next()) ++found;
  EXPECT_EQ(err, kDosInsufficientMemory);
  EXPECT_EQ(found, kBound);
  EXPECT_EQ(pc_.dos_find_next(), kDosInsufficientMemory);  // and stays so
  uint16_t h = 0;
  char name[13];
  EXPECT_EQ(pc_.dos_create("BIG\\NEW.TXT", 0, h), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_create_temp("BIG\\", 0, h, name), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_make_directory("BIG\\NEW"), kDosAccessDenied);
  EXPECT_EQ(pc_.dos_rename("README.TXT", "BIG\\README.TXT"), kDosAccessDenied);
  EXPECT_EQ(pc_.dos().begin_replace("BIG\\NEW.TXT", h), kDosAccessDenied);
  // A name past the listing's end is still found by itself, and never made anew.
  EXPECT_EQ(get("BIG\\F0000070"), "");
  EXPECT_EQ(pc_.dos_create_new("BIG\\F0000070", 0, h), kDosFileExists);
  // Exactly full: no new name either, or it would push one out.
  for (size_t i = kBound; i < kBound + 16; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "F%07zu", i);
    fs::remove(big / n);
  }
  EXPECT_EQ(pc_.dos_create("BIG\\NEW.TXT", 0, h), kDosAccessDenied);
  fs::remove(big / "F0000000");
  EXPECT_EQ(pc_.dos_create("BIG\\NEW.TXT", 0, h), kDosOk);
  EXPECT_EQ(pc_.dos_close(h), kDosOk);
}

}  // namespace
}  // namespace pcbas
