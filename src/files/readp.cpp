/*
 * Queries the printer BIOS or ROM through the library's platform and overwrites the caller's
 * INTEGER with the answer, so a printer number passed in is lost.
 */
#include "files/readp.h"

namespace pcbas {

namespace {
constexpr int16_t kNoSuchPrinter = -1;
constexpr int16_t kLastPrinter = 2;  // 0-based: three parallel ports
}  // namespace

void READP(Library& lib, int16_t& printer) {
  const auto port = static_cast<uint16_t>(as_unsigned(printer) - 1u);
  printer = lib.pc().printer_status(port);
}

void RESETP(Library& lib, int16_t& printer) {
  // Narrowing to 16 bits wraps: 0 becomes -1 and -32768 becomes 32767, so the range test rejects
  // both.
  const auto port = static_cast<int16_t>(as_unsigned(printer) - 1u);
  if (port < 0 || port > kLastPrinter) {
    printer = kNoSuchPrinter;
    return;
  }
  printer = lib.pc().printer_init(static_cast<uint16_t>(port));
}

void MACHINE(Library& lib, int16_t& model) {
  model = lib.pc().peek8(kRomSeg, kRomModelByte);
}

}  // namespace pcbas
