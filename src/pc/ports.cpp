/*
 * Scans the table so that each port has one entry, changed in place or appended.
 */
#include "pc/ports.h"

#include <stdexcept>

namespace pcbas {

void PortTable::attach(uint16_t port, PortDevice& device) {
  for (size_t i = 0; i < count_; ++i) {
    if (entries_[i].port == port) {
      entries_[i].device = &device;
      return;
    }
  }
  // Replacing works even when full.
  if (count_ == kMaxPorts) throw std::logic_error("PortTable: more ports than it holds");
  entries_[count_++] = {port, &device};
}

}  // namespace pcbas
