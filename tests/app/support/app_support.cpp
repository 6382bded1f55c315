/*
 * Runs the card program through a shell and hands a test its exit status and both output streams.
 * A test fills a Folder, passes its path in the arguments of run_cards(), and looks at the files
 * afterwards. run_cards() returns only once the program has ended.
 */
#include "app/app_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace cards::test {

namespace fs = std::filesystem;

std::string cards_path() {
  const char* dir = std::getenv("PCBAS_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/apps/pcbas-cards";
}

std::string source_dir() {
  return PCBAS_SOURCE_DIR;
}

Run run_cards(const std::string& args, const std::string& before) {
  Run r;
  // The program starts in an empty folder of its own, so that whatever it would write
  // to its current folder never lands where the test runs.
  pcbas::test::ScratchDir scratch("cards-run");
  const fs::path cwd = scratch / "cwd", err = scratch / "stderr";
  fs::create_directory(cwd);
  // exec puts the program in the shell's place, so pclose() reports the program's own status; a
  // prefix such as "ulimit -f 0;" runs in that same shell and still binds it.
  std::string cmd = "cd " + quote(cwd.string()) + " && " + before + " exec " + quote(cards_path()) + " " + args +
                    " 2>" + quote(err.string());
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  // A program ended by a signal has no exit status: that gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose() has waited, when stderr is complete.
  std::ifstream f(err, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(f), {});
  return r;
}

Folder::Folder(const std::string& name) : dir_("cards-" + name), path_(dir_.str()) {}

std::string Folder::read(const std::string& name) const {
  std::ifstream f(fs::path(path_) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Folder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(fs::path(path_) / name, std::ios::binary) << bytes;
}

bool Folder::exists(const std::string& name) const {
  return fs::exists(fs::path(path_) / name);
}

std::vector<std::string> Folder::names() const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
  // The directory iterator promises no order; sorted names compare with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace cards::test
