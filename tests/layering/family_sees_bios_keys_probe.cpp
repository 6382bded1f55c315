// Compiled as a routine family is: the BIOS key table is published to it, alone of the
// PC model's headers.
#include "frame/platform.h"
#include "pc/bios_keys.h"

int pcbas_bios_keys_probe() { return pcbas::scan_of(pcbas::bios_key("Ctrl+Left")); }
