// Printing from a program: the printers' outputs and the BIOS character service through
// the C ABI and the C++ face.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pcbas/pcbas.h"
#include "pcbas/pcbas.hpp"
#include "support/scratch.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PrinterCapi, PrintsOntoTheFileGivenAndSaysWhenItCannot) {
  pcbas::test::ScratchDir dir("printer-capi");
  pcbas::Session session;
  const auto current = session.make_current();
  ASSERT_EQ(pcbas_printer_file(1, (dir / "lpt1.txt").c_str()), PCBAS_OK);
  EXPECT_EQ(pcbas_print(1, "abc", 3), 0xD0);  // not busy, acknowledged, selected
  EXPECT_EQ(pcbas_print(1, nullptr, 0), 0x90);
  EXPECT_EQ(slurp(dir / "lpt1.txt"), "abc");
  // Through the C++ face; READP sees the state.
  session.printer_file(2, dir.str());  // a folder: out of paper
  EXPECT_EQ(session.print(2, "x") & 0x20, 0x20);
  int16_t printer = 2;
  pcbas::READP(session.library(), printer);
  EXPECT_EQ(printer & 0x20, 0x20);
  const std::string job = (dir / "cmd.txt").string();
  const char* argv[] = {"sh", "-c", "cat > \"$0\"", job.c_str(), nullptr};
  ASSERT_EQ(pcbas_printer_command(3, argv), PCBAS_OK);
  EXPECT_EQ(pcbas_print(3, "job\f", 4), 0xD0);
  // Refused: printers are 1 to 3, bytes must be there.
  const std::pair<const char*, int> refused[] = {
      {"printer 0", pcbas_print(0, "a", 1)},
      {"no bytes", pcbas_print(1, nullptr, 2)},
      {"negative length", pcbas_print(1, "a", -1)},
  };
  for (auto [what, code] : refused) EXPECT_EQ(code, -1) << what;
  EXPECT_EQ(pcbas_print(1, nullptr, 2), -1);
  EXPECT_EQ(pcbas_last_error(), PCBAS_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(pcbas_printer_file(4, "x"), PCBAS_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(pcbas_printer_command(0, argv), PCBAS_ERROR_INVALID_ARGUMENT);
  // Nothing again: the bytes are dropped, the file is left as it is.
  ASSERT_EQ(pcbas_printer_file(1, nullptr), PCBAS_OK);
  EXPECT_EQ(pcbas_print(1, "zzz", 3), 0xD0);
  EXPECT_EQ(slurp(dir / "lpt1.txt"), "abc");
}

}  // namespace
