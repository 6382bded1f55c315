/*
 * Checks that READP, RESETP and MACHINE replace the caller's INTEGER with a byte from the PC,
 * widened without its sign, so 0xFF comes back as 255 and not -1. Each test sets the bytes on a
 * VirtualPc of its own and calls through a Library over it. The count of printer initialisations
 * tells a status read from a real reset.
 */
#include "files/readp.h"

#include <gtest/gtest.h>

#include "pc/printers.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

TEST(Printers, ReadpReadsTheNumberLessOne) {
  VirtualPc pc;
  Library lib(pc);
  pc.printers().set_status(0, 0x90);
  pc.printers().set_status(1, 0xD8);
  pc.printers().set_status(2, 0x21);
  pc.printers().set_present(2, true);
  struct Case {
    int16_t printer;
    int16_t want;
  } cases[] = {{1, 0x90}, {2, 0xD8}, {3, 0x21}, {0, 0x02}, {4, 0x02}, {-32768, 0x02}};
  for (const auto& c : cases) {
    int16_t p = c.printer;
    READP(lib, p);
    EXPECT_EQ(p, c.want) << c.printer;
  }
  EXPECT_EQ(pc.calls(Service::kPrinterInit), 0u);
  pc.printers().set_present(1, false);
  int16_t p = 2;
  READP(lib, p);
  EXPECT_EQ(p, 0x02);
}

TEST(Printers, ResetpInitialisesOnlyPrintersOneToThree) {
  VirtualPc pc;
  Library lib(pc);
  pc.printers().set_status(0, 0xFF);
  // 257 less one is 256, whose low byte is 0: cut to a byte, it would pass for the first printer.
  for (int16_t bad : {0, 4, -5, -32768, 32767, 257}) {
    int16_t p = bad;
    RESETP(lib, p);
    EXPECT_EQ(p, -1) << bad;
  }
  EXPECT_EQ(pc.calls(Service::kPrinterInit), 0u);
  for (int port = 0; port < 3; ++port) {
    pc.printers().set_status(port, static_cast<uint8_t>(0x10 + port));
    int16_t p = static_cast<int16_t>(port + 1);
    RESETP(lib, p);
    EXPECT_EQ(p, 0x10 + port);
    EXPECT_EQ(pc.printers().init_count(port), 1);
  }
  // The status byte comes back whole, never as a negative number.
  pc.printers().set_status(0, 0xFF);
  int16_t p = 1;
  RESETP(lib, p);
  EXPECT_EQ(p, 0xFF);
}

TEST(Machine, ModelByteWithHighByteZero) {
  VirtualPc pc;
  Library lib(pc);
  for (int model : {0xFC, 0xFF, 0x80, 0xF8, 0x00}) {
    pc.set_model_byte(static_cast<uint8_t>(model));
    int16_t m = -1;
    MACHINE(lib, m);
    EXPECT_EQ(m, model);
  }
}

}  // namespace
}  // namespace pcbas
