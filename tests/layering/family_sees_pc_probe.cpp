// Compiled as a routine family is: the PC model is out of its sight, so this fails.
#include "frame/platform.h"
#include "pc/virtual_pc.h"
