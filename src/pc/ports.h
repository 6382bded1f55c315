// The I/O ports of the PC model: each device that answers a port fills in its entries
// when the machine is put together; a port nobody answers reads FFh and ignores writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pcbas {

// A device behind one or more ports.
class PortDevice {
 public:
  virtual uint8_t port_read(uint16_t port) = 0;
  virtual void port_write(uint16_t port, uint8_t value) = 0;

 protected:
  ~PortDevice() = default;
};

class PortTable {
 public:
  // Ports taken again go to the device named last.
  void attach(uint16_t port, PortDevice& device);
  // The device behind port, or nullptr.
  PortDevice* device(uint16_t port) const {
    for (size_t i = 0; i < count_; ++i)
      if (entries_[i].port == port) return entries_[i].device;
    return nullptr;
  }

 private:
  struct Entry {
    uint16_t port;
    PortDevice* device;
  };
  // A handful of ports: a scan of them is quicker than any lookup structure.
  static constexpr size_t kMaxPorts = 16;
  std::array<Entry, kMaxPorts> entries_{};
  size_t count_ = 0;
};

}  // namespace pcbas
