// Printer status and initialisation, and the machine model byte: one BIOS or memory
// query each, its byte handed back in the low byte with the high byte 0.
#pragma once

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// printer: in, the printer number from 1; out, the status byte of BIOS printer
// function 2. The number less one goes to the BIOS as it is.
void READP(Library& lib, int16_t& printer);

// printer: in, 1 to 3; out, the status byte of BIOS printer function 1, or -1 with no
// BIOS call for any other number.
void RESETP(Library& lib, int16_t& printer);

// model: out, the byte at F000:FFFE, 0 to 255.
void MACHINE(Library& lib, int16_t& model);

}  // namespace pcbas
