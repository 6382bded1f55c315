// Printer BIOS, interrupt 17h.
#include "pc/printers.h"

namespace pcbas {

bool Printers::there(uint16_t port) const {
  return port < kPrinterPorts &&
         board_.bda16(static_cast<uint16_t>(kBdaPrinterBase + 2 * port)) != 0;
}

uint8_t Printers::init(uint16_t port) {
  if (!there(port)) return 0x01;
  ++inits_[port];
  return status_[port];
}

uint8_t Printers::status(uint16_t port) {
  if (!there(port)) return 0x02;
  return status_[port];
}

void Printers::set_status(int port, uint8_t status) {
  if (port >= 0 && port < kPrinterPorts) status_[static_cast<size_t>(port)] = status;
}

void Printers::set_present(int port, bool present) {
  if (port < 0 || port >= kPrinterPorts) return;
  board_.set_bda16(static_cast<uint16_t>(kBdaPrinterBase + 2 * port),
                   present ? kPrinterBases[static_cast<size_t>(port)] : 0);
  uint16_t n = 0;
  for (uint16_t p = 0; p < kPrinterPorts; ++p) n = static_cast<uint16_t>(n + (there(p) ? 1 : 0));
  uint16_t eq = board_.bda16(kBdaEquipment);
  board_.set_bda16(kBdaEquipment, static_cast<uint16_t>((eq & ~kEquipmentPrinterMask) |
                                                        (n << kEquipmentPrinterShift)));
}

int Printers::init_count(int port) const {
  return port >= 0 && port < kPrinterPorts ? inits_[static_cast<size_t>(port)] : 0;
}

}  // namespace pcbas
