#include "support/scratch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/shell.h"

namespace pcbas::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Names, kinds, sizes and contents of everything below a folder, links not followed.
std::string snapshot(const fs::path& dir) {
  std::string out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const auto st = it->symlink_status();
    out += it->path().string() + " " + std::to_string(static_cast<int>(st.type()));
    if (st.type() == fs::file_type::regular) {
      std::ifstream f(it->path(), std::ios::binary);
      out += " " + std::string(std::istreambuf_iterator<char>(f), {});
    }
    out += "\n";
  }
  return out;
}

// A decoy outside the tree being removed, with files and folders to be found intact.
struct Decoy {
  ScratchDir dir{"decoy"};
  std::string before;
  Decoy() {
    fs::create_directories(dir / "SUB" / "DEEP");
    for (int i = 0; i < 5; ++i) write(dir / ("D" + std::to_string(i)), "decoy " + std::to_string(i));
    write(dir / "SUB" / "S.TXT", "kept");
    write(dir / "SUB" / "DEEP" / "LEAF", "kept too");
    ::chmod((dir / "SUB").c_str(), 0500);  // a folder the removal would have to open up
    before = snapshot(dir.path());
  }
  ~Decoy() { ::chmod((dir / "SUB").c_str(), 0700); }
  bool intact() const { return snapshot(dir.path()) == before; }
};

TEST(Scratch, MadeInTheTemporaryFolderAndRemovedWhole) {
  Decoy decoy;
  const fs::path tree = make_scratch("whole");
  EXPECT_EQ(tree.parent_path(), temporary_folder());
  EXPECT_EQ(tree.filename().string().rfind("pcbas-whole-", 0), 0u) << tree;
  struct stat st {};
  ASSERT_EQ(::lstat(tree.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // Files, odd kinds, folders without rights, a chain deeper than a path can name, and
  // links of every sort into the decoy.
  fs::create_directories(tree / "a" / "b");
  write(tree / "a" / "b" / "f.txt", "x");
  ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0600), 0);
  fs::create_directory(tree / "locked");
  write(tree / "locked" / "in.txt", "x");
  ::chmod((tree / "locked").c_str(), 0);
  fs::create_directory(tree / "readonly");
  write(tree / "readonly" / "in.txt", "x");
  ::chmod((tree / "readonly").c_str(), 0500);
  fs::path deep = tree / "deep";
  for (int i = 0; i < 300; ++i) deep /= "D";
  fs::create_directories(deep);
  write(deep / "BOTTOM", "x");
  fs::create_directory_symlink(decoy.dir.path(), tree / "absolute");
  fs::create_directory_symlink("../" + decoy.dir.path().filename().string(), tree / "relative");
  fs::create_symlink(decoy.dir / "D0", tree / "a" / "file-link");
  fs::create_directory_symlink(decoy.dir / "SUB", tree / "a" / "b" / "sub-link");
  fs::create_symlink("nowhere", tree / "dangling");
  fs::create_symlink("loop", tree / "loop");
  ASSERT_EQ(::link((decoy.dir / "D1").c_str(), (tree / "hard").c_str()), 0);

  // One entry inside: a folder with a link in it, a link, never what lies past a link.
  EXPECT_TRUE(remove_inside(tree, "a/b"));
  EXPECT_FALSE(fs::exists(tree / "a" / "b"));
  EXPECT_TRUE(fs::exists(tree / "a" / "file-link"));
  EXPECT_TRUE(remove_inside(tree, "absolute"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "absolute")));
  for (const char* refused : {"relative/D0", "relative/SUB", "../x", "a/../../x", "/a", "", "."}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(remove_inside(tree, refused)) << refused;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("REFUSED"), std::string::npos) << refused;
  }
  EXPECT_TRUE(decoy.intact());

  EXPECT_TRUE(remove_scratch(tree));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(decoy.intact());
  EXPECT_FALSE(remove_scratch(tree));  // gone: nothing to take
}

// TMPDIR for the rest of a scope.
class TemporaryFolderSetTo {
 public:
  explicit TemporaryFolderSetTo(const fs::path& p) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", p.c_str(), 1);
  }
  ~TemporaryFolderSetTo() {
    if (old_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

// Everything offered here lies inside a scratch folder of the test's own, so even a
// removal that wrongly went ahead could take nothing else.
TEST(Scratch, RefusesWhatItDidNotMake) {
  ScratchDir outer("refusals");
  fs::create_directory(outer / "tmp");
  TemporaryFolderSetTo set(outer / "tmp/");
  const fs::path tmp = temporary_folder();
  ASSERT_EQ(tmp, outer / "tmp");
  ScratchDir real("real");
  ASSERT_EQ(real.path().parent_path(), tmp);
  write(real / "KEEP", "kept");
  const std::string tag = real.path().extension().string();  // ".<tag>"

  // Folders in the temporary folder that only look like ours, and one of ours moved.
  std::string plain = (tmp / "pcbas-plain-XXXXXX").string();
  ASSERT_NE(::mkdtemp(plain.data()), nullptr);
  const fs::path forged = tmp / ("pcbas-forged-AbC123" + tag);  // another folder's tag
  fs::create_directory(forged);
  const fs::path link = tmp / ("pcbas-link-XyZ789" + tag);
  fs::create_directory_symlink(real.path(), link);
  fs::create_directory(real / "inner");
  const fs::path nested = make_scratch("nested");
  const fs::path inside = real / nested.filename();
  fs::rename(nested, inside);
  const fs::path moved = make_scratch("moved");
  fs::rename(moved, outer / moved.filename());

  const std::string cases[] = {"",
                               "tmp/" + real.path().filename().string(),  // relative
                               tmp.string(),
                               tmp.string() + "/",
                               outer.str(),
                               (outer / moved.filename()).string(),
                               plain,
                               forged.string(),
                               link.string(),
                               inside.string(),
                               (real / "inner").string(),
                               (real / "KEEP").string()};
  for (const std::string& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(remove_scratch(c)) << c;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("REFUSED"), std::string::npos) << c;
  }
  for (const auto& p : {fs::path(plain), forged, inside, outer / moved.filename()})
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(p))) << p;
  EXPECT_TRUE(fs::is_symlink(link));
  std::ifstream kept(real / "KEEP");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_THROW(make_scratch("a/b"), std::runtime_error);
  EXPECT_THROW(make_scratch(".."), std::runtime_error);
  EXPECT_THROW(make_scratch(""), std::runtime_error);
  EXPECT_TRUE(real.remove());
}

// A thread swaps folders of the tree with links into the decoy, back and forth, while
// the tree is removed: the removal must never follow one.
TEST(Scratch, LinksSwappedInDuringTheRemovalAreNeverFollowed) {
  Decoy decoy;
  const fs::path tree = make_scratch("race");
  constexpr int kPairs = 64;
  for (int i = 0; i < kPairs; ++i) {
    const fs::path d = tree / ("DIR" + std::to_string(i));
    fs::create_directory(d);
    for (int f = 0; f < 8; ++f) write(d / ("F" + std::to_string(f)), "x");
    fs::create_directory(d / "SUB");
    write(d / "SUB" / "G", "x");
    fs::create_symlink(decoy.dir / "D0", d / "FILELINK");
    fs::create_directory_symlink(decoy.dir.path(), tree / ("LINK" + std::to_string(i)));
  }
  const int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  if (::renameat2(fd, "DIR0", fd, "LINK0", RENAME_EXCHANGE) != 0) {
    ::close(fd);
    remove_scratch(tree);
    GTEST_SKIP() << "no RENAME_EXCHANGE here";
  }
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      for (int i = 0; i < kPairs; ++i) {
        const std::string d = "DIR" + std::to_string(i), l = "LINK" + std::to_string(i);
        if (::renameat2(fd, d.c_str(), fd, l.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
      }
    }
  });
  while (swaps < 2000) std::this_thread::yield();
  const long before = swaps;
  const bool removed = remove_scratch(tree);
  const long during = swaps - before;
  stop = true;
  swapper.join();
  ::close(fd);
  EXPECT_TRUE(decoy.intact());
  EXPECT_GT(during, 0) << "the swaps did not overlap the removal";
  // A tree that kept changing under it may need a second go, once it holds still.
  if (!removed) {
    EXPECT_TRUE(remove_scratch(tree));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
}

// A folder mounted inside the tree (here a bind mount of the decoy, in a mount namespace
// of a child's own) is left as it is: its files are not the tree's.
TEST(Scratch, MountsInsideTheTreeAreLeftAlone) {
  Decoy decoy;
  const fs::path tree = make_scratch("mount");
  fs::create_directories(tree / "a" / "mnt");
  write(tree / "a" / "f", "x");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    char said = 's';  // skipped
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(decoy.dir.path().c_str(), (tree / "a" / "mnt").c_str(), nullptr, MS_BIND,
                nullptr) == 0) {
      said = remove_scratch(tree) ? 'r' : 'k';  // removed it all, or kept the mount
    }
    [[maybe_unused]] ssize_t n = ::write(fds[1], &said, 1);
    ::_exit(0);
  }
  ::close(fds[1]);
  char said = 0;
  ASSERT_EQ(::read(fds[0], &said, 1), 1);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(decoy.intact());
  const bool removed = remove_scratch(tree);  // the mount is gone with the child
  if (said == 's') GTEST_SKIP() << "no mount namespace here (needs root)";
  EXPECT_EQ(said, 'k') << "the removal went into the mount";
  EXPECT_TRUE(removed);
}

TEST(Scratch, TheToolForScripts) {
  const char* build = std::getenv("PCBAS_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string tool = quote(std::string(build) + "/tests/support/pcbas-scratch");
  std::string made = run(tool + " make tool");
  ASSERT_FALSE(made.empty());
  made.pop_back();
  EXPECT_EQ(fs::path(made).parent_path(), temporary_folder());
  write(fs::path(made) / "F", "x");
  EXPECT_EQ(std::system((tool + " remove " + quote(made)).c_str()), 0);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_NE(run(tool + " remove / 2>&1"), "");
  EXPECT_NE(WEXITSTATUS(std::system((tool + " remove / 2>/dev/null").c_str())), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((tool + " 2>/dev/null").c_str())), 2);
}

}  // namespace
}  // namespace pcbas::test
