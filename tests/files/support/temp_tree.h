// A folder tree made by a test in the temporary folder and removed after it.
#pragma once

#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace pcbas::test {

class TempTree {
 public:
  TempTree() : base_("files") {}

  const std::filesystem::path& path() const { return base_.path(); }
  // Makes the folder (and its parents) below the tree; returns its host path.
  std::filesystem::path dir(const std::string& relative) const;
  // Makes an empty file (and its folders) below the tree.
  std::filesystem::path file(const std::string& relative) const;
  // Removes a file or a folder with all in it below the tree, as another program might.
  void remove(const std::string& relative) const { base_.remove_inside(relative); }

 private:
  ScratchDir base_;
};

}  // namespace pcbas::test
