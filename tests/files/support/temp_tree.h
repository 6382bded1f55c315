// A folder tree made by a test in the temporary folder and removed after it.
#pragma once

#include <filesystem>
#include <string>

namespace pcbas::test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& path() const { return base_; }
  // Makes the folder (and its parents) below the tree; returns its host path.
  std::filesystem::path dir(const std::string& relative) const;
  // Makes an empty file (and its folders) below the tree.
  std::filesystem::path file(const std::string& relative) const;

 private:
  std::filesystem::path base_;
};

}  // namespace pcbas::test
