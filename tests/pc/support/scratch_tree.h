// A folder of the test's own in the temporary folder, removed when the test ends by a
// walk that holds each folder open and never follows a link, so nothing outside it can
// be removed whatever the test left in it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcbas::test {

class ScratchTree {
 public:
  ScratchTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pcbas-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + tmpl);
  }
  ~ScratchTree() {
    empty(fd_, 0);
    // The folder itself, by the name it was made under, only while that name still
    // leads to it.
    struct stat held {}, named {};
    if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      ::rmdir(path_.c_str());
    ::close(fd_);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // Removes everything in the folder open on dir.
  static void empty(int dir, int depth) {
    if (depth > 512) return;
    ::fchmod(dir, 0700);  // a folder a test made read-only
    int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* d = ::fdopendir(copy);
    if (d == nullptr) {
      ::close(copy);
      return;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    ::closedir(d);
    for (const auto& n : names) {
      struct stat st {};
      if (::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        int sub = ::openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        empty(sub, depth + 1);
        ::close(sub);
        ::unlinkat(dir, n.c_str(), AT_REMOVEDIR);
      } else {
        ::unlinkat(dir, n.c_str(), 0);
      }
    }
  }

  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace pcbas::test
