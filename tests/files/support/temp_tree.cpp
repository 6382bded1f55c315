/*
 * Builds entries on disk under the scratch folder; a file's folders come first because opening an
 * output stream creates none.
 */
#include "files/support/temp_tree.h"

#include <fstream>

namespace pcbas::test {

namespace fs = std::filesystem;

fs::path TempTree::dir(const std::string& relative) const {
  fs::path p = path() / relative;
  fs::create_directories(p);
  return p;
}

fs::path TempTree::file(const std::string& relative) const {
  fs::path p = path() / relative;
  fs::create_directories(p.parent_path());
  std::ofstream{p};
  return p;
}

}  // namespace pcbas::test
