// Compiled as the PC model is: the host layer above it is out of its sight, so this fails.
#include "frame/platform.h"
#include "host/session.h"
