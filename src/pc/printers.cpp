// Printer BIOS, interrupt 17h.
#include "pc/printers.h"

#include "pc/pc_state.h"

namespace pcbas {

namespace {

bool port_there(Platform& pc, uint16_t port) {
  return port < kPrinterPorts &&
         pc.peek16(kBiosDataSeg, static_cast<uint16_t>(kBdaPrinterBase + 2 * port)) != 0;
}

}  // namespace

// A port with no adapter behind it returns with AH as the caller loaded it, that is
// the function number, as the BIOS does when the port's base address is 0.
uint8_t VirtualPc::printer_init(uint16_t port) {
  s_->count(Service::kPrinterInit);
  if (!port_there(*this, port)) return 0x01;
  ++s_->printers.inits[port];
  return s_->printers.status[port];
}

uint8_t VirtualPc::printer_status(uint16_t port) {
  s_->count(Service::kPrinterStatus);
  if (!port_there(*this, port)) return 0x02;
  return s_->printers.status[port];
}

void VirtualPc::set_printer_status(int port, uint8_t status) {
  if (port >= 0 && port < kPrinterPorts) s_->printers.status[static_cast<size_t>(port)] = status;
}

void VirtualPc::set_printer_present(int port, bool present) {
  if (port < 0 || port >= kPrinterPorts) return;
  s_->set_bda16(static_cast<uint16_t>(kBdaPrinterBase + 2 * port),
                present ? kPrinterBases[static_cast<size_t>(port)] : 0);
  uint16_t n = 0;
  for (uint16_t p = 0; p < kPrinterPorts; ++p)
    n = static_cast<uint16_t>(n + (port_there(*this, p) ? 1 : 0));
  uint16_t eq = s_->bda16(kBdaEquipment);
  s_->set_bda16(kBdaEquipment, static_cast<uint16_t>((eq & ~kEquipmentPrinterMask) |
                                                     (n << kEquipmentPrinterShift)));
}

int VirtualPc::printer_init_count(int port) const {
  return port >= 0 && port < kPrinterPorts ? s_->printers.inits[static_cast<size_t>(port)] : 0;
}

}  // namespace pcbas
