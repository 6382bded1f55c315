// Compiled as a routine family is: the host layer is out of its sight, so this fails.
#include "frame/platform.h"
#include "host/session.h"
