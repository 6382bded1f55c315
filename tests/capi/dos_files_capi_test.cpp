// The DOS file services through pcbas.h, on a session of the test's own with drive C:
// mapped to a scratch folder.
#include <gtest/gtest.h>
#include <pcbas/pcbas.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "capi/sessions.h"
#include "pc/dos.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before the next DOS call looks at them.
void put(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// The same files are reached in two ways: as DOS paths on C: through the library, and as host
// paths under root(). Tests use one side to set up or check what the other did.
class DosFilesCapi : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = pcbas_session_new();
    ASSERT_NE(session_, nullptr);
    pcbas_session_use(session_);
    // The mapping belongs to the current session, so it has to come after pcbas_session_use.
    ASSERT_EQ(pcbas_map_drive('C', root().c_str()), PCBAS_OK);
  }
  void TearDown() override {
    pcbas_session_use(nullptr);
    EXPECT_EQ(pcbas_session_free(session_), PCBAS_OK);
  }
  const fs::path& root() const { return scratch_.path(); }

  // A member outlives TearDown, so the session is freed before the scratch folder object is
  // destroyed.
  pcbas::test::ScratchDir scratch_{"dos-files-capi"};
  pcbas_session* session_ = nullptr;
};

TEST_F(DosFilesCapi, FilesByHandleRoundTrip) {
  int h = -1;
  ASSERT_EQ(pcbas_dos_create("C:\\CARDS.DAT", 0, &h), PCBAS_DOS_OK);
  EXPECT_GE(h, 5) << "0-4 are the standard devices";
  size_t count = 0;
  ASSERT_EQ(pcbas_dos_write(h, "hello, cards", 12, &count), PCBAS_DOS_OK);
  EXPECT_EQ(count, 12u);
  uint32_t at = 99;
  // Offset 7 is just past "hello, ", which leaves "cards" to read. The position starts at 99 to
  // show that the call fills it in.
  ASSERT_EQ(pcbas_dos_seek(h, PCBAS_DOS_SEEK_START, 7, &at), PCBAS_DOS_OK);
  EXPECT_EQ(at, 7u);
  char back[16] = {};
  // Asking for 16 bytes with 5 left is no error: the count says how many came. The next read also
  // succeeds, and its count of 0 is what marks the end.
  ASSERT_EQ(pcbas_dos_read(h, back, sizeof back, &count), PCBAS_DOS_OK);
  EXPECT_EQ(std::string(back, count), "cards");
  ASSERT_EQ(pcbas_dos_read(h, back, sizeof back, &count), PCBAS_DOS_OK);
  EXPECT_EQ(count, 0u) << "the end of the file";
  // 1992-09-30 09:05:06
  const uint16_t date = (1992 - 1980) << 9 | 9 << 5 | 30, time = 9 << 11 | 5 << 5 | 3;
  ASSERT_EQ(pcbas_dos_set_file_time(h, date, time), PCBAS_DOS_OK);
  ASSERT_EQ(pcbas_dos_commit(h), PCBAS_DOS_OK);
  uint16_t d = 0, t = 0;
  ASSERT_EQ(pcbas_dos_get_file_time(h, &d, &t), PCBAS_DOS_OK);
  EXPECT_EQ(d, date);
  EXPECT_EQ(t, time);
  ASSERT_EQ(pcbas_dos_close(h), PCBAS_DOS_OK);
  // The first close gives the handle up, so the same number is refused the second time.
  EXPECT_EQ(pcbas_dos_close(h), PCBAS_DOS_INVALID_HANDLE);
  EXPECT_EQ(contents(root() / "CARDS.DAT"), "hello, cards");

  // Names are DOS names, in any case, from the current directory too.
  ASSERT_EQ(pcbas_dos_open("cards.dat", PCBAS_DOS_READ, &h), PCBAS_DOS_OK);
  EXPECT_EQ(pcbas_dos_write(h, "x", 1, &count), PCBAS_DOS_ACCESS_DENIED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(pcbas_dos_close(h), PCBAS_DOS_OK);
}

TEST_F(DosFilesCapi, DosErrorsAreAnswersNotFailures) {
  // A value no open would return, so a failing call that writes to the handle shows up after the
  // loop.
  int h = 1234;
  struct Case {
    const char* what;
    std::function<int()> call;
    int dos;
  };
  put(root() / "THERE.TXT", "x");
  fs::create_directory(root() / "SUB");
  // The lambdas run in the loop below, in this order, not while the list is built. They rely on
  // THERE.TXT and SUB made above, and the failing calls must leave both in place for the cases
  // that follow.
  const std::vector<Case> cases = {
      {"no such file", [&] { return pcbas_dos_open("C:\\NONE.TXT", 0, &h); }, 2},
      {"no such folder", [&] { return pcbas_dos_open("C:\\NOPE\\A.TXT", 0, &h); }, 3},
      {"above the root", [&] { return pcbas_dos_open("C:\\..\\..\\etc\\passwd", 0, &h); }, 3},
      {"no drive", [&] { return pcbas_dos_open("Q:\\A.TXT", 0, &h); }, 3},
      {"a folder", [&] { return pcbas_dos_open("C:\\SUB", 0, &h); }, 5},
      {"a bad mode", [&] { return pcbas_dos_open("C:\\THERE.TXT", 7, &h); }, 12},
      {"a mode past a byte", [&] { return pcbas_dos_open("C:\\THERE.TXT", 0x102, &h); }, 12},
      {"create new over a file", [&] { return pcbas_dos_create_new("C:\\THERE.TXT", 0, &h); }, 80},
      {"a handle never opened", [&] { return pcbas_dos_close(17); }, 6},
      {"a negative handle", [&] { return pcbas_dos_commit(-3); }, 6},
      {"a bad seek origin", [] {
         uint32_t at = 0;
         // Handle 1 is a standard device, so the handle passes and the origin is what gets
         // refused: origins run from 0 to 2, and 3 answers error 1, not 6.
         return pcbas_dos_seek(1, 3, 0, &at);
       }, 1},
      {"rename onto a name taken", [] { return pcbas_dos_rename("C:\\THERE.TXT", "C:\\SUB"); }, 5},
      {"rename to another drive", [] { return pcbas_dos_rename("C:\\THERE.TXT", "D:\\X"); }, 17},
      {"remove a folder not empty", [&] {
         // Written when the case runs, so that SUB has something in it by the time its removal is
         // tried.
         put(root() / "SUB" / "IN.TXT", "");
         return pcbas_dos_remove_directory("C:\\SUB");
       }, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.dos) << c.what;
    // A DOS error is the call's result and leaves the library's own last error at OK. That error
    // is kept for misuse such as a null pointer, where the result is -1.
    EXPECT_EQ(pcbas_last_error(), PCBAS_OK) << c.what;
  }
  EXPECT_EQ(h, 1234) << "no handle is given back on failure";
  // Neither the refused create-new nor the refused renames touched the file.
  EXPECT_EQ(contents(root() / "THERE.TXT"), "x");
}

TEST_F(DosFilesCapi, NullPointersFailTheCall) {
  size_t count = 0;
  int h = 0;
  // Handle 5 is not open in this session, yet the calls given it must report the null pointer and
  // not an invalid handle: the pointers are checked first.
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"open", [&] { return pcbas_dos_open(nullptr, 0, &h); }},
      {"open's handle", [] { return pcbas_dos_open("C:\\A", 0, nullptr); }},
      {"read", [&] { return pcbas_dos_read(5, nullptr, 4, &count); }},
      {"write's count", [] { return pcbas_dos_write(5, "ab", 2, nullptr); }},
      {"temp's name", [&] { return pcbas_dos_create_temp("", 0, &h, nullptr); }},
      {"identify", [] { return pcbas_dos_identify("C:\\A", nullptr); }},
      {"finish", [] { return pcbas_dos_finish_replace(5, nullptr, nullptr); }},
      {"find", [] { return pcbas_dos_find_next(nullptr); }},
      {"rename", [] { return pcbas_dos_rename("C:\\A", nullptr); }},
  };
  for (const auto& [what, call] : calls) {
    EXPECT_EQ(call(), -1) << what;
    EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NULL_ARGUMENT) << what;
  }
  // No bytes need no buffer.
  EXPECT_EQ(pcbas_dos_write(1, nullptr, 0, &count), PCBAS_DOS_OK);
}

TEST_F(DosFilesCapi, FoldersAttributesAndTemporaryFiles) {
  ASSERT_EQ(pcbas_dos_make_directory("C:\\BACKUP"), PCBAS_DOS_OK);
  EXPECT_EQ(pcbas_dos_make_directory("C:\\BACKUP"), PCBAS_DOS_ACCESS_DENIED);
  int h = -1;
  char name[PCBAS_DOS_NAME_SIZE];
  // Filled with a byte that is not zero, so the terminator looked for below can only have come
  // from the call. It is asserted because the name is then used as a C string.
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(pcbas_dos_create_temp("C:\\BACKUP\\", 0, &h, name), PCBAS_DOS_OK);
  ASSERT_NE(std::memchr(name, 0, sizeof name), nullptr);
  EXPECT_TRUE(fs::is_regular_file(root() / "BACKUP" / name)) << name;
  ASSERT_EQ(pcbas_dos_close(h), PCBAS_DOS_OK);

  const std::string path = std::string("C:\\BACKUP\\") + name;
  ASSERT_EQ(pcbas_dos_set_attributes(path.c_str(), PCBAS_DOS_ATTR_READ_ONLY), PCBAS_DOS_OK);
  int attributes = -1;
  ASSERT_EQ(pcbas_dos_get_attributes(path.c_str(), &attributes), PCBAS_DOS_OK);
  // Masked, because other attribute bits may be set as well.
  EXPECT_EQ(attributes & PCBAS_DOS_ATTR_READ_ONLY, PCBAS_DOS_ATTR_READ_ONLY);
  // Read-only also for root, who the host would let through.
  EXPECT_EQ(pcbas_dos_open(path.c_str(), PCBAS_DOS_READ_WRITE, &h), PCBAS_DOS_ACCESS_DENIED);
  // The refusal comes when the replacement is begun, before anything could be written for it.
  EXPECT_EQ(pcbas_dos_begin_replace(path.c_str(), &h), PCBAS_DOS_ACCESS_DENIED);
  EXPECT_EQ(pcbas_dos_delete(path.c_str()), PCBAS_DOS_ACCESS_DENIED);
  // Read-only has to be cleared first, or the delete below would be refused like the one above.
  ASSERT_EQ(pcbas_dos_set_attributes(path.c_str(), 0), PCBAS_DOS_OK);
  ASSERT_EQ(pcbas_dos_rename(path.c_str(), "C:\\BACKUP\\OLD.TMP"), PCBAS_DOS_OK);
  ASSERT_EQ(pcbas_dos_delete("C:\\BACKUP\\OLD.TMP"), PCBAS_DOS_OK);
  ASSERT_EQ(pcbas_dos_remove_directory("C:\\BACKUP"), PCBAS_DOS_OK);
  // Also shows that the refused replacement left no working file in the folder.
  EXPECT_TRUE(fs::is_empty(root()));
}

TEST_F(DosFilesCapi, HandlesAreBoundedAndKeptToTheirSession) {
  put(root() / "A.TXT", "a");
  std::vector<int> open;
  int h = -1, rc = 0;
  while ((rc = pcbas_dos_open("C:\\A.TXT", PCBAS_DOS_READ, &h)) == PCBAS_DOS_OK) {
    open.push_back(h);
    // Ends the loop should the limit never be reached.
    ASSERT_LE(open.size(), 20u);
  }
  EXPECT_EQ(rc, PCBAS_DOS_TOO_MANY_OPEN_FILES);
  // 20 - 5 = 15 opens succeed, and the sixteenth gives the error checked above.
  EXPECT_EQ(open.size(), 15u) << "20 handles, five of them the standard devices";

  // Another session has handles of its own: these are not among them.
  pcbas_session* other = pcbas_session_new();
  ASSERT_NE(other, nullptr);
  pcbas_session_use(other);
  ASSERT_EQ(pcbas_map_drive('C', root().c_str()), PCBAS_OK);
  char byte = 0;
  size_t count = 0;
  // This has to come before the open below: the new session could be given the same number for its
  // own file, and the read would then succeed.
  EXPECT_EQ(pcbas_dos_read(open.front(), &byte, 1, &count), PCBAS_DOS_INVALID_HANDLE);
  EXPECT_EQ(pcbas_dos_open("C:\\A.TXT", PCBAS_DOS_READ, &h), PCBAS_DOS_OK);
  // The first session is made current again before the other is freed. The other still has a file
  // open, and freeing it must succeed all the same.
  pcbas_session_use(session_);
  EXPECT_EQ(pcbas_session_free(other), PCBAS_OK);

  // These closes succeed because freeing the other session did not touch this one's handles. The
  // open after them shows that closed handles can be used again.
  for (int each : open) EXPECT_EQ(pcbas_dos_close(each), PCBAS_DOS_OK);
  EXPECT_EQ(pcbas_dos_open("C:\\A.TXT", PCBAS_DOS_READ, &h), PCBAS_DOS_OK);
}

TEST_F(DosFilesCapi, ReplaceChecksTheFileReadIsStillThere) {
  put(root() / "CARDS.DAT", "first");
  PcbasFileIdentity read{};
  ASSERT_EQ(pcbas_dos_identify("C:\\CARDS.DAT", &read), PCBAS_DOS_OK);
  EXPECT_EQ(read.exists, 1);
  EXPECT_EQ(read.size, 5);

  // Runs one whole save: begin gives a handle to write the new text to, and finish puts it in
  // place if the file still matches the expected identity. The first DOS error is returned, which
  // relies on PCBAS_DOS_OK being zero. The new identity may be left out by passing null.
  auto save = [](const char* text, const PcbasFileIdentity& expected, PcbasFileIdentity* written) {
    int h = -1;
    if (int rc = pcbas_dos_begin_replace("C:\\CARDS.DAT", &h)) return rc;
    size_t count = 0;
    if (int rc = pcbas_dos_write(h, text, std::strlen(text), &count)) return rc;
    return pcbas_dos_finish_replace(h, &expected, written);
  };
  PcbasFileIdentity written{};
  // The identity just read still holds, so the save goes through, and written receives the
  // identity that the next save has to present.
  ASSERT_EQ(save("second", read, &written), PCBAS_DOS_OK);
  EXPECT_EQ(contents(root() / "CARDS.DAT"), "second");
  PcbasFileIdentity now{};
  ASSERT_EQ(pcbas_dos_identify("C:\\CARDS.DAT", &now), PCBAS_DOS_OK);
  // Compared as raw bytes, so the two records must agree in full, not just in size.
  EXPECT_EQ(std::memcmp(&now, &written, sizeof now), 0) << "what a save gives is what is there";

  // Another program writes it: the old identity no longer holds.
  put(root() / "CARDS.DAT", "theirs!");
  // "theirs!" is 7 bytes where "second" was 6, so the change can be told by size even if both
  // writes carry the same time.
  EXPECT_EQ(save("mine", written, nullptr), PCBAS_DOS_SHARING_VIOLATION);
  EXPECT_EQ(contents(root() / "CARDS.DAT"), "theirs!");
  // A file that was not there when the program looked.
  PcbasFileIdentity none{};
  // A zeroed identity has exists at 0, meaning that the program expects no file there. Finding one
  // is answered with a different error from finding a changed one.
  EXPECT_EQ(save("mine", none, nullptr), PCBAS_DOS_FILE_EXISTS);
  EXPECT_EQ(contents(root() / "CARDS.DAT"), "theirs!");

  // Given up by closing: nothing changes, and nothing is left behind.
  int h = -1;
  ASSERT_EQ(pcbas_dos_begin_replace("C:\\CARDS.DAT", &h), PCBAS_DOS_OK);
  ASSERT_EQ(pcbas_dos_close(h), PCBAS_DOS_OK);
  // The one entry is CARDS.DAT, so the two refused saves above left nothing behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1);
  EXPECT_EQ(pcbas_dos_finish_replace(h, &none, nullptr), PCBAS_DOS_INVALID_HANDLE);
}

TEST_F(DosFilesCapi, SearchesKeepTheirPlaceInTheirRecords) {
  // Each file holds its own name as text, so its size is the length of its name: 5 for A.DAT. The
  // size check in the loop relies on this.
  for (const char* n : {"A.DAT", "B.DAT", "C.DAT", "NOTE.TXT"}) put(root() / n, n);
  fs::create_directory(root() / "SUB");
  // Each search has its own record. If the two shared any position, taking turns would make them
  // skip or repeat names.
  PcbasFindRecord one{}, two{};
  std::set<std::string> first, second;
  auto name = [](const PcbasFindRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.bytes + PCBAS_FIND_NAME));
  };
  // Two searches, interleaved.
  int a = pcbas_dos_find_first("C:\\*.DAT", 0, &one);
  // Asking for directories adds them to the ordinary files, so this search finds SUB as well as
  // the four files, and *.* matches a name without an extension.
  int b = pcbas_dos_find_first("C:\\*.*", PCBAS_DOS_ATTR_DIRECTORY, &two);
  // Runs until both searches have ended, since the first has three matches and the second five.
  // The name is taken before find_next, which puts the next match into the same record.
  while (a == PCBAS_DOS_OK || b == PCBAS_DOS_OK) {
    if (a == PCBAS_DOS_OK) {
      first.insert(name(one));
      // This is the lowest byte of the size, enough for files this short.
      EXPECT_EQ(one.bytes[PCBAS_FIND_SIZE], name(one).size());
      a = pcbas_dos_find_next(&one);
    }
    if (b == PCBAS_DOS_OK) {
      second.insert(name(two));
      b = pcbas_dos_find_next(&two);
    }
  }
  EXPECT_EQ(a, PCBAS_DOS_NO_MORE_FILES);
  EXPECT_EQ(b, PCBAS_DOS_NO_MORE_FILES);
  // Sets, so the test does not depend on the order in which names are found.
  EXPECT_EQ(first, (std::set<std::string>{"A.DAT", "B.DAT", "C.DAT"}));
  EXPECT_EQ(second, (std::set<std::string>{"A.DAT", "B.DAT", "C.DAT", "NOTE.TXT", "SUB"}));
  EXPECT_EQ(pcbas_dos_find_first("C:\\NONE\\*.*", 0, &one), PCBAS_DOS_PATH_NOT_FOUND);
}

// No session is put in use here, so the calls act on the default machine. The test gives that
// machine a transfer area of its own and checks that searches made through the C calls change
// neither which area is set nor what is in it.
TEST(DosFilesCapiDefault, SearchesLeaveTheProgramsTransferArea) {
  pcbas::test::ScratchDir folder("dos-files-dta");
  put(folder.path() / "A.TXT", "a");
  pcbas::VirtualPc& pc = pcbas::default_pc();
  // The default machine is shared by whatever else runs in this process, so its mapping of C: is
  // kept and put back at the end.
  const auto before = pc.dos().drive_folder('C');
  ASSERT_EQ(pcbas_map_drive('C', folder.path().c_str()), PCBAS_OK);
  pcbas::FindRecord mine{};
  pc.dos_set_dta(&mine);
  PcbasFindRecord record{};
  EXPECT_EQ(pcbas_dos_find_first("C:\\*.*", 0, &record), PCBAS_DOS_OK);
  EXPECT_EQ(pcbas_dos_find_next(&record), PCBAS_DOS_NO_MORE_FILES);
  EXPECT_EQ(pcbas_dos_find_first("C:\\*.*", 0, nullptr), -1);
  EXPECT_EQ(pc.dos_get_dta(), &mine);
  // The record began zeroed, so a search that wrote its result here would have left the first
  // letter of A.TXT.
  EXPECT_EQ(mine.bytes[pcbas::FindRecord::kNameOffset], 0) << "the program's record untouched";
  // The record is a local, so the machine must let go of its address before the test returns.
  pc.dos_set_dta(nullptr);
  if (before) pc.dos().map_drive('C', *before);
}

}  // namespace
