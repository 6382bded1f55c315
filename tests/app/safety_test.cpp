// The card file against what it finds on disk and what it is given: files that are not
// card files or not files at all, names that try to leave C:, folders it cannot write,
// and a file as full as it can be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app.h"
#include "app_support.h"
#include "cards.h"
#include "card_store.h"

namespace cards {
namespace {

namespace fs = std::filesystem;
using test::Folder;
using test::run_cards;

std::string headless_in(const Folder& folder) {
  return "--headless --clock '2026-12-22 09:30:00' --folder " + test::quote(folder.path());
}

// Whatever stands where the card file should be is named with the reason, typing a card
// and saving it changes nothing there, and nothing else is left in the folder.
TEST(HostileFiles, AreRefusedAndNeverWritten) {
  Folder outside("outside");
  outside.write("secret.txt", "do not touch\n");
  const std::string secret = outside.path() + "/secret.txt";
  struct Case {
    const char* what;
    std::function<void(const Folder&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a card file header and then megabytes",
       [](const Folder& f) {
         f.write("CARDS.DAT", std::string(kHeader) + std::string(5 << 20, 'x'));
       },
       "is damaged: too large"},
      {"binary bytes",
       [](const Folder& f) {
         std::string b;
         for (int i = 0; i < 4096; ++i) b.push_back(static_cast<char>(i * 131 + 7));
         f.write("CARDS.DAT", b);
       },
       "is not a card file"},
      {"an empty file", [](const Folder& f) { f.write("CARDS.DAT", ""); }, "is not a card file"},
      {"the header alone", [](const Folder& f) { f.write("CARDS.DAT", std::string(kHeader)); },
       "is damaged: cut short"},
      // DOS shows none of these as a file, so the program starts a new card file; the
      // save finds the name taken and replaces nothing.
      {"a link to a file outside",
       [&](const Folder& f) { fs::create_symlink(secret, f.path() + "/CARDS.DAT"); },
       "~the name is taken by a link out of C: or a pipe"},
      {"a link to nothing",
       [&](const Folder& f) {
         fs::create_symlink(outside.path() + "/new.dat", f.path() + "/CARDS.DAT");
       },
       "~the name is taken by a link out of C: or a pipe"},
      {"a named pipe",
       [](const Folder& f) { ASSERT_EQ(::mkfifo((f.path() + "/CARDS.DAT").c_str(), 0644), 0); },
       "~the name is taken by a link out of C: or a pipe"},
      {"a folder", [](const Folder& f) { fs::create_directory(f.path() + "/CARDS.DAT"); },
       "is a folder, not a card file"},
  };
  for (const Case& c : cases) {
    Folder folder("hostile");
    c.make(folder);
    auto before = fs::symlink_status(folder.path() + "/CARDS.DAT").type();
    std::string bytes = fs::is_regular_file(fs::symlink_status(folder.path() + "/CARDS.DAT"))
                            ? folder.read("CARDS.DAT")
                            : "";
    test::Run r = run_cards(headless_in(folder) + " --keys '\"Eve\" F2'");
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    const std::string says = c.says[0] == '~'
                                 ? std::string("C:\\CARDS.DAT: not saved: ") + (c.says + 1)
                                 : std::string("Not saved: C:\\CARDS.DAT ") + c.says;
    EXPECT_NE(r.out.find(says), std::string::npos) << c.what << "\n" << r.out;
    // Esc, then Y: the save is refused again and the program stays, the card on its form.
    // The first Esc would undo the card's edits: F5 leaves it for a new card first.
    r = run_cards(headless_in(folder) + " --keys '\"Eve\" F5 Esc y'");
    if (c.says[0] != '~') {
      EXPECT_EQ(r.out.find("Save them to"), std::string::npos) << c.what << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("(1 in the file)  * not saved"), std::string::npos) << c.what << "\n"
                                                                          << r.out;
    EXPECT_EQ(fs::symlink_status(folder.path() + "/CARDS.DAT").type(), before) << c.what;
    if (before == fs::file_type::regular) {
      EXPECT_EQ(folder.read("CARDS.DAT"), bytes) << c.what;
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"CARDS.DAT"}) << c.what;
  }
  EXPECT_EQ(outside.read("secret.txt"), "do not touch\n");
  EXPECT_EQ(outside.names(), std::vector<std::string>{"secret.txt"});
}

// --file names a file of C: as DOS does, or is refused before anything starts.
TEST(HostileFiles, NamesThatLeaveDriveCAreRefused) {
  Folder folder("names");
  const char* const refused[] = {
      "..\\x.dat", "../x.dat", "sub\\..\\..\\x", "D:\\X.DAT", "a*.dat", "?.dat", "", "\\",
      "c:",        "a\tb"};
  for (const char* name : refused) {
    test::Run r = run_cards(headless_in(folder) + " --file " + test::quote(name) + " --keys F2");
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.err.find("--file"), std::string::npos) << name << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << name;
  }
  EXPECT_TRUE(folder.names().empty());
  // A long name is cut to 8.3 as DOS does, in any case and with either slash, and the
  // screen names the file by the name it is saved under.
  fs::create_directory(folder.path() + "/sub");
  test::Run r = run_cards(headless_in(folder) + " --file c:/Sub/LongerName.dat --keys '\"x\" F2'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Card File C:\\SUB\\LONGERNA.DAT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 card saved to C:\\SUB\\LONGERNA.DAT"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(folder.path() + "/sub/LONGERNA.DAT"));
}

// A save that cannot be made says so, leaves the old file whole and keeps the cards.
TEST(HostileFiles, AFailedSaveLeavesTheOldFile) {
  Folder folder("blocked");
  const std::string old = serialize({Record{"Ann", "", "", "", 0, ' ', ""}});
  folder.write("CARDS.DAT", old);
  // ulimit -f 0: every write fails with EFBIG, and SIGXFSZ does not end the program.
  test::Run r = test::run_cards(headless_in(folder) + " --keys 'PgDn \"Bob\" F2'", "ulimit -f 0;");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("C:\\CARDS.DAT: not saved: the disk is full or the file size limit"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("* not saved"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Bob"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("CARDS.DAT"), old);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CARDS.DAT"});
  // Esc then asks, and Y that cannot save stays in the program: N leaves without saving.
  r = test::run_cards(headless_in(folder) + " --keys 'PgDn \"Bob\" F5 Esc y'", "ulimit -f 0;");
  EXPECT_NE(r.out.find("not saved"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("CARDS.DAT"), old);

  // A folder that cannot be written (root writes anyway, so only for others).
  if (::geteuid() != 0) {
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    r = run_cards(headless_in(folder) + " --keys 'PgDn \"Bob\" F2'");
    fs::permissions(folder.path(), fs::perms::owner_all);
    EXPECT_NE(r.out.find("C:\\CARDS.DAT: not saved: access denied"), std::string::npos) << r.out;
    EXPECT_EQ(folder.read("CARDS.DAT"), old);
  }
}

// The saved file keeps the permissions the old one had.
TEST(HostileFiles, ASaveKeepsTheFilesPermissions) {
  Folder folder("mode");
  folder.write("CARDS.DAT", serialize({Record{"Ann", "", "", "", 0, ' ', ""}}));
  const std::string path = folder.path() + "/CARDS.DAT";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  test::Run r = run_cards(headless_in(folder) + " --keys 'PgDn \"Bob\" F2'");
  ASSERT_NE(r.out.find("2 cards saved"), std::string::npos) << r.out;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A file holds as many cards as the program reads back, and no more: the last card and
// its number show in the list, and a card past the last is refused, not saved.
TEST(HostileFiles, AFullFileTakesNoMoreCards) {
  Folder folder("full");
  std::vector<Record> records(kMaxRecords);
  for (size_t i = 0; i < records.size(); ++i) records[i].name = "Card " + std::to_string(i + 1);
  const std::string full = serialize(records);
  folder.write("CARDS.DAT", full);
  test::Run r = run_cards(headless_in(folder) + " --keys 'F3 End'");
  EXPECT_NE(r.out.find("\xE2\x95\x91"
                       "10000\xE2\x94\x82"
                       "Card 10000"),
            std::string::npos)
      << r.out;
  r = run_cards(headless_in(folder) + " --keys F5");
  EXPECT_NE(r.out.find("A card file holds 10000 cards at most"), std::string::npos) << r.out;
  r = run_cards(headless_in(folder) + " --keys 'F3 End Enter PgDn \"One more\" Tab F2'");
  EXPECT_NE(r.out.find("10000 cards saved to C:\\CARDS.DAT; not the new card (the file is full)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("New card: not added, the file is full"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("CARDS.DAT"), full);
}

// Tab arrives as 0200h while the program runs, and only then; the key still arrives
// once, so Ins toggles Insert once.
TEST(KeyFilter, TabMovesBetweenFieldsWhileTheProgramRuns) {
  test::Folder folder("filter");
  pcbas::Session session;
  session.map_drive('C', folder.path());
  auto insert_on = [&] {
    int16_t bit = 1, on = 0;
    pcbas::GETKSTATS(session.library(), bit, on);
    return on != 0;
  };
  {
    App app(session, "\\CARDS.DAT");
    const bool insert_before = insert_on();
    session.play(pcbas::StepScript("Ins Tab a"));
    EXPECT_EQ(session.getkey(), 0x5200);
    EXPECT_EQ(session.getkey(), 0x0200);
    EXPECT_EQ(session.getkey(), 0x1E61);
    EXPECT_NE(insert_on(), insert_before);
  }
  session.play(pcbas::StepScript("Tab"));
  EXPECT_EQ(session.getkey(), 0x0F09);
}

}  // namespace
}  // namespace cards

namespace cards {
namespace {

// Another program's save between this one's read and its save is replaced only when the
// user says so; once saved, the file is this program's again and no question comes.
TEST(ChangedFile, IsReplacedOnlyWhenTheUserSaysSo) {
  test::Folder folder("changed");
  pcbas::Session session;
  session.map_drive('C', folder.path());
  CardStore data(session);
  const Record ours{"Ada Lovelace", "", "", "", 100, 'Y', ""};
  const std::vector<Record> theirs{Record{"Grace Hopper", "", "", "", 5, 'N', ""}};
  ASSERT_TRUE(data.save("\\CARDS.DAT", {Record{"Old", "", "", "", 0, ' ', ""}}).ok);
  App app(session, "\\CARDS.DAT");
  ASSERT_TRUE(data.save("\\CARDS.DAT", theirs).ok);
  app.draft = ours;
  for (const char* answer : {"n", "Esc"}) {
    session.play(pcbas::StepScript(answer));
    EXPECT_FALSE(app.save()) << answer;
    EXPECT_EQ(data.load("\\CARDS.DAT").records, theirs) << answer;
  }
  session.play(pcbas::StepScript("y"));
  EXPECT_TRUE(app.save());
  session.play(pcbas::StepScript());
  EXPECT_EQ(data.load("\\CARDS.DAT").records, std::vector<Record>{ours});
  // Unscripted, a question would be answered with Esc and the save refused.
  app.draft.notes = "again";
  EXPECT_TRUE(app.save());
  EXPECT_EQ(data.load("\\CARDS.DAT").records[0].notes, "again");
  // A file that comes where there was none counts as changed too.
  std::filesystem::remove(folder.path() + "/CARDS.DAT");
  App fresh(session, "\\CARDS.DAT");
  ASSERT_TRUE(data.save("\\CARDS.DAT", theirs).ok);
  fresh.draft = ours;
  EXPECT_FALSE(fresh.save());
  EXPECT_EQ(data.load("\\CARDS.DAT").records, theirs);
}

}  // namespace
}  // namespace cards
