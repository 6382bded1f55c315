// DOS files through the C++ face, as the card file uses them: open and read a file and
// keep its identity, keep a backup, save by replace with "changed since read" found,
// write a recovery file, list a folder.
#include <pcbas/pcbas.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace dos = pcbas::dos;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct DosFace : ::testing::Test {
  pcbas::test::ScratchDir scratch{"dos-face"};
  pcbas::Session session;
  void SetUp() override {
    session.map_drive('C', scratch.path().string());
    std::ofstream(scratch.path() / "CARDS.DAT", std::ios::binary) << "Ada\nGrace\n";
  }
};

TEST_F(DosFace, ReadBackUpAndSaveACardFile) {
  // Open, read and remember what was read.
  pcbas::File file(session);
  ASSERT_EQ(file.open("C:\\CARDS.DAT", dos::kRead), dos::kOk);
  dos::FileIdentity read;
  ASSERT_EQ(file.identify(read), dos::kOk);
  std::vector<uint8_t> data;
  ASSERT_EQ(file.read_all(data), dos::kOk);
  EXPECT_EQ(std::string(data.begin(), data.end()), "Ada\nGrace\n");
  dos::FileIdentity by_name;
  ASSERT_EQ(dos::identify(session, "C:\\CARDS.DAT", by_name), dos::kOk);
  EXPECT_EQ(by_name, read);
  ASSERT_EQ(file.close(), dos::kOk);
  EXPECT_FALSE(file.is_open());

  // CARDS.BAK: a copy of what was read.
  pcbas::File backup(session);
  ASSERT_EQ(backup.create("C:\\CARDS.BAK"), dos::kOk);
  ASSERT_EQ(backup.write_all(data), dos::kOk);
  ASSERT_EQ(backup.commit(), dos::kOk);
  ASSERT_EQ(backup.close(), dos::kOk);
  EXPECT_EQ(contents(scratch.path() / "CARDS.BAK"), "Ada\nGrace\n");

  // Saved while still the file read; the next save starts from what this one wrote.
  dos::FileIdentity written;
  ASSERT_EQ(dos::replace_file(session, "C:\\CARDS.DAT", bytes_of("Ada\nGrace\nLinus\n"), read,
                              &written),
            dos::kOk);
  EXPECT_EQ(contents(scratch.path() / "CARDS.DAT"), "Ada\nGrace\nLinus\n");
  ASSERT_EQ(dos::identify(session, "C:\\CARDS.DAT", by_name), dos::kOk);
  EXPECT_EQ(by_name, written);
  EXPECT_EQ(dos::replace_file(session, "C:\\CARDS.DAT", bytes_of("stale"), read),
            dos::kSharingViolation)
      << "the identity of a file read before the last save";

  // Someone else saves: found, and their file kept.
  std::ofstream(scratch.path() / "CARDS.DAT", std::ios::binary | std::ios::app) << "Ken\n";
  EXPECT_EQ(dos::replace_file(session, "C:\\CARDS.DAT", bytes_of("mine"), written),
            dos::kSharingViolation);
  EXPECT_EQ(contents(scratch.path() / "CARDS.DAT"), "Ada\nGrace\nLinus\nKen\n");

  // A new file: none expected, and a second such save finds the first.
  EXPECT_EQ(dos::replace_file(session, "C:\\NEW.DAT", bytes_of("one"), dos::FileIdentity{}), dos::kOk);
  EXPECT_EQ(dos::replace_file(session, "C:\\NEW.DAT", bytes_of("two"), dos::FileIdentity{}),
            dos::kFileExists);
  EXPECT_EQ(contents(scratch.path() / "NEW.DAT"), "one");
}

TEST_F(DosFace, AReplacementLetGoLeavesTheFileAsItWas) {
  {
    pcbas::File saving(session);
    ASSERT_EQ(saving.begin_replace("C:\\CARDS.DAT"), dos::kOk);
    ASSERT_EQ(saving.write_all(bytes_of("half a sa")), dos::kOk);
  }  // gone without finishing, as when the program stops mid-save
  EXPECT_EQ(contents(scratch.path() / "CARDS.DAT"), "Ada\nGrace\n");
  std::vector<dos::Entry> entries;
  ASSERT_EQ(dos::list(session, "C:\\*.*", 0, entries), dos::kOk);
  ASSERT_EQ(entries.size(), 1u) << "no temporary file left";
  EXPECT_EQ(entries[0].name, "CARDS.DAT");
  EXPECT_EQ(entries[0].size, 10u);

  // Read-only: refused, never half-written.
  ASSERT_EQ(dos::set_attributes(session, "C:\\CARDS.DAT", dos::kReadOnly), dos::kOk);
  dos::FileIdentity read;
  ASSERT_EQ(dos::identify(session, "C:\\CARDS.DAT", read), dos::kOk);
  EXPECT_EQ(dos::replace_file(session, "C:\\CARDS.DAT", bytes_of("x"), read), dos::kAccessDenied);
  pcbas::File f(session);
  EXPECT_EQ(f.open("C:\\CARDS.DAT", dos::kReadWrite), dos::kAccessDenied);
  EXPECT_FALSE(f.is_open());
  ASSERT_EQ(dos::set_attributes(session, "C:\\CARDS.DAT", 0), dos::kOk);
}

TEST_F(DosFace, RecoveryFilesFoldersAndListings) {
  ASSERT_EQ(dos::make_directory(session, "C:\\RECOVER"), dos::kOk);
  pcbas::File recovery(session);
  std::string name;
  ASSERT_EQ(recovery.create_temp("C:\\RECOVER\\", name), dos::kOk);
  ASSERT_EQ(recovery.write_all(bytes_of("unsaved card")), dos::kOk);
  ASSERT_EQ(recovery.commit(), dos::kOk);
  uint32_t at = 0;
  ASSERT_EQ(recovery.seek(dos::kFromStart, 0, at), dos::kOk);
  std::vector<uint8_t> back;
  ASSERT_EQ(recovery.read_all(back), dos::kOk);
  EXPECT_EQ(std::string(back.begin(), back.end()), "unsaved card");
  // Moving a handle keeps the file open once.
  pcbas::File moved = std::move(recovery);
  EXPECT_FALSE(recovery.is_open());
  ASSERT_TRUE(moved.is_open());
  ASSERT_EQ(moved.close(), dos::kOk);

  std::vector<dos::Entry> entries;
  ASSERT_EQ(dos::list(session, "C:\\*.*", dos::kDirectory, entries), dos::kOk);
  ASSERT_EQ(entries.size(), 2u);
  const bool dir_first = entries[0].is_directory();
  EXPECT_EQ(entries[dir_first ? 0 : 1].name, "RECOVER");
  ASSERT_EQ(dos::list(session, "C:\\RECOVER\\*.*", 0, entries), dos::kOk);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, name);
  EXPECT_EQ(entries[0].size, 12u);
  ASSERT_EQ(dos::list(session, "C:\\*.XYZ", 0, entries), dos::kOk) << "nothing matched is complete";
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(dos::list(session, "C:\\NONE\\*.*", 0, entries), dos::kPathNotFound);

  EXPECT_EQ(dos::remove_directory(session, "C:\\RECOVER"), dos::kAccessDenied) << "not empty";
  ASSERT_EQ(dos::rename(session, "C:\\RECOVER\\" + name, "C:\\CARDS.REC"), dos::kOk);
  ASSERT_EQ(dos::remove_directory(session, "C:\\RECOVER"), dos::kOk);
  ASSERT_EQ(dos::remove(session, "C:\\CARDS.REC"), dos::kOk);
  EXPECT_EQ(dos::remove(session, "C:\\CARDS.REC"), dos::kFileNotFound);
}

TEST_F(DosFace, FilesCloseWhenTheyGo) {
  // More than a program's 20 handles, one after another.
  for (int i = 0; i < 50; ++i) {
    pcbas::File f(session);
    ASSERT_EQ(f.open("C:\\CARDS.DAT", dos::kRead), dos::kOk) << i;
  }
  // A call on a closed file is DOS's answer, not an exception.
  pcbas::File f(session);
  size_t count = 0;
  uint8_t byte = 0;
  EXPECT_EQ(f.read({&byte, 1}, count), dos::kInvalidHandle);
  // Finishing a file that is no replacement changes nothing on the disk and closes it.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(f.open("C:\\CARDS.DAT", dos::kReadWrite), dos::kOk) << i;
    EXPECT_EQ(f.finish_replace(dos::FileIdentity{}), dos::kInvalidHandle);
    EXPECT_FALSE(f.is_open());
  }
  EXPECT_EQ(contents(scratch.path() / "CARDS.DAT"), "Ada\nGrace\n");
}

}  // namespace
