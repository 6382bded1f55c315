// Why the PC waits: the reasons its polling services come to the idle seam, which the
// PC model raises and the host's input sources answer.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace pcbas {

enum class Idle : uint8_t {
  kKeyPeek,     // keyboard 01h found no key
  kKeyRead,     // keyboard 00h waits for one
  kMouse,       // a mouse driver query
  kDelay,       // a countdown loop
  kGrowthStep,  // a box or table drew one growth step
};

// Thrown from a polling service when input has ended and the PC is set to fail, or the
// program kept polling long after it was given Esc.
struct InputEnded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace pcbas
