// pcbas-scratch: the scripts' way to make and remove test trees, never through a shell
// command built from a path.
//
//   pcbas-scratch make PURPOSE       makes a scratch folder and prints its path
//   pcbas-scratch remove FOLDER...   removes folders made so; refuses any other
#include <cstdio>
#include <cstring>
#include <exception>

#include "support/scratch.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
    try {
      std::printf("%s\n", pcbas::test::make_scratch(argv[2]).c_str());
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (argc >= 3 && std::strcmp(argv[1], "remove") == 0) {
    int status = 0;
    for (int i = 2; i < argc; ++i) {
      if (!pcbas::test::remove_scratch(argv[i])) status = 1;
    }
    return status;
  }
  std::fprintf(stderr, "usage: pcbas-scratch make PURPOSE | remove FOLDER...\n");
  return 2;
}
