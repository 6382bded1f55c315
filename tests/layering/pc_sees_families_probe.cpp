// Compiled as the PC model is: the routine families are out of its sight, so this fails.
#include "frame/platform.h"
#include "screen/zapwrt.h"
