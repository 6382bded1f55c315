// Compiled as the host layer is: the PC model's devices and the frame are in sight.
#include "frame/idle.h"
#include "host/script_player.h"
#include "host/session.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

int pcbas_layering_probe() { return pcbas::Session::kMousePollsPerWait; }
