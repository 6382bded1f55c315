// How long the machine's work takes in virtual time: an 8 MHz AT. The PC model charges
// port accesses and countdown loops; the routines charge the computing they do between.
#pragma once

#include <cstdint>

namespace pcbas {

// One I/O port access: about one ISA bus cycle with its wait states.
inline constexpr uint64_t kPortAccessNs = 1000;

// One iteration of an empty countdown loop (LOOP to itself, 8 clocks).
inline constexpr uint64_t kLoopIterationNs = 1000;

// One step of a tone sweep, port accesses included: a 32-by-16-bit divide, the speaker
// port read, the divisor's two bytes and the loop's own bookkeeping.
inline constexpr uint64_t kSweepStepNs = 20000;

}  // namespace pcbas
