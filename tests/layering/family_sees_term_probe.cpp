// Compiled as a routine family is: the front-end is out of its sight, so this fails.
#include "frame/platform.h"
#include "host/term/front_end.h"
