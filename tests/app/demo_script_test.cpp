// scripts/demo.sh decides whether the card file must be built again: in a small tree of
// its own, with cmake and the set-up script stood in for, so each build is a line in a
// log and the "program" says how it was started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_support.h"
#include "support/scratch.h"

namespace cards {
namespace {

namespace fs = std::filesystem;
using test::quote;

void write(const fs::path& p, const std::string& text, bool executable = false) {
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

// The stand-in build: one line in the log a build, a failure while the file fail
// exists, a source written while it runs while the file edit exists.
const char* const kCmake = R"(#!/bin/sh
echo build >> builds
[ -e fail ] && exit 1
[ -e edit ] && echo "// more" >> src/a.cpp
mkdir -p build/demo/apps
cp bin/program build/demo/apps/pcbas-cards
)";
// What it builds: a program that says where it runs and what it was given.
const char* const kProgram = R"(#!/bin/sh
printf 'ran in %s:' "$PWD"
for a in "$@"; do printf ' [%s]' "$a"; done
echo
)";

class DemoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"", "scripts", "bin", "src", "src/sub", "apps", "include", "cmake",
                          "build", "build/demo", "elsewhere"}) {
      fs::create_directory(root_ / d);
    }
    fs::copy_file(test::source_dir() + "/scripts/demo.sh", root_ / "scripts/demo.sh",
                  fs::copy_options::overwrite_existing);
    fs::permissions(root_ / "scripts/demo.sh", fs::perms::owner_all, fs::perm_options::add);
    write(root_ / "scripts/setup-deps.sh", "#!/bin/sh\n", true);
    write(root_ / "bin/cmake", kCmake, true);
    write(root_ / "bin/program", kProgram, true);
    // Commands a start might run, each noting that it did and running the real one.
    for (const char* c : kCommands) {
      write(root_ / "bin" / c,
            std::string("#!/bin/sh\necho ") + c + " >> commands\nPATH=${PATH#*:} exec " + c +
                " \"$@\"\n",
            true);
    }
    for (const char* f : kSources) write(root_ / f, "// source\n");
    write(root_ / "build/demo/CMakeCache.txt", "");
    settle();
  }

  // File times move on in steps of a few milliseconds: what is written from here on is
  // later than anything before.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

  // Starts the script from another folder; returns what the program printed.
  std::string start(const std::string& args = "") {
    std::string out =
        pcbas::test::run("cd " + quote((root_ / "elsewhere").string()) +
                         " && PATH=" + quote((root_ / "bin").string()) +
                         ":\"$PATH\" PCBAS_JOBS=1 ../scripts/demo.sh " + args + " 2>/dev/null");
    settle();
    return out;
  }
  int builds() const {
    std::ifstream log(root_ / "builds");
    int n = 0;
    for (std::string line; std::getline(log, line);) ++n;
    return n;
  }

  static constexpr const char* kCommands[] = {"find", "nproc", "dirname", "mktemp", "stat"};
  static constexpr const char* kSources[] = {"src/a.cpp",   "src/sub/b.h",   "apps/c.cpp",
                                             "include/d.h", "cmake/e.cmake", "CMakeLists.txt"};
  pcbas::test::ScratchDir scratch_{"demo-sh"};
  const fs::path root_ = scratch_.path();
};

TEST_F(DemoScript, BuildsOnceThenStartsTheProgramAtOnce) {
  // In the folder it was started from, with the arguments as they were given.
  const std::string ran = "ran in " + (root_ / "elsewhere").string() + ": [--folder] [a b] []\n";
  EXPECT_EQ(start("--folder 'a b' ''"), ran);
  EXPECT_EQ(builds(), 1);
  fs::remove(root_ / "commands");
  EXPECT_EQ(start("--folder 'a b' ''"), ran);
  EXPECT_EQ(builds(), 1);
  // Up to date, it ran no other program on the way.
  EXPECT_FALSE(fs::exists(root_ / "commands"));
}

// Whatever changed, the next start builds first, and the one after does not.
TEST_F(DemoScript, AnyChangeToTheSourcesBuildsAgain) {
  start();
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a header written", [&] { write(root_ / "src/sub/b.h", "// changed\n"); }},
      {"the top CMakeLists.txt", [&] { write(root_ / "CMakeLists.txt", "# changed\n"); }},
      {"a file added", [&] { write(root_ / "include/new.h", "\n"); }},
      {"a file removed", [&] { fs::remove(root_ / "include/new.h"); }},
      {"the program removed", [&] { fs::remove(root_ / "build/demo/apps/pcbas-cards"); }},
      {"the stamp removed", [&] { fs::remove(root_ / "build/demo/sources.stamp"); }},
  };
  for (const auto& [what, change] : changes) {
    const int before = builds();
    change();
    settle();
    EXPECT_NE(start().find("ran in"), std::string::npos) << what;
    EXPECT_EQ(builds(), before + 1) << what;
    start();
    EXPECT_EQ(builds(), before + 1) << what << ", started again";
  }
}

TEST_F(DemoScript, AFailedBuildRunsNothingAndIsTriedAgain) {
  start();
  write(root_ / "src/a.cpp", "// broken\n");
  write(root_ / "fail", "");
  settle();
  EXPECT_EQ(start(), "");
  EXPECT_EQ(builds(), 2);
  fs::remove(root_ / "fail");
  EXPECT_NE(start().find("ran in"), std::string::npos);
  EXPECT_EQ(builds(), 3);
  // No list left behind by the failed build.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root_ / "build/demo")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CMakeCache.txt", "apps", "sources.stamp"}));
}

// A source written while the build runs may have been read before the change: the next
// start builds again.
TEST_F(DemoScript, ASourceWrittenDuringTheBuildBuildsAgain) {
  write(root_ / "edit", "");
  start();
  fs::remove(root_ / "edit");
  EXPECT_EQ(builds(), 1);
  start();
  EXPECT_EQ(builds(), 2);
  start();
  EXPECT_EQ(builds(), 2);
}

}  // namespace
}  // namespace cards
