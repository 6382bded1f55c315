// The card file never loses a card: programs racing to save one file, a save killed
// halfway, folders of more entries than DOS lists, names the host holds that DOS does
// not show, a full disk, read-only files, a write in place that hides itself, and the
// program stopped by SIGTERM or SIGHUP with cards unsaved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "app_support.h"
#include "card_store.h"
#include "cards.h"

namespace cards {
namespace {

namespace fs = std::filesystem;
using test::Folder;

std::vector<Record> named(size_t n, const std::string& prefix = "Card ") {
  std::vector<Record> r(n);
  for (size_t i = 0; i < n; ++i) r[i].name = prefix + std::to_string(i + 1);
  return r;
}

std::vector<std::string> names_in(const std::string& bytes) {
  std::vector<std::string> out;
  for (const Record& r : parse(bytes).records) out.push_back(r.name);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A program started with its arguments, its standard output into a file; the caller
// waits for it or kills it.
struct Child {
  pid_t pid = -1;
  std::string out_path;
};

Child start_cards(const std::string& folder, const std::string& keys, const std::string& out) {
  Child c;
  c.out_path = out;
  c.pid = ::fork();
  if (c.pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    const std::string path = test::cards_path();
    ::execl(path.c_str(), path.c_str(), "--headless", "--folder", folder.c_str(), "--keys",
            keys.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return c;
}

int wait_for(const Child& c) {
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  return status;
}

std::string slurp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Only the card file, its backup and nothing half-made beside them.
void expect_only_card_files(const Folder& folder) {
  for (const std::string& n : folder.names()) {
    EXPECT_TRUE(n == "CARDS.DAT" || n == "CARDS.BAK") << "left behind: " << n;
  }
}

// Two programs add a card each to the same file at the same moment, hundreds of times.
// Whoever is told "saved" has its card in the file; the other is asked (and, with its
// script used up, does not save); the file is always whole.
TEST(DataSafety, TwoProgramsSavingTheSameFileLoseNoCard) {
  Folder folder("race");
  folder.write("CARDS.DAT", serialize(named(50)));
  pcbas::test::ScratchDir outs("race-out");
  int both_saved = 0, one_asked = 0;
  std::mt19937 rng(400);
  for (int round = 0; round < 200; ++round) {
    const std::string a = "A" + std::to_string(round), b = "B" + std::to_string(round);
    Child ca = start_cards(folder.path(), "F5 \"" + a + "\" F2", outs.str() + "/a");
    // At once, or a little later, so both overlapping and one-after-the-other saves come.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
    Child cb = start_cards(folder.path(), "F5 \"" + b + "\" F2", outs.str() + "/b");
    wait_for(ca);
    wait_for(cb);
    const std::string file = folder.read("CARDS.DAT");
    ASSERT_EQ(parse(file).kind, ParseResult::Kind::kOk) << "round " << round;
    const std::vector<std::string> in_file = names_in(file);
    const bool a_saved = slurp(ca.out_path).find("cards saved to C:\\CARDS.DAT") != std::string::npos;
    const bool b_saved = slurp(cb.out_path).find("cards saved to C:\\CARDS.DAT") != std::string::npos;
    ASSERT_TRUE(a_saved || b_saved) << "round " << round << "\n"
                                     << slurp(ca.out_path) << slurp(cb.out_path);
    ASSERT_TRUE(!a_saved || has(in_file, a)) << "round " << round << ": told saved, card gone";
    ASSERT_TRUE(!b_saved || has(in_file, b)) << "round " << round << ": told saved, card gone";
    if (!a_saved || !b_saved) {
      const std::string asked = slurp((a_saved ? cb : ca).out_path);
      EXPECT_NE(asked.find("changed since it was read"), std::string::npos) << asked;
      ++one_asked;
    } else {
      ++both_saved;
    }
    // Every card of the rounds before is still there.
    ASSERT_GE(in_file.size(), 50u + static_cast<size_t>(round) + 1) << "round " << round;
  }
  expect_only_card_files(folder);
  std::printf("race: %d rounds both saved one after the other, %d one asked\n", both_saved,
              one_asked);
}

// A save killed at any moment leaves the old file or the new one, whole; never an empty
// or a cut one.
TEST(DataSafety, ASaveKilledAnywhereLeavesAWholeFile) {
  Folder folder("kill");
  const std::vector<Record> base = named(2000);
  folder.write("CARDS.DAT", serialize(base));
  pcbas::test::ScratchDir outs("kill-out");
  std::mt19937 rng(25);
  for (int round = 0; round < 60; ++round) {
    Child c = start_cards(folder.path(), "F5 \"New " + std::to_string(round) + "\" F2",
                          outs.str() + "/out");
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    ::kill(c.pid, SIGKILL);
    wait_for(c);
    const ParseResult p = parse(folder.read("CARDS.DAT"));
    ASSERT_EQ(p.kind, ParseResult::Kind::kOk) << "round " << round << ": " << p.message;
    ASSERT_GE(p.records.size(), base.size()) << "round " << round;
  }
}

// An existing card file among more than 65,536 other entries is found and never
// replaced as if it were new.
TEST(DataSafety, AHugeFolderNeverHidesTheCardFile) {
  Folder folder("huge");
  for (int i = 0; i < 70000; ++i) {
    const std::string name = folder.path() + "/a long file name number " + std::to_string(i) + ".txt";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  const std::string old = serialize(named(3, "Old "));
  folder.write("CARDS.DAT", old);
  test::Run r = test::run_cards("--headless --folder " + test::quote(folder.path()) +
                                " --keys 'F5 \"Zed\" F2'");
  const bool read = r.out.find("4 cards saved to C:\\CARDS.DAT") != std::string::npos;
  if (read) {
    EXPECT_EQ(names_in(folder.read("CARDS.DAT")),
              (std::vector<std::string>{"Old 1", "Old 2", "Old 3", "Zed"}));
  } else {
    // Not reached by DOS: still never written over.
    EXPECT_NE(r.out.find("not saved"), std::string::npos) << r.out;
    EXPECT_EQ(folder.read("CARDS.DAT"), old);
  }
  std::printf("huge folder: the card file was %s\n", read ? "read and saved" : "refused, kept");
}

// Long names, a dangling link, a pipe and a link out to a decoy side by side: each
// short name the files screen lists opens the file it stands for, and nothing outside
// is ever written.
TEST(DataSafety, OddNamesAmongLongOnesOpenTheFileListed) {
  Folder folder("odd");
  Folder decoy("decoy");
  decoy.write("decoy.dat", serialize(named(1, "Decoy ")));
  const std::vector<std::string> hosts = {"Customer Cards 2025.dat", "Customer Cards 2026.dat",
                                          "customer cards old.dat"};
  for (const std::string& h : hosts) folder.write(h, serialize(named(1, h + " ")));
  fs::create_symlink(folder.path() + "/gone.dat", folder.path() + "/Customer Cards dangling.dat");
  ASSERT_EQ(::mkfifo((folder.path() + "/Customer Cards pipe.dat").c_str(), 0644), 0);
  fs::create_symlink(decoy.path() + "/decoy.dat", folder.path() + "/Customer Cards out.dat");

  pcbas::Session session;
  session.map_drive('C', folder.path());
  CardStore store(session);
  std::vector<pcbas::dos::Entry> entries;
  pcbas::dos::list(session, "C:\\*.DAT", 0, entries);
  std::set<std::string> reached;
  for (const pcbas::dos::Entry& e : entries) {
    LoadResult l = store.load("\\" + e.name);
    ASSERT_EQ(l.kind, LoadResult::Kind::kOk) << e.name << ": " << l.message;
    ASSERT_EQ(l.records.size(), 1u);
    const std::string host = l.records[0].name.substr(0, l.records[0].name.size() - 2);
    reached.insert(host);
    // Saved back under the same short name, it is that host file that changes.
    std::vector<Record> more = l.records;
    more.push_back(Record{"Added", "", "", "", 0, ' ', ""});
    ASSERT_TRUE(store.save("\\" + e.name, more).ok) << e.name;
    EXPECT_EQ(names_in(folder.read(host)).back(), "Added") << e.name << " is " << host;
  }
  EXPECT_EQ(reached, std::set<std::string>(hosts.begin(), hosts.end()));
  EXPECT_EQ(decoy.read("decoy.dat"), serialize(named(1, "Decoy ")));
  EXPECT_EQ(decoy.names(), std::vector<std::string>{"decoy.dat"});
  EXPECT_TRUE(fs::is_symlink(folder.path() + "/Customer Cards dangling.dat"));
  EXPECT_TRUE(fs::is_fifo(folder.path() + "/Customer Cards pipe.dat"));
}

// A write in place that keeps the size and puts the modification time back is still a
// change: the save asks, and without a yes the other program's bytes stay.
TEST(DataSafety, AHiddenWriteInPlaceIsSeen) {
  Folder folder("inplace");
  folder.write("CARDS.DAT", serialize(named(2, "Ann ")));
  pcbas::Session session;
  session.map_drive('C', folder.path());
  CardStore store(session);
  const FileStamp read_as = store.stamp("\\CARDS.DAT");
  ASSERT_TRUE(read_as.exists);
  const std::string path = folder.path() + "/CARDS.DAT";
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const std::string theirs = serialize(named(2, "Bob "));  // the same size
  ASSERT_EQ(theirs.size(), static_cast<size_t>(before.st_size));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  SaveOptions how;
  how.expected = read_as;
  SaveResult r = store.save("\\CARDS.DAT", named(3, "Ours "), how);
  EXPECT_EQ(r.kind, SaveResult::Kind::kChanged) << r.message;
  EXPECT_EQ(folder.read("CARDS.DAT"), theirs);
}

// Mode 444: the save asks; no leaves the file as it was, yes replaces it and it stays
// read-only. The old file is kept as CARDS.BAK either way it goes in.
TEST(DataSafety, AReadOnlyFileIsReplacedOnlyWhenTheUserSaysSo) {
  Folder folder("readonly");
  const std::string old = serialize(named(1, "Ann "));
  folder.write("CARDS.DAT", old);
  const std::string path = folder.path() + "/CARDS.DAT";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string args = "--headless --folder " + test::quote(folder.path());
  test::Run r = test::run_cards(args + " --keys 'F5 \"Bob\" F2'");
  EXPECT_NE(r.out.find("C:\\CARDS.DAT is read-only."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Replace it all the same?"), std::string::npos) << r.out;
  r = test::run_cards(args + " --keys 'F5 \"Bob\" F2 n'");
  EXPECT_NE(r.out.find("Not saved: C:\\CARDS.DAT is read-only"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("CARDS.DAT"), old);
  r = test::run_cards(args + " --keys 'F5 \"Bob\" F2 y'");
  EXPECT_NE(r.out.find("2 cards saved to C:\\CARDS.DAT"), std::string::npos) << r.out;
  EXPECT_EQ(names_in(folder.read("CARDS.DAT")), (std::vector<std::string>{"Ann 1", "Bob"}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(folder.read("CARDS.BAK"), old);
}

// A full disk (a small tmpfs, for root only): "not saved" with the reason, the old file
// whole, the card still on the form; once there is room the same save goes in.
TEST(DataSafety, AFullDiskIsNotSavedAndKeepsTheEdits) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  pcbas::test::ScratchDir scratch("full-disk");
  const std::string disk = scratch.str() + "/disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs mount here";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string old = serialize(named(20, "Ann "));
  { std::FILE* f = std::fopen((disk + "/CARDS.DAT").c_str(), "wb");
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f); }
  // The rest of the disk taken.
  {
    std::FILE* f = std::fopen((disk + "/filler").c_str(), "wb");
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  test::Run r = test::run_cards("--headless --folder " + test::quote(disk) +
                                " --keys 'F5 \"Bob\" F2'");
  EXPECT_NE(r.out.find("C:\\CARDS.DAT: not saved: the disk is full"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("* not saved"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Bob"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(disk + "/CARDS.DAT"), old);
  ::unlink((disk + "/filler").c_str());
  r = test::run_cards("--headless --folder " + test::quote(disk) + " --keys 'F5 \"Bob\" F2'");
  EXPECT_NE(r.out.find("21 cards saved"), std::string::npos) << r.out;
}

// At 10,000 cards F5 still leaves the card on the form: what is typed then is a new card
// that cannot be added, never an edit of the card that was shown.
TEST(DataSafety, AFullFileNeverTurnsANewCardIntoAnEdit) {
  Folder folder("full10000");
  const std::string full = serialize(named(kMaxRecords));
  folder.write("CARDS.DAT", full);
  test::Run r = test::run_cards("--headless --folder " + test::quote(folder.path()) +
                                " --keys 'F5 \"Typed\" Tab F2'");
  EXPECT_NE(r.out.find("New card: not added, the file is full"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not the new card (the file is full)"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("CARDS.DAT"), full);
}

// A damaged file opens read-only with its whole cards; F2 refuses, and F4 F7 saves them
// under a new name, which becomes the file in use, the damaged one never touched.
TEST(DataSafety, ADamagedFileIsReadOnlyAndItsCardsSaveUnderANewName) {
  Folder folder("salvage");
  std::string bytes = serialize(named(3, "Ann "));
  bytes.replace(bytes.find("Ann 2\t\t\t\t0.00"), 13, "Ann 2\t\t\t\t0.0x");
  folder.write("CARDS.DAT", bytes);
  const std::string args = "--headless --folder " + test::quote(folder.path());
  test::Run r = test::run_cards(args + " --keys 'F2'");
  EXPECT_NE(r.out.find("Not saved: C:\\CARDS.DAT is damaged at line 4: the amount is not a sum"), std::string::npos) << r.out;
  r = test::run_cards(args + " --keys ''");
  EXPECT_NE(r.out.find("Read-only: 2 cards whole; bad line 4"), std::string::npos) << r.out;
  r = test::run_cards(args + " --keys 'F4 F7 \"saved\" Enter'");
  EXPECT_NE(r.out.find("2 cards saved as C:\\SAVED.DAT, the file in use now"), std::string::npos)
      << r.out;
  EXPECT_EQ(names_in(folder.read("SAVED.DAT")), (std::vector<std::string>{"Ann 1", "Ann 3"}));
  EXPECT_EQ(folder.read("CARDS.DAT"), bytes);
  // Save as onto a file that is there asks first; no leaves it.
  const std::string saved = folder.read("SAVED.DAT");
  r = test::run_cards(args + " --keys 'F4 F7 \"saved\" Enter n'");
  EXPECT_NE(r.out.find("Not saved as C:\\SAVED.DAT"), std::string::npos) << r.out;
  EXPECT_EQ(folder.read("SAVED.DAT"), saved);
}

// With no --folder the cards go to the data folder, never to where the program is run.
TEST(DataSafety, WithoutAFolderTheCardsGoToTheDataFolder) {
  Folder home("home");
  const std::string run = "HOME=" + test::quote(home.path()) + " XDG_DATA_HOME= ";
  test::Run r = test::run_cards("--headless --keys '\"Ada\" F2'", run);
  EXPECT_NE(r.out.find("1 card saved to C:\\CARDS.DAT"), std::string::npos) << r.out;
  EXPECT_EQ(names_in(home.read(".local/share/pcbas-cards/CARDS.DAT")),
            std::vector<std::string>{"Ada"});
  Folder xdg("xdg");
  r = test::run_cards("--headless --keys '\"Bea\" F2'", "XDG_DATA_HOME=" + test::quote(xdg.path()));
  EXPECT_EQ(names_in(xdg.read("pcbas-cards/CARDS.DAT")), std::vector<std::string>{"Bea"});
  r = test::run_cards("--headless --keys ''", "HOME= XDG_DATA_HOME=");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("give one with --folder"), std::string::npos) << r.err;
}

// The files screen lists every card file of a folder of hundreds of other files, card
// files first, and opens at the folder and file in use.
TEST(DataSafety, TheFilesScreenListsEveryCardFile) {
  Folder folder("many");
  for (int i = 0; i < 700; ++i) folder.write("note" + std::to_string(i) + ".txt", "x");
  fs::create_directory(folder.path() + "/sub");
  for (int i = 0; i < 20; ++i) {
    folder.write("sub/CARD" + std::to_string(i) + ".DAT", serialize(named(1, "In " + std::to_string(i) + " ")));
  }
  for (int i = 0; i < 600; ++i) folder.write("sub/z" + std::to_string(i) + ".txt", "x");
  const std::string args = "--headless --folder " + test::quote(folder.path()) + " --file sub/card7.dat";
  test::Run r = test::run_cards(args + " --keys 'F4'");
  // The file in use has the focus, in its folder.
  EXPECT_NE(r.out.find("\xE2\x96\xBA" "Files"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CARD7.DAT"), std::string::npos) << r.out;
  // The top of the list, then its sixteen rows down to the twentieth: every card file.
  std::string up = "F4", down;
  for (int i = 0; i < 25; ++i) up += " Up";
  for (int i = 0; i < 19; ++i) down += " Down";
  const std::string seen = test::run_cards(args + " --keys '" + up + "'").out +
                           test::run_cards(args + " --keys '" + up + down + "'").out;
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(seen.find("\xE2\x94\x82" "CARD" + std::to_string(i) + ".DAT "), std::string::npos)
        << "CARD" << i << ".DAT\n" << seen;
  }
  EXPECT_EQ(seen.find(".TXT"), std::string::npos) << "other files before card files";
}

// The program in a terminal (tmux) with a card typed and not saved, then stopped by
// SIGTERM or by SIGHUP (the terminal gone): the cards are in CARDS.REC, and the next
// start offers them.
class StoppedInTmux : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (pcbas::test::run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    socket_ = "pcbas-cards-stop-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam());
    tmux_ = "tmux -L " + socket_ + " -f /dev/null ";
  }
  void TearDown() override {
    if (!tmux_.empty()) pcbas::test::end_tmux(tmux_);
  }
  std::string pane() { return pcbas::test::run(tmux_ + "capture-pane -p -t t"); }
  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string socket_, tmux_;
};

TEST_P(StoppedInTmux, KeepsTheUnsavedCardsForTheNextStart) {
  const int sig = GetParam();
  Folder folder("stopped");
  folder.write("CARDS.DAT", serialize(named(2, "Ann ")));
  const std::string cmd = "echo $$ > pid; exec " + pcbas::test::quote(test::cards_path()) +
                          " --no-sound --folder .";
  pcbas::test::run(tmux_ + "new-session -d -x 80 -y 25 -s t -c " + pcbas::test::quote(folder.path()) +
                   " " + pcbas::test::quote("sh -c " + pcbas::test::quote(cmd)));
  ASSERT_TRUE(wait_for("2 cards read")) << pane();
  pcbas::test::run(tmux_ + "send-keys -t t F5");
  ASSERT_TRUE(wait_for("New card")) << pane();
  pcbas::test::run(tmux_ + "send-keys -t t -l 'Unsaved Una'");
  ASSERT_TRUE(wait_for("Unsaved Una")) << pane();
  const pid_t pid = std::stoi(folder.read("pid"));
  ASSERT_EQ(::kill(pid, sig), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(::kill(pid, 0), 0) << "still running";
  EXPECT_EQ(names_in(folder.read("CARDS.REC")),
            (std::vector<std::string>{"Ann 1", "Ann 2", "Unsaved Una"}));
  EXPECT_EQ(names_in(folder.read("CARDS.DAT")), (std::vector<std::string>{"Ann 1", "Ann 2"}));
  // Offered at the next start: N leaves them be, Y takes them and F2 saves them.
  const std::string args = "--headless --folder " + test::quote(folder.path());
  test::Run r = test::run_cards(args + " --keys ''");
  EXPECT_NE(r.out.find("Unsaved cards were kept in C:\\CARDS.REC."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Open them in place of the file's 2 cards?"), std::string::npos) << r.out;
  r = test::run_cards(args + " --keys 'n'");
  EXPECT_NE(r.out.find("The kept cards stay in C:\\CARDS.REC"), std::string::npos) << r.out;
  EXPECT_TRUE(folder.exists("CARDS.REC"));
  r = test::run_cards(args + " --keys 'y F2'");
  EXPECT_NE(r.out.find("3 cards saved to C:\\CARDS.DAT"), std::string::npos) << r.out;
  EXPECT_EQ(names_in(folder.read("CARDS.DAT")),
            (std::vector<std::string>{"Ann 1", "Ann 2", "Unsaved Una"}));
  EXPECT_FALSE(folder.exists("CARDS.REC"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedInTmux, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });

}  // namespace
}  // namespace cards
