// Running the program as a user would, in a folder of its own.
#pragma once

#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/shell.h"

namespace cards::test {

struct Run {
  int status = -1;
  std::string out, err;
};

using pcbas::test::quote;
std::string cards_path();
std::string source_dir();
// Runs the program with these (shell-quoted) arguments, after the shell commands in
// before ("ulimit -f 0;").
Run run_cards(const std::string& args, const std::string& before = "");
// The text's lines, trailing blanks dropped, made up to count lines.
inline std::vector<std::string> lines(const std::string& text, size_t count = 25) {
  return pcbas::test::text_lines(text, count);
}

// A fresh folder for drive C:, removed afterwards.
class Folder {
 public:
  explicit Folder(const std::string& name);
  const std::string& path() const { return path_; }
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  pcbas::test::ScratchDir dir_;
  std::string path_;
};

}  // namespace cards::test
