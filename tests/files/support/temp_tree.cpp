#include "files/support/temp_tree.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace pcbas::test {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string tmpl = (fs::temp_directory_path() / "pcbas-files-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  base_ = tmpl;
}

TempTree::~TempTree() {
  std::error_code ec;
  fs::remove_all(base_, ec);
}

fs::path TempTree::dir(const std::string& relative) const {
  fs::path p = base_ / relative;
  fs::create_directories(p);
  return p;
}

fs::path TempTree::file(const std::string& relative) const {
  fs::path p = base_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream{p};
  return p;
}

}  // namespace pcbas::test
