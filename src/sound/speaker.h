// Speaker effects straight through port 61h and timer channel 2: on, off, a tone sweep
// and gun shots. They keep no state: the speaker's state is the hardware's.
#pragma once

#include <cstdint>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Timer channel 2: square wave, low byte then high byte, binary.
inline constexpr uint8_t kTimer2SquareWave = 0xB6;
// Bits 0 (gate channel 2) and 1 (drive the speaker) of port 61h.
inline constexpr uint8_t kSpeakerBits = kPort61Timer2Gate | kPort61SpeakerData;
// Frequencies of 18 Hz and below would need a divisor above 16 bits.
inline constexpr uint16_t kLowestTone = 19;

// Sets bits 0 and 1 of port 61h: the speaker sounds channel 2's last frequency.
void SNDON(Library& lib);

// Clears bits 0 and 1 of port 61h.
void SNDOFF(Library& lib);

// Loads channel 2 with 1193181 / f, switching the speaker on (with the mode command)
// when it was off; f of 18 or less is passed over. Returns the port accesses made.
int SETTONE(Library& lib, uint16_t frequency);

// Sweeps from start to end in steps of 1 Hz, both included, with the speaker switched
// off first and port 61h put back after. The last divisor stays in channel 2.
void GLISSANDO(Library& lib, int16_t& start, int16_t& end);

// Plays shots (unsigned; 0 plays none) of 32 pseudo-random clicks each, with a pause
// after each, then puts port 61h back.
void GUN(Library& lib, int16_t& shots);

}  // namespace pcbas
