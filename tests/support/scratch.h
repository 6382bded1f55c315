// Folders for test trees, made in the temporary folder and removed with everything in
// them. Removal never follows a link, never enters a mount and never leaves the folder,
// whatever is swapped in while it runs, and takes only a folder made here: one that mkdtemp made directly in the
// temporary folder and whose name still carries the tag it got for its own identity
// (device, inode, owner). Anything else is refused, with the reason on standard error.
// The tests, fuzzers and benchmarks use this; scripts use the pcbas-scratch tool on it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pcbas::test {

// $TMPDIR when it names an absolute folder, else /tmp; without a trailing slash.
std::filesystem::path temporary_folder();

// Makes <temporary folder>/pcbas-<purpose>-XXXXXX.<tag>, mode 0700, and returns its path.
// purpose is 1 to 32 letters, digits, '-' or '_'. Throws std::runtime_error on failure.
std::filesystem::path make_scratch(std::string_view purpose);

// Removes a folder make_scratch made, and everything in it. Returns false, having said
// why on standard error, when it refuses the folder or cannot remove all of it.
bool remove_scratch(const std::filesystem::path& folder);

// Removes one entry inside such a folder, a whole folder with everything in it, given by
// a path below the folder that passes no link ("DOS/SUB"). false, having said why, when
// it refuses or cannot.
bool remove_inside(const std::filesystem::path& scratch, const std::filesystem::path& relative);

// A scratch folder for as long as the object lives.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view purpose = "test") : path_(make_scratch(purpose)) {}
  ~ScratchDir() { remove(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
  bool remove_inside(const std::filesystem::path& relative) const {
    return pcbas::test::remove_inside(path_, relative);
  }
  // Removes it now; later calls (and the destructor) do nothing.
  bool remove() {
    if (removed_) return true;
    removed_ = true;
    return remove_scratch(path_);
  }

 private:
  std::filesystem::path path_;
  bool removed_ = false;
};

}  // namespace pcbas::test
