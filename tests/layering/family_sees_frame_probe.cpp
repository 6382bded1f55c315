// Compiled as a routine family is: the frame and the other families are in sight.
#include "frame/library.h"
#include "frame/platform.h"
#include "screen/zapwrt.h"
#include "text/casestr.h"

int pcbas_layering_probe() { return pcbas::kStrSize; }
