// Compiled as the host layer is: the routine families are out of its sight, so this fails.
#include "host/session.h"
#include "screen/zapwrt.h"
